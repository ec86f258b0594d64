// File faults made real on this machine: a blocked Ersetzt folder, a block device that fails
// under the file system, a writer killed at random moments, a case-insensitive file system.
#include "results/Ergebnisablage.h"
#include "results/Ergebnisdatei.h"
#include "tests/support/SkriptRueckfrage.h"
#include "tests/support/Testlauf.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvelin {
namespace {

// Counts as success only when the program ends normally with exit code 0 within 20 seconds. A
// program that is not installed never starts and so gives false too, which lets the tests skip
// where a tool is missing.
bool befehl(const QString& programm, const QStringList& argumente, QByteArray* ausgabe = nullptr)
{
    QProcess p;
    p.start(programm, argumente);
    const bool ok =
        p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // Handed over on failure as well. Trimming drops the trailing newline, so that the device name
    // losetup prints can be passed on as an argument.
    if (ausgabe)
        *ausgabe = p.readAllStandardOutput().trimmed();
    return ok;
}

// A file that cannot be opened gives the marker "<fehlt>", so that comparisons tell a missing file
// from an empty one, which gives no bytes.
QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        return "<fehlt>";
    return f.readAll();
}

// Replaces whatever the file held. True means that all bytes were handed to the kernel, not that
// they reached the device; the test that needs that runs sync itself.
bool schreibeDatei(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size() && f.flush();
}

// The expected bytes come from the program's own writers, run into a memory buffer. The tests thus
// check that files arrive whole and under the right name, not that the format itself is right.
QByteArray inhalt(const Laufdaten& daten, bool tastenzeiten)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    Textschreiber aus(b, QStringLiteral("x"));
    if (tastenzeiten)
        TastenzeitenSchreiben(aus, daten);
    else
        ErgebnisdateiSchreiben(aus, daten);
    return b.data();
}

// Hidden entries are included so that a leftover starting with a dot shows up too. Without
// patterns every name passes, and a folder that does not exist gives an empty list.
QStringList eintraege(const QString& ordner, const QStringList& muster = {})
{
    return QDir(ordner).entryList(muster, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// A run large enough that its keystroke file takes many blocks.
Laufdaten grosserLauf(const QString& proband)
{
    // Each of the 60 protocols has 40 * 5 + 1 = 201 characters, 12060 in all.
    QStringList protokolle;
    for (int i = 0; i < 60; ++i)
        protokolle.append(QStringLiteral("41324").repeated(40) + QStringLiteral("9"));
    return test::lauf(proband, protokolle);
}

// Mounts and unmounts what a test needs, in reverse order, whatever the test's outcome.
class Einhaengungen {
public:
    // The result of each step is ignored, so one that fails does not keep the others from running.
    // As a local of the test, this object goes before the fixture's temporary folder, which can
    // then be deleted without anything still mounted in it.
    ~Einhaengungen()
    {
        for (auto it = m_schritte.rbegin(); it != m_schritte.rend(); ++it)
            befehl(it->first, it->second);
    }
    // Call this right after the matching step has succeeded: a failed ASSERT or a skip leaves the
    // test early, and only what is registered by then gets undone.
    void danach(const QString& programm, const QStringList& argumente)
    {
        m_schritte.emplace_back(programm, argumente);
    }

private:
    std::vector<std::pair<QString, QStringList>> m_schritte;
};

// The effective user counts, since that is what the kernel checks for mounting.
bool istRoot()
{
    return ::geteuid() == 0;
}

// googletest builds a new fixture for each test, so each starts with an empty folder and with no
// recorded messages.
class Dateifehler : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString pfad(const QString& rel) const { return m_dir.filePath(rel); }

    QTemporaryDir m_dir;
    // Picks the folders offered in turn, then cancels and discards.
    SkriptRueckfrage m_antworten;
};

TEST_F(Dateifehler, ErsetztNichtAnlegbarFruehereDateiBleibtUndRettungGelingt)
{
    const QString ausw = pfad(QStringLiteral("Auswertungen"));
    ASSERT_TRUE(QDir().mkpath(ausw + QStringLiteral("/Tastenzeiten")));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Anna.csv"), "frueherer Lauf"));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Tastenzeiten/Anna.csv"), "fruehere Tasten"));
    // A file where the folder for replaced results belongs.
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Ersetzt"), "im Weg"));
    // The rescue target lies outside the program folder, so the blocked Ersetzt cannot affect it.
    QTemporaryDir gut;
    m_antworten.ordner = {gut.path()};
    Ergebnisablage ablage(m_dir.path(), m_antworten);
    const auto daten = test::lauf(QStringLiteral("Anna"), test::beispielProtokolle());

    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.meldung.contains(ausw + QStringLiteral("/Ersetzt"))) << r.meldung.toStdString();
    EXPECT_TRUE(r.meldung.startsWith(QStringLiteral("Die Ergebnisdatei „%1/Anna.csv“ wurde nicht "
                                                    "gespeichert.")
                                         .arg(ausw)))
        << r.meldung.toStdString();
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Anna.csv")), "frueherer Lauf");
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Ersetzt")), "im Weg");
    // No second .csv may appear beside the earlier one, neither a half-finished file nor the new
    // run under another name.
    EXPECT_EQ(eintraege(ausw, {QStringLiteral("*.csv")}), QStringList{QStringLiteral("Anna.csv")});
    // The keystroke file has its own Ersetzt folder and is saved.
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Tastenzeiten/Anna.csv")), inhalt(daten, true));

    // Two messages are expected in this order: first the failure as schreiben() worded it, then
    // the folder the run was saved to instead.
    ablage.fehlschlagBehandeln(daten, r);
    ASSERT_EQ(m_antworten.mitteilungen.size(), 2);
    EXPECT_TRUE(m_antworten.mitteilungen[0].contains(r.meldung));
    EXPECT_TRUE(m_antworten.mitteilungen[1].contains(gut.path()));
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Anna.csv"))), inhalt(daten, false));
}

