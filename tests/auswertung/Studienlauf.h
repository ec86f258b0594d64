#pragma once

#include "results/Ergebnisablage.h"
#include "tests/support/LaufUmgebung.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <vector>

namespace korvelin::test {

// One key of a planned trial: when it goes down, counted from the moment the trial's test
// interval was seen to open, and how long it is held.
struct GeplanteTaste {
    long long ab;
    char taste;
    long long halten = 80;
};

// `k` correct sequences 41324 back to back, a key every `abstand` ms from `ab` on.
inline std::vector<GeplanteTaste> sequenzen(int k, long long abstand = 150, long long ab = 0)
{
    std::vector<GeplanteTaste> tasten;
    for (int i = 0; i < 5 * k; ++i)
        tasten.push_back({ab + abstand * i, "41324"[i % 5], abstand / 2});
    return tasten;
}

// A whole run of the real run logic in virtual time: ENTER 1 s after `uhrzeit`, each trial's keys
// planned as soon as its test interval is open, until the run has written its results. Both files
// then go into `ordner` as the program writes them into Auswertungen. Throws when the run wrote
// nothing or the files could not be saved.
inline Laufdaten
virtuellerLauf(const QString& ordner, const QString& name, int testIntervall, int pausenIntervall,
               const std::vector<std::vector<GeplanteTaste>>& durchgaenge,
               const QDateTime& uhrzeit = QDateTime(QDate(2026, 12, 21), QTime(20, 15, 0)))
{
    LaufUmgebung u;
    u.einstellungen.Proband = name;
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(testIntervall);
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(pausenIntervall);
    u.einstellungen.Wiederholungen = static_cast<std::uint8_t>(durchgaenge.size());
    u.uhr.setzeStart(uhrzeit);
    u.zeigenUndStarten(ms(1000));
    const auto weiter = [&] { u.laufenBis(u.uhr.jetzt() + ms(50)); };
    for (std::size_t d = 1; d <= durchgaenge.size(); ++d) {
        while (!(u.zustand().Testphase && u.zustand().Durchgang == d) &&
               u.ablage.geschrieben().empty())
            weiter();
        const Zeit offen = u.uhr.jetzt();
        for (const GeplanteTaste& t : durchgaenge[d - 1]) {
            const Zeit bei = offen + ms(t.ab);
            u.schleife.tastePlanen(bei, t.taste);
            u.schleife.loslassenPlanen(bei + ms(t.halten), t.taste);
        }
        while (u.zustand().Testphase && u.zustand().Durchgang == d)
            weiter();
    }
    u.bisRuhe();
    if (u.ablage.geschrieben().size() != 1)
        throw std::runtime_error("der Lauf hat keine Auswertung geschrieben");
    const Laufdaten daten = u.ablage.geschrieben().front();
    QDir().mkpath(ordner);
    const Schreibergebnis r = Ergebnisablage::inOrdnerSchreiben(ordner, daten);
    if (!r.ok)
        throw std::runtime_error(r.meldung.toStdString());
    return daten;
}

// A whole run interrupted after `abgeschlossen` of its trials: its files in `ordner`/Unterbrochen,
// as the next start of the program saves them from the journal.
inline Laufdaten unterbrochenerLauf(const QString& ordner, const QString& name, int testIntervall,
                                    int pausenIntervall,
                                    const std::vector<std::vector<GeplanteTaste>>& durchgaenge,
                                    int abgeschlossen, const QDateTime& uhrzeit)
{
    const QTemporaryDir woanders;
    Laufdaten daten =
        virtuellerLauf(woanders.path(), name, testIntervall, pausenIntervall, durchgaenge, uhrzeit);
    const auto k = static_cast<std::size_t>(abgeschlossen);
    daten.abgeschlossen = abgeschlossen;
    daten.tastenprotokoll.resize(k);
    daten.tasten.resize(k);
    daten.durchgangsBeginn.resize(k);
    const QString unterbrochen = QDir(ordner).filePath(QStringLiteral("Unterbrochen"));
    QDir().mkpath(unterbrochen);
    const Schreibergebnis r = Ergebnisablage::inOrdnerSchreiben(unterbrochen, daten);
    if (!r.ok)
        throw std::runtime_error(r.meldung.toStdString());
    return daten;
}

} // namespace korvelin::test
