#include "results/Ergebnisablage.h"
#include "platform/Dateigrenzen.h"
#include "platform/Programmende.h"
#include "results/Dateijournal.h"
#include "results/Ergebnisdatei.h"
#include "settings/Einstellungspruefung.h"
#include "tests/support/SkriptRueckfrage.h"
#include "tests/support/Testlauf.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace korvelin {
namespace {

// A message with the paths in it written with "/", as on Linux: Windows writes "\\".
QString pfade(const QString& meldung)
{
    // On Linux this returns the text unchanged. On Windows it turns every backslash, including one
    // that is not part of a path, so expected texts must be written with "/".
    return QDir::fromNativeSeparators(meldung);
}

// Runs a system tool and reduces the outcome to yes or no. A program that cannot be started also
// gives false, because waitForFinished() fails then, so callers can skip a test where chattr or
// mount is missing.
bool befehl(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    // Ten seconds is the limit. If it runs out, the destructor of the process object kills the
    // child, so none outlives this call.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Answers with the marker "<fehlt>" when the file cannot be opened. That keeps a missing file
// apart from an empty one, and lets a test compare against the marker to prove that a file was not
// written.
QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return "<fehlt>";
    return f.readAll();
}

// Replaces what the file held before and expects its folder to exist. The ASSERT ends just this
// helper, not the calling test, which goes on with the failure recorded.
void schreibeDatei(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << pfad.toStdString();
    // Written without text mode, so "\r\n" in a test's content stays as it is on Windows too. The
    // data reaches the disk when f is closed at the end of the function.
    f.write(inhalt);
}

// Lists hidden entries too, so that a leftover temporary file with a leading dot would show up.
// The order is by name and case-sensitive, capitals first. A missing folder gives an empty list,
// and a dangling link is left out.
QStringList eintraege(const QString& ordner)
{
    return QDir(ordner).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Uses the same writer as the store, so a comparison proves that the store brought the writer's
// bytes to the disk complete and unchanged. It does not prove the format itself: an error in the
// writer would be in both sides.
QByteArray erwarteteErgebnisdatei(const Laufdaten& daten)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    Textschreiber aus(b, QStringLiteral("x"));
    ErgebnisdateiSchreiben(aus, daten);
    return b.data();
}

// Expected bytes of the keystroke file, made in the same way but with a buffer of its own, so that
// the two files are compared independently of each other.
QByteArray erwarteteTastenzeiten(const Laufdaten& daten)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    Textschreiber aus(b, QStringLiteral("x"));
    TastenzeitenSchreiben(aus, daten);
    return b.data();
}

// Fixture with a fresh folder per test. It also keeps a list of what a test did outside plain file
// access (immutable flags, a mount), because QTemporaryDir cannot delete its folder until these
// are undone.
class Ablage : public testing::Test {
protected:
    void SetUp() override
    {
        // Every answer is scripted: a question beyond them is a failure.
        m_rueckfrage.beiUnerwartet = [](const QString& frage) {
            // A plain failure does not stop the code under test, so a dialog loop that asks too
            // often goes on and reports each surplus question by its name.
            ADD_FAILURE() << "more " << frage.toStdString() << " questions than scripted";
        };
        // A fatal failure in SetUp() keeps the test body from running, so no test works with the
        // path of a folder that was not created.
        ASSERT_TRUE(m_dir.isValid());
    }
    // Runs even when an ASSERT ended the test early, and before the destructor of m_dir removes
    // the folder. Both steps must come in that time.
    void TearDown() override
    {
        // An immutable folder can be neither emptied nor deleted, not even by root, so the flag
        // has to go first.
        for (const QString& p : m_unveraenderlich)
            befehl(QStringLiteral("chattr"), {QStringLiteral("-i"), p});
        // A mount point cannot be removed while something is mounted on it.
        if (!m_einhaengepunkt.isEmpty())
            befehl(QStringLiteral("umount"), {m_einhaengepunkt});
    }

    QString programmordner() const { return m_dir.path(); }
    QString auswertungen() const { return m_dir.filePath(QStringLiteral("Auswertungen")); }
    // Joins the name as given, without any replacement of characters. For names that the store
    // changes on disk, such as those with "/", AblageNamen states the file name separately.
    QString datei(const QString& proband) const
    {
        return auswertungen() + QLatin1Char('/') + proband + QStringLiteral(".csv");
    }
    // The keystroke file has the same name as the results file and differs just by its folder.
    QString tastenzeiten(const QString& proband) const
    {
        return auswertungen() + QStringLiteral("/Tastenzeiten/") + proband + QStringLiteral(".csv");
    }
    // Protects a file or folder by the immutable flag, which holds for root as well, unlike
    // permission bits. In such a folder no entry can be created, renamed or deleted. False means
    // that the flag could not be set, and the test should skip.
    bool unveraenderlich(const QString& pfad)
    {
        if (!befehl(QStringLiteral("chattr"), {QStringLiteral("+i"), pfad}))
            return false;
        // Recorded only after success, so TearDown() clears exactly the flags that were set.
        m_unveraenderlich.append(pfad);
        return true;
    }
    // A small file system of its own, so that a write really runs out of space.
    bool kleinesDateisystem(const QString& pfad, int kilobyte)
    {
        // The size is given in KiB: 64 becomes "size=64k", which is 16 pages of 4 KiB. Mounting
        // needs root, so false is an ordinary outcome on a developer's machine.
        if (!QDir().mkpath(pfad) ||
            !befehl(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=%1k").arg(kilobyte), QStringLiteral("tmpfs"), pfad}))
            return false;
        // There is room for one mount per test. It is noted after mount succeeded, so TearDown()
        // does not try to unmount an ordinary folder.
        m_einhaengepunkt = pfad;
        return true;
    }

    // Deletes itself with its contents on destruction. Declared first and therefore destroyed last
    // among these members.
    QTemporaryDir m_dir;
    // Answers are queued in ordner and verwerfen. Questions are recorded by name in ablauf and the
    // texts shown in mitteilungen. A test fills the queues before it calls fehlschlagBehandeln().
    SkriptRueckfrage m_rueckfrage;
    // Paths whose immutable flag TearDown() has to clear.
    QStringList m_unveraenderlich;
    // Empty as long as nothing is mounted.
    QString m_einhaengepunkt;
};

// The plain successful case. Whole folder listings are compared rather than single files, so an
// extra file or folder fails the test as well.
TEST_F(Ablage, LegtFehlendenOrdnerAnUndSchreibtBeideDateien)
{
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna Beispiel"), test::beispielProtokolle());
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_TRUE(r.ok) << r.meldung.toStdString();
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna Beispiel"))), erwarteteErgebnisdatei(daten));
    EXPECT_EQ(lesen(tastenzeiten(QStringLiteral("Anna Beispiel"))), erwarteteTastenzeiten(daten));
    // A literal beginning, independent of the writer that made the expected bytes above: the name
    // field, the semicolon and the Windows line end.
    EXPECT_TRUE(
        lesen(datei(QStringLiteral("Anna Beispiel"))).startsWith("Proband:;Anna Beispiel\r\n"));
    // Only Auswertungen is created beside the program, and no temporary file remains.
    EXPECT_EQ(eintraege(programmordner()), QStringList{QStringLiteral("Auswertungen")});
    EXPECT_EQ(eintraege(auswertungen()),
              (QStringList{QStringLiteral("Anna Beispiel.csv"), QStringLiteral("Tastenzeiten")}));
    EXPECT_EQ(eintraege(auswertungen() + QStringLiteral("/Tastenzeiten")),
              QStringList{QStringLiteral("Anna Beispiel.csv")});
    // A successful save asks and tells nothing.
    EXPECT_TRUE(m_rueckfrage.ablauf.isEmpty());
}

TEST_F(Ablage, BestehenderOrdnerBleibtUndAndereDateienUnberuehrt)
{
    ASSERT_TRUE(QDir().mkpath(auswertungen()));
    schreibeDatei(datei(QStringLiteral("Bernd")), "Bernds Ergebnisse\r\n");
    schreibeDatei(auswertungen() + QStringLiteral("/notiz.txt"), "nicht anfassen");
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    // A run with one null protocol is enough where the contents do not matter.
    ASSERT_TRUE(ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()})).ok);
    EXPECT_EQ(lesen(datei(QStringLiteral("Bernd"))), "Bernds Ergebnisse\r\n");
    EXPECT_EQ(lesen(auswertungen() + QStringLiteral("/notiz.txt")), "nicht anfassen");
    // "notiz.txt" comes last because the listing sorts capitals before small letters.
    EXPECT_EQ(eintraege(auswertungen()),
              (QStringList{QStringLiteral("Anna.csv"), QStringLiteral("Bernd.csv"),
                           QStringLiteral("Tastenzeiten"), QStringLiteral("notiz.txt")}));
}

