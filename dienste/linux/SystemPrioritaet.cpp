/*
 * Raises the registered threads through Linux scheduling calls or the RealtimeKit service and puts
 * them back afterwards. For each thread anheben notes the present scheduling, tries the ways from
 * strongest to weakest and reads back what the kernel now reports; absenken replays the notes. The
 * notes and the service's state live in System, so the service is examined once per
 * SystemPrioritaet and not at each run. Threads started by libraries are found by their kernel
 * name and checked again at each raise.
 */
#include "dienste/SystemPrioritaet.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace korvelin {

namespace {

// Any real-time priority is above every ordinary process. These stay below the sound
// servers' own threads (PulseAudio's run at 5, PipeWire's at 88), which must never wait for a
// busy handler of ours; the audio callback above the GUI thread, so a busy handler cannot
// starve it either.
int echtzeitWunsch(SystemPrioritaet::Rolle rolle)
{
    switch (rolle) {
    case SystemPrioritaet::Rolle::Audio:
        return 4;
    case SystemPrioritaet::Rolle::Eingabe:
        return 3;
    default:
        return 2;
    }
}
// The fallback where real-time is refused; a lower nice value means a larger share of the
// processor.
constexpr int niceWunsch = -10;

const QString dienstName = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString dienstPfad = QStringLiteral("/org/freedesktop/RealtimeKit1");

QString politikName(int politik)
{
    // The kernel reports the reset-on-fork flag as part of the policy. Without the mask a thread
    // raised here would be shown as SCHED_OTHER.
    switch (politik & ~SCHED_RESET_ON_FORK) {
    case SCHED_FIFO:
        return QStringLiteral("SCHED_FIFO");
    case SCHED_RR:
        return QStringLiteral("SCHED_RR");
    case SCHED_BATCH:
        return QStringLiteral("SCHED_BATCH");
    case SCHED_IDLE:
        return QStringLiteral("SCHED_IDLE");
    default:
        return QStringLiteral("SCHED_OTHER");
    }
}

bool istEchtzeit(int politik)
{
    const int p = politik & ~SCHED_RESET_ON_FORK;
    return p == SCHED_FIFO || p == SCHED_RR;
}

// A real-time thread that runs too long without blocking gets SIGXCPU (RLIMIT_RTTIME, which
// RealtimeKit insists on): it falls back to normal scheduling instead of ending the program.
extern "C" void zuLangeEchtzeit(int)
{
    // SCHED_OTHER accepts only priority 0. The reset-on-fork flag stays set because an
    // unprivileged thread may not clear it and the call would fail. Thread 0 means the calling
    // one, that is, the one running this handler.
    const sched_param normal{};
    ::sched_setscheduler(0, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal);
}

// The desktop's RealtimeKit service on the system bus: asked once whether it is there.
class Echtzeitdienst {
public:
    bool verfuegbar()
    {
        // The result is kept even when the check fails, so a missing service costs the wait only
        // once; a service that appears later is not noticed by this object.
        if (!m_geprueft) {
            m_geprueft = true;
            pruefen();
        }
        return m_verfuegbar;
    }
    int maxPrioritaet() const { return m_maxPrioritaet; }
    // A smaller nice value is the stronger one, so the caller takes the larger of wish and floor:
    // a wish of -10 with a floor of -5 asks for -5.
    int minNice() const { return m_minNice; }

