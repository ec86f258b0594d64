// Timing fidelity of real runs: the run logic on the real timer, tone, input lock and trial
// window, with a recording layer around each of them. Every recorded event is compared with
// the ideal timeline of the model of the timing rules that the tests share
// (tests/support/IdealerAblauf.h).
// Run on an X server with an audio server (tests/support/mit_xvfb.sh and mit_pulse.sh).
// Usage: bench_zeittreue [--voll]
#include "Signalanalyse.h"
#include "dienste/QtZeitgeber.h"
#include "dienste/SystemPrioritaet.h"
#include "dienste/Systemdienste.h"
#include "dienste/Systemtasten.h"
#include "dienste/linux/X11Eingabesperre.h"
#include "platform/Eingabevorrang.h"
#include "results/Dateijournal.h"
#include "results/Ergebnisablage.h"
#include "results/Rueckfrage.h"
#include "run/VersuchsLogik.h"
#include "tests/support/IdealerAblauf.h"
#include "tests/support/SkriptRueckfrage.h"
#include "ton/PortAudioTon.h"
#include "trial_window/VersuchsForm.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace korvelin;

bool einzeln = false;

// ---- Recording layer -------------------------------------------------------------------

enum class Art {
    Sekundentakt,
    Warntakt,
    Wechseltakt,
    Durchgangsbeginn,
    TonBeginn,
    TonWandler,
    TonEnde,
    Sperre,
    Freigabe,
    Bildwechsel,
    Ergebnisdatei,
    Endemeldung,
};

const char* name(Art a)
{
    switch (a) {
    case Art::Sekundentakt:
        return "Takt 1000 ms";
    case Art::Warntakt:
        return "Warntakt 700 ms / Folge";
    case Art::Wechseltakt:
        return "Wechseltakt";
    case Art::Durchgangsbeginn:
        return "Durchgangsbeginn";
    case Art::TonBeginn:
        return "Tonbeginn (Aufruf)";
    case Art::TonWandler:
        return "Ton am Wandler (geplant)";
    case Art::TonEnde:
        return "Tonende (Rueckkehr)";
    case Art::Sperre:
        return "Sperre";
    case Art::Freigabe:
        return "Freigabe";
    case Art::Bildwechsel:
        return "Farbwechsel Sequenz";
    case Art::Ergebnisdatei:
        return "Ergebnisdatei fertig";
    case Art::Endemeldung:
        return "Endemeldung";
    }
    return "?";
}

// The end of the paint that puts a colour change on screen.
constexpr const char* kFarbeGezeigt = "  gezeigt (Malen fertig)";
// Each sound's onset in the null sink's recording, against the timeline from the start tone's.
constexpr const char* kInDerAufnahme = "Ton i.d. Aufnahme ab Startt.";

struct Ereignis {
    Art art;
    double t; // seconds since the ENTER
};

struct Protokoll {
    SystemUhr uhr;
    Zeit null{};
    bool laeuft = false;
    std::vector<Zeit> takte;
    std::vector<Zeit> taktFaellig;
    // When each tick's handler returned.
    std::vector<Zeit> taktEnde;
    struct Ton {
        int hz, ms;
        Zeit aufruf, rueckkehr;
        // First sample at the converter, as the stream reports it, and the time it was planned
        // for.
        std::optional<Zeit> amWandler, faellig;
    };
    std::vector<Ton> toene;
    // Each handing out of the input that waited before a tick: from its call to its return.
    std::vector<std::pair<Zeit, Zeit>> vorrang;
    std::vector<std::pair<bool, Zeit>> sperren;
    // When each lock call began, and each paint the logic asked for (from call to return).
    std::vector<Zeit> sperrAufrufe;
    std::vector<std::pair<Zeit, Zeit>> zeichnen;
    std::vector<Zeit> farbwechsel;
    Zeit datei{};
    Zeit ende{};
    bool fertig = false;

    double s(Zeit z) const { return std::chrono::duration<double>(z - null).count(); }
};

class AufzeichnenderZeitgeber final : public Zeitgeber {
public:
    AufzeichnenderZeitgeber(Protokoll& p, const Tongeber& ton)
        : m_p(p), m_innen(1000, [&ton] { return ton.letztesTonende(); })
    {
        m_innen.setzeTaktHandler([this] {
            const bool aufzeichnen = m_p.laeuft;
            if (aufzeichnen) {
                m_p.takte.push_back(m_p.uhr.jetzt());
                m_p.taktFaellig.push_back(m_innen.faelligkeitDesTakts());
            }
            takt();
            if (aufzeichnen)
                m_p.taktEnde.push_back(m_p.uhr.jetzt());
        });
    }
    void setzeAktiv(bool aktiv) override { m_innen.setzeAktiv(aktiv); }
    void setzeAktivAb(Zeit ereignis) override { m_innen.setzeAktivAb(ereignis); }
    bool aktiv() const override { return m_innen.aktiv(); }
    void setzePeriode(int ms) override { m_innen.setzePeriode(ms); }
    int periode() const override { return m_innen.periode(); }
    std::optional<Zeit> naechsterTakt() const override { return m_innen.naechsterTakt(); }
    void setzeEingabevorrang(Eingabevorrang* vorrang) override
    {
        m_innen.setzeEingabevorrang(vorrang);
    }

private:
    Protokoll& m_p;
    QtZeitgeber m_innen;
};

