#pragma once

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace korvelin::auswertung {

// A path as the file system resolves it: links and "." and ".." resolved as far as the path
// exists, the rest appended. Two paths that name one folder give the same text.
QString KanonischerPfad(const QString& pfad);
// Whether `innen` is `aussen` or lies inside it, by canonical paths (without regard to case on
// Windows).
bool GleichOderDarin(const QString& innen, const QString& aussen);

// A result folder built whole under a temporary name beside its target and renamed into place
// at the end, so that a run that stops half-way leaves nothing behind: neither a half-written
// target nor an empty folder nor the folders made above it. With `ersetzen` an existing
// target is replaced as a whole; else it must be missing or empty. A temporary folder left by a
// run that was killed (its lock's process is gone) is removed by the next run for that target.
class Neubau {
public:
    Neubau() = default;
    Neubau(const Neubau&) = delete;
    Neubau& operator=(const Neubau&) = delete;
    ~Neubau();

    bool anlegen(const QString& ziel, bool ersetzen, QString& fehler);
    // The folder to write into until einsetzen().
    QString ort() const { return m_ort; }
    // Renames the new folder into the target's place; the replaced one is removed by
    // abschliessen(), or put back by zuruecknehmen().
    bool einsetzen(QString& fehler);
    void zuruecknehmen();
    void abschliessen();

private:
    void aufraeumen();

    QString m_ziel;                      // canonical
    QString m_ort;                       // the temporary folder beside the target
    QString m_alt;                       // the replaced target, moved aside
    QStringList m_angelegt;              // folders above the target made for it, outermost first
    std::unique_ptr<QLockFile> m_sperre; // beside m_ort, held while it exists
    bool m_eingesetzt = false;
};

} // namespace korvelin::auswertung
