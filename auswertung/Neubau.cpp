#include "auswertung/Neubau.h"

#include "platform/Dateidienste.h"
#include "platform/Systemgrund.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUuid>
#include <filesystem>

namespace korvelin::auswertung {

namespace {

namespace fs = std::filesystem;

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

fs::path alsPfad(const QString& pfad)
{
    return fs::path(pfad.toStdU16String());
}

// A name beside `ziel` that nothing else uses: hidden, and marked as the program's.
QString nebenname(const QString& ziel, const QString& art)
{
    const QFileInfo info(ziel);
    return info.dir().filePath(
        QStringLiteral(".%1.korvelin-%2-%3")
            .arg(info.fileName(), art, QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

const QString Sperrendung = QStringLiteral(".sperre");

// The lock beside a temporary folder: it names the process that builds there, so that a later
// run can tell a folder whose builder was killed from one that is still being written.
std::unique_ptr<QLockFile> sperreFuer(const QString& ort)
{
    auto sperre = std::make_unique<QLockFile>(ort + Sperrendung);
    // Only a dead process makes a lock stale, never its age: an analysis may run long.
    sperre->setStaleLockTime(0);
    return sperre;
}

// Removes the temporary folders beside `ziel` whose builder is gone.
void resteEntfernen(const QString& ziel)
{
    const QFileInfo info(ziel);
    const QDir oben = info.dir();
    const QString muster = QStringLiteral(".%1.korvelin-neu-*").arg(info.fileName());
    for (const QString& name : oben.entryList({muster}, QDir::Dirs | QDir::Hidden | QDir::System)) {
        const QString ort = oben.filePath(name);
        const auto sperre = sperreFuer(ort);
        if (!sperre->tryLock(0))
            continue; // still being built
        std::error_code ec;
        fs::remove_all(alsPfad(ort), ec);
        sperre->unlock();
    }
    // A lock whose folder had gone already when its builder was killed.
    for (const QString& name :
         oben.entryList({muster + Sperrendung}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString ort = oben.filePath(name.chopped(Sperrendung.size()));
        if (QFileInfo::exists(ort))
            continue;
        if (const auto sperre = sperreFuer(ort); sperre->tryLock(0))
            sperre->unlock();
    }
}

} // namespace

QString KanonischerPfad(const QString& pfad)
{
    QFileInfo info(QDir::cleanPath(QFileInfo(pfad).absoluteFilePath()));
    QStringList rest;
    while (!info.exists() && !info.isSymLink()) {
        const QString oben = info.path();
        if (oben == info.filePath())
            break;
        rest.prepend(info.fileName());
        info = QFileInfo(oben);
    }
    QString kopf = info.canonicalFilePath();
    if (kopf.isEmpty())
        kopf = info.absoluteFilePath();
    for (const QString& teil : rest)
        kopf = QDir(kopf).filePath(teil);
    return QDir::cleanPath(kopf);
}

bool GleichOderDarin(const QString& innen, const QString& aussen)
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity fall = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity fall = Qt::CaseSensitive;
#endif
    const QString i = KanonischerPfad(innen);
    QString a = KanonischerPfad(aussen);
    if (i.compare(a, fall) == 0)
        return true;
    if (!a.endsWith(QLatin1Char('/')))
        a += QLatin1Char('/');
    return i.startsWith(a, fall);
}

Neubau::~Neubau()
{
    if (!m_eingesetzt)
        aufraeumen();
}

bool Neubau::anlegen(const QString& ziel, bool ersetzen, QString& fehler)
{
    m_ziel = KanonischerPfad(ziel);
    const QFileInfo info(m_ziel);
    if (info.exists() && !info.isDir()) {
        fehler = QStringLiteral("„%1“ ist eine Datei, kein Ordner.").arg(anzeige(ziel));
        return false;
    }
    if (info.isDir() && !ersetzen &&
        !QDir(m_ziel).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        fehler = QStringLiteral("Der Zielordner „%1“ ist nicht leer. Nichts wurde geschrieben; mit "
                                "--ueberschreiben wird er als Ganzes ersetzt.")
                     .arg(anzeige(ziel));
        return false;
    }
    // The folders above the target, made now and removed again if the run does not finish.
    QStringList fehlend;
    for (QFileInfo oben(info.path()); !oben.exists(); oben = QFileInfo(oben.path()))
        fehlend.prepend(oben.filePath());
    for (const QString& o : fehlend) {
        std::error_code ec;
        if (!fs::create_directory(alsPfad(o), ec) && ec) {
            fehler = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden: %2")
                         .arg(anzeige(o), SystemGrund(ec));
            aufraeumen();
            return false;
        }
        m_angelegt.append(o);
    }
    resteEntfernen(m_ziel);
    const QString ort = nebenname(m_ziel, QStringLiteral("neu"));
    // The lock first: a folder without one is never taken for a living run's.
    auto sperre = sperreFuer(ort);
    if (!sperre->tryLock(0)) {
        fehler =
            QStringLiteral("Neben „%1“ kann keine Sperrdatei angelegt werden: %2")
                .arg(anzeige(ziel),
                     SystemGrund(std::make_error_code(sperre->error() == QLockFile::PermissionError
                                                          ? std::errc::permission_denied
                                                          : std::errc::io_error)));
        aufraeumen();
        return false;
    }
    m_sperre = std::move(sperre);
    std::error_code ec;
    if (!fs::create_directory(alsPfad(ort), ec)) {
        fehler =
            QStringLiteral("Neben „%1“ kann kein Ordner angelegt werden: %2")
                .arg(anzeige(ziel), ec ? SystemGrund(ec)
                                       : SystemGrund(std::make_error_code(std::errc::file_exists)));
        aufraeumen();
        return false;
    }
    m_ort = ort;
    return true;
}

bool Neubau::einsetzen(QString& fehler)
{
    // Its files on the disk before the tree gets the target's name, and the name after: a
    // power cut leaves the old target or the whole new one, never one of empty files.
    if (const Dateiergebnis r = baumSichern(m_ort); !r.ok) {
        fehler = r.meldung;
        return false;
    }
    std::error_code ec;
    if (QFileInfo(m_ziel).isDir()) {
        // The old target aside first: a rename only replaces an empty folder.
        const QString alt = nebenname(m_ziel, QStringLiteral("alt"));
        fs::rename(alsPfad(m_ziel), alsPfad(alt), ec);
        if (ec) {
            fehler = QStringLiteral("Der Zielordner „%1“ kann nicht ersetzt werden: %2")
                         .arg(anzeige(m_ziel), SystemGrund(ec));
            return false;
        }
        m_alt = alt;
    }
    fs::rename(alsPfad(m_ort), alsPfad(m_ziel), ec);
    if (ec) {
        fehler = QStringLiteral("„%1“ kann nicht an seinen Platz „%2“ umbenannt werden: %3")
                     .arg(anzeige(m_ort), anzeige(m_ziel), SystemGrund(ec));
        if (!m_alt.isEmpty()) {
            std::error_code zurueck;
            fs::rename(alsPfad(m_alt), alsPfad(m_ziel), zurueck);
            m_alt.clear();
        }
        return false;
    }
    m_ort.clear();
    m_eingesetzt = true;
    ordnerSichern(QFileInfo(m_ziel).absolutePath());
    return true;
}

void Neubau::zuruecknehmen()
{
    if (!m_eingesetzt)
        return;
    std::error_code ec;
    fs::remove_all(alsPfad(m_ziel), ec);
    if (!m_alt.isEmpty())
        fs::rename(alsPfad(m_alt), alsPfad(m_ziel), ec);
    m_alt.clear();
    m_eingesetzt = false;
    aufraeumen();
}

void Neubau::abschliessen()
{
    std::error_code ec;
    if (!m_alt.isEmpty())
        fs::remove_all(alsPfad(m_alt), ec);
    m_alt.clear();
    m_sperre.reset();
}

void Neubau::aufraeumen()
{
    std::error_code ec;
    if (!m_ort.isEmpty())
        fs::remove_all(alsPfad(m_ort), ec);
    m_ort.clear();
    // Its lock goes with it (unlocking removes the file), before the folders above.
    m_sperre.reset();
    for (qsizetype i = m_angelegt.size() - 1; i >= 0; --i)
        fs::remove(alsPfad(m_angelegt[i]), ec); // only while empty
    m_angelegt.clear();
}

} // namespace korvelin::auswertung
