#include "settings/Einstellungspruefung.h"

#include "platform/text/Windows1252.h"
#include "settings/Runden.h"

#include <array>
#include <cmath>

namespace korvelin {

namespace {

// One setup text, with its number already read for the three number fields.
struct Pruefling {
    QString text;
    std::optional<double> zahl;
};

// A rule of a field's domain; the message names the field through %1.
struct Regel {
    Feld feld;
    bool (*verletzt)(const Pruefling&);
    const char* meldung;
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

bool nurPunkte(const Pruefling& p)
{
    for (const QChar c : p.text)
        if (c != u'.')
            return false;
    return !p.text.isEmpty();
}

// A blank at the end is harmless: ".csv" follows it in the file name, and a name of a
// single blank is a valid participant text.
bool endetMitPunkt(const Pruefling& p)
{
    return p.text.endsWith(u'.');
}

// Windows treats these as devices whatever extension follows, and ignores blanks before it.
bool istGeraetename(const Pruefling& p)
{
    QString basis = p.text.section(u'.', 0, 0);
    while (basis.endsWith(u' '))
        basis.chop(1);
    basis = basis.toUpper();
    if (basis == u"CON" || basis == u"PRN" || basis == u"AUX" || basis == u"NUL")
        return true;
    if (basis.size() != 4 || !(basis.startsWith(u"COM") || basis.startsWith(u"LPT")))
        return false;
    const QChar ziffer = basis.at(3);
    return (ziffer >= u'0' && ziffer <= u'9') || ziffer == u'\u00B9' || ziffer == u'\u00B2' ||
           ziffer == u'\u00B3';
}

bool nichtInWindows1252(const Pruefling& p)
{
    return !inWindows1252Darstellbar(p.text);
}

// The results file is the name plus ".csv"; Linux allows 255 bytes of UTF-8 for it.
bool zuLangFuerDateinamen(const Pruefling& p)
{
    return p.text.toUtf8().size() + 4 > 255;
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
    Regel{Feld::Name, nurPunkte,
          "„%1“ darf nicht nur aus Punkten bestehen, denn der Name benennt die Ergebnisdatei."},
    Regel{Feld::Name, endetMitPunkt,
          "„%1“ darf nicht mit einem Punkt enden, denn der Name benennt die Ergebnisdatei."},
    Regel{Feld::Name, istGeraetename,
          "„%1“ ist unter Windows ein reservierter Gerätename (CON, PRN, AUX, NUL, COM0 bis "
          "COM9, LPT0 bis LPT9) und kann die Ergebnisdatei nicht benennen."},
    Regel{Feld::Name, nichtInWindows1252,
          "„%1“ enthält ein Zeichen, das die Ergebnisdatei nicht darstellen kann (Zeichensatz "
          "Windows-1252)."},
    Regel{Feld::Name, zuLangFuerDateinamen, "„%1“ ist zu lang, um die Ergebnisdatei zu benennen."},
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
    ohneGruppen.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double wert = ohneGruppen.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(wert))
        return std::nullopt;
    return halbZurGeraden(wert);
}

std::optional<Ablehnung> EinstellungenPruefen(const Eingabetexte& texte, const QLocale& locale)
{
    std::array<Pruefling, 5> pruefling;
    for (const Feld feld : {Feld::Name, Feld::Sequenz, Feld::TestIntervall, Feld::PausenIntervall,
                            Feld::Wiederholungen}) {
        auto& p = pruefling[static_cast<std::size_t>(feld)];
        p.text = textVon(texte, feld);
        if (istZahlenfeld(feld))
            p.zahl = ZahlLesen(p.text, locale);
    }
    for (const Regel& regel : kRegeln)
        if (regel.verletzt(pruefling[static_cast<std::size_t>(regel.feld)]))
            return Ablehnung{regel.feld,
                             QString::fromUtf8(regel.meldung).arg(beschriftung(regel.feld))};
    return std::nullopt;
}

} // namespace korvelin