TEST_F(Dateifehler, ErsetztUnveraenderlichFruehereDateiBleibt)
{
    const QString ausw = pfad(QStringLiteral("Auswertungen"));
    const QString ersetzt = ausw + QStringLiteral("/Ersetzt");
    ASSERT_TRUE(QDir().mkpath(ersetzt));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Anna.csv"), "frueherer Lauf"));
    // The immutable flag stops even root from creating or moving entries in the folder, which
    // plain permission bits would not. Setting it needs privileges and a file system that supports
    // it, hence the skip.
    if (!befehl(QStringLiteral("chattr"), {QStringLiteral("+i"), ersetzt}))
        GTEST_SKIP() << "chattr +i is not available here";
    Einhaengungen aufraeumen;
    // While the flag is set, the folder cannot be removed, and the temporary folder around it
    // would be left behind.
    aufraeumen.danach(QStringLiteral("chattr"), {QStringLiteral("-i"), ersetzt});
    Ergebnisablage ablage(m_dir.path(), m_antworten);
    const Schreibergebnis r = ablage.schreiben(test::lauf(QStringLiteral("Anna"), {QString()}));
    ASSERT_FALSE(r.ok);
    EXPECT_TRUE(r.meldung.contains(ausw + QStringLiteral("/Anna.csv"))) << r.meldung.toStdString();
    EXPECT_TRUE(r.meldung.contains(ersetzt)) << r.meldung.toStdString();
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Anna.csv")), "frueherer Lauf");
    // The earlier file was neither moved nor copied here, so its only place is still the one
    // checked above.
    EXPECT_TRUE(eintraege(ersetzt).isEmpty());
    EXPECT_EQ(eintraege(ausw, {QStringLiteral("*.csv")}), QStringList{QStringLiteral("Anna.csv")});
}

// The bytes that are really on the device, not those the page cache still holds.
void cacheVerwerfen()
{
    // The sync has to come first: drop_caches discards clean pages only, so unwritten data would
    // stay in memory and be read back as if it were on the device.
    befehl(QStringLiteral("sync"), {});
    befehl(QStringLiteral("sh"),
           {QStringLiteral("-c"), QStringLiteral("echo 3 > /proc/sys/vm/drop_caches")});
}

class Geraetefehler : public Dateifehler, public testing::WithParamInterface<int> {};

