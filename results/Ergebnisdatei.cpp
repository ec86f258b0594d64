#include "results/Ergebnisdatei.h"

#include "results/Durchgangswertung.h"
#include "results/Tastennamen.h"

#include <QHash>
#include <QStringList>
#include <chrono>

namespace korvelin {

namespace {

// Whole milliseconds from `von` to `bis`, to the nearest.
long long millisekunden(Zeit von, Zeit bis)
{
    return std::chrono::round<Millisekunden>(bis - von).count();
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
    aus.zeileSchreiben(QStringLiteral("Proband:") + t + e.Proband);
    aus.zeileSchreiben(QStringLiteral("Sequenz:") + t + e.Sequenz);
    aus.zeileSchreiben(QStringLiteral("Dauer des Testintervalls:") + t + Zahltext(e.TestIntervall));
    aus.zeileSchreiben(QStringLiteral("Dauer des Pausenintervalls:") + t +
                       Zahltext(e.PausenIntervall));
    aus.zeileSchreiben(QStringLiteral("Anzahl der Wiederholungen:") + t +
                       Zahltext(e.Wiederholungen));
    aus.leerzeilenSchreiben(1);
    aus.zeileSchreiben(QStringLiteral("Durchgang") + t + QStringLiteral("Sequenzen insgesamt") + t +
                       QStringLiteral("korrekte Sequenzen") + t + QStringLiteral("Einzelfehler"));
    const int w = e.Wiederholungen;
    for (int i = 1; i <= w; ++i) {
        // A record missing for a trial scores as an empty one rather than reading past the end.
        const auto index = static_cast<std::size_t>(i - 1);
        const QString protokoll =
            index < daten.tastenprotokoll.size() ? daten.tastenprotokoll[index] : QString();
        const Durchgangswertung wertung = DurchgangBewerten(protokoll, e.Sequenz);
        aus.zeileSchreiben(Zahltext(i) + t + Zahltext(wertung.SequenzenInsgesamt) + t +
                           Zahltext(wertung.KorrekteSequenzen) + t +
                           Zahltext(wertung.Einzelfehler));
    }
    aus.leerzeilenSchreiben(1);
    const QString r = QString::number(w + 7);
    aus.zeileSchreiben(QStringLiteral("Summen:") + t + QStringLiteral("=Summe(B8:B") + r +
                       QStringLiteral(")") + t + QStringLiteral("=Summe(C8:C") + r +
                       QStringLiteral(")") + t + QStringLiteral("=Summe(D8:D") + r +
                       QStringLiteral(")"));
    return aus.ok();
}

QString CsvFeld(const QString& feld, const QString& trennzeichen)
{
    const bool quoten = (!trennzeichen.isEmpty() && feld.contains(trennzeichen)) ||
                        feld.contains(QLatin1Char('"')) || feld.contains(QLatin1Char('\r')) ||
                        feld.contains(QLatin1Char('\n'));
    if (!quoten)
        return feld;
    QString innen = feld;
    innen.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + innen + QLatin1Char('"');
}

bool TastenzeitenSchreiben(Textschreiber& aus, const Laufdaten& daten)
{
    const Schnittstelle& e = daten.einstellungen;
    const QString& t = e.Trennzeichen;
    const auto zeile = [&](const QStringList& felder) {
        QStringList gequotet;
        gequotet.reserve(felder.size());
        for (const QString& f : felder)
            gequotet.append(CsvFeld(f, t));
        return aus.zeileSchreiben(gequotet.join(t));
    };

    zeile({QStringLiteral("Proband"), QStringLiteral("Sequenz"), QStringLiteral("Beginn"),
           QStringLiteral("Durchgang"), QStringLiteral("Taste"), QStringLiteral("Tastencode"),
           QStringLiteral("Zeit seit Start [ms]"), QStringLiteral("Zeit im Durchgang [ms]"),
           QStringLiteral("Wiederholung"), QStringLiteral("Versuch"), QStringLiteral("Position"),
           QStringLiteral("korrekt")});

    const QString beginn = daten.beginn.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The fields that repeat on every row of a trial, quoted once.
    const QString lauf =
        CsvFeld(e.Proband, t) + t + CsvFeld(e.Sequenz, t) + t + CsvFeld(beginn, t) + t;
    QHash<int, QString> namen;
    QString zeileText;
    for (std::size_t d = 0; d < daten.tasten.size() && aus.ok(); ++d) {
        const auto& tasten = daten.tasten[d];
        const QString protokoll =
            d < daten.tastenprotokoll.size() ? daten.tastenprotokoll[d] : QString();
        const std::vector<bool> korrekt = KorrekteTasten(protokoll, e.Sequenz);
        // Without its own start (never so in a finished run) a trial counts from the ENTER.
        const Zeit durchgangsBeginn =
            d < daten.durchgangsBeginn.size() ? daten.durchgangsBeginn[d] : daten.beginnMonoton;
        const QString anfang = lauf + QString::number(d + 1) + t;
        for (std::size_t k = 0; k < tasten.size() && aus.ok(); ++k) {
            const ErfassteTaste& taste = tasten[k];
            // Keys typed during a tone come before the tick that opens a trial: none can be
            // recorded in a trial before it began.
            Q_ASSERT_X(taste.ereignis.zeit >= durchgangsBeginn, "TastenzeitenSchreiben",
                       "Taste vor dem Beginn ihres Durchgangs");
            const int code = taste.ereignis.code;
            auto name = namen.constFind(code);
            if (name == namen.constEnd())
                name = namen.insert(code, CsvFeld(Tastenname(code), t));
            const bool istKorrekt = k < korrekt.size() && korrekt[k];
            zeileText = anfang;
            zeileText += name.value() + t + QString::number(code) + t +
                         QString::number(millisekunden(daten.beginnMonoton, taste.ereignis.zeit)) +
                         t + QString::number(millisekunden(durchgangsBeginn, taste.ereignis.zeit)) +
                         t + (taste.ereignis.wiederholung ? QLatin1Char('1') : QLatin1Char('0')) +
                         t + QString::number(taste.versuch) + t + QString::number(taste.position) +
                         t + (istKorrekt ? QLatin1Char('1') : QLatin1Char('0'));
            aus.zeileSchreiben(zeileText);
        }
    }
    return aus.ok();
}

} // namespace korvelin