class AufzeichnenderTon final : public Tongeber {
public:
    AufzeichnenderTon(Protokoll& p, PortAudioTon& innen) : m_p(p), m_innen(innen) {}
    void beep(int hz, int ms) override { spielen(hz, ms, {}); }
    Zeit fruehesterBeginn(Zeit ausloeser) const override
    {
        return m_innen.fruehesterBeginn(ausloeser);
    }
    void beepAb(int hz, int ms, Zeit beginn) override { spielen(hz, ms, beginn); }
    void planen(int hz, int ms, Zeit faellig) override { m_innen.planen(hz, ms, faellig); }
    void planVerwerfen() override { m_innen.planVerwerfen(); }
    bool hoerbar() const override { return m_innen.hoerbar(); }
    QString hinweis() const override { return m_innen.hinweis(); }
    Zeit letztesTonende() const override { return m_innen.letztesTonende(); }

private:
    void spielen(int hz, int ms, std::optional<Zeit> beginn)
    {
        const Zeit a = m_p.uhr.jetzt();
        if (beginn)
            m_innen.beepAb(hz, ms, *beginn);
        else
            m_innen.beep(hz, ms);
        const Zeit r = m_p.uhr.jetzt();
        std::optional<Zeit> amWandler, faellig;
        if (const auto m = m_innen.letzteMessung()) {
            amWandler = m->erstesProbeAmWandler;
            faellig = m->faellig;
        }
        if (m_p.laeuft)
            m_p.toene.push_back({hz, ms, a, r, amWandler, faellig});
    }

    Protokoll& m_p;
    PortAudioTon& m_innen;
};

class AufzeichnendeSperre final : public Eingabesperre {
public:
    AufzeichnendeSperre(Protokoll& p, Eingabesperre& innen) : m_p(p), m_innen(innen) {}
    void blockInput(bool sperren) override
    {
        const Zeit a = m_p.uhr.jetzt();
        m_innen.blockInput(sperren);
        if (m_p.laeuft) {
            m_p.sperren.emplace_back(sperren, m_p.uhr.jetzt());
            m_p.sperrAufrufe.push_back(a);
        }
    }
    bool gesperrt() const override { return m_innen.gesperrt(); }

private:
    Protokoll& m_p;
    Eingabesperre& m_innen;
};

class AufzeichnendeAnzeige final : public VersuchsAnzeige {
public:
    AufzeichnendeAnzeige(Protokoll& p, VersuchsAnzeige& innen) : m_p(p), m_innen(innen) {}
    void startZeigen(const QString& sequenz) override
    {
        m_innen.startZeigen(sequenz);
        m_gestartet = false;
    }
    void testZeigen() override
    {
        m_innen.testZeigen();
        // The run's start shows the sequence in the white it has already.
        if (std::exchange(m_gestartet, true))
            farbwechsel();
    }
    void punkteZeigen(Punktreihe punkte) override { m_innen.punkteZeigen(punkte); }
    void pauseZeigen() override
    {
        m_innen.pauseZeigen();
        farbwechsel();
    }
    void endeZeigen() override
    {
        m_innen.endeZeigen();
        if (m_p.laeuft) {
            m_p.ende = m_p.uhr.jetzt();
            m_p.fertig = true;
        }
    }
    void verbergen() override { m_innen.verbergen(); }
    void zeichnen() override
    {
        const Zeit a = m_p.uhr.jetzt();
        m_innen.zeichnen();
        if (m_p.laeuft)
            m_p.zeichnen.emplace_back(a, m_p.uhr.jetzt());
    }

private:
    // The sequence's colour changes at every switch but the run's end.
    void farbwechsel()
    {
        if (m_p.laeuft)
            m_p.farbwechsel.push_back(m_p.uhr.jetzt());
    }

    Protokoll& m_p;
    VersuchsAnzeige& m_innen;
    bool m_gestartet = false;
};

