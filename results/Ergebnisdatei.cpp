/*
 * Turns the data of one run into the lines of two delimited text files, which a caller receives
 * through the Textschreiber it passes in. For both files a table of columns fixes the order, and a
 * switch over the column's enumerator supplies the value, so header and rows follow the same
 * table. The results file is scored from each trial's key record and ends in a sums row; the
 * keystroke-times file joins the recorded keys with flags derived from that same record. Both
 * writers take the delimiter from the run's settings and report success through the writer's own
 * state.
 */
#include "results/Ergebnisdatei.h"

#include "results/Durchgangswertung.h"
#include "results/Ergebnisformat.h"
#include "results/Tastennamen.h"
#include "results/Tastenzeitenformat.h"

#include <QHash>
#include <algorithm>
#include <chrono>

namespace korvelin {

namespace {

// Whole milliseconds from `von` to `bis`, to the nearest.
long long millisekunden(Zeit von, Zeit bis)
{
    // A tie goes to the even number: 2.5 ms gives 2 and 3.5 ms gives 4. The result is negative
    // when `bis` lies before `von`.
    return std::chrono::round<Millisekunden>(bis - von).count();
}

// The length is passed along because a string_view need not end in a null character.
QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Texts are returned as they are, while numbers go through Zahltext and so carry its leading
// blank.
QString einstellungswert(const Schnittstelle& e, ergebnisformat::Einstellung einstellung)
{
    switch (einstellung) {
    case ergebnisformat::Einstellung::Proband:
        return e.Proband;
    case ergebnisformat::Einstellung::Sequenz:
        return e.Sequenz;
    case ergebnisformat::Einstellung::TestIntervall:
        return Zahltext(e.TestIntervall);
    case ergebnisformat::Einstellung::PausenIntervall:
        return Zahltext(e.PausenIntervall);
    case ergebnisformat::Einstellung::Wiederholungen:
        return Zahltext(e.Wiederholungen);
    }
    return {};
}

// The trial's number comes from the caller, counted from 1; the other columns are read from the
// scoring.
long long durchgangswert(int durchgang, const Durchgangswertung& w, ergebnisformat::Spalte spalte)
{
    switch (spalte) {
    case ergebnisformat::Spalte::Durchgang:
        return durchgang;
    case ergebnisformat::Spalte::SequenzenInsgesamt:
        return w.SequenzenInsgesamt;
    case ergebnisformat::Spalte::KorrekteSequenzen:
        return w.KorrekteSequenzen;
    case ergebnisformat::Spalte::Einzelfehler:
        return w.Einzelfehler;
    }
    return 0;
}

// What every row of a run's keystroke-times file repeats, its fields quoted once, and the
// quoted names of the keys met so far.
struct Tastenlauf {
    // Both references point into the caller's data, which must outlive this object.
    const Laufdaten& daten;
    const QString& t;
    QString proband;
    QString sequenz;
    QString beginn;
    // Keyed by key code; the names are stored already quoted, so they can be appended unchanged.
    QHash<int, QString> namen;
};

struct Tastendurchgang {
    QString nummer;
    Zeit beginn;
};

// Appends one field without a delimiter, which is the caller's task. `lauf` is not const because
// the key-name column adds to its cache.
void tastenfeldAnhaengen(QString& zeile, tastenzeitenformat::Spalte spalte, Tastenlauf& lauf,
                         const Tastendurchgang& durchgang, const ErfassteTaste& taste, bool korrekt)
{
    using tastenzeitenformat::Spalte;
    const Tastenereignis& e = taste.ereignis;
    switch (spalte) {
    case Spalte::Proband:
        zeile += lauf.proband;
        return;
    case Spalte::Sequenz:
        zeile += lauf.sequenz;
        return;
    case Spalte::Beginn:
        zeile += lauf.beginn;
        return;
    case Spalte::Durchgang:
        zeile += durchgang.nummer;
        return;
    case Spalte::Taste: {
        auto name = lauf.namen.constFind(e.code);
        // On a miss the iterator is replaced by the one insert returns, so none from before the
        // insertion is used afterwards.
        if (name == lauf.namen.constEnd())
            name = lauf.namen.insert(e.code, CsvFeld(Tastenname(e.code), lauf.t));
        zeile += name.value();
        return;
    }
    case Spalte::Tastencode:
        zeile += QString::number(e.code);
        return;
    case Spalte::ZeitSeitStart:
        // With the run's zero at 0 ms and the trial's start at 30000 ms, a key at 31250 ms gives
        // 31250 here and 1250 in ZeitImDurchgang.
        zeile += QString::number(millisekunden(lauf.daten.beginnMonoton, e.zeit));
        return;
    case Spalte::ZeitImDurchgang:
        zeile += QString::number(millisekunden(durchgang.beginn, e.zeit));
        return;
    case Spalte::Wiederholung:
        zeile += e.wiederholung ? QLatin1Char('1') : QLatin1Char('0');
        return;
    case Spalte::Versuch:
        zeile += QString::number(taste.versuch);
        return;
    case Spalte::Position:
        zeile += QString::number(taste.position);
        return;
    case Spalte::Korrekt:
        zeile += korrekt ? QLatin1Char('1') : QLatin1Char('0');
        return;
    // Pressed at 1200 ms and released at 1285 ms gives 85. When nothing is appended, the
    // delimiters around the field are still written, so later columns keep their place.
    case Spalte::Haltedauer:
        // Empty for a repeat and for a key still held when the interval ended.
        if (taste.losgelassen && !e.wiederholung)
            zeile += QString::number(millisekunden(e.zeit, *taste.losgelassen));
        return;
    }
}

} // namespace

QString Zahltext(long long x)
{
    return QLatin1Char(' ') + QString::number(x);
}

bool ErgebnisdateiSchreiben(Textschreiber& aus, const Laufdaten& daten)
{
    const Schnittstelle& e = daten.einstellungen;
    const QString& t = e.Trennzeichen;
    for (const ergebnisformat::Einstellungszeile& z : ergebnisformat::einstellungen)
        aus.zeileSchreiben(latin1(z.bezeichnung) + t + einstellungswert(e, z.einstellung));
    aus.leerzeilenSchreiben(1);
    aus.zeileSchreiben(ergebnisformat::Kopfzeile(t));
    // Without a completed count every planned trial gets a row. With 12 planned, a count of 5
    // gives 5 rows, 15 gives 12 and -1 gives none.
    const int w = daten.abgeschlossen ? std::clamp(*daten.abgeschlossen, 0, int{e.Wiederholungen})
                                      : int{e.Wiederholungen};
    QString zeile;
    for (int i = 1; i <= w; ++i) {
        // A record missing for a trial scores as an empty one rather than reading past the end.
        const auto index = static_cast<std::size_t>(i - 1);
        const QString protokoll =
            index < daten.tastenprotokoll.size() ? daten.tastenprotokoll[index] : QString();
        const Durchgangswertung wertung = DurchgangBewerten(protokoll, e.Sequenz);
        zeile.clear();
        for (std::size_t s = 0; s < ergebnisformat::spalten.size(); ++s) {
            if (s > 0)
                zeile += t;
            zeile += Zahltext(durchgangswert(i, wertung, ergebnisformat::spalten[s].spalte));
        }
        aus.zeileSchreiben(zeile);
    }
    aus.leerzeilenSchreiben(1);
    // Takes the same `w` as the loop, so that the sums cover exactly the rows written above.
    aus.zeileSchreiben(ergebnisformat::Summenzeile(t, w));
    return aus.ok();
}

QString CsvFeld(const QString& feld, const QString& trennzeichen)
{
    // The test for an empty delimiter is needed because every string contains the empty string,
    // which would quote every field.
    const bool quoten = (!trennzeichen.isEmpty() && feld.contains(trennzeichen)) ||
                        feld.contains(QLatin1Char('"')) || feld.contains(QLatin1Char('\r')) ||
                        feld.contains(QLatin1Char('\n'));
    if (!quoten)
        return feld;
    QString innen = feld;
    // Inner quotes are doubled before the outer pair is added, otherwise that pair would be
    // doubled too: a"b becomes "a""b".
    innen.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + innen + QLatin1Char('"');
}

bool TastenzeitenSchreiben(Textschreiber& aus, const Laufdaten& daten)
{
    const Schnittstelle& e = daten.einstellungen;
    const QString& t = e.Trennzeichen;
    QString zeile;
    for (std::size_t i = 0; i < tastenzeitenformat::spalten.size(); ++i) {
        if (i > 0)
            zeile += t;
        zeile += CsvFeld(latin1(tastenzeitenformat::spalten[i].kopf), t);
    }
    aus.zeileSchreiben(zeile);

    Tastenlauf lauf{daten,
                    t,
                    CsvFeld(e.Proband, t),
                    CsvFeld(e.Sequenz, t),
                    CsvFeld(daten.beginn.toString(latin1(tastenzeitenformat::beginnFormat)), t),
                    {}};
    // Goes by the recorded trials, not by the completed count, and stops early once the writer
    // reports a failure.
    for (std::size_t d = 0; d < daten.tasten.size() && aus.ok(); ++d) {
        const auto& tasten = daten.tasten[d];
        const QString protokoll =
            d < daten.tastenprotokoll.size() ? daten.tastenprotokoll[d] : QString();
        // Matched to the keys by index: flag k belongs to key k, and a key without a flag is
        // written as 0.
        const std::vector<bool> korrekt = KorrekteTasten(protokoll, e.Sequenz);
        // Without its own start (never so in a finished run) a trial counts from the run's zero.
        const Zeit beginn =
            d < daten.durchgangsBeginn.size() ? daten.durchgangsBeginn[d] : daten.beginnMonoton;
        const Tastendurchgang durchgang{QString::number(d + 1), beginn};
        for (std::size_t k = 0; k < tasten.size() && aus.ok(); ++k) {
            const ErfassteTaste& taste = tasten[k];
            // Keys typed during a tone come before the tick that opens a trial: none can be
            // recorded in a trial before it began.
            Q_ASSERT_X(taste.ereignis.zeit >= beginn, "TastenzeitenSchreiben",
                       "Taste vor dem Beginn ihres Durchgangs");
            const bool istKorrekt = k < korrekt.size() && korrekt[k];
            zeile.clear();
            for (std::size_t i = 0; i < tastenzeitenformat::spalten.size(); ++i) {
                if (i > 0)
                    zeile += t;
                tastenfeldAnhaengen(zeile, tastenzeitenformat::spalten[i].spalte, lauf, durchgang,
                                    taste, istKorrekt);
            }
            aus.zeileSchreiben(zeile);
        }
    }
    return aus.ok();
}

} // namespace korvelin
