/*
 * Builds the header and the sums row of the results file from the column table, so both follow
 * when a column is added there.
 */
#include "results/Ergebnisformat.h"

namespace korvelin::ergebnisformat {

namespace {

QString text(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QString Kopfzeile(const QString& t)
{
    QString zeile;
    for (std::size_t i = 0; i < spalten.size(); ++i) {
        if (i > 0)
            zeile += t;
        zeile += text(spalten[i].kopf);
    }
    return zeile;
}

QString Summenzeile(const QString& t, int wiederholungen)
{
    const QString von = QString::number(ersteDurchgangszeile);
    const QString bis = QString::number(ersteDurchgangszeile + wiederholungen - 1);
    QString zeile = text(summenBezeichnung);
    for (std::size_t i = 1; i < spalten.size(); ++i) {
        // Column 0 holds the label, so i = 1 is column B. With 12 trials its cell reads
        // =Summe(B8:B19). One letter suffices for at most 26 columns.
        const QChar buchstabe(static_cast<char16_t>(u'A' + i));
        zeile += t + QStringLiteral("=Summe(") + buchstabe + von + QLatin1Char(':') + buchstabe +
                 bis + QLatin1Char(')');
    }
    return zeile;
}

} // namespace korvelin::ergebnisformat
