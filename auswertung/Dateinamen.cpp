/*
 * Turns arbitrary names into file names: forbidden characters are replaced, the length is cut at
 * whole characters, trailing dots and spaces are dropped, and a list of names is then made
 * distinct with numbered suffixes.
 */
#include "auswertung/Dateinamen.h"

#include <QSet>

namespace korvelin::auswertung {

namespace {

// `text` cut to at most `bytes` UTF-8 bytes, never inside a character.
QString gekuerzt(const QString& text, qsizetype bytes)
{
    QString aus;
    qsizetype laenge = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool paar =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString zeichen = text.mid(i, paar ? 2 : 1);
        const qsizetype n = zeichen.toUtf8().size();
        if (laenge + n > bytes)
            break;
        aus += zeichen;
        laenge += n;
        i += paar ? 1 : 0;
    }
    return aus;
}

QString ohneEnde(QString name)
{
    while (!name.isEmpty() && (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))))
        name.chop(1);
    return name;
}

} // namespace

QString Dateiname(const QString& name)
{
    QString n = name;
    for (QChar& c : n) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    }
    // The trimming has to follow the cut, because cutting can leave a dot or space at the end that
    // stood inside the name before.
    n = ohneEnde(gekuerzt(n, laengsterDateiname));
    return n.isEmpty() ? QStringLiteral("_") : n;
}

std::vector<QString> EindeutigeDateinamen(const std::vector<QString>& namen,
                                          const QStringList& vergeben)
{
    QSet<QString> belegt;
    for (const QString& v : vergeben)
        belegt.insert(v.toCaseFolded());
    std::vector<QString> aus;
    aus.reserve(namen.size());
    for (const QString& name : namen) {
        const QString basis = Dateiname(name);
        QString kandidat = basis;
        for (int zaehler = 2; belegt.contains(kandidat.toCaseFolded()); ++zaehler) {
            const QString zusatz = QStringLiteral(" (%1)").arg(zaehler);
            // The suffix is ASCII, so its size in characters is its size in bytes: " (2)" takes 4,
            // which leaves 96 of 100 bytes for the base. The suffix is built on `basis`, not on
            // the last candidate, so suffixes never pile up.
            kandidat = ohneEnde(gekuerzt(basis, laengsterDateiname - zusatz.size())) + zusatz;
        }
        belegt.insert(kandidat.toCaseFolded());
        aus.push_back(kandidat);
    }
    return aus;
}

} // namespace korvelin::auswertung
