#pragma once

#include "results/Laufdaten.h"

#include "dateien/Textdatei.h"
#include "results/Ergebnisdatei.h"
#include "results/Ergebnisformat.h"

#include <QBuffer>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace korvelin::test {

// A finished run whose trials hold the given records. Every key is a press 250 ms after the
// previous one, each trial starts 50 s after the one before, attempts are counted as the dot
// row counts them.
inline Laufdaten lauf(const QString& proband, const QStringList& protokolle,
                      const QString& trennzeichen = QStringLiteral(";"),
                      const QString& sequenz = QStringLiteral("41324"))
{
    Laufdaten d;
    d.einstellungen.Proband = proband;
    d.einstellungen.Sequenz = sequenz;
    d.einstellungen.TestIntervall = 30;
    d.einstellungen.PausenIntervall = 20;
    d.einstellungen.Wiederholungen = static_cast<std::uint8_t>(protokolle.size());
    d.einstellungen.Trennzeichen = trennzeichen;
    d.beginn = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1));
    d.beginnMonoton = std::chrono::seconds(1000);
    for (qsizetype t = 0; t < protokolle.size(); ++t) {
        const QString& p = protokolle[t];
        d.tastenprotokoll.push_back(p);
        const Zeit start = d.beginnMonoton + std::chrono::seconds(50 * t);
        d.durchgangsBeginn.push_back(start);
        std::vector<ErfassteTaste> tasten;
        for (qsizetype k = 0; k < p.size(); ++k) {
            ErfassteTaste e;
            e.ereignis.code = static_cast<std::int16_t>(p.at(k).unicode());
            e.ereignis.zeit = start + std::chrono::milliseconds(250 * (k + 1));
            e.versuch = static_cast<int>(k / sequenz.size()) + 1;
            e.position = static_cast<int>(k % sequenz.size()) + 1;
            tasten.push_back(e);
        }
        d.tasten.push_back(std::move(tasten));
    }
    return d;
}

// The two trials of the complete example: six correct sequences, then 41324 41334 41324 4132.
inline QStringList beispielProtokolle()
{
    return {QStringLiteral("41324").repeated(6), QStringLiteral("4132441334413244132")};
}

// What `schreiben(Textschreiber&, const Laufdaten&)` writes, as bytes.
template <typename Schreiben> QByteArray geschrieben(Schreiben schreiben, const Laufdaten& daten)
{
    QBuffer puffer;
    puffer.open(QIODevice::WriteOnly);
    Textschreiber aus(puffer, QStringLiteral("test.csv"));
    EXPECT_TRUE(schreiben(aus, daten));
    EXPECT_TRUE(aus.schliessen());
    return puffer.data();
}

// The file's lines, split at CRLF, each of which must end the line (no field here holds a
// line break).
inline QList<QByteArray> zeilen(const QByteArray& datei)
{
    EXPECT_TRUE(datei.endsWith("\r\n"));
    QList<QByteArray> z = datei.split('\n');
    EXPECT_TRUE(z.takeLast().isEmpty());
    for (QByteArray& zeile : z) {
        EXPECT_TRUE(zeile.endsWith('\r'));
        zeile.chop(1);
    }
    return z;
}

// The lines of an interrupted run's two files after `n` completed trials, taken from the
// complete run's files: the settings, the header and the first n rows, the sums over those
// rows; the header and the keys of those trials.
struct Unterbrochen {
    QList<QByteArray> ergebnis;
    QList<QByteArray> tasten;
};
inline Unterbrochen unterbrochen(const Laufdaten& voll, int n)
{
    const QList<QByteArray> e = zeilen(geschrieben(ErgebnisdateiSchreiben, voll));
    Unterbrochen u;
    u.ergebnis = e.mid(0, ergebnisformat::kopfzeile + n);
    u.ergebnis.append(QByteArray());
    u.ergebnis.append(
        alsWindows1252(ergebnisformat::Summenzeile(voll.einstellungen.Trennzeichen, n)));
    qsizetype k = 0;
    for (int i = 0; i < n && i < static_cast<int>(voll.tasten.size()); ++i)
        k += static_cast<qsizetype>(voll.tasten[static_cast<std::size_t>(i)].size());
    u.tasten = zeilen(geschrieben(TastenzeitenSchreiben, voll)).mid(0, 1 + k);
    return u;
}

} // namespace korvelin::test