    bool echtzeit(Fadenkennung faden, int prioritaet)
    {
        // The limit has to be in place before the request, or the service refuses it.
        if (!rttimeBegrenzen())
            return false;
        return rufen(QStringLiteral("MakeThreadRealtime"),
                     {QVariant::fromValue(static_cast<quint64>(faden)),
                      QVariant::fromValue(static_cast<quint32>(prioritaet))});
    }
    bool hoch(Fadenkennung faden, int nice)
    {
        return rufen(QStringLiteral("MakeThreadHighPriority"),
                     {QVariant::fromValue(static_cast<quint64>(faden)),
                      QVariant::fromValue(static_cast<qint32>(nice))});
    }

private:
    void pruefen()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return;
        const auto maxPrio = eigenschaft(bus, QStringLiteral("MaxRealtimePriority"));
        const auto minNice = eigenschaft(bus, QStringLiteral("MinNiceLevel"));
        const auto rttime = eigenschaft(bus, QStringLiteral("RTTimeUSecMax"));
        // All three values or none: m_verfuegbar stays false unless the limits used later are
        // known.
        if (!maxPrio || !minNice || !rttime)
            return;
        m_maxPrioritaet = maxPrio->toInt();
        m_minNice = minNice->toInt();
        m_rttimeMax = rttime->toLongLong();
        m_verfuegbar = true;
    }
    std::optional<QVariant> eigenschaft(QDBusConnection& bus, const QString& name)
    {
        QDBusMessage frage = QDBusMessage::createMethodCall(
            dienstName, dienstPfad, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        frage << dienstName << name;
        const QDBusMessage antwort = bus.call(frage, QDBus::Block, zeitgrenzeMs);
        if (antwort.type() != QDBusMessage::ReplyMessage || antwort.arguments().isEmpty())
            return std::nullopt;
        // Properties.Get wraps its answer in a D-Bus variant, which has to be opened before toInt
        // and toLongLong can read the number.
        return antwort.arguments().front().value<QDBusVariant>().variant();
    }
    bool rufen(const QString& methode, const QList<QVariant>& argumente)
    {
        QDBusMessage frage =
            QDBusMessage::createMethodCall(dienstName, dienstPfad, dienstName, methode);
        frage.setArguments(argumente);
        const QDBusMessage antwort =
            QDBusConnection::systemBus().call(frage, QDBus::Block, zeitgrenzeMs);
        // An error reply and a timeout both have another type, so each counts as a refusal and the
        // caller tries its next way.
        return antwort.type() == QDBusMessage::ReplyMessage;
    }
    // The service grants real-time only to a process whose RLIMIT_RTTIME is at most its own.
    bool rttimeBegrenzen()
    {
        rlimit grenze{};
        if (::getrlimit(RLIMIT_RTTIME, &grenze) != 0 || m_rttimeMax <= 0)
            return false;
        const auto max = static_cast<rlim_t>(m_rttimeMax);
        // A hard limit that is already low enough is left alone. After the first successful call
        // this is also the way out for the other threads, since the limit belongs to the whole
        // process.
        if (grenze.rlim_max != RLIM_INFINITY && grenze.rlim_max <= max)
            return true;
        // Installed before the limit is lowered, because the default action of SIGXCPU ends the
        // process.
        struct sigaction handlung {};
        handlung.sa_handler = &zuLangeEchtzeit;
        sigemptyset(&handlung.sa_mask);
        ::sigaction(SIGXCPU, &handlung, nullptr);
        // The soft limit warns with SIGXCPU half-way; the hard limit would end the process.
        grenze.rlim_cur = max / 2;
        // With a service maximum of 200000 microseconds the soft limit becomes 100000. An
        // unprivileged process cannot raise its hard limit again, so this outlasts the run.
        grenze.rlim_max = max;
        return ::setrlimit(RLIMIT_RTTIME, &grenze) == 0;
    }

    static constexpr int zeitgrenzeMs = 1000;
    bool m_geprueft = false;
    bool m_verfuegbar = false;
    int m_maxPrioritaet = 0;
    int m_minNice = 0;
    long long m_rttimeMax = 0;
};

} // namespace

struct SystemPrioritaet::System {
    // A thread's scheduling before it was raised. The nice value is kept apart because
    // sched_setscheduler does not set it.
    struct Vorher {
        Fadenkennung faden;
        int politik;
        sched_param parameter;
        int nice;
    };
    std::vector<Vorher> vorher;
    Echtzeitdienst dienst;
};

Fadenkennung aktuellerFaden()
{
    // The kernel's id, not the pthread handle: the scheduling calls, RealtimeKit and the entries
    // of /proc/self/task all use it.
    return static_cast<Fadenkennung>(::syscall(SYS_gettid));
}

namespace {

QString fadenName(const QString& kennung)
{
    // A thread that has ended has no such file and gives an empty name. The trimming removes the
    // line feed at the end of comm, which would spoil every comparison.
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(kennung));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
}

// A thread looked up by name once and remembered while it is still ours and still carries
// that name: the lookup reads every thread's name, which the start of a run should not wait for.
std::function<std::optional<Fadenkennung>()> gemerkterFaden(const QString& name)
{
    // Shared, because copies of a std::function copy its captures; this way all copies use one
    // remembered id. The first lookup happens at registration.
    auto gemerkt = std::make_shared<std::optional<Fadenkennung>>(fadenNamens(name));
    return [name, gemerkt]() {
        // The kernel may give an ended thread's id to a new one, so the id counts only while the
        // name still fits. A thread that was missing before is looked up again here.
        if (!*gemerkt || fadenName(QString::number(**gemerkt)) != name)
            *gemerkt = fadenNamens(name);
        return *gemerkt;
    };
}

} // namespace

