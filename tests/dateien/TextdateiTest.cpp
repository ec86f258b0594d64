/*
 * Checks how lines of text reach a device and how folders are made, secured and found.
 * Textschreiber runs against a QBuffer, where the exact bytes are compared, and against a failing
 * device, where the message and the amount written count. The folder tests share a fixture with a
 * temporary directory of their own, which can be made immutable and is released again before it is
 * deleted. A failed write or folder operation has to come back as a result whose message names the
 * path and the system's reason in German.
 */
#include "dateien/Textdatei.h"
#include "dateien/Programmordner.h"
#include "tests/support/FehlerGeraet.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace korvelin {
namespace {

QByteArray schreibe(const std::function<void(Textschreiber&)>& was)
{
    QBuffer puffer;
    puffer.open(QIODevice::WriteOnly);
    Textschreiber s(puffer, QStringLiteral("/x/y.csv"));
    was(s);
    EXPECT_TRUE(s.schliessen());
    EXPECT_TRUE(s.ok());
    return puffer.data();
}

TEST(Textschreiber, ZeilenEndenMitCrLfAuchDieLetzte)
{
    const QByteArray bytes = schreibe([](Textschreiber& s) {
        s.zeileSchreiben(QStringLiteral("eins"));
        s.leerzeilenSchreiben(1);
        s.zeileSchreiben(QStringLiteral("zwei;drei"));
        s.leerzeilenSchreiben(2);
        s.zeileSchreiben(QString());
    });
    // "zwei;drei" is followed by four line ends: its own, two from leerzeilenSchreiben(2) and one
    // from the final empty line, which is written like any other.
    EXPECT_EQ(bytes, QByteArray("eins\r\n\r\nzwei;drei\r\n\r\n\r\n\r\n"));
}

struct Kodierfall {
    const char* name;
    QString text;
    QByteArray bytes;
};

class TextschreiberKodierung : public testing::TestWithParam<Kodierfall> {};

TEST_P(TextschreiberKodierung, SchreibtWindows1252)
{
    const QByteArray bytes = schreibe([](Textschreiber& s) { s.zeileSchreiben(GetParam().text); });
    EXPECT_EQ(bytes, GetParam().bytes + "\r\n");
}

// U+1F600 takes two UTF-16 units in a QString but must give a single question mark, so the
// replacement goes by character, not by unit.
INSTANTIATE_TEST_SUITE_P(
    Faelle, TextschreiberKodierung,
    testing::Values(
        Kodierfall{"Ascii", QStringLiteral("Proband:;Anna"), QByteArray("Proband:;Anna")},
        Kodierfall{"Umlaute", QStringLiteral("Jürgen Öß ä"), QByteArray("J\xFCrgen \xD6\xDF \xE4")},
        Kodierfall{"Euro", QStringLiteral("€"), QByteArray("\x80")},
        // Not in Windows-1252: replaced, the rest of the line survives.
        Kodierfall{"Fremdzeichen", QStringLiteral("a\u0416b"), QByteArray("a?b")},
        Kodierfall{"AusserhalbDerEbene", QStringLiteral("x\U0001F600y"), QByteArray("x?y")}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter is the number of bytes the device takes before it fails. "Zeile 0" with CRLF is 9
// bytes and all five lines are 45, so each limit is reached while writing: 8 falls between CR and
// LF, 9 right after the first line, 20 inside the third.
class TextschreiberGeraetVoll : public testing::TestWithParam<int> {};

TEST_P(TextschreiberGeraetVoll, MeldetFehlerMitPfadUndGrundUndSchreibtDanachNichts)
{
    test::FehlerGeraet geraet(GetParam());
    Textschreiber s(geraet, QStringLiteral("/labor/Auswertungen/Anna.csv"));
    bool alle = true;
    // The call stands left of && so that it is made in each round; the other way about, the first
    // false would end the writing and the calls after the failure would go untested.
    for (int i = 0; i < 5; ++i)
        alle = s.zeileSchreiben(QStringLiteral("Zeile %1").arg(i)) && alle;
    EXPECT_FALSE(alle);
    EXPECT_FALSE(s.schliessen());
    EXPECT_FALSE(s.ok());
    // The path as the system writes it (with backslashes on Windows).
    EXPECT_TRUE(s.ergebnis().meldung.contains(QStringLiteral("„%1“").arg(
        QDir::toNativeSeparators(QStringLiteral("/labor/Auswertungen/Anna.csv")))))
        << s.ergebnis().meldung.toStdString();
    EXPECT_TRUE(
        s.ergebnis().meldung.contains(QStringLiteral("kein Platz mehr auf dem Datenträger")))
        << s.ergebnis().meldung.toStdString();
    EXPECT_LE(geraet.inhalt().size(), GetParam());
    // Nothing after the failure reached the device.
    const qint64 vorher = geraet.inhalt().size();
    EXPECT_FALSE(s.zeileSchreiben(QStringLiteral("danach")));
    EXPECT_EQ(geraet.inhalt().size(), vorher);
}

// Fails at the first byte, inside the first line, at a line end, inside a later line.
INSTANTIATE_TEST_SUITE_P(Grenzen, TextschreiberGeraetVoll, testing::Values(0, 3, 8, 9, 20));

TEST(Textschreiber, GeschlossenesGeraetIstEinFehler)
{
    // The buffer is never opened, so QIODevice refuses the write, and the writer has to report
    // that at the first line.
    QBuffer puffer;
    Textschreiber s(puffer, QStringLiteral("a.csv"));
    EXPECT_FALSE(s.zeileSchreiben(QStringLiteral("x")));
    EXPECT_FALSE(s.ergebnis().meldung.isEmpty());
}

// Runs a command; false when it is missing or fails.
bool befehl(const QString& programm, const QStringList& argumente)
{
    QProcess p;
    p.start(programm, argumente);
    // waitForFinished is false when the program could not be started or takes longer than 10 s.
    // The exit status is asked before the code because the code means nothing after a crash.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

class Ordner : public testing::Test {
protected:
    void TearDown() override
    {
        // QTemporaryDir deletes the folder in its destructor, which the immutable flag would
        // prevent. GoogleTest runs TearDown before the fixture's members are destroyed, so the
        // flag is gone in time.
        if (m_unveraenderlich)
            befehl(QStringLiteral("chattr"), {QStringLiteral("-i"), m_dir.path()});
    }
    bool unveraenderlichMachen()
    {
        // The flag binds root as well, which permission bits do not. Where chattr is missing,
        // lacks the rights or meets a file system without the flag, this gives false and the test
        // has to skip.
        m_unveraenderlich = befehl(QStringLiteral("chattr"), {QStringLiteral("+i"), m_dir.path()});
        return m_unveraenderlich;
    }
    QString pfad(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    bool m_unveraenderlich = false;
};

TEST_F(Ordner, ExistiertNurFuerOrdner)
{
    ASSERT_TRUE(QDir().mkdir(pfad(QStringLiteral("da"))));
    QFile datei(pfad(QStringLiteral("datei")));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.close();
    EXPECT_TRUE(ordnerExistiert(pfad(QStringLiteral("da"))));
    EXPECT_FALSE(ordnerExistiert(pfad(QStringLiteral("datei"))));
    EXPECT_FALSE(ordnerExistiert(pfad(QStringLiteral("fehlt"))));
}

TEST_F(Ordner, AnlegenLegtGenauDiesenOrdnerAn)
{
    const Dateiergebnis r = ordnerAnlegen(pfad(QStringLiteral("Auswertungen")));
    EXPECT_TRUE(r.ok) << r.meldung.toStdString();
    EXPECT_TRUE(ordnerExistiert(pfad(QStringLiteral("Auswertungen"))));
}

TEST_F(Ordner, AnlegenScheitertAnDateiGleichenNamens)
{
    QFile datei(pfad(QStringLiteral("Auswertungen")));
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write("alt");
    datei.close();
    const Dateiergebnis r = ordnerAnlegen(pfad(QStringLiteral("Auswertungen")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.meldung.contains(QDir::toNativeSeparators(pfad(QStringLiteral("Auswertungen")))));
    EXPECT_TRUE(r.meldung.contains(QStringLiteral("Datei dieses Namens")));
    // The failed attempt must leave the file that is in the way as it was, so its content is read
    // back.
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    EXPECT_EQ(datei.readAll(), QByteArray("alt"));
}

TEST_F(Ordner, AnlegenOhneElternordnerNenntDenGrund)
{
    // The parent "fehlt" does not exist and must not be made along the way: ordnerAnlegen creates
    // one level only.
    const Dateiergebnis r = ordnerAnlegen(pfad(QStringLiteral("fehlt/Auswertungen")));
    EXPECT_FALSE(r.ok);
    // The path, then the system's reason in German words.
    const QString anfang =
        QStringLiteral("„%1“ konnte nicht angelegt werden: ")
            .arg(QDir::toNativeSeparators(pfad(QStringLiteral("fehlt/Auswertungen"))));
    ASSERT_TRUE(r.meldung.contains(anfang)) << r.meldung.toStdString();
    const QString grund = r.meldung.mid(r.meldung.indexOf(anfang) + anfang.size());
    EXPECT_FALSE(grund.isEmpty());
    EXPECT_NE(grund, QStringLiteral("unbekannter Grund"));
    EXPECT_EQ(grund, QStringLiteral("die Datei oder der Ordner fehlt"));
}

struct Grundfall {
    int fehlernummer;
    const char* deutsch;
};

class SystemgrundTest : public ::testing::TestWithParam<Grundfall> {};

// The C library answers in English whatever the desktop's language is.
TEST_P(SystemgrundTest, TheSystemsReasonIsGivenInGerman)
{
    EXPECT_EQ(systemGrund(GetParam().fehlernummer), QString::fromUtf8(GetParam().deutsch));
}

INSTANTIATE_TEST_SUITE_P(Gruende, SystemgrundTest,
                         ::testing::Values(Grundfall{ENOSPC, "kein Platz mehr auf dem Datenträger"},
                                           Grundfall{EACCES, "keine Berechtigung"},
                                           Grundfall{EROFS, "der Datenträger ist schreibgeschützt"},
                                           Grundfall{EIO, "Ein-/Ausgabefehler des Datenträgers"}));

TEST(Systemgrund, ARareReasonKeepsItsNumberAndTheSystemsWords)
{
    // EDOM is an error of mathematical functions and has no German wording here, so systemGrund
    // falls back on the number and the text of strerror. That text is in the locale's encoding,
    // hence fromLocal8Bit.
    const QString grund = systemGrund(EDOM);
    EXPECT_TRUE(grund.startsWith(QStringLiteral("Fehler %1 des Systems („").arg(EDOM)))
        << grund.toStdString();
    EXPECT_TRUE(grund.contains(QString::fromLocal8Bit(std::strerror(EDOM)))) << grund.toStdString();
}

TEST_F(Ordner, AnlegenInGeschuetztemOrdnerNenntDenGrund)
{
    if (!unveraenderlichMachen())
        GTEST_SKIP() << "chattr +i is not available here, so no folder can refuse writes to root";
    const Dateiergebnis r = ordnerAnlegen(pfad(QStringLiteral("Auswertungen")));
    EXPECT_FALSE(r.ok);
    // The wording is taken from systemGrund, so only the error number is fixed here: Linux answers
    // EPERM for an immutable folder, not the EACCES of missing permissions.
    EXPECT_TRUE(r.meldung.contains(systemGrund(EPERM))) << r.meldung.toStdString();
    EXPECT_FALSE(ordnerExistiert(pfad(QStringLiteral("Auswertungen"))));
}

TEST_F(Ordner, SichernEinesOrdnersGelingtUndFehltOrdnerMitGrund)
{
    EXPECT_TRUE(ordnerSichern(m_dir.path()).ok);
    const Dateiergebnis r = ordnerSichern(pfad(QStringLiteral("fehlt")));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.meldung.contains(QDir::toNativeSeparators(pfad(QStringLiteral("fehlt")))))
        << r.meldung.toStdString();
}

TEST(ProgrammordnerTest, FolgtSymbolischenVerweisenOhneEndtrenner)
{
    QTemporaryDir dir;
    const QString echt = dir.filePath(QStringLiteral("echt"));
    ASSERT_TRUE(QDir().mkpath(echt));
    QFile programm(echt + QStringLiteral("/korvelin"));
    ASSERT_TRUE(programm.open(QIODevice::WriteOnly));
    programm.close();
    ASSERT_TRUE(QFile::link(echt, dir.filePath(QStringLiteral("verweisordner"))));
    ASSERT_TRUE(
        QFile::link(echt + QStringLiteral("/korvelin"), dir.filePath(QStringLiteral("verweis"))));
    // The temporary folder may itself lie behind a link, so the expected path is resolved too
    // before anything is compared with it.
    const QString erwartet = QFileInfo(echt).canonicalFilePath();

    // Windows makes shortcuts here, which it resolves itself when it starts a program through
    // one: the program then runs from its real folder. Symbolic links are followed.
    if (QFileInfo(dir.filePath(QStringLiteral("verweis"))).isSymbolicLink()) {
        // "verweis" points at the program file and "verweisordner" at its folder, so links are
        // followed both at the end and in the middle of a path.
        EXPECT_EQ(OrdnerDerDatei(dir.filePath(QStringLiteral("verweis"))), erwartet);
        EXPECT_EQ(OrdnerDerDatei(dir.filePath(QStringLiteral("verweisordner/korvelin"))), erwartet);
    }
    EXPECT_EQ(OrdnerDerDatei(echt + QStringLiteral("/../echt/korvelin")), erwartet);
    EXPECT_FALSE(erwartet.endsWith(QLatin1Char('/')));
    EXPECT_EQ(OrdnerDerDatei(dir.filePath(QStringLiteral("fehlt"))), QString());
}

TEST(ProgrammordnerTest, WurzelBehaeltIhrenTrenner)
{
    const QFileInfoList dateien = QDir(QStringLiteral("/")).entryInfoList(QDir::Files);
    // A link could resolve to a folder elsewhere, so only a plain file in the root will do.
    const auto echt = std::find_if(dateien.begin(), dateien.end(),
                                   [](const QFileInfo& f) { return !f.isSymLink(); });
    if (echt == dateien.end())
        GTEST_SKIP() << "no plain file in the root folder of this machine";
    // "/" on Linux, the drive's root such as "C:/" on Windows.
    const QString pfad = echt->absoluteFilePath();
    // Keeps the path up to and including its first slash: "/x" gives "/", "C:/x" gives "C:/".
    // Other folders come without a trailing slash, but the root would be empty or a bare drive
    // without it.
    EXPECT_EQ(OrdnerDerDatei(pfad), pfad.left(pfad.indexOf(QLatin1Char('/')) + 1));
}

TEST(ProgrammordnerTest, IstDerOrdnerDesLaufendenProgramms)
{
    int argc = 1;
    char name[] = "TextdateiTest";
    char* argv[] = {name, nullptr};
    // QCoreApplication keeps referring to argc and argv, so both are declared first and outlive
    // it.
    QCoreApplication app(argc, argv);
    const QString ordner = Programmordner();
    EXPECT_FALSE(ordner.isEmpty());
    // The program file itself, with the ".exe" that Windows gives it.
    const QStringList programme = QDir(ordner).entryList(
        {QStringLiteral("TextdateiTest"), QStringLiteral("TextdateiTest.exe")}, QDir::Files);
    // Finding this file shows that the folder is that of the running test; it also ties the test
    // to the name of its executable.
    EXPECT_EQ(programme.size(), 1) << ordner.toStdString();
    EXPECT_EQ(ordner, QFileInfo(ordner).canonicalFilePath());
}

} // namespace
} // namespace korvelin
