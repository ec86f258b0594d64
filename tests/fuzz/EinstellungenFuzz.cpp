// Five arbitrary setup texts, both delimiter options and several locales: every start is
// either accepted with each setting inside its domain or refused with a message and the
// settings left as they were.
#include "Eingabetexte.h"
#include "results/Ergebnisablage.h"
#include "settings/Einstellungen.h"

#include <QDir>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace korvelin;

[[noreturn]] void Fehler(const char* was, const QString& text = {})
{
    std::fprintf(stderr, "Verletzt: %s [%s]\n", was, qUtf8Printable(text));
    std::abort();
}

// The do-while makes the macro a single statement, so it can stand under an if without braces. The
// text is evaluated only when the condition fails.
#define PRUEFEN(bedingung, text)                                                                   \
    do {                                                                                           \
        if (!(bedingung))                                                                          \
            Fehler(#bedingung, text);                                                              \
    } while (false)

// Four entries, because two bits of the switch byte index the array without a range check.
const std::array<QLocale, 4>& Orte()
{
    static const std::array<QLocale, 4> orte{QLocale(QLocale::German, QLocale::Germany),
                                             QLocale(QLocale::English, QLocale::UnitedStates),
                                             QLocale(QLocale::German, QLocale::Switzerland),
                                             QLocale(QLocale::Arabic, QLocale::Egypt)};
    return orte;
}

// Creates a file of that name in an empty folder: it must land there as exactly one entry of
// that name.
bool AlsDateinameBrauchbar(const QString& dateiname)
{
    // One folder serves all calls of the process; the unlink at the end empties it again, which
    // the count of exactly one entry relies on.
    static QTemporaryDir ordner;
    if (!ordner.isValid())
        Fehler("kein temporärer Ordner");
    const QByteArray datei = dateiname.toUtf8();
    const QByteArray pfad = QFile::encodeName(ordner.path()) + '/' + datei;
    // O_EXCL refuses a name that already exists, so a leftover or a clash counts as unusable, as
    // does a name the file system rejects.
    const int fd = ::open(pfad.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // The folder is read back because a successful open does not prove that the name was stored
    // byte for byte.
    int eintraege = 0;
    bool gefunden = false;
    if (DIR* d = ::opendir(QFile::encodeName(ordner.path()).constData())) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray n(e->d_name);
            if (n == "." || n == "..")
                continue;
            ++eintraege;
            gefunden = gefunden || n == datei;
        }
        ::closedir(d);
    }
    ::unlink(pfad.constData());
    return eintraege == 1 && gefunden;
}

