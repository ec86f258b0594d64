// Writes the files of a small study by whole runs of the real run logic in virtual time, for
// the example of docs/analysis.md: two laboratory machines, three participants of a sleep group
// trained in the evening (12 trials of 30 s) and retested in the morning (3 trials), one of them
// again in the afternoon, two of a wake group trained in the morning and retested in the
// evening, and one participant with a single session; beside the machines' folders the study
// sheet Studie.csv, which names every session but the single one. Typing speed and errors follow
// a learning curve with a fixed pseudo-random spread, so the figures are the same on every run.
// Usage: auswertung_beispiel ZIEL
#include "tests/auswertung/Studienlauf.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <random>

using namespace korvelin;
using namespace korvelin::test;

namespace {

// One trial: keys of the sequence 41324 with gaps around `abstand` ms, now and then a wrong
// key, for as long as the test interval lasts.
std::vector<GeplanteTaste> durchgang(std::mt19937& zufall, double abstand, double fehler,
                                     long long dauer)
{
    std::vector<GeplanteTaste> tasten;
    std::normal_distribution<double> streuung(1.0, 0.18);
    std::uniform_real_distribution<double> wurf(0.0, 1.0);
    long long t = 1000 + static_cast<long long>(300 * wurf(zufall));
    for (int i = 0; t < dauer - 200; ++i) {
        char taste = "41324"[i % 5];
        if (wurf(zufall) < fehler)
            taste = "12345"[static_cast<int>(wurf(zufall) * 5)];
        const long long halten = 60 + static_cast<long long>(50 * wurf(zufall));
        tasten.push_back({t, taste, halten});
        // The step from the last key of one sequence to the next sequence is the slowest.
        const double faktor = (i % 5 == 4) ? 1.6 : 1.0;
        t += std::max(60LL, static_cast<long long>(abstand * faktor * streuung(zufall)));
    }
    return tasten;
}

std::vector<std::vector<GeplanteTaste>> sitzung(std::mt19937& zufall, int trials, double anfang,
                                                double ende, double fehler, int ab = 0)
{
    std::vector<std::vector<GeplanteTaste>> d;
    for (int i = 0; i < trials; ++i) {
        const double x = static_cast<double>(ab + i) / 11.0;
        const double abstand = ende + (anfang - ende) * std::exp(-3.0 * x);
        d.push_back(durchgang(zufall, abstand, fehler * (1.0 - 0.5 * x), 30000));
    }
    return d;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: auswertung_beispiel ZIEL\n");
        return 2;
    }
    const QDir ziel(QString::fromLocal8Bit(argv[1]));
    const QString a = ziel.filePath(QStringLiteral("Rechner A/Auswertungen"));
    const QString b = ziel.filePath(QStringLiteral("Rechner B/Auswertungen"));
    std::mt19937 zufall(20261221);
    struct Person {
        const char* name;
        double anfang, ende, fehler, morgen;
    };
    const Person personen[] = {{"P01", 380, 220, 0.06, 0.92},
                               {"P02", 450, 260, 0.09, 0.85},
                               {"P03", 340, 200, 0.04, 0.97}};
    try {
        int nummer = 0;
        for (const Person& p : personen) {
            const QTime abend(20, 10 * nummer, 0);
            const QTime morgen(8, 10 * nummer++, 0);
            virtuellerLauf(a, QStringLiteral("%1 Abend").arg(QLatin1String(p.name)), 30, 20,
                           sitzung(zufall, 12, p.anfang, p.ende, p.fehler),
                           QDateTime(QDate(2026, 12, 21), abend));
            // After sleep a little faster than at the end of training.
            virtuellerLauf(
                b, QStringLiteral("%1 Morgen").arg(QLatin1String(p.name)), 30, 20,
                sitzung(zufall, 3, p.ende * p.morgen, p.ende * p.morgen, p.fehler * 0.6, 11),
                QDateTime(QDate(2026, 12, 22), morgen));
        }
        virtuellerLauf(a, QStringLiteral("Anna Beispiel"), 30, 20,
                       sitzung(zufall, 12, 400, 260, 0.07),
                       QDateTime(QDate(2026, 12, 21), QTime(21, 0, 0)));
        // Written after the others, so that their keys stay those of the figures in the docs.
        virtuellerLauf(b, QStringLiteral("P03 Nachmittag"), 30, 20,
                       sitzung(zufall, 3, 200 * 0.95, 200 * 0.95, 0.04 * 0.6, 11),
                       QDateTime(QDate(2026, 12, 22), QTime(15, 0, 0)));
        const Person wach[] = {{"P04", 420, 240, 0.07, 1.04}, {"P05", 360, 230, 0.05, 1.01}};
        nummer = 0;
        for (const Person& p : wach) {
            const QTime morgen(8, 30 + 10 * nummer, 0);
            const QTime abend(20, 30 + 10 * nummer++, 0);
            virtuellerLauf(b, QStringLiteral("%1 Morgen").arg(QLatin1String(p.name)), 30, 20,
                           sitzung(zufall, 12, p.anfang, p.ende, p.fehler),
                           QDateTime(QDate(2026, 12, 22), morgen));
            // After a day awake a little slower than at the end of training.
            virtuellerLauf(
                a, QStringLiteral("%1 Abend").arg(QLatin1String(p.name)), 30, 20,
                sitzung(zufall, 3, p.ende * p.morgen, p.ende * p.morgen, p.fehler * 0.8, 11),
                QDateTime(QDate(2026, 12, 22), abend));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "auswertung_beispiel: %s\n", e.what());
        return 1;
    }
    QFile bogen(ziel.filePath(QStringLiteral("Studie.csv")));
    if (!bogen.open(QIODevice::WriteOnly) ||
        bogen.write("Name;Proband;Sitzung;Gruppe;Alter\r\n"
                    "P01 Abend;P01;Abend;Schlaf;23\r\nP01 Morgen;P01;Morgen;Schlaf;23\r\n"
                    "P02 Abend;P02;Abend;Schlaf;31\r\nP02 Morgen;P02;Morgen;Schlaf;31\r\n"
                    "P03 Abend;P03;Abend;Schlaf;27\r\nP03 Morgen;P03;Morgen;Schlaf;27\r\n"
                    "P03 Nachmittag;P03;Nachmittag;Schlaf;27\r\n"
                    "P04 Morgen;P04;Morgen;Wach;25\r\nP04 Abend;P04;Abend;Wach;25\r\n"
                    "P05 Morgen;P05;Morgen;Wach;29\r\nP05 Abend;P05;Abend;Wach;29\r\n") < 0) {
        std::fprintf(stderr, "auswertung_beispiel: Studie.csv nicht geschrieben\n");
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(a), qPrintable(b));
    return 0;
}