class AufzeichnendeAblage final : public Auswertungsablage {
public:
    AufzeichnendeAblage(Protokoll& p, Auswertungsablage& innen) : m_p(p), m_innen(innen) {}
    Schreibergebnis schreiben(const Laufdaten& d) override
    {
        Schreibergebnis e = m_innen.schreiben(d);
        m_p.datei = m_p.uhr.jetzt();
        return e;
    }
    bool fehlschlagBehandeln(const Laufdaten& d, const Schreibergebnis& f) override
    {
        std::fprintf(stderr, "Schreiben fehlgeschlagen: %s\n", f.meldung.toUtf8().constData());
        return m_innen.fehlschlagBehandeln(d, f);
    }

private:
    Protokoll& m_p;
    Auswertungsablage& m_innen;
};

// The window's rule for the input that waits before a tick (on X11 the marker's round trip
// through the server), timed.
class AufzeichnenderVorrang final : public Eingabevorrang {
public:
    AufzeichnenderVorrang(Protokoll& p, Eingabevorrang& innen) : m_p(p), m_innen(innen) {}
    void wartendeEingabeAusliefern(Zeit faellig, Zeit bis) override
    {
        const Zeit a = m_p.uhr.jetzt();
        m_innen.wartendeEingabeAusliefern(faellig, bis);
        if (m_p.laeuft)
            m_p.vorrang.emplace_back(a, m_p.uhr.jetzt());
    }
    void tonBeendet() override { m_innen.tonBeendet(); }

private:
    Protokoll& m_p;
    Eingabevorrang& m_innen;
};

// ---- Ideal timeline ---------------------------------------------------------------------
// The shared model, in seconds since the ENTER, with the run's zero where the tone placed the
// start tone's first sample (`vorlauf` after the ENTER). The first run of a freshly loaded
// window inherits a 1000 ms period.

struct Soll {
    std::vector<Ereignis> takte; // in order of delivery
    std::vector<Ereignis> toeneBeginn, toeneWandler, toeneEnde;
    std::vector<Ereignis> sperren; // Sperre / Freigabe, in order
    std::vector<Ereignis> farbwechsel;
    std::vector<double> durchgangsbeginn; // trial 2 onwards
    double dateiUndEnde = 0;
};

Soll idealerAblauf(int test, int pause, int durchgaenge, Zeit vorlauf)
{
    using modell::IdealerAblauf;
    const auto m = IdealerAblauf::berechnen(Zeit{}, 1000, test, pause, durchgaenge, vorlauf);
    const auto s = [](Zeit z) { return std::chrono::duration<double>(z).count(); };
    Soll soll;
    for (const auto& t : m.takte) {
        const Art art = t.art == IdealerAblauf::Taktart::Wechsel   ? Art::Wechseltakt
                        : t.art == IdealerAblauf::Taktart::Warnung ? Art::Warntakt
                                                                   : Art::Sekundentakt;
        soll.takte.push_back({art, s(t.zeit)});
    }
    for (const auto& t : m.toene) {
        soll.toeneWandler.push_back({Art::TonWandler, s(t.beginn)});
        // The start tone is called for at the ENTER, ahead of its time; every other at its time.
        soll.toeneBeginn.push_back(
            {Art::TonBeginn, s(soll.toeneBeginn.empty() ? m.enter : t.beginn)});
        soll.toeneEnde.push_back({Art::TonEnde, s(t.ende())});
    }
    for (const auto& w : m.sperre)
        soll.sperren.push_back({w.gesperrt ? Art::Sperre : Art::Freigabe, s(w.zeit)});
    for (const Zeit b : m.bildwechsel)
        soll.farbwechsel.push_back({Art::Bildwechsel, s(b)});
    for (std::size_t d = 1; d < m.durchgangsBeginn.size(); ++d)
        soll.durchgangsbeginn.push_back(s(m.durchgangsBeginn[d]));
    soll.dateiUndEnde = s(m.dateiUndEnde);
    return soll;
}

// ---- Statistics -------------------------------------------------------------------------

struct Abweichungen {
    std::vector<double> ms; // signed, in order of time
};

double quantil(std::vector<double> v, double q)
{
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(q * double(v.size())) - 1);
    return v[std::min(i, v.size() - 1)];
}

void zeile(const char* art, const std::vector<double>& ms)
{
    if (ms.empty()) {
        std::printf("  %-26s %6d |\n", art, 0);
        return;
    }
    double summe = 0, maxBetrag = 0;
    std::vector<double> betrag;
    for (double x : ms) {
        summe += x;
        betrag.push_back(std::abs(x));
        maxBetrag = std::max(maxBetrag, std::abs(x));
    }
    std::printf("  %-26s %6zu | %8.3f %8.3f %8.3f | %8.3f\n", art, ms.size(),
                summe / double(ms.size()), quantil(betrag, 0.95), maxBetrag, ms.back());
}