// An ext4 file system on a loop device whose backing file lies on a tmpfs too small for it:
// the file system thinks it has room, the device refuses the blocks when they are written out.
// The parameter is how many pages the device can still take.
TEST_P(Geraetefehler, NichtsVerlorenUndNichtsFalschGemeldet)
{
    if (!istRoot())
        GTEST_SKIP() << "a loop device needs root";
    const QString traeger = pfad(QStringLiteral("traeger"));
    const QString ext4 = pfad(QStringLiteral("ext4"));
    ASSERT_TRUE(QDir().mkpath(traeger) && QDir().mkpath(ext4));
    Einhaengungen aufraeumen;
    if (!befehl(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=4m"), QStringLiteral("tmpfs"), traeger}))
        GTEST_SKIP() << "this container cannot mount a tmpfs";
    // A lazy unmount detaches the tmpfs even if something still holds a file on it.
    aufraeumen.danach(QStringLiteral("umount"), {QStringLiteral("-l"), traeger});
    const QString abbild = traeger + QStringLiteral("/platte.img");
    // The image is sparse: it claims 32 MB on a 4 MB tmpfs, which hands out pages only as blocks
    // are written. This gap is what lets ext4 promise room that the device lacks.
    ASSERT_TRUE(
        befehl(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("32M"), abbild}));
    // Leaving the inode tables uninitialised keeps mkfs from writing them out, which saves pages
    // on the small tmpfs.
    ASSERT_TRUE(befehl(QStringLiteral("mkfs.ext4"),
                       {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-E"),
                        QStringLiteral("lazy_itable_init=1"), abbild}));
    QByteArray geraet;
    if (!befehl(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), abbild},
                &geraet))
        GTEST_SKIP() << "no free loop device";
    aufraeumen.danach(QStringLiteral("losetup"),
                      {QStringLiteral("-d"), QString::fromLatin1(geraet)});
    ASSERT_TRUE(befehl(QStringLiteral("mount"), {QString::fromLatin1(geraet), ext4}));
    aufraeumen.danach(QStringLiteral("umount"), {ext4});

    const QString ausw = ext4 + QStringLiteral("/Auswertungen");
    ASSERT_TRUE(QDir().mkpath(ausw + QStringLiteral("/Tastenzeiten")));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Anna.csv"), "frueherer Lauf"));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Tastenzeiten/Anna.csv"), "fruehere Tasten"));
    // The earlier files must reach the device while it still has room; otherwise they could be
    // lost to the full tmpfs themselves and the checks below would prove nothing.
    ASSERT_TRUE(befehl(QStringLiteral("sync"), {}));
    // Leave the device almost no room on its carrier.
    {
        QFile fueller(traeger + QStringLiteral("/fueller"));
        // Unbuffered, so that each write goes straight to the tmpfs and the first one refused ends
        // the loop.
        ASSERT_TRUE(fueller.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (fueller.write(block) == block.size()) {
        }
        fueller.close();
        // Cutting the filler gives back exactly the wanted pages: a parameter of 8 frees 8 * 4096
        // = 32768 bytes, and 0 frees nothing. Blocks of the image that already have a page can
        // still be overwritten.
        ASSERT_TRUE(QFile::resize(fueller.fileName(), fueller.size() - GetParam() * 4096));
    }

    QTemporaryDir gut;
    m_antworten.ordner = {gut.path()};
    Ergebnisablage ablage(ext4, m_antworten);
    const auto daten = grosserLauf(QStringLiteral("Anna"));
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_FALSE(r.ok) << "a write the device refused was reported as saved";
    EXPECT_TRUE(r.meldung.contains(ausw)) << r.meldung.toStdString();
    cacheVerwerfen();
    // Whatever carries a result name is complete, and the earlier run is still whole somewhere;
    // a file reported as saved reads back complete from the device.
    for (const bool tasten : {false, true}) {
        const QString ordner = tasten ? ausw + QStringLiteral("/Tastenzeiten") : ausw;
        const QByteArray frueher = tasten ? "fruehere Tasten" : "frueherer Lauf";
        const QByteArray da = lesen(ordner + QStringLiteral("/Anna.csv"));
        // The new file, the earlier one or none at all are acceptable here; a truncated or mixed
        // file is not. A missing file passes only if the next check finds the earlier run in
        // Ersetzt.
        EXPECT_TRUE(da == frueher || da == inhalt(daten, tasten) || da == "<fehlt>")
            << ordner.toStdString() << ": " << da.size() << " bytes\n"
            << r.meldung.toStdString();
        bool frueherDa = da == frueher;
        for (const QString& name : eintraege(ordner + QStringLiteral("/Ersetzt")))
            frueherDa = frueherDa || lesen(ordner + QStringLiteral("/Ersetzt/") + name) == frueher;
        EXPECT_TRUE(frueherDa) << ordner.toStdString();
        const QString datei = ordner + QStringLiteral("/Anna.csv");
        // The message uses the plural "wurden" for the keystroke times and the singular "wurde"
        // for the results file, so each needs its own search text.
        const bool gemeldetGespeichert =
            tasten ? r.meldung.contains(QStringLiteral("„%1“ wurden gespeichert").arg(datei))
                   : r.meldung.contains(QStringLiteral("„%1“ wurde gespeichert").arg(datei));
        // A file is reported as saved exactly when the other one alone is missing. If both failed,
        // neither may be reported as saved.
        EXPECT_EQ(gemeldetGespeichert,
                  r.fehlt == (tasten ? Dateien::Ergebnisdatei : Dateien::Tastenzeiten));
        if (gemeldetGespeichert) {
            EXPECT_EQ(da, inhalt(daten, tasten)) << "reported as saved, but not on the device";
        }
    }

    ablage.fehlschlagBehandeln(daten, r);
    // Elsewhere goes only what is missing.
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Anna.csv"))),
              r.fehlt == Dateien::Tastenzeiten ? "<fehlt>" : inhalt(daten, false));
    EXPECT_EQ(lesen(gut.filePath(QStringLiteral("Tastenzeiten/Anna.csv"))),
              r.fehlt == Dateien::Ergebnisdatei ? "<fehlt>" : inhalt(daten, true));
    ASSERT_EQ(m_antworten.mitteilungen.size(), 2);
    EXPECT_TRUE(m_antworten.mitteilungen[1].contains(gut.path()));
}

