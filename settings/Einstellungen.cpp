/*
 * Turns the texts of the setup window into stored settings, and tests settings kept elsewhere
 * against the same rules. EinstellungenUebernehmen first refuses empty texts, then lets
 * EinstellungenPruefen judge the values, and writes to the target once both have passed.
 * EinstellungenNachpruefen sends stored settings through that same path into a scratch copy and
 * compares the outcome, so a changed rule applies to both.
 */
#include "settings/Einstellungen.h"

#include "platform/Windows1252.h"

namespace korvelin {

QString LeereFelderMeldung()
{
    return QStringLiteral("Bitte alle Felder ausfüllen!");
}

QString Uebernahme::meldung() const
{
    if (angenommen)
        return QString();
    return ablehnung ? ablehnung->meldung : LeereFelderMeldung();
}

QString GrossSchreiben(const QString& text)
{
    QString gross = text;
    for (qsizetype i = 0; i < gross.size(); ++i) {
        const QChar c = gross.at(i);
        if (c.isSurrogate()) {
            // Outside the results file's character set; such a sequence is refused anyway.
            continue;
        }
        // QChar::toUpper maps one character to one character, so positions stay put. ÿ becomes Ÿ,
        // which Windows-1252 also holds; ß has no single-character mapping here and comes back
        // unchanged.
        const QChar kapital = c.toUpper();
        // µ has a Greek capital that the results file could not hold; it stays like ß.
        if (kapital != c && (inWindows1252Darstellbar(kapital) || !inWindows1252Darstellbar(c)))
            gross[i] = kapital;
    }
    return gross;
}

Uebernahme EinstellungenUebernehmen(const QString& proband, const QString& sequenz,
                                    const QString& testIntervall, const QString& pausenIntervall,
                                    const QString& wiederholungen, bool komma, bool semikolon,
                                    const QLocale& locale, Schnittstelle& ziel,
                                    const Dateiablage& ablage)
{
    Uebernahme ergebnis;
    if (proband.isEmpty() || sequenz.isEmpty() || testIntervall.isEmpty() ||
        pausenIntervall.isEmpty() || wiederholungen.isEmpty())
        return ergebnis;

    const Eingabetexte texte{proband, sequenz, testIntervall, pausenIntervall, wiederholungen};
    // ziel is untouched up to here, so a refusal leaves whatever it held before.
    ergebnis.ablehnung = EinstellungenPruefen(texte, locale, ablage);
    if (ergebnis.ablehnung)
        return ergebnis;

    // The check above has read every number and found it in 1..255.
    const auto zahl = [&locale](const QString& text) {
        return static_cast<std::uint8_t>(ZahlLesen(text, locale).value_or(0.0));
    };
    ziel.Proband = proband;
    ziel.Sequenz = GrossSchreiben(sequenz);
    ziel.TestIntervall = zahl(testIntervall);
    ziel.PausenIntervall = zahl(pausenIntervall);
    ziel.Wiederholungen = zahl(wiederholungen);
    // The two options are one group; should neither be set, the preselected semicolon keeps
    // the delimiter in its domain.
    ziel.Trennzeichen = QStringLiteral(";");
    if (komma)
        ziel.Trennzeichen = QStringLiteral(",");
    // Tested last, so the semicolon wins if both flags are set.
    if (semikolon)
        ziel.Trennzeichen = QStringLiteral(";");
    ergebnis.angenommen = true;
    return ergebnis;
}

} // namespace korvelin

namespace korvelin {

std::optional<QString> EinstellungenNachpruefen(const Schnittstelle& e, const Dateiablage& ablage)
{
    // Empty texts are caught here by name, since the shared path would answer them with the
    // general message that names no field.
    if (e.Proband.isEmpty())
        return QStringLiteral("„Proband“ ist leer.");
    if (e.Sequenz.isEmpty())
        return QStringLiteral("„Sequenz“ ist leer.");
    // One locale writes and reads the numbers, so 30 returns as 30 whatever the system's language
    // is; a stored 0 becomes "0" and is refused as below 1.
    const QLocale c = QLocale::c();
    Schnittstelle neu;
    const Uebernahme u = EinstellungenUebernehmen(
        e.Proband, e.Sequenz, c.toString(e.TestIntervall), c.toString(e.PausenIntervall),
        c.toString(e.Wiederholungen), e.Trennzeichen == QStringLiteral(","),
        e.Trennzeichen == QStringLiteral(";"), c, neu, ablage);
    if (!u)
        return u.meldung();
    // Any other delimiter, say a tab, sets neither flag; neu then holds the preselected semicolon
    // and differs.
    if (neu.Trennzeichen != e.Trennzeichen)
        return QStringLiteral("Das Trennzeichen ist weder Semikolon noch Komma.");
    if (neu.Sequenz != e.Sequenz)
        return QStringLiteral("„Sequenz“ ist nicht in Großbuchstaben, wie das Programm sie "
                              "speichert.");
    return std::nullopt;
}

} // namespace korvelin