// Every tone of the run as the null sink's recording has it, the start tone included, against
// the run's timeline counted from the start tone's onset there. A tone due at the end of the one
// before joins it into one sound. The sink's clock runs a little apart from the monotonic one;
// its rate comes from the sounds after the start tone, so that no offset of the start tone can
// hide in it.
void aufnahmeMessen(const QString& wav, const Soll& soll,
                    std::map<std::string, std::vector<double>>& abw)
{
    const char* name = kInDerAufnahme;
    const auto a = test::wavLesen(wav);
    if (!a) {
        std::printf("  Aufnahme nicht lesbar\n");
        return;
    }
    std::vector<double> erwartet;
    for (std::size_t i = 0; i < soll.toeneWandler.size(); ++i)
        if (i == 0 || std::abs(soll.toeneWandler[i].t - soll.toeneEnde[i - 1].t) > 1e-9)
            erwartet.push_back(soll.toeneWandler[i].t * 1000.0);
    // A split needs a millisecond of near silence, so joined tones stay one sound.
    const auto k = test::abschnitte(a->proben, 1e-3 * TonSynthese::amplitude,
                                    static_cast<std::size_t>(a->abtastrate / 1000));
    if (k.size() != erwartet.size() || k.size() < 3) {
        std::printf("  FEHLER: Aufnahme: %zu Klänge gehört, %zu erwartet\n", k.size(),
                    erwartet.size());
        return;
    }
    const auto msVon = [&](std::size_t probe) {
        return static_cast<double>(probe) * 1000.0 / a->abtastrate;
    };
    std::vector<double> sollAb, istAb;
    for (std::size_t i = 0; i < k.size(); ++i) {
        sollAb.push_back(erwartet[i] - erwartet[0]);
        istAb.push_back(msVon(k[i].beginn) - msVon(k[0].beginn));
    }
    const double n = static_cast<double>(k.size() - 1);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 1; i < k.size(); ++i) {
        sx += sollAb[i];
        sy += istAb[i];
        sxx += sollAb[i] * sollAb[i];
        sxy += sollAb[i] * istAb[i];
    }
    const double gang = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    std::vector<double> fehler{0.0};
    for (std::size_t i = 1; i < k.size(); ++i) {
        fehler.push_back(istAb[i] - gang * sollAb[i]);
        if (einzeln)
            std::printf("    Klang %2zu bei %9.3f s ab Startton: %+.3f ms\n", i + 1,
                        sollAb[i] / 1000.0, fehler.back());
    }
    auto& v = abw[name];
    v.insert(v.end(), fehler.begin(), fehler.end());
}

struct Konfiguration {
    int test, pause, durchgaenge;
};