// The free room runs from nothing through 8 and 32 to 96 KiB, so that the device gives out at
// different points of the save.
INSTANTIATE_TEST_SUITE_P(FreieSeiten, Geraetefehler, testing::Values(0, 2, 8, 24));

// The child: writes the same large run again and again until it is killed.
int kindSchreibt(const QString& programmordner)
{
    // Runs in a process of its own, started through main() with --kind-schreibt, so that SIGKILL
    // hits the writer and not the test.
    SkriptRueckfrage antworten;
    Ergebnisablage ablage(programmordner, antworten);
    const auto daten = grosserLauf(QStringLiteral("Anna"));
    for (;;) {
        // Ending here makes the parent's check for a running child fail, so a save that goes wrong
        // is not mistaken for a kill.
        if (!ablage.schreiben(daten).ok)
            return 3;
    }
}

TEST_F(Dateifehler, SigkillMittenImSchreibenLaesstNurGanzeDateien)
{
    const QString ausw = pfad(QStringLiteral("Auswertungen"));
    ASSERT_TRUE(QDir().mkpath(ausw));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Anna.csv"), "frueherer Lauf"));
    const auto daten = grosserLauf(QStringLiteral("Anna"));
    const QByteArray ergebnis = inhalt(daten, false);
    const QByteArray tasten = inhalt(daten, true);
    auto* zufall = QRandomGenerator::global();
    int getroffen = 0;
    // All rounds share one folder, so each child also has to cope with what the killed ones before
    // it left behind.
    for (int runde = 0; runde < 25; ++runde) {
        QProcess kind;
        kind.setProgram(QCoreApplication::applicationFilePath());
        kind.setArguments({QStringLiteral("--kind-schreibt"), m_dir.path()});
        kind.start();
        ASSERT_TRUE(kind.waitForStarted());
        // Between 20 and just under 200 milliseconds, given in microseconds, so the kill lands at
        // a different point of the save each time.
        QThread::usleep(zufall->bounded(20000, 200000));
        ASSERT_EQ(kind.state(), QProcess::Running) << "the writer stopped by itself";
        ::kill(static_cast<pid_t>(kind.processId()), SIGKILL);
        // The child must be gone before the folders are read, or it could still change them during
        // the checks.
        ASSERT_TRUE(kind.waitForFinished());

        // Under every result name only complete files, and the earlier run is somewhere whole.
        bool frueherDa = false;
        for (const QString& ordner :
             {ausw, ausw + QStringLiteral("/Ersetzt"), ausw + QStringLiteral("/Tastenzeiten"),
              ausw + QStringLiteral("/Tastenzeiten/Ersetzt")}) {
            const bool tastenOrdner = ordner.contains(QStringLiteral("Tastenzeiten"));
            for (const QString& name : eintraege(ordner, {QStringLiteral("*.csv")})) {
                const QByteArray da = lesen(ordner + QLatin1Char('/') + name);
                if (da == "frueherer Lauf") {
                    frueherDa = true;
                    continue;
                }
                EXPECT_EQ(da, tastenOrdner ? tasten : ergebnis)
                    << "half-written: " << (ordner + QLatin1Char('/') + name).toStdString();
            }
            // Anything else left behind is plainly a temporary file of a result name.
            for (const QString& name : eintraege(ordner)) {
                if (name.endsWith(QStringLiteral(".csv")) || name == QStringLiteral("Ersetzt") ||
                    name == QStringLiteral("Tastenzeiten"))
                    continue;
                // Leftovers are counted anew in each round, so one that stays for three rounds
                // adds three.
                ++getroffen;
                EXPECT_TRUE(name.startsWith(QStringLiteral("Anna.csv."))) << name.toStdString();
            }
        }
        EXPECT_TRUE(frueherDa) << "the earlier results file is gone after round " << runde;
        // Stops at the first broken round, since the same damage would be reported again in the
        // following ones.
        if (HasFailure())
            return;
    }
    // The whole folder still takes a normal save afterwards.
    Ergebnisablage ablage(m_dir.path(), m_antworten);
    ASSERT_TRUE(ablage.schreiben(daten).ok);
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Anna.csv")), ergebnis);
    // Goes into the test report for information only; no leftovers at all is not a failure.
    RecordProperty("temporaere_reste", getroffen);
}