// Checks two encodings of one name: "ö" is the two bytes C3 B6 in the file name on a UTF-8 system,
// but the single byte F6 inside the file.
TEST_F(Ablage, NameMitUmlautenUnicodeAufDerPlatteWindows1252Drinnen)
{
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    ASSERT_TRUE(ablage.schreiben(test::lauf(QStringLiteral("Jörg Müßig"), {QString()})).ok);
    EXPECT_TRUE(QDir(auswertungen()).entryList().contains(QStringLiteral("Jörg Müßig.csv")));
    // Spells out the bytes of the file name, so a decomposed form (an "o" followed by a combining
    // mark) would not match on Linux. When changing the literal, mind that a hex escape also
    // swallows a following letter from a to f.
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(QFile::encodeName(auswertungen()) +
                                                    "/J\xC3\xB6rg M\xC3\xBC\xC3\x9Fig.csv")));
    EXPECT_TRUE(
        lesen(datei(QStringLiteral("Jörg Müßig"))).startsWith("Proband:;J\xF6rg M\xFC\xDFig\r\n"));
}

// The name in Ersetzt is built from the modification time of the earlier file, so the test sets
// that time itself instead of depending on the clock.
TEST_F(Ablage, ZweiterLaufGleichenNamensLegtDenErstenNachErsetzt)
{
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto erster = test::lauf(QStringLiteral("Anna"), {QStringLiteral("41324")});
    const auto zweiter = test::lauf(QStringLiteral("Anna"), {QStringLiteral("413")});
    ASSERT_TRUE(ablage.schreiben(erster).ok);
    // 7:08:09 on 6 May 2023 appears in the file name as "2023-05-06 07-08-09", with hyphens in
    // place of the colons, which Windows does not allow in names.
    const QDateTime zeit(QDate(2023, 5, 6), QTime(7, 8, 9));
    for (const QString& p : {datei(QStringLiteral("Anna")), tastenzeiten(QStringLiteral("Anna"))}) {
        QFile f(p);
        // ReadWrite leaves the contents in place, where WriteOnly would empty the file.
        // setFileTime() needs the file to be open.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(zeit, QFileDevice::FileModificationTime));
    }
    // Something already in Ersetzt under that name is never overwritten.
    ASSERT_TRUE(QDir().mkpath(auswertungen() + QStringLiteral("/Ersetzt")));
    // Just the results side is occupied. The earlier results file therefore gets " (2)", while the
    // earlier keystroke file keeps the plain name in its own Ersetzt folder: the two are numbered
    // separately.
    const QString belegt = auswertungen() + QStringLiteral("/Ersetzt/Anna 2023-05-06 07-08-09.csv");
    schreibeDatei(belegt, "schon da");

    ASSERT_TRUE(ablage.schreiben(zweiter).ok);
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna"))), erwarteteErgebnisdatei(zweiter));
    EXPECT_EQ(lesen(tastenzeiten(QStringLiteral("Anna"))), erwarteteTastenzeiten(zweiter));
    EXPECT_EQ(lesen(belegt), "schon da");
    EXPECT_EQ(lesen(auswertungen() + QStringLiteral("/Ersetzt/Anna 2023-05-06 07-08-09 (2).csv")),
              erwarteteErgebnisdatei(erster));
    EXPECT_EQ(lesen(auswertungen() +
                    QStringLiteral("/Tastenzeiten/Ersetzt/Anna 2023-05-06 07-08-09.csv")),
              erwarteteTastenzeiten(erster));
    // A glob over Auswertungen/*.csv still finds one file per name.
    EXPECT_EQ(QDir(auswertungen()).entryList({QStringLiteral("*.csv")}, QDir::Files),
              QStringList{QStringLiteral("Anna.csv")});
}

#ifndef Q_OS_WIN
// A link where a file of the run goes: nothing is written through it, the link itself moves to
// Ersetzt with its target untouched, and the new file is an ordinary one.
struct Verweisfall {
    // Becomes part of the test name, so it may hold only letters, digits and underscores.
    const char* name;
    bool tastenzeiten;  // in Tastenzeiten/ instead of Auswertungen/
    const char* ziel;   // the link's target: %A the folder "anderswo", relative when not absolute
    bool zielIstOrdner; // "anderswo/Ziel" is made as a folder instead of a file
    bool zielFehlt;     // nothing at the target (a dangling link)
};

// Adds a parameter to the fixture without changing Ablage itself, so the plain tests and these
// share one setup.
class AblageVerweise : public Ablage, public testing::WithParamInterface<Verweisfall> {};

TEST_P(AblageVerweise, VerweisWirdBeiseitegelegtUndNieDurchschrieben)
{
    const Verweisfall& f = GetParam();
    const QString anderswo = m_dir.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(anderswo));
    // The folders have to exist before the run, because the link is placed inside one of them.
    ASSERT_TRUE(QDir().mkpath(auswertungen() + QStringLiteral("/Tastenzeiten")));
    const QString zielpfad = anderswo + QStringLiteral("/Ziel");
    // The entry "drin" in the target folder shows afterwards whether something was added to that
    // folder or removed from it.
    if (f.zielIstOrdner)
        ASSERT_TRUE(QDir().mkpath(zielpfad + QStringLiteral("/drin")));
    else if (!f.zielFehlt)
        schreibeDatei(zielpfad, "fremde Daten");
    const QString stelle =
        f.tastenzeiten ? tastenzeiten(QStringLiteral("Anna")) : datei(QStringLiteral("Anna"));
    // "%1/Ziel" becomes an absolute path. A relative target counts from the folder of the link,
    // which is why the keystroke cases need "../../anderswo/Ziel" and the others
    // "../anderswo/Ziel". The check comes first because arg() warns about a text without a
    // placeholder.
    QString zieltext = QString::fromLatin1(f.ziel);
    if (zieltext.contains(QLatin1String("%1")))
        zieltext = zieltext.arg(anderswo);
    // Kept as bytes, because symlink() stores exactly this text and readlink() is compared with it
    // at the end.
    const QByteArray ziel = QFile::encodeName(zieltext);
    ASSERT_EQ(::symlink(ziel.constData(), QFile::encodeName(stelle).constData()), 0)
        << std::strerror(errno);

    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna"), {QStringLiteral("41324")});
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_TRUE(r.ok) << r.meldung.toStdString();

    // What the link pointed to is as it was, and nothing new appeared beside it.
    if (f.zielIstOrdner)
        EXPECT_EQ(eintraege(zielpfad), QStringList{QStringLiteral("drin")});
    else if (f.zielFehlt)
        EXPECT_FALSE(QFileInfo(zielpfad).exists());
    else
        EXPECT_EQ(lesen(zielpfad), "fremde Daten");
    // In the dangling case a write through the link would have created "Ziel" here, so the folder
    // has to be empty.
    EXPECT_EQ(eintraege(anderswo),
              f.zielFehlt ? QStringList{} : QStringList{QStringLiteral("Ziel")});
    // Both files are ordinary files in their folders with the run's contents.
    for (const QString& p : {datei(QStringLiteral("Anna")), tastenzeiten(QStringLiteral("Anna"))}) {
        // Both checks are needed: isSymLink() looks at the entry itself, whereas isFile() follows
        // a link and would be true for a link to a file.
        const QFileInfo info(p);
        EXPECT_FALSE(info.isSymLink()) << p.toStdString();
        EXPECT_TRUE(info.isFile()) << p.toStdString();
    }
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna"))), erwarteteErgebnisdatei(daten));
    EXPECT_EQ(lesen(tastenzeiten(QStringLiteral("Anna"))), erwarteteTastenzeiten(daten));
    // The link itself lies in Ersetzt, pointing where it did.
    const QString ersetzt = QFileInfo(stelle).absolutePath() + QStringLiteral("/Ersetzt");
    // With QDir::System, which alone lists a dangling link.
    const QStringList beiseite =
        QDir(ersetzt).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_EQ(beiseite.size(), 1) << beiseite.join(QLatin1Char(',')).toStdString();
    const QByteArray abgelegt = QFile::encodeName(ersetzt + QLatin1Char('/') + beiseite.first());
    // readlink() does not write a terminating zero, hence the length n below.
    char gelesen[4096] = {};
    // Gives -1 for an entry that is not a link, for instance if a copy of the target had been put
    // aside instead.
    const auto n = ::readlink(abgelegt.constData(), gelesen, sizeof gelesen - 1);
    ASSERT_GT(n, 0) << "not a link in Ersetzt: " << abgelegt.constData();
    // Compares the stored text, not the place it leads to. A relative text stays as it was,
    // although the link now lies one folder deeper.
    EXPECT_EQ(QByteArray(gelesen, static_cast<int>(n)), ziel);
    // No temporary file is left anywhere.
    EXPECT_EQ(QDir(auswertungen()).entryList({QStringLiteral("*.csv.*")}, QDir::AllEntries),
              QStringList{});
    EXPECT_EQ(QDir(auswertungen() + QStringLiteral("/Tastenzeiten"))
                  .entryList({QStringLiteral("*.csv.*")}, QDir::AllEntries),
              QStringList{});
}

