#pragma once

#include <QDateTime>
#include <QFile>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace korvelin {

// The outcome of a file operation: on failure a German message for the experimenter that
// names the path and gives the system's reason.
struct Dateiergebnis {
    bool ok = true;
    QString meldung;

    static Dateiergebnis fehler(QString meldung) { return {false, std::move(meldung)}; }
};

// The file services of the system.

// True when a folder of that path exists (false also when a file has that name).
bool ordnerExistiert(const QString& pfad);
// Creates one folder whose parent exists.
Dateiergebnis ordnerAnlegen(const QString& pfad);
// Writes an open file's data through to the disk; the message is the system's reason.
Dateiergebnis dateiSichern(QFileDevice& datei);
// Makes a completed rename in that folder durable (a no-op where the system has no such
// operation).
Dateiergebnis ordnerSichern(const QString& pfad);
// Writes every file below the folder `pfad` through to the disk at once, for a tree of many
// small files whose names only count once the tree is renamed into place (Linux: the file
// system's whole cache in one call; Windows: each file's).
Dateiergebnis baumSichern(const QString& pfad);
// Hides a folder from the file manager where the system keeps that apart from the name (a
// leading dot already hides it on Linux); best effort, nothing is reported.
void ordnerVerbergen(const QString& pfad);
// True for a folder among the system's program folders, which the package manager owns.
bool istSystemordner(const QString& ordner);
// The system's reason for an error number of the C library, as text.
QString systemGrund(int fehlernummer);
// Clears the system's record of the last failure, so that the next one is not mistaken for it.
void systemfehlerLoeschen();
// The system's reason for the last failed call on this thread, or empty when none is recorded.
QString letzterSystemgrund();

// How an open file's lock stands (see dateiSperren).
enum class Sperrstand {
    // Held through this open file until it is closed.
    Gesperrt,
    // Another open file holds it: another program, on this computer or another one on a share.
    Belegt,
    // The file was removed before the lock was taken.
    Entfernt,
    // The file system keeps no locks.
    Unmoeglich,
};

// Takes the exclusive lock of an open file without waiting. The system gives it back when the
// file is closed, also when the process dies; two open files conflict even in one process. It
// lies on one byte far beyond the data, so that no reader is kept from the data (Windows keeps
// other handles from locked bytes). `grund` takes the system's reason when it is Unmoeglich.
Sperrstand dateiSperren(QFileDevice& datei, QString* grund = nullptr);

// What stands at a name inside a folder: a link is a link, whatever it points to (on Windows
// every reparse point counts as one).
enum class Eintrag { Keiner, Datei, Ordner, Verweis, Anderes };

// A folder held open in which entries are made, looked at, renamed and removed by their names
// alone, never through a link that stands at such a name: a file made here is always a new,
// ordinary file in this very folder, and renaming a link moves the link, not what it points to.
// The folder itself is reached as its path says, links included, for it is the place the
// experimenter chose; the folders below it are not (`unterordner`).
class Ordnerzugang {
public:
    Ordnerzugang() = default;
    ~Ordnerzugang();
    Ordnerzugang(Ordnerzugang&& anderer) noexcept;
    Ordnerzugang& operator=(Ordnerzugang&& anderer) noexcept;
    Ordnerzugang(const Ordnerzugang&) = delete;
    Ordnerzugang& operator=(const Ordnerzugang&) = delete;

    // An existing folder; on failure `ok()` is false and `fehler()` says why.
    static Ordnerzugang oeffnen(const QString& pfad);
    // The folder of that name inside this one, made when missing and `anlegen` is set; a link
    // or a file at its name is refused with a German message.
    Ordnerzugang unterordner(const QString& name, bool anlegen) const;

    bool ok() const { return m_fehler.ok; }
    const Dateiergebnis& fehler() const { return m_fehler; }
    const QString& pfad() const { return m_pfad; }
    // The path of a name inside the folder, for messages.
    QString pfadVon(const QString& name) const;

    Eintrag eintrag(const QString& name) const;
    // The last change of the entry itself (of a link, not of its target); invalid when none.
    QDateTime geaendert(const QString& name) const;
    // A new ordinary file under a fresh name `stamm`.XXXXXX, opened for writing into `datei`;
    // its name goes to `name`.
    Dateiergebnis neueDatei(const QString& stamm, QFile& datei, QString& name) const;
    // Opens the ordinary file `name` (never through a link, never a pipe or a device) for
    // reading and takes its lock (dateiSperren) into `sperre`; Belegt leaves `datei` closed.
    Dateiergebnis gesperrtOeffnen(const QString& name, QFile& datei, Sperrstand& sperre) const;
    // Gives the entry `name` (a link itself, when it is one) the name `neu` in `ziel`; never
    // replaces what stands there already.
    Dateiergebnis umbenennen(const QString& name, const Ordnerzugang& ziel,
                             const QString& neu) const;
    // Removes a file or a link (never what it points to).
    Dateiergebnis entfernen(const QString& name) const;
    // Removes the empty folder `name` (never one a link stands for).
    Dateiergebnis ordnerEntfernen(const QString& name) const;
    // The names in this very folder, sorted; empty when it cannot be listed.
    QStringList eintraege() const;
    // The content of the ordinary file `name` (never through a link, never a pipe or a
    // device); refused when it holds more than `hoechstens` bytes.
    Dateiergebnis lesen(const QString& name, qint64 hoechstens, QByteArray& inhalt) const;
    // Makes the renames in this folder durable (see ordnerSichern).
    Dateiergebnis sichern() const;

private:
    QString m_pfad;
    // The folder's descriptor where the system has one, otherwise -1.
    std::intptr_t m_griff = -1;
    Dateiergebnis m_fehler;
};

} // namespace korvelin
