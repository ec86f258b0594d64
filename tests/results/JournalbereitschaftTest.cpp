// Whether a run will have its crash journal, asked before the run, and what failed during one:
// the experimenter is told when a crash would lose the trials.
#include "results/Dateijournal.h"
#include "tests/support/Testlauf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvelin {
namespace {

using namespace std::chrono_literals;

struct Bereitschaftsfall {
    const char* name;
    // Makes what stands in the way below the temporary folder; returns the Auswertungen path.
    QString (*anlegen)(const QDir& tmp);
    const char* grund; // "" for ready
};

class Bereitschaft : public testing::TestWithParam<Bereitschaftsfall> {};

TEST_P(Bereitschaft, SaysBeforeTheRunWhetherAJournalCanBeKept)
{
    QTemporaryDir tmp;
    const QString auswertungen = GetParam().anlegen(QDir(tmp.path()));
    const bool dagewesen = QFileInfo::exists(auswertungen);
    Dateijournal journal(auswertungen);
    const QString grund = journal.bereitschaft(10s);
    const QString erwartet = QString::fromUtf8(GetParam().grund);
    EXPECT_EQ(grund.isEmpty(), erwartet.isEmpty()) << grund.toStdString();
    EXPECT_TRUE(grund.contains(erwartet)) << grund.toStdString();
    // Asking makes nothing: the folder comes with the first run.
    EXPECT_EQ(QFileInfo::exists(auswertungen), dagewesen);
    const QStringList proben =
        QDir(auswertungen)
            .entryList({QStringLiteral(".korvelin-probe*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(proben.isEmpty()) << proben.join(QLatin1Char(' ')).toStdString();
}

QString schreiben(const QString& pfad)
{
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return pfad;
}

// Windows makes a shortcut file of a link: refused there as what it is, a file.
#ifdef Q_OS_WIN
constexpr const char* verweisGrund = "ist kein Ordner";
#else
constexpr const char* verweisGrund = "steht ein Verweis";
#endif

INSTANTIATE_TEST_SUITE_P(
    Faelle, Bereitschaft,
    testing::Values(
        Bereitschaftsfall{"Vorhanden",
                          [](const QDir& t) {
                              EXPECT_TRUE(t.mkpath(QStringLiteral("Auswertungen")));
                              return t.filePath(QStringLiteral("Auswertungen"));
                          },
                          ""},
        Bereitschaftsfall{
            "NochNichtAngelegt",
            [](const QDir& t) { return t.filePath(QStringLiteral("K/Auswertungen")); }, ""},
        Bereitschaftsfall{"ArbeitsordnerIstEineDatei",
                          [](const QDir& t) {
                              const QString a = t.filePath(QStringLiteral("Auswertungen"));
                              EXPECT_TRUE(t.mkpath(a));
                              schreiben(Dateijournal::Arbeitsordner(a));
                              return a;
                          },
                          "ist kein Ordner"},
        Bereitschaftsfall{"ArbeitsordnerIstEinVerweis",
                          [](const QDir& t) {
                              const QString a = t.filePath(QStringLiteral("Auswertungen"));
                              EXPECT_TRUE(t.mkpath(a));
                              EXPECT_TRUE(t.mkpath(QStringLiteral("anderswo")));
                              EXPECT_TRUE(QFile::link(t.filePath(QStringLiteral("anderswo")),
                                                      Dateijournal::Arbeitsordner(a)));
                              return a;
                          },
                          verweisGrund},
        Bereitschaftsfall{
            "AuswertungenIstEineDatei",
            [](const QDir& t) { return schreiben(t.filePath(QStringLiteral("Auswertungen"))); },
            "ist kein Ordner"},
        Bereitschaftsfall{"UnterEinerDatei",
                          [](const QDir& t) {
                              schreiben(t.filePath(QStringLiteral("Datei")));
                              return t.filePath(QStringLiteral("Datei/Auswertungen"));
                          },
                          "ist kein Ordner"}),
    [](const auto& info) { return std::string(info.param.name); });

// A journal that could not be made during the run is said afterwards, and forgotten once the
// next run is asked for.
TEST(Stoerung, AJournalThatFailedIsToldAfterTheRun)
{
    QTemporaryDir tmp;
    const QString auswertungen = QDir(tmp.path()).filePath(QStringLiteral("Auswertungen"));
    ASSERT_TRUE(QDir().mkpath(auswertungen));
    const Laufdaten d = test::lauf(QStringLiteral("P01"), {QStringLiteral("41324")});
    Dateijournal journal(auswertungen);

    journal.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
    journal.durchgangBeendet({1, d.durchgangsBeginn[0], d.tastenprotokoll[0], d.tasten[0]});
    journal.abwarten();
    EXPECT_TRUE(journal.stoerung().isEmpty()) << journal.stoerung().toStdString();
    journal.schliessen();
    journal.abwarten();

    // The working folder taken by a file after the check: the run goes on without a journal.
    schreiben(Dateijournal::Arbeitsordner(auswertungen));
    journal.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
    journal.durchgangBeendet({1, d.durchgangsBeginn[0], d.tastenprotokoll[0], d.tasten[0]});
    journal.abwarten();
    EXPECT_TRUE(journal.pfad().isEmpty());
    EXPECT_TRUE(journal.stoerung().contains(QStringLiteral("Laufjournal")))
        << journal.stoerung().toStdString();

    EXPECT_FALSE(journal.bereitschaft(10s).isEmpty());
    EXPECT_TRUE(journal.stoerung().isEmpty());
}

} // namespace
} // namespace korvelin