// Windows reserves these names whatever their case or extension, so only the part before the first
// dot counts, without trailing spaces: "con .txt" becomes "CON" and is reserved, while "COM10" has
// five characters and is not.
bool IstGeraetename(const QString& name)
{
    QString basis = name.section(u'.', 0, 0);
    while (basis.endsWith(u' '))
        basis.chop(1);
    basis = basis.toUpper();
    static const QStringList geraete{QStringLiteral("CON"), QStringLiteral("PRN"),
                                     QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (geraete.contains(basis))
        return true;
    return basis.size() == 4 && (basis.startsWith(u"COM") || basis.startsWith(u"LPT")) &&
           (basis.at(3).isDigit() || basis.at(3) == u'\u00B9' || basis.at(3) == u'\u00B2' ||
            basis.at(3) == u'\u00B3');
}

// Each check aborts on failure, so the files at the end are created only for names already free of
// path separators. The length rule leaves 225 bytes of UTF-8 for the name, where an umlaut takes
// two.
void NamePruefen(const QString& name)
{
    PRUEFEN(!name.isEmpty(), name);
    for (const QChar c : name) {
        PRUEFEN(c.category() != QChar::Other_Control, name);
        PRUEFEN(!QStringView(u"/\\:*?\"<>|").contains(c), name);
    }
    PRUEFEN(!IstGeraetename(name), name);
    PRUEFEN(!fuzz::HatSurrogat(name), name);
    PRUEFEN(fuzz::InWindows1252(name), name);
    // The longest file of a name: an earlier one in Ersetzt, " JJJJ-MM-TT HH-MM-SS (999).csv"
    // longer.
    PRUEFEN(name.toUtf8().size() + 30 <= 255, name);
    PRUEFEN(AlsDateinameBrauchbar(name + QStringLiteral(".csv")), name);
    PRUEFEN(AlsDateinameBrauchbar(
                Ergebnisablage::ErsetztName(name, QStringLiteral("2026-12-22 08-09-10"), 999)),
            name);
}

void SequenzPruefen(const QString& eingabe, const QString& sequenz)
{
    // Equal lengths come first, since the loop below indexes both texts with the same position.
    PRUEFEN(sequenz.size() == eingabe.size(), sequenz);
    PRUEFEN(sequenz.size() >= 1 && sequenz.size() <= 255, sequenz);
    PRUEFEN(!fuzz::HatSurrogat(sequenz), sequenz);
    PRUEFEN(fuzz::InWindows1252(sequenz), sequenz);
    for (qsizetype i = 0; i < sequenz.size(); ++i) {
        const QChar ein = eingabe.at(i);
        const QChar gross = ein.toUpper();
        const QChar aus = sequenz.at(i);
        // The unchanged character is allowed for capitals outside Windows-1252: the micro sign
        // U+00B5 has the capital U+039C, which the set lacks, so it has to stay as typed.
        PRUEFEN(aus == ein || aus == gross, sequenz);
        // A capital the results file can hold must have been taken.
        if (gross != ein && fuzz::InWindows1252(gross))
            PRUEFEN(aus == gross, sequenz);
    }
    // Capitalising twice must change nothing more.
    PRUEFEN(GrossSchreiben(sequenz) == sequenz, sequenz);
}

// Recomputes the number from the text independently of the code under test. In a German locale
// "2,5" must have given 2 and "3,5" must have given 4; "0,5" rounds to 0 and so can never be an
// accepted value.
void ZahlPruefen(const QString& text, std::uint8_t wert, const QLocale& ort)
{
    PRUEFEN(wert >= 1 && wert <= 255, text);
    // A copy, so the shared locale keeps its options. Rejecting group separators means an accepted
    // "1.000" in a German locale fails here instead of passing as 1000.
    QLocale ohneGruppen = ort;
    ohneGruppen.setNumberOptions(ort.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double gelesen = ohneGruppen.toDouble(text.trimmed(), &ok);
    PRUEFEN(ok && std::isfinite(gelesen), text);
    // nearbyint in the default rounding mode sends exact halves to the even neighbour.
    PRUEFEN(std::fegetround() == FE_TONEAREST, text);
    PRUEFEN(std::nearbyint(gelesen) == static_cast<double>(wert), text);
}

QString FeldWort(Feld feld)
{
    switch (feld) {
    case Feld::Name:
        return QStringLiteral("Proband");
    case Feld::Sequenz:
        return QStringLiteral("Sequenz");
    case Feld::TestIntervall:
        return QStringLiteral("Testintervall");
    case Feld::PausenIntervall:
        return QStringLiteral("Pausenintervall");
    case Feld::Wiederholungen:
        return QStringLiteral("Wiederholungen");
    }
    return {};
}

// Serves both as the starting state and as the reference after a refusal. The three numbers
// differ, so a swap between them would show.
Schnittstelle Vorher()
{
    return {
        QStringLiteral("Vorheriger Proband"), QStringLiteral("ABC"), 7, 8, 9, QStringLiteral(",")};
}

bool Gleich(const Schnittstelle& a, const Schnittstelle& b)
{
    return a.Proband == b.Proband && a.Sequenz == b.Sequenz && a.TestIntervall == b.TestIntervall &&
           a.PausenIntervall == b.PausenIntervall && a.Wiederholungen == b.Wiederholungen &&
           a.Trennzeichen == b.Trennzeichen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 1)
        return 0;
    // Bit 0 picks the encoding, bits 1 and 2 the locale, bit 3 the comma and bit 4 the semicolon.
    // The value 10 gives UTF-8, locale 1 (English, United States) and the comma alone.
    const std::uint8_t schalter = daten[0];
    const bool utf16 = schalter & 1;
    const QLocale& ort = Orte()[(schalter >> 1) & 3];
    const bool komma = schalter & 8;
    const bool semikolon = schalter & 16;
    // The result has five entries even for short input; texts that the bytes do not reach stay
    // empty.
    const auto t = fuzz::TexteAus(daten + 1, groesse - 1, utf16, 5);

    Schnittstelle ziel = Vorher();
    const Uebernahme u =
        EinstellungenUebernehmen(t[0], t[1], t[2], t[3], t[4], komma, semikolon, ort, ziel);

    bool leer = false;
    for (const QString& text : t)
        leer = leer || text.isEmpty();

    if (!u) {
        // A refusal must be all or nothing: no field may have been written before a later one was
        // found invalid.
        PRUEFEN(Gleich(ziel, Vorher()), t[0]);
        PRUEFEN(!u.meldung().isEmpty(), t[0]);
        // An empty field takes precedence over other faults, so its fixed message is expected even
        // when another text is invalid too.
        if (leer) {
            PRUEFEN(u.leeresFeld(), t[0]);
            PRUEFEN(u.meldung() == QStringLiteral("Bitte alle Felder ausfüllen!"), u.meldung());
            return 0;
        }
        // Checked before the next line dereferences it.
        PRUEFEN(u.ablehnung.has_value(), t[0]);
        PRUEFEN(u.meldung().contains(FeldWort(u.ablehnung->feld)), u.meldung());
        // A percent sign would point to a placeholder left unfilled. Since the input may contain
        // both characters, a message that repeats such text unchanged fails here as well.
        PRUEFEN(!u.meldung().contains(u'%') && !u.meldung().contains(QChar::ReplacementCharacter),
                u.meldung());
        // The check on its own must blame the same field as the takeover did.
        const auto erneut = EinstellungenPruefen({t[0], t[1], t[2], t[3], t[4]}, ort);
        PRUEFEN(erneut && erneut->feld == u.ablehnung->feld, u.meldung());
        return 0;
    }

    PRUEFEN(!leer, t[0]);
    PRUEFEN(u.meldung().isEmpty(), u.meldung());
    PRUEFEN(!EinstellungenPruefen({t[0], t[1], t[2], t[3], t[4]}, ort).has_value(), t[0]);
    // The name is taken exactly as entered, without trimming or folding, whereas the sequence may
    // come back in capitals.
    PRUEFEN(ziel.Proband == t[0], ziel.Proband);
    NamePruefen(ziel.Proband);
    SequenzPruefen(t[1], ziel.Sequenz);
    ZahlPruefen(t[2], ziel.TestIntervall, ort);
    ZahlPruefen(t[3], ziel.PausenIntervall, ort);
    ZahlPruefen(t[4], ziel.Wiederholungen, ort);
    // The semicolon wins when both options are set and is also the default when neither is; the
    // comma needs its option alone.
    const QString erwartet =
        semikolon ? QStringLiteral(";") : (komma ? QStringLiteral(",") : QStringLiteral(";"));
    PRUEFEN(ziel.Trennzeichen == erwartet, ziel.Trennzeichen);
    return 0;
}
