/*
 * Composes the German texts in which the readers name a file and say what is wrong with it or how
 * it is encoded. The messages pass the path through Anzeige, so that it appears with the
 * platform's own separators.
 */
#include "auswertung/Programmdatei.h"

#include <QDir>

namespace korvelin::auswertung {

QString Anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

QString Fremd(const QString& pfad, const QString& grund)
{
    // Both texts go in with one arg() call: with two calls, a "%2" inside the path itself would be
    // filled in as well.
    return QStringLiteral("„%1“ ist keine Datei von Korvelin: %2").arg(Anzeige(pfad), grund);
}

QString Beschaedigt(const QString& pfad, const QString& grund)
{
    return QStringLiteral("„%1“ ist beschädigt: %2").arg(Anzeige(pfad), grund);
}

QString Utf16Meldung(const QString& pfad)
{
    return QStringLiteral("„%1“ ist in UTF-16 gespeichert (so speichern manche Editoren "
                          "„Unicode“); bitte wieder als Windows-1252 oder UTF-8 speichern.")
        .arg(Anzeige(pfad));
}

QString KodierungsHinweis(const Textkodierung& kodierung, const QString& pfad)
{
    if (!kodierung.utf8())
        return {};
    return QStringLiteral("Hinweis: „%1“ ist in UTF-8 gespeichert%2, nicht in Windows-1252 wie "
                          "vom Programm geschrieben (wohl von einem Editor); sie wird als UTF-8 "
                          "gelesen.")
        .arg(Anzeige(pfad), kodierung.zeichensatz == Zeichensatz::Utf8MitBom
                                ? QStringLiteral(" (mit Byte-Order-Mark)")
                                : QString());
}

} // namespace korvelin::auswertung
