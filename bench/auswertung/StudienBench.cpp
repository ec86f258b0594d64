// Time, processor time and peak memory of korvelin-auswertung on a whole study: participants
// with an evening session (12 trials of 30 s) and a morning session (3 trials), two groups, a
// study sheet; the tables alone, with the BIDS export, with plots, with plots and the BIDS
// export. The program runs as a user starts it; its peak memory is the child's maximum resident
// set. The targets: 500 participants with plots and BIDS in at most 5 s and 200 MB, on the
// cores it is given (tools/bench.sh runs it on all and on two, taskset -c 0,1).
// Usage: bench_studie [PROBANDEN...]   (default 50 and 500; BEHALTEN=1 keeps the study and its
// evaluation and names the folder)
#include "results/Ergebnisablage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. ausfuehren() passes it to posix_spawn(), which is
// how the child gets the QT_QPA_PLATFORM that main() sets.
extern char** environ;

using namespace korvelin;

namespace {

// One session of correct sequences typed back to back, a little faster in every trial.
Laufdaten sitzung(const QString& name, const QDateTime& beginn, int durchgaenge,
                  double tastenProSekunde, double zuwachs)
{
    // Being a compile-time constant that fits, it may stand in the braces below without a cast;
    // `durchgaenge` is known only at run time and needs one.
    constexpr int sekunden = 30;
    Laufdaten d;
    d.einstellungen = {name,
                       QStringLiteral("41324"),
                       sekunden,
                       20,
                       static_cast<std::uint8_t>(durchgaenge),
                       QStringLiteral(";")};
    d.beginn = beginn;
    d.beginnMonoton = std::chrono::seconds(100);
    for (int t = 0; t < durchgaenge; ++t) {
        const Zeit start = d.beginnMonoton + std::chrono::seconds((sekunden + 22) * t);
        d.durchgangsBeginn.push_back(start);
        const double rate = tastenProSekunde + zuwachs * t;
        // The cast applies first, then integer division rounds down to whole sequences of five. At
        // 3.12 keys a second, 93.6 becomes 93 and then 90 keys.
        const int tasten = static_cast<int>(sekunden * rate) / 5 * 5;
        // The spacing is cut to whole microseconds: a rate of 3.12 gives 320,512.
        const auto abstand = std::chrono::microseconds(static_cast<long long>(1e6 / rate));
        QString protokoll;
        std::vector<ErfassteTaste> liste(static_cast<std::size_t>(tasten));
        for (int k = 0; k < tasten; ++k) {
            const char taste = "41324"[k % 5];
            protokoll.append(QLatin1Char(taste));
            auto& e = liste[static_cast<std::size_t>(k)];
            e.ereignis = {taste, false, start + std::chrono::milliseconds(500) + abstand * k};
            e.versuch = k / 5 + 1;
            e.position = k % 5 + 1;
            // The fastest rate studieSchreiben() asks for is 6.62 keys a second, about 151 ms
            // apart, so a key held for 60 ms is up before the next one.
            e.losgelassen = e.ereignis.zeit + std::chrono::milliseconds(60);
        }
        d.tastenprotokoll.push_back(protokoll);
        d.tasten.push_back(std::move(liste));
    }
    return d;
}

// Writes the study; returns the number of keys, -1 on failure.
long long studieSchreiben(const QString& ordner, const QString& bogen, int probanden)
{
    // Writes the sessions and the study sheet side by side, row by row. A failure returns at once
    // and leaves what was written so far. The sheet is closed when `datei` goes out of scope, so
    // its rows are in the file before the child process reads it.
    QDir().mkpath(ordner);
    QFile datei(bogen);
    if (!datei.open(QIODevice::WriteOnly))
        return -1;
    datei.write("Name;Proband;Sitzung;Gruppe\r\n");
    long long tasten = 0;
    for (int p = 0; p < probanden; ++p) {
        // Padded to three digits: index 0 gives P001. From 1000 participants on, the codes grow
        // longer but stay distinct.
        const QString code = QStringLiteral("P%1").arg(p + 1, 3, 10, QLatin1Char('0'));
        // Groups alternate by index, so they are equal in size or "Schlaf" has one more.
        const bool schlaf = p % 2 == 0;
        // Seven starting speeds from 3.0 to 4.8 keys a second, repeating with the index.
        const double basis = 3.0 + (p % 7) * 0.3;
        const QDate tag = QDate(2026, 12, 1).addDays(p / 20);
        const QTime zeit(8 + p % 10, 0, 0);
        const Laufdaten abend = sitzung(code + QStringLiteral(" Abend"),
                                        QDateTime(tag, zeit.addSecs(12 * 3600)), 12, basis, 0.12);
        // 11 * 0.12 is the evening's gain by its twelfth trial, so the morning continues from
        // there, shifted by group. Index 0 ends the evening at 4.32 keys a second and starts the
        // morning at 4.72; index 1 goes from 4.62 to 4.52. Change this term along with the
        // evening's trial count or gain.
        const Laufdaten morgen =
            sitzung(code + QStringLiteral(" Morgen"), QDateTime(tag.addDays(1), zeit), 3,
                    basis + 11 * 0.12 + (schlaf ? 0.4 : -0.1), 0.05);
        // Pointers, so that the two sessions with all their keys are not copied into the list.
        for (const Laufdaten* d : {&abend, &morgen}) {
            if (!Ergebnisablage::inOrdnerSchreiben(ordner, *d).ok)
                return -1;
            for (const auto& t : d->tasten)
                tasten += static_cast<long long>(t.size());
        }
        const QString gruppe = schlaf ? QStringLiteral("Schlaf") : QStringLiteral("Wach");
        // The first column must repeat the session names given to sitzung() above, code and
        // suffix, since the sheet assigns sessions by name.
        datei.write(QStringLiteral("%1 Abend;%1;Abend;%2\r\n%1 Morgen;%1;Morgen;%2\r\n")
                        .arg(code, gruppe)
                        .toUtf8());
    }
    return tasten;
}

struct Messung {
    int rueckgabe = -1;
    double sekunden = 0;
    double prozessor = 0; // user and system time of the child, all its threads
    double megabyte = 0;
};

double sekundenVon(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The program as a process of its own: wall time and its peak resident memory. Its messages
// (a line per file written) go to /dev/null, its refusals and notes to standard error.
Messung ausfuehren(const std::vector<QByteArray>& argumente)
{
    std::vector<char*> argv;
    for (const QByteArray& a : argumente)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    Messung m;
    const auto anfang = std::chrono::steady_clock::now();
    posix_spawn_file_actions_t umleitung;
    posix_spawn_file_actions_init(&umleitung);
    posix_spawn_file_actions_addopen(&umleitung, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int gestartet = posix_spawn(&pid, argv[0], &umleitung, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&umleitung);
    if (gestartet != 0)
        return m;
    int status = 0;
    rusage verbrauch{};
    if (wait4(pid, &status, 0, &verbrauch) != pid)
        return m;
    m.sekunden = std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count();
    m.prozessor = sekundenVon(verbrauch.ru_utime) + sekundenVon(verbrauch.ru_stime);
    m.megabyte = static_cast<double>(verbrauch.ru_maxrss) / 1024.0; // kB on Linux
    m.rueckgabe = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<int> groessen;
    for (int i = 1; i < argc; ++i)
        groessen.push_back(std::atoi(argv[i]));
    if (groessen.empty())
        groessen = {50, 500};
    constexpr double zielSekunden = 5.0, zielMegabyte = 200.0;
    cpu_set_t kerne;
    CPU_ZERO(&kerne);
    const int kernzahl = sched_getaffinity(0, sizeof kerne, &kerne) == 0 ? CPU_COUNT(&kerne) : 0;
    std::printf("%d Kerne für das Programm\n", kernzahl);
    std::printf("%-10s %10s %10s %-18s %9s %13s %14s %10s\n", "Probanden", "Sitzungen", "Tasten",
                "Ausgabe", "Zeit [s]", "Prozessor [s]", "Speicher [MB]", "Ziel");
    struct Fall {
        const char* name;
        bool bilder, bids;
    };
    constexpr Fall faelle[] = {{"Tabellen", false, false},
                               {"Tabellen, BIDS", false, true},
                               {"Bilder", true, false},
                               {"Bilder, BIDS", true, true}};
    bool gut = true;
    for (const int probanden : groessen) {
        QTemporaryDir tmp;
        if (qEnvironmentVariableIsSet("BEHALTEN")) {
            tmp.setAutoRemove(false);
            std::fprintf(stderr, "%s\n", qPrintable(tmp.path()));
        }
        const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
        const QString bogen = tmp.filePath(QStringLiteral("Studie.csv"));
        const long long tasten = studieSchreiben(ordner, bogen, probanden);
        if (tasten < 0) {
            std::fprintf(stderr, "Studie nicht geschrieben\n");
            return 1;
        }
        for (std::size_t f = 0; f < std::size(faelle); ++f) {
            const Fall& fall = faelle[f];
            const QString nummer = QString::number(f);
            std::vector<QByteArray> a = {
                KORVELIN_AUSWERTUNG_PROGRAMM,
                ordner.toLocal8Bit(),
                "--studie",
                bogen.toLocal8Bit(),
                "--ziel",
                tmp.filePath(QStringLiteral("ziel") + nummer).toLocal8Bit()};
            if (!fall.bilder)
                a.push_back("--ohne-bilder");
            if (fall.bids) {
                a.push_back("--bids");
                a.push_back(tmp.filePath(QStringLiteral("bids") + nummer).toLocal8Bit());
            }
            const Messung m = ausfuehren(a);
            const bool imZiel = m.sekunden <= zielSekunden && m.megabyte <= zielMegabyte;
            const bool pruefen = fall.bilder && fall.bids && probanden >= 500;
            std::printf("%-10d %10d %10lld %-18s %9.2f %13.2f %14.0f %10s\n", probanden,
                        2 * probanden, tasten, fall.name, m.sekunden, m.prozessor, m.megabyte,
                        m.rueckgabe != 0 ? "FEHLER"
                        : !pruefen       ? "-"
                        : imZiel         ? "erreicht"
                                         : "verfehlt");
            std::fflush(stdout);
            gut = gut && m.rueckgabe == 0 && (!pruefen || imZiel);
        }
    }
    std::printf("Ziel: 500 Probanden mit Bildern und BIDS in höchstens %.0f s und %.0f MB.\n",
                zielSekunden, zielMegabyte);
    return gut ? 0 : 1;
}