// A FAT file system through FUSE (the kernel here may lack vfat): names differ in case only.
TEST_F(Dateifehler, NurGrossKleinVerschiedenerNameErsetztDieFruehereDatei)
{
    if (!istRoot())
        GTEST_SKIP() << "mounting a FAT image needs root";
    const QString abbild = pfad(QStringLiteral("fat.img"));
    const QString fat = pfad(QStringLiteral("fat"));
    ASSERT_TRUE(QDir().mkpath(fat));
    ASSERT_TRUE(
        befehl(QStringLiteral("truncate"), {QStringLiteral("-s"), QStringLiteral("8M"), abbild}));
    if (!befehl(QStringLiteral("mkfs.vfat"), {abbild}))
        GTEST_SKIP() << "mkfs.vfat (dosfstools) is missing";
    Einhaengungen aufraeumen;
    // The kernel driver is tried first and fusefat only if that fails. Nothing is registered for
    // cleanup until one of them has succeeded.
    if (!befehl(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                 QStringLiteral("loop"), abbild, fat}) &&
        !befehl(QStringLiteral("fusefat"),
                {QStringLiteral("-o"), QStringLiteral("rw+"), abbild, fat}))
        GTEST_SKIP() << "neither the vfat driver nor fusefat can mount the image";
    aufraeumen.danach(QStringLiteral("umount"), {fat});
    const QString ausw = fat + QStringLiteral("/Auswertungen");
    ASSERT_TRUE(QDir().mkpath(ausw));
    ASSERT_TRUE(schreibeDatei(ausw + QStringLiteral("/Anna.csv"), "frueherer Lauf"));
    // Only Anna.csv was written, so finding ANNA.csv proves that the mounted file system ignores
    // case, without which the test would show nothing.
    if (!QFileInfo::exists(ausw + QStringLiteral("/ANNA.csv")))
        GTEST_SKIP() << "the mounted file system distinguishes letter case";

    Ergebnisablage ablage(fat, m_antworten);
    const auto daten = test::lauf(QStringLiteral("ANNA"), test::beispielProtokolle());
    const Schreibergebnis r = ablage.schreiben(daten);
    ASSERT_TRUE(r.ok) << r.meldung.toStdString();
    EXPECT_EQ(lesen(ausw + QStringLiteral("/ANNA.csv")), inhalt(daten, false));
    const QStringList ersetzt = eintraege(ausw + QStringLiteral("/Ersetzt"));
    // The earlier file must have been moved aside although its name is spelled differently. A
    // plain overwrite would leave Ersetzt empty and lose that run.
    ASSERT_EQ(ersetzt.size(), 1) << eintraege(ausw).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(lesen(ausw + QStringLiteral("/Ersetzt/") + ersetzt[0]), "frueherer Lauf");
    EXPECT_EQ(eintraege(ausw, {QStringLiteral("*.csv")}).size(), 1);
    EXPECT_TRUE(m_antworten.mitteilungen.isEmpty());
}

} // namespace
} // namespace korvelin

int main(int argc, char** argv)
{
    // Must exist before the tests run, since the kill test asks it for the path of this executable
    // to start the child.
    QCoreApplication app(argc, argv);
    // Checked before googletest starts, so the child goes straight to writing and runs no tests
    // itself.
    if (argc == 3 && std::string(argv[1]) == "--kind-schreibt")
        return korvelin::kindSchreibt(QString::fromLocal8Bit(argv[2]));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