// The same four kinds of link, absolute, relative, dangling and to a folder, are tried at the
// place of the results file and at that of the keystroke file.
INSTANTIATE_TEST_SUITE_P(
    Arten, AblageVerweise,
    testing::Values(Verweisfall{"AbsolutAufDatei", false, "%1/Ziel", false, false},
                    Verweisfall{"RelativAufDatei", false, "../anderswo/Ziel", false, false},
                    Verweisfall{"Haengend", false, "%1/Ziel", false, true},
                    Verweisfall{"AufOrdner", false, "%1/Ziel", true, false},
                    Verweisfall{"TastenzeitenAbsolut", true, "%1/Ziel", false, false},
                    Verweisfall{"TastenzeitenRelativ", true, "../../anderswo/Ziel", false, false},
                    Verweisfall{"TastenzeitenHaengend", true, "%1/Ziel", false, true},
                    Verweisfall{"TastenzeitenAufOrdner", true, "%1/Ziel", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A link where a folder of the store goes (Tastenzeiten, Ersetzt) is refused: nothing lands
// where it points, the other file is still saved and the message names the link.
struct Ordnerverweisfall {
    const char* name;
    const char* ordner; // the link, inside Auswertungen
    // The one file that the link keeps from being saved. A link at Tastenzeiten stops the
    // keystroke file. A link at Ersetzt stops the results file, whose earlier version has nowhere
    // to go.
    Dateien fehlt;
};

class AblageOrdnerverweise : public Ablage,
                             public testing::WithParamInterface<Ordnerverweisfall> {};

TEST_P(AblageOrdnerverweise, NichtsLandetWoDerVerweisHinzeigt)
{
    const Ordnerverweisfall& f = GetParam();
    const QString anderswo = m_dir.filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(anderswo));
    ASSERT_TRUE(QDir().mkpath(auswertungen() + QStringLiteral("/Tastenzeiten")));
    const QString stelle = auswertungen() + QLatin1Char('/') + QString::fromLatin1(f.ordner);
    // Makes room for the link: in the first case the folder created just above is removed. In the
    // Ersetzt case there is nothing to remove and the call fails, which does not matter.
    QDir().rmdir(stelle);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(anderswo).constData(), QFile::encodeName(stelle).constData()),
        0);
    // An earlier run, so that something has to move to Ersetzt.
    schreibeDatei(datei(QStringLiteral("Anna")), "frueher");

    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const Schreibergebnis r = ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()}));
    EXPECT_FALSE(r.ok);
    // In the Ersetzt case the keystroke file is still saved: no earlier one exists, so nothing has
    // to be moved aside for it.
    EXPECT_EQ(r.fehlt, f.fehlt);
    // The message has to name the link inside the store, which the user can find and remove,
    // rather than the folder it leads to.
    EXPECT_TRUE(pfade(r.meldung).contains(stelle)) << r.meldung.toStdString();
    EXPECT_TRUE(r.meldung.contains(QStringLiteral("Verweis"))) << r.meldung.toStdString();
    EXPECT_EQ(eintraege(anderswo), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(
    Ordner, AblageOrdnerverweise,
    testing::Values(Ordnerverweisfall{"Tastenzeiten", "Tastenzeiten", Dateien::Tastenzeiten},
                    Ordnerverweisfall{"Ersetzt", "Ersetzt", Dateien::Ergebnisdatei}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// A request to end the program makes every dialog return at once, wherever the experimenter
// is in the save-elsewhere questions: the missing files go to the first place of the emergency
// copy that takes them, once, and no question follows.
struct Endefall {
    const char* name;
    // Compared with the names that SkriptRueckfrage passes to beiFrage and records in ablauf:
    // "mitteilen", "ordnerWaehlen" or "verwerfenBestaetigen".
    const char* bei;    // the question during which the request comes
    bool ersterOrtFrei; // the first place (the documents) can take the copy
    Dateien fehlt;      // what the failed write left to save
};

class AblageProgrammende : public Ablage, public testing::WithParamInterface<Endefall> {
protected:
    // The request would outlive the test and cut short the dialogs of later ones, so it is
    // withdrawn first. The base version must be called explicitly, since this one replaces it.
    void TearDown() override
    {
        programmendeVergessen();
        Ablage::TearDown();
    }
};

TEST_P(AblageProgrammende, NotkopieStattFragenOhneEnde)
{
    const Endefall& f = GetParam();
    const QString dokumente = m_dir.filePath(QStringLiteral("Dokumente"));
    const QString temp = m_dir.filePath(QStringLiteral("tmp"));
    // Of the two places just this one is created. The documents folder does not exist yet and must
    // still be usable as the first place.
    ASSERT_TRUE(QDir().mkpath(temp));
    // An ordinary file with the folder's name means that no folder can be made there, which forces
    // the copy to the second place.
    if (!f.ersterOrtFrei)
        schreibeDatei(dokumente, "im Weg");
    // Once the request has come, every question returns at once, as a dialog's exec() does.
    m_rueckfrage.beiFrage = [&](const QString& frage) {
        // Questions before the chosen one pass normally. In the case "BeimVerwerfen" these are the
        // message and one cancelled choice of folder.
        if (frage == QLatin1String(f.bei))
            programmendeAnfordern();
    };
    // A null folder stands for a cancelled choice, and false for a refusal to discard. Together
    // they would keep the questions going in a circle, so it is the request that ends them.
    m_rueckfrage.ordner = {QString(), QString(), QString()};
    m_rueckfrage.verwerfen = {false, false, false};
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    // Replaces the usual places by folders of the test. The order counts: the first one that takes
    // the copy is used.
    ablage.setzeNotkopieOrte({dokumente, temp});
    const auto daten = test::lauf(QStringLiteral("Anna"), {QStringLiteral("41324")});
    // The failed result is made by hand from ok, message and missing files, so no write has to
    // fail here. True is expected because the emergency copy holds the data.
    EXPECT_TRUE(
        ablage.fehlschlagBehandeln(daten, {false, QStringLiteral("Kein Schreibrecht"), f.fehlt}));

    // Together with the count below this shows that the question during which the request came was
    // the last one and was not repeated.
    EXPECT_EQ(m_rueckfrage.ablauf.last(), QLatin1String(f.bei))
        << m_rueckfrage.ablauf.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(m_rueckfrage.ablauf.count(QLatin1String(f.bei)), 1);
    const QString ort = f.ersterOrtFrei ? dokumente : temp;
    // The folder name has a varying part after "Korvelin-Notkopie ", so it is searched by pattern.
    const QStringList kopien = QDir(ort).entryList({QStringLiteral("Korvelin-Notkopie *")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot);
    // Exactly one copy: the request must not lead to the same run being saved twice.
    ASSERT_EQ(kopien.size(), 1) << ort.toStdString();
    const QString kopie = ort + QLatin1Char('/') + kopien.first();
    // A file that the failed write had already saved is not copied again, hence the marker for a
    // missing file in that case.
    EXPECT_EQ(lesen(kopie + QStringLiteral("/Anna.csv")), f.fehlt == Dateien::Tastenzeiten
                                                              ? QByteArray("<fehlt>")
                                                              : erwarteteErgebnisdatei(daten));
    EXPECT_EQ(lesen(kopie + QStringLiteral("/Tastenzeiten/Anna.csv")),
              f.fehlt == Dateien::Ergebnisdatei ? QByteArray("<fehlt>")
                                                : erwarteteTastenzeiten(daten));
    if (f.ersterOrtFrei) {
        EXPECT_EQ(eintraege(temp), QStringList{});
    }
    // Nothing is left to be saved by a later request.
    EXPECT_FALSE(beiProgrammende({}));
}

// The first three cases move the request through the three kinds of question, the next two vary
// what is missing, and the last one blocks the first place.
INSTANTIATE_TEST_SUITE_P(
    Fragen, AblageProgrammende,
    testing::Values(Endefall{"BeiDerMeldung", "mitteilen", true, Dateien::Beide},
                    Endefall{"BeiDerOrdnerwahl", "ordnerWaehlen", true, Dateien::Beide},
                    Endefall{"BeimVerwerfen", "verwerfenBestaetigen", true, Dateien::Beide},
                    Endefall{"NurTastenzeitenFehlen", "ordnerWaehlen", true, Dateien::Tastenzeiten},
                    Endefall{"NurErgebnisdateiFehlt", "mitteilen", true, Dateien::Ergebnisdatei},
                    Endefall{"DokumenteVersperrt", "ordnerWaehlen", false, Dateien::Beide}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no place takes the emergency copy, the answer says that nothing was saved, so that the
// run's journal stays, and the message names the journal.
TEST_F(Ablage, ProgrammendeOhneNotkopieBehaeltDasJournal)
{
    const QString dokumente = m_dir.filePath(QStringLiteral("Dokumente"));
    const QString temp = m_dir.filePath(QStringLiteral("tmp"));
    // Files in the way at both places leave nowhere for the copy.
    schreibeDatei(dokumente, "im Weg");
    schreibeDatei(temp, "im Weg");
    auto daten = test::lauf(QStringLiteral("Anna"), {QStringLiteral("41324")});
    // A real journal in the store's folder, so that the message can be checked against a path that
    // exists.
    Dateijournal journal(auswertungen());
    journal.beginnen(daten.einstellungen, daten.beginn, daten.beginnMonoton);
    journal.abwarten();
    // With an empty path the check for the journal's name further down would mean nothing.
    ASSERT_FALSE(journal.pfad().isEmpty());
    daten.journal = journal.pfad();
    m_rueckfrage.beiFrage = [](const QString&) { programmendeAnfordern(); };
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    ablage.setzeNotkopieOrte({dokumente, temp});
    // Static because qInstallMessageHandler() takes a plain function pointer, and a lambda that
    // captures a local variable cannot become one. It is cleared because it would keep its text if
    // the test is repeated in one process.
    static QString protokoll;
    protokoll.clear();
    const QtMessageHandler vorher = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { protokoll += text; });
    const bool gerettet = ablage.fehlschlagBehandeln(
        daten, {false, QStringLiteral("Kein Schreibrecht"), Dateien::Beide});
    // Put back before the checks. No ASSERT stands between the two calls, so the test cannot leave
    // its own handler installed.
    qInstallMessageHandler(vorher);
    // False tells the caller that the data is in no file, in contrast to the cases above.
    EXPECT_FALSE(gerettet);
    EXPECT_TRUE(protokoll.contains(QStringLiteral("nirgends gespeichert")))
        << protokoll.toStdString();
    // The message shows paths in the system's own notation, so the expected path is converted
    // rather than the message.
    EXPECT_TRUE(protokoll.contains(QStringLiteral("Das Laufjournal „%1“ bleibt erhalten")
                                       .arg(QDir::toNativeSeparators(journal.pfad()))))
        << protokoll.toStdString();
}

// A request that came before the dialogs would open: none opens.
TEST_F(Ablage, ProgrammendeVorDenFragenFragtNichts)
{
    const QString temp = m_dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    ablage.setzeNotkopieOrte({temp});
    // Set before the call, not during a question. That is the difference from the cases in
    // AblageProgrammende.
    programmendeAnfordern();
    ablage.fehlschlagBehandeln(test::lauf(QStringLiteral("Anna"), {QString()}),
                               {false, QStringLiteral("Kein Schreibrecht"), Dateien::Beide});
    // Withdrawn here because the TearDown() of the plain fixture does not do it.
    programmendeVergessen();
    // Not even the message about the failed save is shown.
    EXPECT_TRUE(m_rueckfrage.ablauf.isEmpty());
    EXPECT_EQ(QDir(temp).entryList({QStringLiteral("Korvelin-Notkopie *")}, QDir::Dirs).size(), 1);
}

// A temporary folder that names no folder (TMPDIR pointing nowhere, where Qt's temporary path
// is empty) or a relative place is never taken for the emergency copy: the current folder,
// wherever the program was started, is no place for results.
TEST_F(Ablage, NotkopieNieImAktuellenOrdner)
{
    const QString hier = m_dir.filePath(QStringLiteral("hier"));
    ASSERT_TRUE(QDir().mkpath(hier));
    // Records the current folder and TMPDIR when it is created and restores them when the test is
    // left, also by an ASSERT. Being a local object, it does so before the fixture deletes the
    // folder that is current during the test.
    struct Zurueck {
        QString ordner = QDir::currentPath();
        QByteArray tmpdir = qgetenv("TMPDIR");
        // Needed beside the value, because an unset variable and one that is set but empty have to
        // be restored differently.
        bool gesetzt = qEnvironmentVariableIsSet("TMPDIR");
        ~Zurueck()
        {
            QDir::setCurrent(ordner);
            if (gesetzt)
                qputenv("TMPDIR", tmpdir);
            else
                qunsetenv("TMPDIR");
        }
    } zurueck;
    ASSERT_TRUE(QDir::setCurrent(hier));
    // Names a folder that does not exist, so the system offers no usable temporary folder.
    qputenv("TMPDIR", QFile::encodeName(m_dir.filePath(QStringLiteral("fehlt"))));
    const QStringList orte = Ergebnisablage::NotkopieOrte();
    for (const QString& ort : orte)
        EXPECT_TRUE(!ort.isEmpty() && QDir::isAbsolutePath(ort)) << ort.toStdString();
    QString fehler;
    // The places are given directly here, one null and one relative. Both are refused, so there is
    // no folder to return and a reason is set.
    const auto ordner = Ergebnisablage::notkopieSchreiben(
        test::lauf(QStringLiteral("Anna"), {QString()}), Dateien::Beide,
        {QString(), QStringLiteral("relativ")}, fehler);
    EXPECT_FALSE(ordner.has_value());
    EXPECT_FALSE(fehler.isEmpty());
    // The relative place would have ended up as "hier/relativ", so an empty folder proves that it
    // was not used.
    EXPECT_TRUE(eintraege(hier).isEmpty()) << eintraege(hier).join(u' ').toStdString();
}

// The longest name the setup accepts for this store, made of `zeichen`.
QString laengsterName(const Ergebnisablage& ablage, QChar zeichen)
{
    // EinstellungenPruefen() returns an error or nothing, so an empty answer means accepted. The
    // other settings are fixed valid values, which leaves the name as the only thing that can be
    // refused.
    const auto angenommen = [&](int n) {
        return !EinstellungenPruefen({QString(n, zeichen), QStringLiteral("41324"),
                                      QStringLiteral("30"), QStringLiteral("20"),
                                      QStringLiteral("12")},
                                     QLocale::c(), ablage.dateiablage())
                    .has_value();
    };
    // Length 1 is assumed, not tried, so the caller has to check that the result is longer. The
    // bound of 300 ends the loop even if no length is refused.
    int n = 1;
    while (n < 300 && angenommen(n + 1))
        ++n;
    return QString(n, zeichen);
}

// Fixes the modification time from which the store builds the name in Ersetzt. ReadWrite keeps the
// contents.
void zeitSetzen(const QString& pfad, const QDateTime& zeit)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << pfad.toStdString();
    ASSERT_TRUE(f.setFileTime(zeit, QFileDevice::FileModificationTime));
}

struct Langfall {
    const char* name;
    // One character takes a different number of bytes in UTF-8: "a" one, "ä" two and "€" three. A
    // limit counted in bytes is therefore reached at different lengths.
    QChar zeichen;
    // Bytes of folders between the temporary folder and the program's folder.
    int tiefe;
};

class AblageLangeNamen : public Ablage, public testing::WithParamInterface<Langfall> {};

// Every name the setup accepts works for every file of every run: the results and keystroke
// files, the earlier files moved to Ersetzt with their time and the highest counter.
TEST_P(AblageLangeNamen, JederAngenommeneNameTraegtAlleDateienAllerLaeufe)
{
    // As deep as asked, but on a system with short paths (260 on Windows) only so deep that a
    // name of some length still fits below.
    const int tiefe = std::min(
        GetParam().tiefe, DateigrenzenDesSystems().hoechstensPfad -
                              static_cast<int>(QFile::encodeName(programmordner()).size()) - 150);
    QString programm = programmordner();
    // Adds folders of up to 200 letters, below the usual limit of 255 bytes for one name. For a
    // depth of 3800 each round adds 201 bytes with the slash, so 19 rounds give 3819. With a depth
    // of 0 the loop does not run.
    while (QFile::encodeName(programm).size() < QFile::encodeName(programmordner()).size() + tiefe)
        programm += QLatin1Char('/') + QString(std::min(200, tiefe), u'o');
    ASSERT_TRUE(QDir().mkpath(programm));
    Ergebnisablage ablage(programm, m_rueckfrage);
    const QString name = laengsterName(ablage, GetParam().zeichen);
    // Guards against the untested starting length of laengsterName().
    ASSERT_GT(name.size(), 1);
    const QString aus = programm + QStringLiteral("/Auswertungen");
    const QDateTime zeit(QDate(2026, 12, 22), QTime(8, 9, 10));
    // The same moment as above in the form used for names in Ersetzt. The two must be changed
    // together.
    const QString stempel = QStringLiteral("2026-12-22 08-09-10");

    // Ersetzt already holds the names up to counter 998, so the next earlier file gets 999.
    for (const QString& ordner :
         {aus + QStringLiteral("/Ersetzt"), aus + QStringLiteral("/Tastenzeiten/Ersetzt")}) {
        ASSERT_TRUE(QDir().mkpath(ordner));
        // The names come from the function of the store itself, so they match those it will find
        // occupied.
        for (int n = 1; n <= 998; ++n)
            schreibeDatei(ordner + QLatin1Char('/') + Ergebnisablage::ErsetztName(name, stempel, n),
                          "frueher");
    }
    // The first run writes new files and gets the fixed time. The second finds them and has to
    // move them to Ersetzt, where counters 1 to 998 are taken, so they get 999. The protocols "0"
    // and "1" tell the two runs apart.
    for (int lauf = 0; lauf < 2; ++lauf) {
        const auto daten = test::lauf(name, {QString::number(lauf)});
        const Schreibergebnis r = ablage.schreiben(daten);
        ASSERT_TRUE(r.ok) << "Lauf " << lauf + 1 << ": " << r.meldung.toStdString();
        EXPECT_EQ(lesen(aus + QLatin1Char('/') + name + QStringLiteral(".csv")),
                  erwarteteErgebnisdatei(daten));
        // Without the fixed time the earlier file would get another stamp, and none of the
        // prepared names would be in its way.
        zeitSetzen(aus + QLatin1Char('/') + name + QStringLiteral(".csv"), zeit);
        zeitSetzen(aus + QStringLiteral("/Tastenzeiten/") + name + QStringLiteral(".csv"), zeit);
    }
    const QString letzter = Ergebnisablage::ErsetztName(name, stempel, 999);
    // Has to be the first run, protocol "0". This relies on test::lauf() giving equal data for
    // equal arguments.
    EXPECT_EQ(lesen(aus + QStringLiteral("/Ersetzt/") + letzter),
              erwarteteErgebnisdatei(test::lauf(name, {QStringLiteral("0")})));
    EXPECT_EQ(lesen(aus + QStringLiteral("/Tastenzeiten/Ersetzt/") + letzter),
              erwarteteTastenzeiten(test::lauf(name, {QStringLiteral("0")})));
    // An interrupted run of that name, recovered, moves its earlier files to the deepest folder.
    for (const QString& ordner : {aus + QStringLiteral("/Unterbrochen/Ersetzt"),
                                  aus + QStringLiteral("/Unterbrochen/Tastenzeiten/Ersetzt")}) {
        // Only the length of the path is tested here: the files are written directly and not by a
        // recovery.
        ASSERT_TRUE(QDir().mkpath(ordner));
        schreibeDatei(ordner + QLatin1Char('/') + letzter, "frueher");
        EXPECT_EQ(lesen(ordner + QLatin1Char('/') + letzter), QByteArray("frueher"));
    }
    // One character more is refused before any run.
    EXPECT_TRUE(
        EinstellungenPruefen({name + GetParam().zeichen, QStringLiteral("41324"),
                              QStringLiteral("30"), QStringLiteral("20"), QStringLiteral("12")},
                             QLocale::c(), ablage.dateiablage())
            .has_value());
}

INSTANTIATE_TEST_SUITE_P(Namen, AblageLangeNamen,
                         testing::Values(Langfall{"Ascii", u'a', 0}, Langfall{"Umlaut", u'ä', 0},
                                         Langfall{"Euro", u'€', 0},
                                         Langfall{"TieferOrdner", u'a', 3800},
                                         Langfall{"TieferOrdnerEuro", u'€', 3700}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name as the experimenter might type it, and the file name expected on disk.
struct Fluchtfall {
    const char* name;
    // Goes into the file unchanged, whatever happens to the file name.
    QString proband;
    // Both kinds of slash become "_", while dots and spaces stay: "../../x" gives ".._.._x.csv",
    // and ".." with the ending gives "...csv".
    QString dateiname;
};

class AblageNamen : public Ablage, public testing::WithParamInterface<Fluchtfall> {};

TEST_P(AblageNamen, DateiBleibtInAuswertungen)
{
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    ASSERT_TRUE(ablage.schreiben(test::lauf(GetParam().proband, {QString()})).ok);
    EXPECT_TRUE(QFileInfo::exists(auswertungen() + QLatin1Char('/') + GetParam().dateiname));
    // Nothing was created beside Auswertungen, so the name did not lead out of the folder.
    EXPECT_EQ(eintraege(programmordner()), QStringList{QStringLiteral("Auswertungen")});
    // The name inside the file is the one given.
    EXPECT_TRUE(lesen(auswertungen() + QLatin1Char('/') + GetParam().dateiname)
                    .startsWith("Proband:;" + GetParam().proband.toLatin1() + "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, AblageNamen,
    testing::Values(
        Fluchtfall{"Eltern", QStringLiteral("../../x"), QStringLiteral(".._.._x.csv")},
        Fluchtfall{"Absolut", QStringLiteral("/etc/passwd"), QStringLiteral("_etc_passwd.csv")},
        Fluchtfall{"Rueckstrich", QStringLiteral("a\\b"), QStringLiteral("a_b.csv")},
        Fluchtfall{"Punkte", QStringLiteral(".."), QStringLiteral("...csv")},
        Fluchtfall{"Leerzeichen", QStringLiteral(" Anna "), QStringLiteral(" Anna .csv")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ablage, DateiNamensAuswertungenWirdGemeldetUndRettungGelingt)
{
    // A file with the folder's name: the folder can neither be created nor used.
    schreibeDatei(auswertungen(), "eine Datei");
    QTemporaryDir anderswo;
    m_rueckfrage.ordner = {anderswo.path()};
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna"), test::beispielProtokolle());

    // The result is kept, because fehlschlagBehandeln() needs its message and the list of missing
    // files.
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(pfade(r.meldung).contains(auswertungen())) << r.meldung.toStdString();
    // The file in the way is left alone, neither replaced nor moved.
    EXPECT_EQ(lesen(auswertungen()), "eine Datei");

    ablage.fehlschlagBehandeln(daten, r);
    // The shortest way through the dialogs: the failure is told, one folder is chosen, the success
    // is told.
    EXPECT_EQ(m_rueckfrage.ablauf,
              (QStringList{QStringLiteral("mitteilen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("mitteilen")}));
    // Both sides are converted, since the message of the result carries the system's separators
    // too.
    EXPECT_TRUE(pfade(m_rueckfrage.mitteilungen[0]).contains(pfade(r.meldung)));
    EXPECT_TRUE(pfade(m_rueckfrage.mitteilungen[1]).contains(anderswo.path()));
    // The files go straight into the chosen folder, with no Auswertungen in between, but
    // Tastenzeiten is kept as a subfolder.
    EXPECT_EQ(lesen(anderswo.filePath(QStringLiteral("Anna.csv"))), erwarteteErgebnisdatei(daten));
    EXPECT_EQ(lesen(anderswo.filePath(QStringLiteral("Tastenzeiten/Anna.csv"))),
              erwarteteTastenzeiten(daten));
}

TEST_F(Ablage, GeschuetzterOrdnerVerliertNichtsUndFragtBisGespeichert)
{
    // Created before the folder is protected. The flag covers the entries of Auswertungen itself
    // and not those of its subfolder, so the keystroke file can still be saved.
    ASSERT_TRUE(QDir().mkpath(auswertungen() + QStringLiteral("/Tastenzeiten")));
    schreibeDatei(datei(QStringLiteral("Anna")), "frueherer Lauf");
    if (!unveraenderlich(auswertungen()))
        GTEST_SKIP() << "chattr +i is not available, and root writes through permission bits";
    QTemporaryDir gut;
    // Inside the fixture's folder, so that it is removed only after TearDown unprotects it.
    const QString auchGeschuetzt = m_dir.filePath(QStringLiteral("geschuetzt"));
    ASSERT_TRUE(QDir().mkpath(auchGeschuetzt));
    // The first use of the flag worked, so a refusal here is a failure and no reason to skip.
    ASSERT_TRUE(unveraenderlich(auchGeschuetzt));
    // Cancel, refuse to discard, pick a missing folder, a protected one, then a good one.
    m_rueckfrage.ordner = {QString(), QStringLiteral("/gibt/es/nicht"), auchGeschuetzt, gut.path()};
    // One refusal for the one cancelled choice. The failed folders do not lead to this question.
    m_rueckfrage.verwerfen = {false};
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna"), test::beispielProtokolle());

    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(pfade(r.meldung).contains(datei(QStringLiteral("Anna"))))
        << r.meldung.toStdString();
    // The immutable flag is reported as EPERM, not as the EACCES of missing permissions.
    EXPECT_TRUE(pfade(r.meldung).contains(systemGrund(EPERM)));
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna"))), "frueherer Lauf");
    EXPECT_EQ(eintraege(auswertungen()),
              (QStringList{QStringLiteral("Anna.csv"), QStringLiteral("Tastenzeiten")}));

    ablage.fehlschlagBehandeln(daten, r);
    // The nine steps follow the answers: failure told, choice cancelled, discarding refused,
    // missing folder chosen and told, protected folder chosen and told, good folder chosen and
    // success told.
    EXPECT_EQ(m_rueckfrage.ablauf,
              (QStringList{QStringLiteral("mitteilen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("verwerfenBestaetigen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("mitteilen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("mitteilen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("mitteilen")}));
    // Index 0 is the first failure message, so the two bad folders follow at 1 and 2.
    EXPECT_TRUE(pfade(m_rueckfrage.mitteilungen[1]).contains(QStringLiteral("/gibt/es/nicht")));
    EXPECT_TRUE(pfade(m_rueckfrage.mitteilungen[2]).contains(auchGeschuetzt));
    // Only the results file was missing: the keystroke file stays where it was saved.
    EXPECT_EQ(r.fehlt, Dateien::Ergebnisdatei);
    EXPECT_EQ(lesen(tastenzeiten(QStringLiteral("Anna"))), erwarteteTastenzeiten(daten));
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Anna.csv"))), erwarteteErgebnisdatei(daten));
    EXPECT_EQ(eintraege(gut.path()), QStringList{QStringLiteral("Anna.csv")});
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna"))), "frueherer Lauf");
    EXPECT_TRUE(eintraege(auchGeschuetzt).isEmpty());
}

TEST_F(Ablage, VerwerfenNurNachBestaetigung)
{
    schreibeDatei(auswertungen(), "eine Datei");
    // Two cancelled choices: after the first, discarding is refused and the question returns.
    // After the second it is confirmed.
    m_rueckfrage.ordner = {QString(), QString()};
    m_rueckfrage.verwerfen = {false, true};
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna"), {QString()});
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    // True although no file was written: the experimenter decided to discard the run, so the
    // matter is settled.
    EXPECT_TRUE(ablage.fehlschlagBehandeln(daten, r));
    EXPECT_EQ(m_rueckfrage.ablauf,
              (QStringList{QStringLiteral("mitteilen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("verwerfenBestaetigen"), QStringLiteral("ordnerWaehlen"),
                           QStringLiteral("verwerfenBestaetigen")}));
}

// The parameter is the number of free 4 KiB pages left on the small file system.
class AblageVolleFestplatte : public Ablage, public testing::WithParamInterface<int> {};

// 0 free pages: the results file fails; 1 free page: the results file (under 4 KiB) is saved
// and the keystroke-times file (far larger) runs out of space midway.
TEST_P(AblageVolleFestplatte, NichtsGehtVerloren)
{
    const int freieSeiten = GetParam();
    const QString klein = m_dir.filePath(QStringLiteral("klein"));
    if (!kleinesDateisystem(klein, 64))
        GTEST_SKIP() << "mounting a small tmpfs needs root and a mount-capable container";
    const QString ordner = klein + QStringLiteral("/Auswertungen");
    // The folders and earlier files are made while there is still room, since the next step uses
    // up the rest.
    ASSERT_TRUE(QDir().mkpath(ordner + QStringLiteral("/Tastenzeiten")));
    schreibeDatei(ordner + QStringLiteral("/Anna.csv"), "frueherer Lauf");
    schreibeDatei(ordner + QStringLiteral("/Tastenzeiten/Anna.csv"), "fruehere Tasten");
    const QString fuellerPfad = klein + QStringLiteral("/fueller");
    {
        QFile fueller(fuellerPfad);
        // Unbuffered, so that each block goes to the file system at once and the lack of space
        // shows in the result of write().
        ASSERT_TRUE(fueller.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        // Ends at the first block that is written in part or not at all.
        while (fueller.write(block) == block.size()) {
        }
    }
    // Gives back whole pages from the end of the filler: 4096 bytes for one free page, nothing for
    // zero.
    ASSERT_TRUE(QFile::resize(fuellerPfad, QFileInfo(fuellerPfad).size() - 4096 * freieSeiten));

    QTemporaryDir gut;
    m_rueckfrage.ordner = {gut.path()};
    Ergebnisablage ablage(klein, m_rueckfrage);
    QStringList protokolle;
    // 40 protocols of 100 keys each, since "41324" is repeated 20 times. Together 4000 keystrokes,
    // far more than one page can hold with their times.
    for (int i = 0; i < 40; ++i)
        protokolle.append(QStringLiteral("41324").repeated(20));
    const auto daten = test::lauf(QStringLiteral("Anna"), protokolle);
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(pfade(r.meldung).contains(systemGrund(ENOSPC))) << r.meldung.toStdString();
    EXPECT_TRUE(pfade(r.meldung).contains(ordner + QStringLiteral("/Tastenzeiten/Anna.csv")));
    // The earlier keystroke file keeps its name, and no temporary file is left behind.
    EXPECT_EQ(lesen(ordner + QStringLiteral("/Tastenzeiten/Anna.csv")), "fruehere Tasten");
    EXPECT_EQ(eintraege(ordner + QStringLiteral("/Tastenzeiten")),
              QStringList{QStringLiteral("Anna.csv")});
    // Without a free page the results file fails as well and its earlier version stays. With one
    // page it is saved, and the earlier version moves to Ersetzt.
    if (freieSeiten == 0) {
        EXPECT_TRUE(pfade(r.meldung).contains(ordner + QStringLiteral("/Anna.csv")));
        EXPECT_EQ(lesen(ordner + QStringLiteral("/Anna.csv")), "frueherer Lauf");
        EXPECT_EQ(eintraege(ordner),
                  (QStringList{QStringLiteral("Anna.csv"), QStringLiteral("Tastenzeiten")}));
    } else {
        EXPECT_TRUE(pfade(r.meldung).contains(
            QStringLiteral("Die Ergebnisdatei „%1/Anna.csv“ wurde gespeichert.").arg(ordner)));
        EXPECT_EQ(lesen(ordner + QStringLiteral("/Anna.csv")), erwarteteErgebnisdatei(daten));
        // The stamp in the name depends on the time of the test, so the single entry is looked up
        // instead of named.
        const QStringList ersetzt = eintraege(ordner + QStringLiteral("/Ersetzt"));
        ASSERT_EQ(ersetzt.size(), 1);
        EXPECT_EQ(lesen(ordner + QStringLiteral("/Ersetzt/") + ersetzt[0]), "frueherer Lauf");
    }

    ablage.fehlschlagBehandeln(daten, r);
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Tastenzeiten/Anna.csv"))),
              erwarteteTastenzeiten(daten));
    // Elsewhere only what is missing: both after an empty disk, the keystroke file otherwise.
    EXPECT_EQ(eintraege(gut.path()),
              freieSeiten == 0
                  ? (QStringList{QStringLiteral("Anna.csv"), QStringLiteral("Tastenzeiten")})
                  : QStringList{QStringLiteral("Tastenzeiten")});
    if (freieSeiten == 0) {
        EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Anna.csv"))), erwarteteErgebnisdatei(daten));
    }
}

INSTANTIATE_TEST_SUITE_P(FreieSeiten, AblageVolleFestplatte, testing::Values(0, 1));

// The two files succeed or fail independently, and the message as well as the later questions deal
// with the failed one alone.
TEST_F(Ablage, ErgebnisdateiGespeichertAuchWennTastenzeitenScheitern)
{
    ASSERT_TRUE(QDir().mkpath(auswertungen()));
    // A file where the Tastenzeiten folder belongs.
    schreibeDatei(auswertungen() + QStringLiteral("/Tastenzeiten"), "im Weg");
    QTemporaryDir gut;
    m_rueckfrage.ordner = {gut.path()};
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const auto daten = test::lauf(QStringLiteral("Anna"), test::beispielProtokolle());
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(lesen(datei(QStringLiteral("Anna"))), erwarteteErgebnisdatei(daten));
    EXPECT_EQ(r.fehlt, Dateien::Tastenzeiten);
    // The file that failed with its path, the reason (naming the folder in the way), and that
    // the other was saved.
    EXPECT_TRUE(pfade(r.meldung).startsWith(
        QStringLiteral("Die Tastenzeiten „%1/Tastenzeiten/Anna.csv“ wurden nicht gespeichert.")
            .arg(auswertungen())))
        << r.meldung.toStdString();
    EXPECT_TRUE(pfade(r.meldung).contains(
        QStringLiteral("Der Ordner „%1/Tastenzeiten“").arg(auswertungen())))
        << r.meldung.toStdString();
    // The message has a fixed order: the failed file, then the reason, and the saved file at the
    // end.
    EXPECT_TRUE(pfade(r.meldung).endsWith(
        QStringLiteral("Die Ergebnisdatei „%1/Anna.csv“ wurde gespeichert.").arg(auswertungen())));
    EXPECT_FALSE(pfade(r.meldung).contains(QStringLiteral("nicht vollständig")));
    EXPECT_EQ(lesen(auswertungen() + QStringLiteral("/Tastenzeiten")), "im Weg");

    // The missing kind recorded in r.fehlt decides both the wording of the messages and which
    // files are written to the chosen folder.
    ablage.fehlschlagBehandeln(daten, r);
    EXPECT_TRUE(
        pfade(m_rueckfrage.mitteilungen[0])
            .endsWith(QStringLiteral(
                "Bitte einen anderen Ordner wählen, in dem die Tastenzeiten gespeichert werden.")));
    EXPECT_EQ(
        pfade(m_rueckfrage.mitteilungen.back()),
        QStringLiteral("Die Tastenzeiten wurden im Ordner „%1“ gespeichert.").arg(gut.path()));
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Tastenzeiten/Anna.csv"))),
              erwarteteTastenzeiten(daten));
    // No second copy of the results file.
    EXPECT_EQ(eintraege(gut.path()), QStringList{QStringLiteral("Tastenzeiten")});
}

TEST_F(Ablage, OrdnerAnStelleDerDateiWirdGemeldet)
{
    // mkpath() creates a folder that is itself called "Anna.csv". Unlike an earlier file or a
    // link, it is not moved to Ersetzt but reported.
    ASSERT_TRUE(QDir().mkpath(datei(QStringLiteral("Anna"))));
    Ergebnisablage ablage(programmordner(), m_rueckfrage);
    const Schreibergebnis r = ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()}));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(pfade(r.meldung).contains(datei(QStringLiteral("Anna"))));
    // The folder is still in its place.
    EXPECT_TRUE(ordnerExistiert(datei(QStringLiteral("Anna"))));
    EXPECT_EQ(r.fehlt, Dateien::Ergebnisdatei);
    EXPECT_TRUE(pfade(r.meldung).startsWith(
        QStringLiteral("Die Ergebnisdatei „%1“ wurde nicht gespeichert.")
            .arg(datei(QStringLiteral("Anna")))));
    EXPECT_TRUE(
        pfade(r.meldung).endsWith(QStringLiteral("Die Tastenzeiten „%1“ wurden gespeichert.")
                                      .arg(tastenzeiten(QStringLiteral("Anna")))));

    QTemporaryDir gut;
    m_rueckfrage.ordner = {gut.path()};
    // The run is built anew with the same arguments, so it stands for the same data as the failed
    // one.
    ablage.fehlschlagBehandeln(test::lauf(QStringLiteral("Anna"), {QString()}), r);
    EXPECT_EQ(eintraege(gut.path()), QStringList{QStringLiteral("Anna.csv")});
    EXPECT_EQ(
        pfade(m_rueckfrage.mitteilungen.back()),
        QStringLiteral("Die Ergebnisdatei wurde im Ordner „%1“ gespeichert.").arg(gut.path()));
}

TEST_F(Ablage, FehlenderProgrammordnerWirdGemeldet)
{
    // The store creates Auswertungen inside an existing program folder, but it does not create the
    // program folder itself.
    Ergebnisablage ablage(m_dir.filePath(QStringLiteral("weg")), m_rueckfrage);
    const Schreibergebnis r = ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()}));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(pfade(r.meldung).contains(m_dir.filePath(QStringLiteral("weg"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("weg"))));
}

// Where the results go, chosen on real folders: a writable portable folder keeps them, an
// installed program's folder (not writable) and a build folder hand them to the documents.
TEST_F(Ablage, OrtBeschreibbarerProgrammordnerBehaeltDieErgebnisse)
{
    const QString dokumente = m_dir.filePath(QStringLiteral("Dokumente"));
    // The first argument is the program's folder, the second the documents folder used as the
    // alternative.
    const Ablageort ort = AblageortWaehlen(programmordner(), dokumente);
    EXPECT_EQ(ort.art, Ablageort::Art::Programmordner);
    EXPECT_EQ(ort.ordner, programmordner());
    // A reason is given only when the results go somewhere other than beside the program.
    EXPECT_TRUE(ort.grund.isEmpty());
    Ergebnisablage ablage(ort, m_rueckfrage);
    EXPECT_EQ(ablage.ablageordner(), auswertungen());
    ASSERT_TRUE(ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()})).ok);
    EXPECT_TRUE(QFileInfo::exists(datei(QStringLiteral("Anna"))));
    // The documents folder was offered but not needed, so it must not have been created on the
    // way.
    EXPECT_FALSE(QFileInfo::exists(dokumente));
}

TEST_F(Ablage, OrtGeschuetzterProgrammordnerSchreibtInDieDokumente)
{
    // A folder below the temporary one, whose path does not begin with /usr. What sends the
    // results elsewhere here is the refused write, not the rule for system folders.
    const QString programm = m_dir.filePath(QStringLiteral("usr/bin"));
    ASSERT_TRUE(QDir().mkpath(programm));
    if (!unveraenderlich(programm))
        GTEST_SKIP() << "chattr +i is not available here, so no folder can refuse writes to root";
    // A new account: neither the documents folder nor Korvelin in it exists yet.
    const QString dokumente = m_dir.filePath(QStringLiteral("home/Dokumente"));
    const Ablageort ort = AblageortWaehlen(programm, dokumente);
    EXPECT_EQ(ort.art, Ablageort::Art::Dokumente);
    EXPECT_EQ(ort.ordner, dokumente + QStringLiteral("/Korvelin"));
    // The reason names the folder that could not be used.
    EXPECT_TRUE(ort.grund.contains(programm)) << ort.grund.toStdString();

    Ergebnisablage ablage(ort, m_rueckfrage);
    const QString ziel = dokumente + QStringLiteral("/Korvelin/Auswertungen");
    EXPECT_EQ(ablage.ablageordner(), ziel);
    EXPECT_EQ(ablage.ablagegrund(), ort.grund);
    const auto erster = test::lauf(QStringLiteral("Jörg Müßig"), {QStringLiteral("41324")});
    const auto zweiter = test::lauf(QStringLiteral("Jörg Müßig"), {QStringLiteral("413")});
    ASSERT_TRUE(ablage.schreiben(erster).ok);
    // The second run of the same name has to move the files of the first, in folders that the
    // first run had to create itself.
    ASSERT_TRUE(ablage.schreiben(zweiter).ok);
    // The same rules as beside the program: the earlier files sit whole in Ersetzt.
    EXPECT_EQ(lesen(ziel + QStringLiteral("/Jörg Müßig.csv")), erwarteteErgebnisdatei(zweiter));
    EXPECT_EQ(lesen(ziel + QStringLiteral("/Tastenzeiten/Jörg Müßig.csv")),
              erwarteteTastenzeiten(zweiter));
    // The name contains the actual time of writing, so the test counts the entries and reads the
    // one it finds.
    const QStringList ersetzt = eintraege(ziel + QStringLiteral("/Ersetzt"));
    ASSERT_EQ(ersetzt.size(), 1);
    EXPECT_EQ(lesen(ziel + QStringLiteral("/Ersetzt/") + ersetzt.first()),
              erwarteteErgebnisdatei(erster));
    EXPECT_EQ(eintraege(ziel + QStringLiteral("/Tastenzeiten/Ersetzt")).size(), 1);
    EXPECT_TRUE(eintraege(programm).isEmpty());
    EXPECT_TRUE(m_rueckfrage.ablauf.isEmpty());
}

TEST_F(Ablage, OrtInDenDokumentenDerNichtAngelegtWerdenKannWirdGemeldet)
{
    const QString home = m_dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // With home protected, the documents folder below it cannot be created.
    if (!unveraenderlich(home))
        GTEST_SKIP() << "chattr +i is not available here, so no folder can refuse writes to root";
    const QString dokumente = home + QStringLiteral("/Dokumente");
    // The place is built by hand, because the test is about writing to it and not about how it was
    // chosen.
    Ergebnisablage ablage(
        Ablageort{Ablageort::Art::Dokumente, dokumente + QStringLiteral("/Korvelin"), {}},
        m_rueckfrage);
    const Schreibergebnis r = ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()}));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.meldung.contains(dokumente)) << r.meldung.toStdString();
    EXPECT_TRUE(r.meldung.contains(systemGrund(EPERM))) << r.meldung.toStdString();
}

// Root may write /usr/bin, yet an installed program's results never go there.
TEST_F(Ablage, OrtSystemordnerAuchFuerRootNie)
{
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        GTEST_SKIP() << "Linux's system folders; on Windows results stay beside the program "
                        "wherever it may write (Bauordner and read-only folders are tested)";
    const QString dokumente = m_dir.filePath(QStringLiteral("Dokumente"));
    // The choice for these folders must not depend on whether they can be written, or root would
    // get a different answer from other users.
    for (const char* ordner : {"/usr/bin", "/usr/local/bin", "/opt/korvelin"}) {
        const Ablageort ort = AblageortWaehlen(QString::fromLatin1(ordner), dokumente);
        EXPECT_EQ(ort.art, Ablageort::Art::Dokumente) << ordner;
        EXPECT_EQ(ort.ordner, dokumente + QStringLiteral("/Korvelin"));
    }
    // "/usrx" merely begins with the same letters as "/usr", so the comparison has to respect
    // whole folder names.
    EXPECT_FALSE(istSystemordner(QStringLiteral("/usrx/bin")));
    EXPECT_FALSE(istSystemordner(m_dir.path()));
    // An ordinary writable folder is still accepted, which shows that the rule is limited to
    // system folders.
    EXPECT_EQ(AblageortWaehlen(m_dir.path(), dokumente).art, Ablageort::Art::Programmordner);
}

class AblageBauordner : public Ablage, public testing::WithParamInterface<const char*> {};

TEST_P(AblageBauordner, HaeltNieErgebnisse)
{
    // A configured CMake build folder, writable like any other.
    const QString bau = m_dir.filePath(QStringLiteral("build"));
    ASSERT_TRUE(QDir().mkpath(bau + QStringLiteral("/tests/e2e")));
    // This file marks the folder as a build folder. It lies at the top of it, not in the
    // subfolders.
    schreibeDatei(bau + QStringLiteral("/CMakeCache.txt"), "# This is the CMakeCache file.\n");
    // With "/tests/e2e" the program lies two levels below the marker, so the search has to go
    // upwards through the parent folders.
    const QString programm = bau + QLatin1String(GetParam());
    const QString dokumente = m_dir.filePath(QStringLiteral("Dokumente"));
    const Ablageort ort = AblageortWaehlen(programm, dokumente);
    EXPECT_EQ(ort.art, Ablageort::Art::Dokumente);
    EXPECT_EQ(ort.ordner, dokumente + QStringLiteral("/Korvelin"));
    EXPECT_TRUE(ort.grund.contains(QStringLiteral("Bauordner"))) << ort.grund.toStdString();
    EXPECT_TRUE(istBauordner(programm));
    // The folder above the build folder does not count as one: the search does not look downwards.
    EXPECT_FALSE(istBauordner(m_dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Orte, AblageBauordner, testing::Values("", "/tests/e2e"),
                         [](const auto& info) {
                             // Names the cases by their index, since a parameter such as
                             // "/tests/e2e" contains characters that are not allowed in a test
                             // name.
                             return info.index == 0 ? std::string("Bauordner")
                                                    : std::string("Unterordner");
                         });

// The running program reads the documents folder from the XDG user directories, as a German
// desktop writes them; this test program lies in a build folder, so its results go there.
TEST(AblageortDesProgramms, DokumenteAusDenXdgBenutzerordnern)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Saved because both variables apply to the whole process and later tests read them too.
    const QByteArray altHome = qgetenv("HOME");
    const QByteArray altKonfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // Qt looks for user-dirs.dirs in this folder and replaces $HOME in its entries by the home
    // folder set above.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config"))));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("Dokumente"))));
    schreibeDatei(
        home.filePath(QStringLiteral(".config/user-dirs.dirs")),
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    int argc = 1;
    // A writable array, since argv takes char* and not a string literal. It has to outlive the
    // application object, which keeps referring to argc and argv.
    char name[] = "ErgebnisablageTest";
    char* argv[] = {name, nullptr};
    Ablageort ort;
    QString dokumenteWindows;
    {
        // The application object lives for this block alone, so the tests after this one run
        // without it again.
        QCoreApplication app(argc, argv);
        ort = AblageortDesProgramms();
        // Read while the changed environment still applies. It is needed for the expected value on
        // Windows.
        dokumenteWindows = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    qputenv("HOME", altHome);
    // qgetenv() returns a null array for a variable that was not set, which is then removed again
    // instead of being set to nothing.
    if (altKonfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", altKonfig);
    EXPECT_EQ(ort.art, Ablageort::Art::Dokumente);
    // Windows names its documents folder itself (a known folder); the XDG files are Linux's.
    EXPECT_EQ(ort.ordner, QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows
                              ? dokumenteWindows + QStringLiteral("/Korvelin")
                              : home.filePath(QStringLiteral("Dokumente/Korvelin")));
    // The reason confirms why the documents folder was chosen: the build folder, and not a lack of
    // write access.
    EXPECT_TRUE(ort.grund.contains(QStringLiteral("Bauordner"))) << ort.grund.toStdString();
}

#ifdef Q_OS_UNIX
// The emergency copy's places are never the folder the program was started from, whatever the
// environment says of the temporary folder.
TEST(NotkopieOrte, NeverTheCurrentFolder)
{
    QTemporaryDir start;
    const QString vorher = QDir::currentPath();
    // Makes a fresh folder the current one, so that a relative place would be resolved inside it
    // and be noticed below.
    ASSERT_TRUE(QDir::setCurrent(start.path()));
    const bool gesetzt = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdir = qgetenv("TMPDIR");
    for (const char* wert : {".", "tmp", "", "./"}) {
        qputenv("TMPDIR", wert);
        const QStringList orte = Ergebnisablage::NotkopieOrte();
        // Even with an unusable temporary folder at least one place has to remain.
        EXPECT_FALSE(orte.isEmpty()) << wert;
        for (const QString& ort : orte) {
            EXPECT_TRUE(QDir::isAbsolutePath(ort)) << wert << " " << ort.toStdString();
            // Both sides are resolved, so a folder reached through a link is recognised as well.
            // The second part catches places inside the current folder.
            EXPECT_FALSE(QDir(ort).canonicalPath() == QDir(start.path()).canonicalPath() ||
                         ort.startsWith(QDir(start.path()).canonicalPath()))
                << wert << " " << ort.toStdString();
        }
    }
    // Nothing but EXPECT checks stands between the change of the variable and this point, so the
    // restoring is reached even after a failed check.
    if (gesetzt)
        qputenv("TMPDIR", tmpdir);
    else
        qunsetenv("TMPDIR");
    // Leaves the temporary folder before its object deletes it, since the process would otherwise
    // be left without a valid current folder.
    ASSERT_TRUE(QDir::setCurrent(vorher));
}
#endif

} // namespace
} // namespace korvelin