std::optional<Fadenkennung> fadenNamens(const QString& name)
{
    const QDir aufgaben(QStringLiteral("/proc/self/task"));
    for (const QString& eintrag : aufgaben.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // The kernel keeps at most 15 characters of a thread name, so a longer name would never
        // match. If several threads share a name, the first entry in the list is taken.
        if (fadenName(eintrag) == name)
            return eintrag.toLongLong();
    }
    return std::nullopt;
}

SystemPrioritaet::System* SystemPrioritaet::systemAnlegen()
{
    return new System();
}

void SystemPrioritaet::SystemEntfernen::operator()(System* system) const
{
    delete system;
}

void SystemPrioritaet::anheben()
{
    // A second raise without a lowering in between would note the raised values as the earlier
    // ones, and absenken could no longer restore the real ones.
    if (m_angehoben)
        return;
    m_angehoben = true;
    m_system->vorher.clear();
    QStringList teile;
    // One thread raised by the service is enough for the description to mention it.
    bool ueberDienst = false;
    Stufe gesamt = Stufe::Echtzeit;
    // Without this flag a run in which no thread was found would keep the starting value Echtzeit.
    bool irgendeiner = false;
    for (const Faden& f : m_faeden) {
        const std::optional<Fadenkennung> kennung = f.kennung ? f.kennung() : std::nullopt;
        if (!kennung) {
            teile << QStringLiteral("%1: nicht vorhanden").arg(fadenName(f));
            continue;
        }
        const auto tid = static_cast<pid_t>(*kennung);
        System::Vorher v{*kennung, ::sched_getscheduler(tid), {}, 0};
        // The thread may have ended since its id was obtained. Nothing has been changed yet, so it
        // is only described as missing and does not lower the overall level.
        if (v.politik < 0 || ::sched_getparam(tid, &v.parameter) != 0) {
            teile << QStringLiteral("%1: nicht vorhanden").arg(fadenName(f));
            continue;
        }
        // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure from a
        // result.
        errno = 0;
        v.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (errno != 0)
            v.nice = 0;
        irgendeiner = true;

        Stufe stufe = Stufe::Normal;
        if (istEchtzeit(v.politik)) {
            // Already real-time (the audio library may do that itself): left as it is.
            stufe = Stufe::Echtzeit;
        } else {
            // Four ways follow, each tried only when the one before was refused: real-time
            // directly, real-time through the service, a lower nice value directly, a lower nice
            // value through the service. If all fail, the thread stays at Normal.
            int wunsch = echtzeitWunsch(f.rolle);
            rlimit grenze{};
            // The kernel refuses an unprivileged request above the soft limit outright instead of
            // reducing it. With a limit of 3 the audio wish of 4 becomes 3 and can succeed. A
            // limit of 0 leaves the wish as it is, since CAP_SYS_NICE may still permit it.
            if (::geteuid() != 0 && ::getrlimit(RLIMIT_RTPRIO, &grenze) == 0 &&
                grenze.rlim_cur != RLIM_INFINITY && grenze.rlim_cur > 0)
                wunsch = std::min<int>(wunsch, static_cast<int>(grenze.rlim_cur));
            sched_param p{};
            p.sched_priority = wunsch;
            // Reset-on-fork makes threads and processes started by this thread begin with normal
            // scheduling instead of inheriting real-time.
            if (::sched_setscheduler(tid, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0) {
                stufe = Stufe::Echtzeit;
            } else if (m_system->dienst.verfuegbar() &&
                       m_system->dienst.echtzeit(
                           *kennung, std::min(wunsch, m_system->dienst.maxPrioritaet()))) {
                stufe = Stufe::Echtzeit;
                ueberDienst = true;
            } else if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), niceWunsch) == 0) {
                stufe = Stufe::Erhoeht;
            } else if (m_system->dienst.verfuegbar() &&
                       m_system->dienst.hoch(*kennung,
                                             std::max(niceWunsch, m_system->dienst.minNice()))) {
                stufe = Stufe::Erhoeht;
                ueberDienst = true;
            }
        }
        // A thread that was real-time beforehand is noted too and simply gets its own values
        // again. One that stayed at Normal was not changed and needs no note.
        if (stufe != Stufe::Normal)
            m_system->vorher.push_back(v);
        // The weakest thread decides: Echtzeit for two and Erhoeht for the third gives Erhoeht.
        // This relies on Stufe listing its values in rising order.
        if (stufe < gesamt)
            gesamt = stufe;

        // Read back from the kernel, so that the description shows what is in force and not what
        // was asked for.
        const int politik = ::sched_getscheduler(tid);
        sched_param jetzt{};
        ::sched_getparam(tid, &jetzt);
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        teile << (istEchtzeit(politik) ? QStringLiteral("%1: %2 %3")
                                             .arg(fadenName(f), politikName(politik))
                                             .arg(jetzt.sched_priority)
                                       : QStringLiteral("%1: %2, nice %3")
                                             .arg(fadenName(f), politikName(politik))
                                             .arg(errno == 0 ? nice : 0));
    }
    m_stufe = irgendeiner ? gesamt : Stufe::Normal;
    const QString art = m_stufe == Stufe::Echtzeit  ? QStringLiteral("Echtzeit")
                        : m_stufe == Stufe::Erhoeht ? QStringLiteral("erhöht")
                                                    : QStringLiteral("normal");
    QString weg;
    if (m_stufe == Stufe::Normal)
        weg = QStringLiteral(", nicht gewährt (kein RLIMIT_RTPRIO, kein CAP_SYS_NICE, %1)")
                  .arg(m_system->dienst.verfuegbar() ? QStringLiteral("RealtimeKit lehnte ab")
                                                     : QStringLiteral("kein RealtimeKit"));
    else if (ueberDienst)
        weg = QStringLiteral(" über RealtimeKit");
    // Reads for example "Echtzeit über RealtimeKit (Bedienung: SCHED_FIFO 2; Eingabe: nicht
    // vorhanden)".
    m_beschreibung = QStringLiteral("%1%2 (%3)").arg(art, weg, teile.join(QStringLiteral("; ")));
}

