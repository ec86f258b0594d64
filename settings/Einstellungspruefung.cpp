/*
 * Decides whether the five setup texts may start a run, and words the refusal if not.
 * EinstellungenPruefen copies each text into a Pruefling, reads the three number fields through
 * ZahlLesen and walks the table kRegeln until a rule's predicate reports a breach. The length of
 * the participant name is tested apart from the table, by zuLang, because it depends on the folder
 * and limits in Dateiablage. A new rule needs a predicate and a row among those of its field,
 * since the order decides which message appears.
 */
#include "settings/Einstellungspruefung.h"

#include "platform/Windows1252.h"
#include "settings/Runden.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvelin {

namespace {

// One setup text, with its number already read for the three number fields.
struct Pruefling {
    QString text;
    // Already rounded by ZahlLesen. Empty for the two text fields, and for a number field whose
    // text is not a number.
    std::optional<double> zahl;
};

// A rule of a field's domain; the message names the field through %1 and, where the rule
// gives one, the offending character through %2.
struct Regel {
    Feld feld;
    // Returns true when the rule is broken, not when it is met.
    bool (*verletzt)(const Pruefling&);
    const char* meldung;
    // Set for a rule whose message contains %2; with null the second replacement is skipped.
    QString (*zeichen)(const Pruefling&) = nullptr;
};

bool hatSteuerzeichen(const Pruefling& p)
{
    for (const QChar c : p.text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

bool hatOrdnertrenner(const Pruefling& p)
{
    return p.text.contains(u'\\') || p.text.contains(u'/');
}

bool hatVerbotenesDateizeichen(const Pruefling& p)
{
    for (const QChar c : QStringView(u":*?\"<>|"))
        if (p.text.contains(c))
            return true;
    return false;
}

// A spreadsheet reads a cell that begins with one of these as a formula (tab and CR are control
// characters, refused before): the name stands in the results file and in every analysis table.
bool beginntWieFormel(const Pruefling& p)
{
    // The emptiness test must come first, because front() requires a non-empty string.
    return !p.text.isEmpty() && QStringView(u"=+-@").contains(p.text.front());
}

QString erstesZeichen(const Pruefling& p)
{
    return p.text.left(1);
}

// Windows treats these as devices whatever extension follows, and ignores blanks before it.
bool istGeraetename(const Pruefling& p)
{
    // Only the part before the first dot counts: "con .txt" gives "con ", then "con", then "CON"
    // and is refused, while "Conrad" stays whole and passes.
    QString basis = p.text.section(u'.', 0, 0);
    while (basis.endsWith(u' '))
        basis.chop(1);
    basis = basis.toUpper();
    if (basis == u"CON" || basis == u"PRN" || basis == u"AUX" || basis == u"NUL")
        return true;
    // Exactly four characters are needed for a numbered device, so "COM10" passes; the test also
    // guarantees that at(3) below exists.
    if (basis.size() != 4 || !(basis.startsWith(u"COM") || basis.startsWith(u"LPT")))
        return false;
    // The superscripts ¹, ² and ³ count as digits here, so "COM¹" is refused like "COM1".
    const QChar ziffer = basis.at(3);
    return (ziffer >= u'0' && ziffer <= u'9') || ziffer == u'\u00B9' || ziffer == u'\u00B2' ||
           ziffer == u'\u00B3';
}

bool nichtInWindows1252(const Pruefling& p)
{
    return !inWindows1252Darstellbar(p.text);
}

bool laengerAls255(const Pruefling& p)
{
    return p.text.size() > 255;
}

bool keineZahl(const Pruefling& p)
{
    return !p.zahl.has_value();
}
bool unterEins(const Pruefling& p)
{
    // A missing number breaks neither range rule; keineZahl reports it. The value is already
    // rounded, so 0.5 arrives as 0 and is refused, while 0.6 arrives as 1 and passes.
    return p.zahl && *p.zahl < 1.0;
}
bool ueber255(const Pruefling& p)
{
    return p.zahl && *p.zahl > 255.0;
}

// Checked from top to bottom; the first rule that is broken refuses the start.
const std::array kRegeln{
    Regel{Feld::Name, hatSteuerzeichen, "„%1“ darf keine Steuerzeichen enthalten."},
    Regel{Feld::Name, hatOrdnertrenner,
          "„%1“ darf weder \\ noch / enthalten, denn der Name benennt die Ergebnisdatei."},
    Regel{Feld::Name, hatVerbotenesDateizeichen,
          "„%1“ darf keines der Zeichen : * ? \" < > | enthalten, denn der Name benennt die "
          "Ergebnisdatei."},
    Regel{Feld::Name, beginntWieFormel,
          "„%1“ darf nicht mit %2 beginnen, denn eine Tabellenkalkulation läse den Namen sonst "
          "als Formel.",
          erstesZeichen},
    Regel{Feld::Name, istGeraetename,
          "„%1“ ist unter Windows ein reservierter Gerätename (CON, PRN, AUX, NUL, COM0 bis "
          "COM9, LPT0 bis LPT9) und kann die Ergebnisdatei nicht benennen."},
    Regel{Feld::Name, nichtInWindows1252,
          "„%1“ enthält ein Zeichen, das die Ergebnisdatei nicht darstellen kann (Zeichensatz "
          "Windows-1252)."},
    Regel{Feld::Sequenz, hatSteuerzeichen, "„%1“ darf keine Steuerzeichen enthalten."},
    Regel{Feld::Sequenz, nichtInWindows1252,
          "„%1“ enthält ein Zeichen, das die Ergebnisdatei nicht darstellen kann (Zeichensatz "
          "Windows-1252)."},
    Regel{Feld::Sequenz, laengerAls255, "„%1“ darf höchstens 255 Zeichen lang sein."},
    Regel{Feld::TestIntervall, keineZahl, "„%1“ ist keine Zahl. Erlaubt sind 1 bis 255 Sekunden."},
    Regel{Feld::TestIntervall, unterEins, "„%1“ muss gerundet mindestens 1 Sekunde betragen."},
    Regel{Feld::TestIntervall, ueber255, "„%1“ darf gerundet höchstens 255 Sekunden betragen."},
    Regel{Feld::PausenIntervall, keineZahl,
          "„%1“ ist keine Zahl. Erlaubt sind 1 bis 255 Sekunden."},
    Regel{Feld::PausenIntervall, unterEins, "„%1“ muss gerundet mindestens 1 Sekunde betragen."},
    Regel{Feld::PausenIntervall, ueber255, "„%1“ darf gerundet höchstens 255 Sekunden betragen."},
    Regel{Feld::Wiederholungen, keineZahl, "„%1“ ist keine Zahl. Erlaubt sind 1 bis 255."},
    Regel{Feld::Wiederholungen, unterEins, "„%1“ muss gerundet mindestens 1 sein."},
    Regel{Feld::Wiederholungen, ueber255, "„%1“ darf gerundet höchstens 255 sein."},
};

QString beschriftung(Feld feld)
{
    switch (feld) {
    case Feld::Name:
        return QStringLiteral("Proband");
    case Feld::Sequenz:
        return QStringLiteral("Sequenz");
    case Feld::TestIntervall:
        return QStringLiteral("Dauer eines Testintervalls");
    case Feld::PausenIntervall:
        return QStringLiteral("Dauer eines Pausenintervalls");
    case Feld::Wiederholungen:
        return QStringLiteral("Anzahl der Wiederholungen");
    }
    return QString();
}

// Hands out a reference into texte, so the result may be used no longer than texte itself lives.
const QString& textVon(const Eingabetexte& texte, Feld feld)
{
    switch (feld) {
    case Feld::Name:
        return texte.proband;
    case Feld::Sequenz:
        return texte.sequenz;
    case Feld::TestIntervall:
        return texte.testIntervall;
    case Feld::PausenIntervall:
        return texte.pausenIntervall;
    case Feld::Wiederholungen:
        break;
    }
    return texte.wiederholungen;
}

qsizetype laenge(const QString& text, const Dateiablage& ablage)
{
    // The unit matters for names with umlauts: "ü" counts as one in UTF-16 and as two in UTF-8.
    return ablage.utf16 ? text.size() : text.toUtf8().size();
}

// The length rules of the file system for every file the store writes for `name`, with the
// limit the name breaks named in the message.
std::optional<QString> zuLang(const QString& name, const Dateiablage& ablage)
{
    const QString einheit =
        ablage.utf16 ? QStringLiteral("UTF-16-Zeichen") : QStringLiteral("Bytes (UTF-8)");
    const auto zahl = [](qsizetype n) { return QString::number(n); };
    const qsizetype hat = laenge(name, ablage);
    // With the defaults, 255 for a file name and 30 for the addition, a name of 225 bytes just
    // fits (225 + 30 = 255) and one of 226 is refused.
    const qsizetype langerName = hat + ablage.zusatz;
    if (langerName > ablage.hoechstensName) {
        // All values go into a single arg call, which fills the markers in one pass; chained calls
        // could mistake a percent sign inside an inserted value for a marker.
        return QStringLiteral("„Proband“ ist zu lang: Eine frühere Datei dieses Namens wird im "
                              "Ordner „Ersetzt“ mit Datum, Uhrzeit und Zähler aufbewahrt; ihr "
                              "Dateiname hätte %1 %2, %3 erlaubt höchstens %4 %2 je Dateiname. "
                              "Der Name darf höchstens %5 %2 haben, dieser hat %6.")
            .arg(zahl(langerName), einheit, ablage.system, zahl(ablage.hoechstensName),
                 zahl(ablage.hoechstensName - ablage.zusatz), zahl(hat));
    }
    // Without a path limit or a known folder there is no path to measure, and the file name's
    // length has already passed.
    if (ablage.hoechstensPfad <= 0 || ablage.tiefsterOrdner.isEmpty())
        return std::nullopt;
    // The folder, a separator, the file name and the terminating NUL.
    const qsizetype ordner = laenge(ablage.tiefsterOrdner, ablage) + 1;
    // Example with a limit of 260: a folder of 99 units plus separator makes 100, a name of 129
    // plus 30 makes 159, and the NUL brings the path to exactly 260. The message derives the same
    // bound as 260 - 1 - 100 - 30 = 129, or 0 where the folder alone uses up the limit.
    const qsizetype pfad = ordner + langerName + 1;
    if (pfad <= ablage.hoechstensPfad)
        return std::nullopt;
    return QStringLiteral("„Proband“ ist zu lang für den Ordner „%1“: Der längste Pfad einer "
                          "Datei dieses Namens hätte mit dem Endzeichen %2 %3, %4 erlaubt "
                          "%5höchstens %6 %3 je Pfad. Der Name darf dort höchstens %7 %3 haben, "
                          "dieser hat %8.")
        .arg(ablage.tiefsterOrdner, zahl(pfad), einheit, ablage.system,
             ablage.utf16 ? QStringLiteral("ohne eingeschaltete lange Pfade ") : QString(),
             zahl(ablage.hoechstensPfad),
             zahl(std::max<qsizetype>(0, ablage.hoechstensPfad - 1 - ordner - ablage.zusatz)),
             zahl(hat));
}

bool istZahlenfeld(Feld feld)
{
    return feld == Feld::TestIntervall || feld == Feld::PausenIntervall ||
           feld == Feld::Wiederholungen;
}

} // namespace

std::optional<double> ZahlLesen(const QString& text, const QLocale& locale)
{
    // No seconds value needs a thousands separator, and accepting one would read a German
    // "1.000" as a thousand.
    QLocale ohneGruppen = locale;
    // The option is added to those the locale already carries, so its other number settings stay
    // in force.
    ohneGruppen.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double wert = ohneGruppen.toDouble(text.trimmed(), &ok);
    // The conversion can succeed and still yield infinity or NaN, which could be neither rounded
    // nor stored sensibly.
    if (!ok || !std::isfinite(wert))
        return std::nullopt;
    // Rounding comes before the range rules, so they judge the value that will be stored: 254.5
    // becomes 254, whereas 255.5 becomes 256 and is refused.
    return halbZurGeraden(wert);
}

std::optional<Ablehnung> EinstellungenPruefen(const Eingabetexte& texte, const QLocale& locale,
                                              const Dateiablage& ablage)
{
    // Indexed by the numeric value of Feld, so its enumerators must run from 0 without gaps and
    // the size must match their number.
    std::array<Pruefling, 5> pruefling;
    for (const Feld feld : {Feld::Name, Feld::Sequenz, Feld::TestIntervall, Feld::PausenIntervall,
                            Feld::Wiederholungen}) {
        auto& p = pruefling[static_cast<std::size_t>(feld)];
        p.text = textVon(texte, feld);
        if (istZahlenfeld(feld))
            p.zahl = ZahlLesen(p.text, locale);
    }
    bool laengeGeprueft = false;
    for (const Regel& regel : kRegeln) {
        // The lengths last among the name's rules: they are counted in the file's characters.
        if (regel.feld != Feld::Name && !laengeGeprueft) {
            // Reached at the first row that is not a name rule, which places the length test
            // between the name and the sequence. This relies on the name rows standing together at
            // the top of kRegeln.
            laengeGeprueft = true;
            if (auto meldung = zuLang(texte.proband, ablage))
                return Ablehnung{Feld::Name, *meldung};
        }
        const Pruefling& p = pruefling[static_cast<std::size_t>(regel.feld)];
        if (!regel.verletzt(p))
            continue;
        // The first arg fills %1 with the caption. Where the rule supplies a character, a second
        // arg fills %2, so the name "=a" is reported as starting with „=“.
        QString meldung = QString::fromUtf8(regel.meldung).arg(beschriftung(regel.feld));
        if (regel.zeichen)
            meldung = meldung.arg(QStringLiteral("„%1“").arg(regel.zeichen(p)));
        return Ablehnung{regel.feld, meldung};
    }
    return std::nullopt;
}

} // namespace korvelin