bool laufMessen(const Konfiguration& k, bool mitJournal, PortAudioTon& echterTon,
                X11Eingabesperre& echteSperre, Laufprioritaet& prioritaet,
                std::map<std::string, std::vector<double>>& gesamt)
{
    Protokoll p;
    QTemporaryDir ordner;
    // An experimenter who cancels every folder dialog and discards.
    SkriptRueckfrage rueckfrage;
    Ergebnisablage echteAblage(ordner.path(), rueckfrage);
    // As the program keeps it: a record per trial, written and synced in the pause after it.
    Dateijournal journal(echteAblage.auswertungsordner());
    const Schnittstelle einstellungen{QStringLiteral("Zeittreue"),
                                      QStringLiteral("41324"),
                                      static_cast<std::uint8_t>(k.test),
                                      static_cast<std::uint8_t>(k.pause),
                                      static_cast<std::uint8_t>(k.durchgaenge),
                                      QStringLiteral(";")};

    AufzeichnenderTon ton(p, echterTon);
    AufzeichnendeSperre sperre(p, echteSperre);
    AufzeichnendeAblage ablage(p, echteAblage);
    // The program's rule for the input that waits before a tick.
    const auto systemvorrang = systemvorrangErzeugen();
    // The window's own logic stays idle behind a timer that is never enabled; the measured
    // logic drives the window through the recording layer.
    QtZeitgeber fensterTimer;
    const Systemtasten tasten{};
    VersuchsForm fenster(
        einstellungen, ablage,
        Laufdienste{
            .ton = ton, .sperre = sperre, .uhr = p.uhr, .timer = fensterTimer, .tasten = tasten});
    AufzeichnendeAnzeige anzeige(p, fenster);
    AufzeichnenderZeitgeber timer(p, ton);
    // As the program's timer: waiting input before each due tick, with its cost.
    AufzeichnenderVorrang vorrang(p, *systemvorrang);
    timer.setzeEingabevorrang(&vorrang);
    timer.setzeAktiv(false);
    timer.setzePeriode(1000);
    // As the window tells its input rule each tone's end.
    TonendeMelden tonMitEnde(ton, vorrang);
    VersuchsLogik logik(einstellungen, anzeige, timer, tonMitEnde, sperre, ablage, p.uhr,
                        &prioritaet, mitJournal ? &journal : nullptr);

    if (QScreen* schirm = QGuiApplication::primaryScreen())
        fenster.setGeometry(schirm->geometry());
    fenster.show();
    echteSperre.setzeFenster(fenster.windowHandle());
    logik.aktivieren();

    // Under a sound server of the tests' own (mit_pulse.sh, mit_pipewire.sh) its null sink's
    // monitor is recorded: where the participant would hear each tone.
    const QString senke = qEnvironmentVariable("KORVELIN_PULSE_DIR");
    const QString wav = QDir(ordner.path()).filePath(QStringLiteral("aufnahme.wav"));
    QProcess parec;
    if (!senke.isEmpty()) {
        parec.start(QStringLiteral("parec"),
                    {QStringLiteral("-d"), QStringLiteral("nullsink.monitor"),
                     QStringLiteral("--latency-msec=10"), QStringLiteral("--file-format=wav"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=44100"), wav});
        if (!parec.waitForStarted(5000))
            std::printf("  Hinweis: parec startet nicht, keine Aufnahme\n");
    }
    const bool aufnehmen = parec.state() == QProcess::Running;

    QEventLoop schleife;
    QTimer::singleShot(aufnehmen ? 1500 : 300, [&] {
        p.null = p.uhr.jetzt();
        p.laeuft = true;
        logik.tasteGedrueckt({13, false, p.null});
    });
    QTimer warten;
    warten.setInterval(50);
    QObject::connect(&warten, &QTimer::timeout, [&] {
        if (p.fertig)
            schleife.quit();
    });
    warten.start();
    const int grenzeMs = (k.test + k.pause + 3) * k.durchgaenge * 1000 + 5000;
    QTimer::singleShot(grenzeMs, &schleife, &QEventLoop::quit);
    schleife.exec();
    p.laeuft = false;
    fenster.hide();
    echteSperre.setzeFenster(nullptr);
    if (aufnehmen) {
        // The last tone has reached the sink; the recorder writes what it has.
        QEventLoop nachlauf;
        QTimer::singleShot(400, &nachlauf, &QEventLoop::quit);
        nachlauf.exec();
        parec.terminate();
        parec.waitForFinished(5000);
    }

    std::printf("\nLauf: %d Durchgaenge, Testintervall %d s, Pause %d s, %s Journal\n",
                k.durchgaenge, k.test, k.pause, mitJournal ? "mit" : "ohne");
    if (!p.fertig) {
        std::printf("  FEHLER: der Lauf endete nicht in %d ms\n", grenzeMs);
        return false;
    }
    // The run's zero, where the tone placed the start tone's first sample.
    const Zeit vorlauf = logik.zustand().BeginnMonoton - p.null;
    const Soll soll = idealerAblauf(k.test, k.pause, k.durchgaenge, vorlauf);
    std::printf("  Nullpunkt (Startton am Wandler, wie geplant): %.3f ms nach dem ENTER\n",
                std::chrono::duration<double, std::milli>(vorlauf).count());
    bool ok = true;
    std::map<std::string, std::vector<double>> abw;
    const auto paaren = [&](const char* was, const std::vector<Ereignis>& ideal,
                            const std::vector<Zeit>& gemessen, auto artVon) {
        if (ideal.size() != gemessen.size()) {
            std::printf("  FEHLER: %s: %zu erwartet, %zu gemessen\n", was, ideal.size(),
                        gemessen.size());
            ok = false;
        }
        const std::size_t n = std::min(ideal.size(), gemessen.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double d = (p.s(gemessen[i]) - ideal[i].t) * 1000.0;
            abw[artVon(ideal[i])].push_back(d);
            if (einzeln)
                std::printf("    %-26s soll %9.3f s  ist %+9.3f ms\n", artVon(ideal[i]).c_str(),
                            ideal[i].t, d);
        }
    };
    const auto eigeneArt = [](const Ereignis& e) { return std::string(name(e.art)); };

    paaren("Takte", soll.takte, p.takte, eigeneArt);
    // Trial starts: the ticks that end a pause.
    {
        std::vector<Zeit> beginne;
        std::vector<Ereignis> ideal;
        std::size_t j = 0;
        for (std::size_t i = 0; i < soll.takte.size() && i < p.takte.size(); ++i) {
            if (j < soll.durchgangsbeginn.size() && soll.takte[i].t == soll.durchgangsbeginn[j] &&
                soll.takte[i].art == Art::Wechseltakt) {
                beginne.push_back(p.takte[i]);
                ideal.push_back({Art::Durchgangsbeginn, soll.durchgangsbeginn[j]});
                ++j;
            }
        }
        paaren("Durchgangsbeginne", ideal, beginne, eigeneArt);
    }
    std::vector<Zeit> tonA, tonE;
    for (const auto& t : p.toene) {
        tonA.push_back(t.aufruf);
        tonE.push_back(t.rueckkehr);
    }
    paaren("Toene", soll.toeneBeginn, tonA, eigeneArt);
    // Where the sound begins: the first sample at the converter of each planned tone, the start
    // tone's included, against the ideal time of its tone.
    {
        std::vector<Ereignis> ideal;
        std::vector<Zeit> gemessen;
        for (std::size_t i = 0; i < p.toene.size() && i < soll.toeneWandler.size(); ++i) {
            if (!p.toene[i].faellig || !p.toene[i].amWandler)
                continue;
            ideal.push_back(soll.toeneWandler[i]);
            gemessen.push_back(*p.toene[i].amWandler);
        }
        paaren("Toene am Wandler", ideal, gemessen, eigeneArt);
    }
    paaren("Tonenden", soll.toeneEnde, tonE, eigeneArt);
    std::vector<Zeit> sperrZeiten;
    for (std::size_t i = 0; i < p.sperren.size(); ++i) {
        sperrZeiten.push_back(p.sperren[i].second);
        if (i < soll.sperren.size() && p.sperren[i].first != (soll.sperren[i].art == Art::Sperre)) {
            std::printf("  FEHLER: Sperraufruf %zu hat die falsche Richtung\n", i + 1);
            ok = false;
        }
    }
    paaren("Sperraufrufe", soll.sperren, sperrZeiten, eigeneArt);
    // The colour changes of the last switch land after the results file on hidden labels.
    std::vector<Zeit> farbe(p.farbwechsel.begin(),
                            p.farbwechsel.begin() +
                                std::min(p.farbwechsel.size(), soll.farbwechsel.size()));
    paaren("Farbwechsel", soll.farbwechsel, farbe, eigeneArt);
    // When each colour change is on screen: the end of the paint the logic asks for after it.
    // A build whose switch leaves that paint to the event loop has no row here.
    {
        std::vector<Zeit> gezeigt;
        for (const Zeit f : farbe) {
            const auto z = std::find_if(p.zeichnen.begin(), p.zeichnen.end(),
                                        [f](const auto& v) { return v.first >= f; });
            if (z != p.zeichnen.end() && (gezeigt.empty() || z->second > gezeigt.back()))
                gezeigt.push_back(z->second);
        }
        if (gezeigt.size() == farbe.size())
            paaren("Farbwechsel gezeigt", soll.farbwechsel, gezeigt,
                   [](const Ereignis&) { return std::string(kFarbeGezeigt); });
    }
    paaren("Ergebnisdatei", {{Art::Ergebnisdatei, soll.dateiUndEnde}}, {p.datei}, eigeneArt);
    paaren("Endemeldung", {{Art::Endemeldung, soll.dateiUndEnde}}, {p.ende}, eigeneArt);

    std::printf("  %-26s %6s | %8s %8s %8s | %8s\n", "Ereignis (Abweichung ms)", "Anzahl", "mittel",
                "p95|x|", "max|x|", "letztes");
    const Art reihenfolge[] = {Art::Sekundentakt,     Art::Warntakt,      Art::Wechseltakt,
                               Art::Durchgangsbeginn, Art::TonBeginn,     Art::TonWandler,
                               Art::TonEnde,          Art::Sperre,        Art::Freigabe,
                               Art::Bildwechsel,      Art::Ergebnisdatei, Art::Endemeldung};
    for (Art a : reihenfolge) {
        const auto& v = abw[name(a)];
        zeile(name(a), v);
        auto& g = gesamt[name(a)];
        g.insert(g.end(), v.begin(), v.end());
        if (a == Art::Bildwechsel) {
            const auto& w = abw[kFarbeGezeigt];
            zeile(kFarbeGezeigt, w);
            gesamt[kFarbeGezeigt].insert(gesamt[kFarbeGezeigt].end(), w.begin(), w.end());
        }
    }
    // How late each tick came after its own due time, and the drift over the whole run.
    // A tick due while a tone held the thread counts from the tone's return.
    std::vector<double> spaet;
    for (std::size_t i = 0; i < p.takte.size(); ++i) {
        Zeit frei = p.taktFaellig[i];
        for (const auto& t : p.toene)
            if (t.rueckkehr <= p.takte[i])
                frei = std::max(frei, t.rueckkehr);
        spaet.push_back(std::chrono::duration<double, std::milli>(p.takte[i] - frei).count());
        if (einzeln)
            std::printf("    Takt %zu bei %.3f s: faellig %.3f s, frei ab %.3f s\n", i + 1,
                        p.s(p.takte[i]), p.s(p.taktFaellig[i]), p.s(frei));
    }
    zeile("Takt nach Faell./Tonende", spaet);
    gesamt["Takt nach Faell./Tonende"].insert(gesamt["Takt nach Faell./Tonende"].end(),
                                              spaet.begin(), spaet.end());
    // Where the time goes for a tick that a tone in the tick before held up: the rest of that
    // handler after its tone (screen changes, lock call), then the event loop up to the tick
    // (repaint, the keys read during the tone, the timer's own dispatch).
    // Of the event loop's part, the handing out of the input that waited (on X11 the marker's
    // round trip through the server).
    std::vector<double> rest, schleifeBisTakt, eingabeVorTakt;
    const auto msZwischen = [](Zeit a, Zeit b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (std::size_t i = 1; i < p.takte.size() && i - 1 < p.taktEnde.size(); ++i) {
        const Zeit vorher = p.takte[i - 1], ende = p.taktEnde[i - 1];
        for (const auto& t : p.toene)
            if (t.aufruf >= vorher && t.rueckkehr <= ende && p.taktFaellig[i] <= t.rueckkehr) {
                rest.push_back(msZwischen(t.rueckkehr, ende));
                schleifeBisTakt.push_back(msZwischen(ende, p.takte[i]));
                double vorrangMs = 0;
                for (const auto& [von, bis] : p.vorrang)
                    if (von >= ende && bis <= p.takte[i])
                        vorrangMs += msZwischen(von, bis);
                eingabeVorTakt.push_back(vorrangMs);
            }
    }
    zeile("  davon Handlerrest n. Ton", rest);
    zeile("  davon Schleife bis Takt", schleifeBisTakt);
    zeile("    darin Eingabe vor Takt", eingabeVorTakt);
    gesamt["    darin Eingabe vor Takt"].insert(gesamt["    darin Eingabe vor Takt"].end(),
                                                eingabeVorTakt.begin(), eingabeVorTakt.end());
    gesamt["  davon Handlerrest n. Ton"].insert(gesamt["  davon Handlerrest n. Ton"].end(),
                                                rest.begin(), rest.end());
    gesamt["  davon Schleife bis Takt"].insert(gesamt["  davon Schleife bis Takt"].end(),
                                               schleifeBisTakt.begin(), schleifeBisTakt.end());
    // Where the start's time goes, from the ENTER to its lock: up to the paint that puts the
    // sequence on screen, the paint, and the lock's own call (its grab).
    if (!p.zeichnen.empty() && !p.sperrAufrufe.empty() && !p.sperren.empty()) {
        const auto [zv, zb] = p.zeichnen.front();
        const std::vector<double> bisZeichnen{msZwischen(p.null, zv)},
            zeichnenMs{msZwischen(zv, zb)},
            sperrAufruf{msZwischen(p.sperrAufrufe.front(), p.sperren.front().second)};
        zeile("Start: ENTER bis Zeichnen", bisZeichnen);
        zeile("  Zeichnen der Sequenz", zeichnenMs);
        zeile("  Sperraufruf (Griff)", sperrAufruf);
        for (const auto& [name, v] : {std::pair{"Start: ENTER bis Zeichnen", bisZeichnen},
                                      std::pair{"  Zeichnen der Sequenz", zeichnenMs},
                                      std::pair{"  Sperraufruf (Griff)", sperrAufruf}})
            gesamt[name].insert(gesamt[name].end(), v.begin(), v.end());
    }
    if (!p.takte.empty() && !soll.takte.empty()) {
        const std::size_t n = std::min(p.takte.size(), soll.takte.size());
        std::printf("  Drift am letzten Takt (%.1f s): %.3f ms\n", soll.takte[n - 1].t,
                    (p.s(p.takte[n - 1]) - soll.takte[n - 1].t) * 1000.0);
    }
    if (soll.durchgangsbeginn.size() >= 2 && abw["Durchgangsbeginn"].size() >= 2) {
        // Spacing between the starts of trials 2, 3, ... as measured (the first trial starts at
        // the ENTER and runs 0.1 s longer), against test - 0.1 + pause - 1.3 (or the short
        // pause's length).
        std::vector<double> abstand;
        const auto& v = abw["Durchgangsbeginn"];
        for (std::size_t j = 1; j < v.size() && j < soll.durchgangsbeginn.size(); ++j)
            abstand.push_back(soll.durchgangsbeginn[j] + v[j] / 1000.0 -
                              (soll.durchgangsbeginn[j - 1] + v[j - 1] / 1000.0));
        double summe = 0;
        for (double a : abstand)
            summe += a;
        std::printf("  Abstand der Durchgangsbeginne: mittel %.4f s (Soll %.4f s ab Durchgang 2)\n",
                    summe / double(abstand.size()),
                    soll.durchgangsbeginn[1] - soll.durchgangsbeginn[0]);
    }
    // The start tone from the ENTER it answers, and every tone against the time it was planned
    // for, as the stream reports its first sample at the converter.
    std::vector<double> startLatenz, gegenFaellig;
    for (const auto& t : p.toene) {
        if (t.amWandler && t.faellig)
            gegenFaellig.push_back(msZwischen(*t.faellig, *t.amWandler));
        if (t.amWandler && &t == &p.toene.front())
            startLatenz.push_back(msZwischen(p.null, *t.amWandler));
        if (einzeln)
            std::printf("    Ton %4d Hz %3d ms bei %8.3f s: am Wandler %s%.3f ms\n", t.hz, t.ms,
                        p.s(t.aufruf), t.faellig ? "nach Faelligkeit " : "nach ENTER ",
                        t.amWandler ? msZwischen(t.faellig ? *t.faellig : p.null, *t.amWandler)
                                    : std::nan(""));
    }
    if (gegenFaellig.empty() && startLatenz.empty())
        std::printf("  Toene am Wandler: keine Meldung (%s)\n",
                    echterTon.hinweis().toUtf8().constData());
    if (aufnehmen) {
        aufnahmeMessen(wav, soll, abw);
        const auto& v = abw[kInDerAufnahme];
        zeile(kInDerAufnahme, v);
        gesamt[kInDerAufnahme].insert(gesamt[kInDerAufnahme].end(), v.begin(), v.end());
    }
    zeile("Ton am Wandler - faellig", gegenFaellig);
    zeile("Startton: ENTER -> Wandler", startLatenz);
    gesamt["Ton am Wandler - faellig"].insert(gesamt["Ton am Wandler - faellig"].end(),
                                              gegenFaellig.begin(), gegenFaellig.end());
    gesamt["Startton: ENTER -> Wandler"].insert(gesamt["Startton: ENTER -> Wandler"].end(),
                                                startLatenz.begin(), startLatenz.end());
    return ok;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    bool voll = false;
    for (int i = 1; i < argc; ++i) {
        voll = voll || std::strcmp(argv[i], "--voll") == 0;
        einzeln = einzeln || std::strcmp(argv[i], "--einzeln") == 0;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    PortAudioTon ton;
    if (!ton.hoerbar())
        std::printf("Hinweis: %s\n", ton.hinweis().toUtf8().constData());
    // As while the experimenter fills in the setup window: an idle null sink holds a new stream
    // for up to two seconds, and a start tone planned meanwhile would come that much late.
    const auto grenze = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (auto z = ton.stromzeiten(); ton.hoerbar() && !(z.gelernt && z.eingeschwungen) &&
                                     std::chrono::steady_clock::now() < grenze;
         z = ton.stromzeiten())
        QThread::msleep(50);
    X11Eingabesperre sperre;
    SystemPrioritaet prioritaet;
    programmFaedenEintragen(prioritaet, [&ton] { return ton.audioFaden(); });

    std::vector<Konfiguration> laeufe{{5, 6, 3}, {2, 4, 4}};
    if (voll)
        laeufe.push_back({30, 20, 12});
    std::printf("Zeittreue realer Laeufe (QtZeitgeber, PortAudioTon, X11Eingabesperre, "
                "VersuchsForm), Abweichung vom idealen Ablauf in ms, ab ENTER\n");
    // The same runs without and with the crash journal, alternating, so that a drift of the
    // machine's load meets both alike.
    std::map<std::string, std::vector<double>> gesamt[2];
    bool ok = true;
    for (const auto& k : laeufe) {
        for (const bool mitJournal : {false, true})
            ok = laufMessen(k, mitJournal, ton, sperre, prioritaet, gesamt[mitJournal]) && ok;
    }
    std::printf("\nPriorität während der Läufe: %s\n",
                prioritaet.beschreibung().toUtf8().constData());

    for (const bool mitJournal : {false, true}) {
        std::printf("\nAlle Laeufe zusammen, %s Journal\n", mitJournal ? "mit" : "ohne");
        std::printf("  %-26s %6s | %8s %8s %8s | %8s\n", "Ereignis (Abweichung ms)", "Anzahl",
                    "mittel", "p95|x|", "max|x|", "letztes");
        for (const char* a : {"Takt 1000 ms",
                              "Warntakt 700 ms / Folge",
                              "Wechseltakt",
                              "Durchgangsbeginn",
                              "Tonbeginn (Aufruf)",
                              "Ton am Wandler (geplant)",
                              "Tonende (Rueckkehr)",
                              "Sperre",
                              "Freigabe",
                              "Farbwechsel Sequenz",
                              kFarbeGezeigt,
                              "Ergebnisdatei fertig",
                              "Endemeldung",
                              "Takt nach Faell./Tonende",
                              "  davon Handlerrest n. Ton",
                              "  davon Schleife bis Takt",
                              "    darin Eingabe vor Takt",
                              "Start: ENTER bis Zeichnen",
                              "  Zeichnen der Sequenz",
                              "  Sperraufruf (Griff)",
                              kInDerAufnahme,
                              "Ton am Wandler - faellig",
                              "Startton: ENTER -> Wandler"})
            zeile(a, gesamt[mitJournal][a]);
    }
    return ok ? 0 : 1;
}