void SystemPrioritaet::absenken()
{
    // Makes a repeated call harmless; the destructor calls this whether or not a run is still
    // raised.
    if (!m_angehoben)
        return;
    m_angehoben = false;
    for (const System::Vorher& v : m_system->vorher) {
        const auto tid = static_cast<pid_t>(v.faden);
        // Without CAP_SYS_NICE the reset-on-fork flag, once set, cannot be cleared again.
        if (::sched_setscheduler(tid, v.politik, &v.parameter) != 0)
            ::sched_setscheduler(tid, v.politik | SCHED_RESET_ON_FORK, &v.parameter);
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), v.nice);
    }
    // Level and description are not reset, so they still tell about the last run after it has
    // ended.
    m_system->vorher.clear();
}

QString SystemPrioritaet::abhilfe() const
{
    // Advice is given only between anheben and absenken, and only if some thread fell short of
    // real-time or none was found.
    if (!m_angehoben || m_stufe == Stufe::Echtzeit)
        return {};
    return QStringLiteral(
        "Echtzeit erlauben, auf eine von zwei Arten: RealtimeKit installieren (apt install "
        "rtkit; es wirkt in einer grafischen Anmeldung), oder dem Versuchskonto über eine Gruppe "
        "eine Grenze geben: die Datei /etc/security/limits.d/korvelin.conf mit den Zeilen "
        "„@korvelin - rtprio 10“ und „@korvelin - nice -10“ anlegen, dann „groupadd -f "
        "korvelin“ und „adduser KONTO korvelin“ ausführen und das Konto neu anmelden.");
}

void programmFaedenEintragen(SystemPrioritaet& prioritaet,
                             std::function<std::optional<Fadenkennung>()> audio)
{
    // Taken now and not at the raise, so this function has to be called on the GUI thread itself.
    const Fadenkennung gui = aktuellerFaden();
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                                [gui] { return std::optional(gui); });
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Eingabe,
                                gemerkterFaden(QStringLiteral("QXcbEventQueue")));
    // May be an empty function; anheben then describes the audio thread as missing.
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, std::move(audio));
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio,
                                gemerkterFaden(QStringLiteral("threaded-ml")),
                                QStringLiteral("Tonserver-Schleife"));
}

} // namespace korvelin
