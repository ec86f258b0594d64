// Time korvelin-auswertung takes for the largest input a run can leave: 255 trials of 255 s with
// the sequence typed at 30 keys a second (1,950,750 keys, a keystroke-times file of about
// 140 MB), read, checked and written as tables, plots and a BIDS export.
#include "auswertung/Auswertung.h"
#include "results/Ergebnisablage.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace korvelin;

namespace {

// Builds a run in memory, with no waiting: every time is computed from the trial and key index.
// Both arguments are cast to 8 bits for the settings, so 255 is the largest value either can take.
Laufdaten schnellerLauf(int durchgaenge, int sekunden)
{
    Laufdaten d;
    d.einstellungen = {QStringLiteral("Bench Proband"),        QStringLiteral("41324"),
                       static_cast<std::uint8_t>(sekunden),    20,
                       static_cast<std::uint8_t>(durchgaenge), QStringLiteral(";")};
    d.beginn = QDateTime(QDate(2026, 12, 22), QTime(9, 0, 0));
    d.beginnMonoton = std::chrono::seconds(100);
    const int tasten = sekunden * 30;
    for (int t = 0; t < durchgaenge; ++t) {
        // Trials start `sekunden` + 22 s apart. With 255 s, trial 0 starts at 100 s on the
        // monotonic scale and trial 1 at 377 s.
        const Zeit start = d.beginnMonoton + std::chrono::seconds((sekunden + 22) * t);
        d.durchgangsBeginn.push_back(start);
        QString protokoll;
        std::vector<ErfassteTaste> liste(static_cast<std::size_t>(tasten));
        for (int k = 0; k < tasten; ++k) {
            const char taste = "41324"[k % 5];
            protokoll.append(QLatin1Char(taste));
            auto& e = liste[static_cast<std::size_t>(k)];
            // The last key of a 255 s trial has k = 7649 and falls 254.964 s after the start, so
            // it stays inside the trial; the product of 254,964,117 still fits in an int.
            e.ereignis = {taste, false, start + std::chrono::microseconds(33333 * k)};
            // Sequence number and position count from 1: k = 7 is the key '3', in sequence 2 at
            // position 3.
            e.versuch = k / 5 + 1;
            e.position = k % 5 + 1;
            // Held for 20 ms of the 33.3 ms between keys, so each key is released before the next
            // goes down.
            e.losgelassen = e.ereignis.zeit + std::chrono::milliseconds(20);
        }
        d.tastenprotokoll.push_back(protokoll);
        d.tasten.push_back(std::move(liste));
    }
    return d;
}

// Uses the steady clock, so a change of the system time during a long run cannot distort the
// result.
double ms(std::chrono::steady_clock::time_point von)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - von)
        .count();
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, which reads it; plots can then be drawn
    // without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::printf("%-14s %10s %12s %10s %14s %14s %14s %8s\n", "Testintervall", "Durchgänge",
                "Tasten", "Datei [MB]", "Tabellen [ms]", "+ Bilder [ms]", "+ BIDS [ms]", "Prüfung");
    for (const int sekunden : {30, 255}) {
        QTemporaryDir tmp;
        const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
        QDir().mkpath(ordner);
        // The input is written before any clock starts, so its cost is in none of the measured
        // times.
        if (!Ergebnisablage::inOrdnerSchreiben(ordner, schnellerLauf(255, sekunden)).ok) {
            std::fprintf(stderr, "Schreiben gescheitert\n");
            return 1;
        }
        // Size in units of 1,000,000 bytes. The file name repeats the participant name set in
        // schnellerLauf(); change both together, or the size is read from a file that does not
        // exist and shows as 0.
        const double mb =
            static_cast<double>(
                QFileInfo(QDir(ordner).filePath(QStringLiteral("Tastenzeiten/Bench Proband.csv")))
                    .size()) /
            1e6;
        // One set of options serves three runs, each adding a stage: tables, then plots, then
        // BIDS. The times are therefore cumulative, and the plots alone cost about `bilder` minus
        // `tabellen`. Each run has its own target folder because `ueberschreiben` is not set here.
        auswertung::Optionen o;
        o.ordner = {ordner};
        o.ziel = tmp.filePath(QStringLiteral("t1"));
        o.ohneBilder = true;
        auto anfang = std::chrono::steady_clock::now();
        const auto a1 = auswertung::AuswertungAusfuehren(o);
        const double tabellen = ms(anfang);
        o.ziel = tmp.filePath(QStringLiteral("t2"));
        o.ohneBilder = false;
        anfang = std::chrono::steady_clock::now();
        const auto a2 = auswertung::AuswertungAusfuehren(o);
        const double bilder = ms(anfang);
        o.ziel = tmp.filePath(QStringLiteral("t3"));
        o.bids = tmp.filePath(QStringLiteral("bids"));
        anfang = std::chrono::steady_clock::now();
        const auto a3 = auswertung::AuswertungAusfuehren(o);
        const double bids = ms(anfang);
        const bool ok = a1.rueckgabe == 0 && a2.rueckgabe == 0 && a3.rueckgabe == 0;
        std::printf("%-14s %10d %12d %10.1f %14.0f %14.0f %14.0f %8s\n",
                    QStringLiteral("%1 s").arg(sekunden).toUtf8().constData(), 255,
                    255 * sekunden * 30, mb, tabellen, bilder, bids, ok ? "ok" : "FEHLER");
        // The row is printed first, so the figures of a failed size are still seen before the
        // benchmark stops.
        if (!ok)
            return 1;
    }
    return 0;
}
