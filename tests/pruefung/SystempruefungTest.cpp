// The system check's measurements in virtual time, against fakes whose outcome is known: a
// timer late by a known amount, a tone that holds a known time too long, a lock that cannot be
// taken, a slow disk, a screen too slow.
#include "pruefung/Systempruefung.h"

#include "tests/support/FakePrioritaet.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace korvelin {
namespace {

// Answers each question from a public member, so a test changes a member before it calls pruefen()
// and the check sees that value. The defaults describe a good system: a test spoils one answer and
// can put a failed verdict down to it.
class FesteAuskunft final : public Systemauskunft {
public:
    Bildschirm bildschirm() const override { return schirm; }
    Audio audio() override { return ton; }
    // Writes nothing to disk. It keeps the folder and size it was asked for, so that
    // ScreenAndResultsFolderAreJudged can tell whether the check passed on its own option and
    // probeBytes.
    Ablage ablage(const QString& ordner, std::int64_t bytes) override
    {
        gefragterOrdner = ordner;
        gefragteBytes = bytes;
        return platte;
    }
    Sperrmoeglichkeit sperrmoeglichkeit() const override { return sperre; }
    std::optional<std::vector<Planung>> anzeigeserver() const override { return server; }
    std::optional<Vorrang> kernelvorrang() const override { return vorrang; }

    Bildschirm schirm{QStringLiteral("HDMI-1"), 1920, 1080, 60.0};
    // The 8.0 and 4.0 come back in the start tone's row as "8,00 ms (Gerät meldet 4,00 ms)". The
    // onsets at the converter average 0 and those at the input 0.1 ms, both well within the
    // limits, so both onset rows are met unless a test changes them.
    Audio ton{QStringLiteral("default (ALSA)"),     4.0,  8.0,      {0.01, -0.01, 0.0},
              std::vector<double>{0.1, 0.12, 0.08}, true, QString()};
    // 20 × 1024³ bytes are 20480 × 1024², which the folder's row shows as "20.480 MB"; the two
    // times appear there as "12,0 ms / 40,0 ms".
    Ablage platte{true, QString(), 20LL * 1024 * 1024 * 1024, 12.0, 40.0};
    // Left at its defaults the lock counts as possible and complete: the row then reads "gesetzt
    // und gelöst" with no addition and is met.
    Sperrmoeglichkeit sperre{};
    std::optional<std::vector<Planung>> server =
        std::vector<Planung>{{QStringLiteral("Xorg"), 1, QStringLiteral("SCHED_FIFO"), 5, 0, true}};
    std::optional<Vorrang> vorrang = Vorrang{QStringLiteral("full"), QStringLiteral("debugfs")};
    QString gefragterOrdner;
    std::int64_t gefragteBytes = 0;
};

// One simulated machine. The tone, lock and priority fakes are built on uhr, so uhr has to stay
// declared before them: members are initialised in the order of their declaration. Settings take
// effect when pruefen() runs, so they must be made before it.
struct Umgebung {
    FakeUhr uhr;
    FakeTon ton{uhr};
    // Instead of the tone: one that cannot be heard, as without an audio device.
    StummerTon stumm;
    // Makes dienste() hand out stumm in place of ton. The audio answers in auskunft are separate
    // and have to be cleared as well for a machine wholly without sound.
    bool ohneTon = false;
    // Why there is no display; the rows for the screen and the lock repeat this text after "nicht
    // prüfbar: ". Left empty, both are measured.
    QString ohneAnzeige;
    FakeSperre sperre{uhr};
    // False makes the query for the system-wide lock answer no even while the fake lock is set, as
    // when another program holds the grab.
    bool grabGelingt = true;
    FakePrioritaet prioritaet{uhr};
    FesteAuskunft auskunft;
    // How late the k-th tick of a timer comes, in ms.
    std::function<double(int periodeMs, int k)> verspaetung = [](int, int) { return 0.0; };
    // One entry for each delivered tick, over the timers of all periods: whether the priority was
    // raised at that moment.
    std::vector<bool> angehobenBeimTakt;
    std::vector<std::pair<QString, int>> fortschritt;

    // The lambdas keep a pointer to this object, so it must stay in place and outlive the check
    // that uses them. pruefen() sees to that by keeping its Systempruefung local.
    Systempruefung::Dienste dienste()
    {
        // The values are matched by position, so their order has to follow that of Dienste. The
        // cast in the choice of tone gives both branches the common type Tongeber.
        return {uhr,
                [this](int periodeMs, const std::function<bool()>& takt) {
                    // Each measurement gets a fresh timer on the shared virtual clock; no real
                    // time passes, however long the measured span.
                    FakeZeitgeber timer(uhr, periodeMs);
                    bool weiter = true;
                    // The priority is noted before takt() runs, since the check may end its
                    // measurement inside that call. The value takt() returns says whether it wants
                    // another tick.
                    timer.setzeTaktHandler([&] {
                        angehobenBeimTakt.push_back(prioritaet.angehoben());
                        weiter = takt();
                    });
                    timer.setzeAktiv(true);
                    // k starts at 0 for every timer, so a case that delays k == 3 delays the
                    // fourth tick of each period. The loop goes on until takt() returns false.
                    for (int k = 0; weiter; ++k) {
                        // Read before the clock moves, because the lateness is counted from this
                        // tick's own due time. The timer is enabled above, so a due time exists.
                        const Zeit faellig = *timer.faellig();
                        // Puts the clock where a late tick would arrive: one due at 4000 ms with a
                        // lateness of 2.5 ms is delivered at 4002.5 ms.
                        uhr.stellen(faellig + std::chrono::duration_cast<Zeit>(
                                                  std::chrono::duration<double, std::milli>(
                                                      verspaetung(periodeMs, k))));
                        // ASSERT_TRUE leaves just this lambda, which must therefore return void. A
                        // tick that is not delivered is recorded as a failure and ends the loop,
                        // which would otherwise wait for a handler that does not run.
                        ASSERT_TRUE(timer.taktAusliefern());
                    }
                },
                ohneTon ? static_cast<Tongeber&>(stumm) : ton,
                sperre,
                [this] { return sperre.gesperrt() && grabGelingt; },
                prioritaet,
                auskunft};
    }
    // Runs the whole check once and returns its rows. The default of 7000 ms is a multiple of the
    // three periods and gives 70, 10 and 7 ticks for 100, 700 and 1000 ms. Progress is appended,
    // so a second run on the same object would add to the first one's entries.
    std::vector<Systempruefung::Zeile>
    pruefen(Millisekunden dauer = Millisekunden(7000),
            const QString& ordner = QStringLiteral("/labor/Auswertungen"))
    {
        Systempruefung::Optionen o;
        o.dauer = dauer;
        // The beep() row names this number, and BeepsHoldIsReportedAsItWas looks for "4 Töne" in
        // it.
        o.toene = 4;
        o.ablageOrdner = ordner;
        o.ohneAnzeige = ohneAnzeige;
        Systempruefung p(dienste(), o);
        return p.ausfuehren([this](const QString& s, int pr) { fortschritt.emplace_back(s, pr); });
    }
};

// Finds the first row whose text begins with anfang. The result refers into zeilen, so a caller
// that passes a temporary vector has to copy the row or use it up within the same expression.
const Systempruefung::Zeile& zeile(const std::vector<Systempruefung::Zeile>& zeilen,
                                   const QString& anfang)
{
    // The first match wins. "Ergebnisordner" alone fits both folder rows, so a test that means a
    // particular one has to give a longer beginning.
    for (const auto& z : zeilen)
        if (z.pruefung.startsWith(anfang))
            return z;
    // Static because it is returned by reference. ADD_FAILURE marks the test as failed but lets it
    // go on, and this row without a verdict gives the caller something valid to read.
    static const Systempruefung::Zeile keine{QStringLiteral("fehlt"), {}, {}, std::nullopt};
    ADD_FAILURE() << "no line " << anfang.toStdString();
    return keine;
}

// The lateness depends on the tick's number alone and is applied to all three periods. The verdict
// is expected of each of them, the exact text just of the 1000 ms row.
struct Verspaetungsfall {
    const char* name;
    std::function<double(int k)> verspaetung;
    const char* ergebnis1000;
    bool erfuellt;
};

class Takte : public ::testing::TestWithParam<Verspaetungsfall> {};

TEST_P(Takte, TheTimersLatenessIsReportedAsItWas)
{
    Umgebung u;
    const auto& f = GetParam();
    // Drops the period and passes on the tick's number. Holding f by reference is fine here, as
    // the parameter lives as long as the test.
    u.verspaetung = [&f](int, int k) { return f.verspaetung(k); };
    const auto zeilen = u.pruefen();
    for (int periode : {100, 700, 1000}) {
        // The space before "ms" matters: without it the beginning for 100 would also fit the row
        // for 1000.
        const auto& z = zeile(zeilen, QStringLiteral("Zeitgeber %1 ms").arg(periode));
        SCOPED_TRACE(z.pruefung.toStdString() + ": " + z.ergebnis.toStdString());
        EXPECT_EQ(z.erfuellt, f.erfuellt);
        // The number of ticks follows from the span: 7000 / 100 = 70, 7000 / 700 = 10 and 7000 /
        // 1000 = 7.
        EXPECT_TRUE(z.pruefung.endsWith(QStringLiteral("über %1 Takte").arg(7000 / periode)));
    }
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Zeitgeber 1000 ms")).ergebnis,
              QString::fromUtf8(f.ergebnis1000));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Takte,
    ::testing::Values(
        Verspaetungsfall{"Puenktlich", [](int) { return 0.0; },
                         "mittel 0,00 ms, p95 0,00 ms, max 0,00 ms", true},
        Verspaetungsfall{"Stets0_4", [](int) { return 0.4; },
                         "mittel 0,40 ms, p95 0,40 ms, max 0,40 ms", true},
        Verspaetungsfall{"Stets3", [](int) { return 3.0; },
                         "mittel 3,00 ms, p95 3,00 ms, max 3,00 ms", false},
        // Late on average: every tick 0.8 ms.
        Verspaetungsfall{"Mittel0_8", [](int) { return 0.8; },
                         "mittel 0,80 ms, p95 0,80 ms, max 0,80 ms", false},
        // One tick of seven 2.5 ms late: the maximum fails, the mean (0.36) would pass.
        Verspaetungsfall{"EinerSpaet", [](int k) { return k == 3 ? 2.5 : 0.0; },
                         "mittel 0,36 ms, p95 2,50 ms, max 2,50 ms", false},
        // A tick more than a whole period late is reported with all of its lateness.
        Verspaetungsfall{"UeberEinePeriode", [](int k) { return k == 2 ? 1001.5 : 0.0; },
                         "mittel 143,07 ms, p95 1.001,50 ms, max 1.001,50 ms", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The result gives the smallest and the largest deviation of the hold. As the fake adds the same
// error to each tone, the two are equal here.
struct Tonfall {
    double extraMs;
    const char* ergebnis;
    bool erfuellt;
};
class Toene : public ::testing::TestWithParam<Tonfall> {};

TEST_P(Toene, BeepsHoldIsReportedAsItWas)
{
    Umgebung u;
    u.ton.haltAbweichungMs = GetParam().extraMs;
    const auto zeilen = u.pruefen();
    const auto& z = zeile(zeilen, QStringLiteral("beep()"));
    EXPECT_EQ(z.ergebnis, QString::fromUtf8(GetParam().ergebnis));
    EXPECT_EQ(z.erfuellt, GetParam().erfuellt);
    EXPECT_TRUE(z.pruefung.contains(QStringLiteral("4 Töne")));
}

// The sign is kept in the text, and a hold that is too short counts as well: 0.5 ms short is not
// met, while 0.2 ms long is.
INSTANTIATE_TEST_SUITE_P(Faelle, Toene,
                         ::testing::Values(Tonfall{0.2, "0,20 ms bis 0,20 ms", true},
                                           Tonfall{1.5, "1,50 ms bis 1,50 ms", false},
                                           Tonfall{-0.5, "-0,50 ms bis -0,50 ms", false}));

// An eingang without a value means that no loopback was measured, and the row then goes by another
// name. An eingangErfuellt without a value means that the row must carry no verdict, which is
// different from false.
struct Einsatzfall {
    const char* name;
    std::vector<double> wandler;
    std::optional<std::vector<double>> eingang;
    bool wandlerzeitGemeldet;
    const char* wandlerErgebnis;
    bool wandlerErfuellt;
    const char* eingangErgebnis;
    std::optional<bool> eingangErfuellt;
};
class Einsaetze : public ::testing::TestWithParam<Einsatzfall> {};

// Planned tones' onsets against their due times: mean, spread and the largest deviation,
// judged against 0.5 ms for every tone and an SD of 0.2 ms.
TEST_P(Einsaetze, OnsetsAgainstTheirDueTimesAreReportedAndJudged)
{
    const Einsatzfall& f = GetParam();
    Umgebung u;
    u.auskunft.ton.einsatzWandlerMs = f.wandler;
    u.auskunft.ton.einsatzEingangMs = f.eingang;
    u.auskunft.ton.wandlerzeitGemeldet = f.wandlerzeitGemeldet;
    // Set in every case, also where a loopback was measured; there the row has to show the figures
    // and not this hint.
    u.auskunft.ton.hinweis = QStringLiteral("keine Rückführung (kein Eingang)");
    const auto zeilen = u.pruefen(Millisekunden(1000));
    const auto& w = zeile(zeilen, QStringLiteral("Ton: Einsatz am Wandler"));
    EXPECT_EQ(w.ergebnis, QString::fromUtf8(f.wandlerErgebnis));
    EXPECT_EQ(w.erfuellt, f.wandlerErfuellt);
    // The row's name depends on the loopback: with values it speaks of the input, without them of
    // the missing way back. Looking for the wrong one would fail in zeile().
    const auto& e = zeile(zeilen, f.eingang ? QStringLiteral("Ton: Einsatz am Eingang")
                                            : QStringLiteral("Ton: Einsatz über die Rückführung"));
    EXPECT_EQ(e.ergebnis, QString::fromUtf8(f.eingangErgebnis));
    EXPECT_EQ(e.erfuellt, f.eingangErfuellt);
    // The start tone's lead after the ENTER, the run's zero, is for information.
    const auto& start = zeile(zeilen, QStringLiteral("Startton (Nullpunkt des Laufs)"));
    // Both figures are the defaults of FesteAuskunft, which no case changes, so the row has to be
    // the same whatever the onsets are.
    EXPECT_EQ(start.ergebnis, QStringLiteral("8,00 ms (Gerät meldet 4,00 ms)"));
    EXPECT_FALSE(start.erfuellt.has_value());
}

// The SD divides by the number of tones, not by one less: for 0, 0, 0 and 0.6 the mean is 0.15,
// the squares sum to 0.27, and the root of 0.27 / 4 is 0.26. The maximum is taken without its
// sign, so a single -0.45 gives "max 0,45" and is still met. An empty list of converter onsets is
// not met, while a missing loopback has no verdict.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Einsaetze,
    ::testing::Values(
        Einsatzfall{"Puenktlich",
                    {0.01, -0.01},
                    std::vector<double>{0.1, 0.1},
                    true,
                    "mittel 0,00 ms, SD 0,01 ms, max 0,01 ms",
                    true,
                    "mittel 0,10 ms, SD 0,00 ms, max 0,10 ms",
                    true},
        // Each within 0.5 ms, but spread too far.
        Einsatzfall{"ZuGestreut",
                    {0.0},
                    std::vector<double>{0.3, -0.3},
                    true,
                    "mittel 0,00 ms, SD 0,00 ms, max 0,00 ms",
                    true,
                    "mittel 0,00 ms, SD 0,30 ms, max 0,30 ms",
                    false},
        // One tone of four 0.6 ms late: the largest deviation fails.
        Einsatzfall{"EinerZuSpaet",
                    {0.0, 0.0, 0.0, 0.6},
                    std::vector<double>{-0.45},
                    true,
                    "mittel 0,15 ms, SD 0,26 ms, max 0,60 ms",
                    false,
                    "mittel -0,45 ms, SD 0,00 ms, max 0,45 ms",
                    true},
        Einsatzfall{"OhneWandlerzeit",
                    {},
                    std::nullopt,
                    false,
                    "das Gerät meldet keine Wandlerzeit: die Töne beginnen, so früh der Strom "
                    "es erlaubt; der Nullpunkt eines Laufs (der Startton) ebenso",
                    false,
                    "keine Rückführung (kein Eingang)",
                    std::nullopt},
        Einsatzfall{"KeinBericht",
                    {},
                    std::nullopt,
                    true,
                    "keine Messung",
                    false,
                    "keine Rückführung (kein Eingang)",
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A count names its unit in the singular for one, in the plural for any other.
struct Zaehlfall {
    const char* name;
    int dauerMs;
    // The whole expected text of the row. Its part before the colon also serves to find the row.
    const char* zeile;
};

class Zaehlungen : public ::testing::TestWithParam<Zaehlfall> {};

TEST_P(Zaehlungen, OneTickIsSingularAndMoreArePlural)
{
    Umgebung u;
    const QString erwartet = QString::fromUtf8(GetParam().zeile);
    const auto zeilen = u.pruefen(Millisekunden(GetParam().dauerMs));
    // Looks the row up by the text before the first colon, such as "Zeitgeber 1000 ms", and then
    // compares all of it. A wrong count or plural thus shows as a difference between two texts and
    // not as a missing row.
    EXPECT_EQ(zeile(zeilen, erwartet.section(QLatin1Char(':'), 0, 0)).pruefung, erwartet);
}

// The count is the span divided by the period, but at least one: 1000 / 100 gives 10, 2000 / 1000
// gives 2, and 100 ms is shorter than one period of 700 ms and still measures 1 tick.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Zaehlungen,
    ::testing::Values(Zaehlfall{"EinTakt", 1000, "Zeitgeber 1000 ms: Verspätung über 1 Takt"},
                      Zaehlfall{"ZweiTakte", 2000, "Zeitgeber 1000 ms: Verspätung über 2 Takte"},
                      Zaehlfall{"KuerzerAlsEinePeriode", 100,
                                "Zeitgeber 700 ms: Verspätung über 1 Takt"},
                      Zaehlfall{"VieleTakte", 1000, "Zeitgeber 100 ms: Verspätung über 10 Takte"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a row falls short it says what the laboratory can do, below the table; a row that is
// met, or does not apply on this system, says nothing.
struct Abhilfefall {
    const char* name;
    Laufprioritaet::Stufe gewaehrt;
    // No value means that the question does not arise on this system and the row is left out. A
    // value with an empty mode keeps the row and makes it "nicht prüfbar".
    std::optional<Systemauskunft::Vorrang> vorrang;
    // Here too no value leaves the row out, whereas an empty list keeps it and reports that no
    // server was found.
    std::optional<std::vector<Systemauskunft::Planung>> server;
    const char* kernelBewertung; // "" without a row
    const char* serverErgebnis;  // "" without a row
    // The first word of each row that must offer advice, in the order of the table.
    std::vector<const char*> abhilfen;
};

class Abhilfen : public ::testing::TestWithParam<Abhilfefall> {};

TEST_P(Abhilfen, ARowThatFallsShortSaysWhatToDo)
{
    const Abhilfefall& f = GetParam();
    Umgebung u;
    u.prioritaet.setzeGewaehrt(f.gewaehrt);
    u.auskunft.vorrang = f.vorrang;
    u.auskunft.server = f.server;
    const auto zeilen = u.pruefen(Millisekunden(1000));
    // Unlike zeile() this returns null without a failure, because in some cases the row is meant
    // to be absent. The pointer leads into zeilen.
    const auto finden = [&](const QString& anfang) -> const Systempruefung::Zeile* {
        for (const auto& z : zeilen)
            if (z.pruefung.startsWith(anfang))
                return &z;
        return nullptr;
    };
    const Systempruefung::Zeile* kernel = finden(QStringLiteral("Kernel"));
    // Compares the first character of the expected text with the terminating zero, so "" stands
    // for no row. ASSERT stops the test here if presence and expectation differ.
    ASSERT_EQ(kernel != nullptr, *f.kernelBewertung != 0);
    if (kernel) {
        // nichtPruefbar has to be asked first: such a row has no verdict, and value_or(false)
        // would turn that into "NICHT erfüllt".
        EXPECT_EQ(kernel->nichtPruefbar              ? QStringLiteral("nicht prüfbar")
                  : kernel->erfuellt.value_or(false) ? QStringLiteral("erfüllt")
                                                     : QStringLiteral("NICHT erfüllt"),
                  QString::fromUtf8(f.kernelBewertung));
    }
    const Systempruefung::Zeile* server = finden(QStringLiteral("Anzeigeserver"));
    ASSERT_EQ(server != nullptr, *f.serverErgebnis != 0);
    if (server) {
        EXPECT_EQ(server->ergebnis, QString::fromUtf8(f.serverErgebnis));
        EXPECT_FALSE(server->erfuellt.has_value()) << "the laboratory's choice, not a verdict";
    }
    // Collects the text up to the first space, which is why the expected words are "Priorität" but
    // "Kernel:" and "Anzeigeserver:" with their colons. Comparing the lists checks both which rows
    // advise and their order.
    QStringList mitAbhilfe;
    for (const auto& z : zeilen)
        if (!z.abhilfe.isEmpty())
            mitAbhilfe << z.pruefung.section(QLatin1Char(' '), 0, 0);
    QStringList erwartet;
    for (const char* a : f.abhilfen)
        erwartet << QString::fromUtf8(a);
    EXPECT_EQ(mitAbhilfe, erwartet);
    const QString text = Systempruefung::alsText(zeilen, QStringLiteral("Titel"));
    // The heading may stand in the text just when at least one row has advice.
    EXPECT_EQ(text.contains(QStringLiteral("Was sich verbessern lässt:")), !erwartet.isEmpty());
    // The limit covers the advice below the table as well. Within this loop the variable hides the
    // function zeile().
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        EXPECT_LE(zeile.size(), 80) << zeile.toStdString();
}

using Stufe = Laufprioritaet::Stufe;
// The two servers differ in their scheduling alone. The row shows the nice value for SCHED_OTHER
// and the priority for SCHED_FIFO, and the first of them calls for advice.
const Systemauskunft::Planung xorg{
    QStringLiteral("Xorg"), 812, QStringLiteral("SCHED_OTHER"), 0, 0, false};
const Systemauskunft::Planung xorgEchtzeit{
    QStringLiteral("Xorg"), 812, QStringLiteral("SCHED_FIFO"), 5, 0, true};
const Systemauskunft::Vorrang ohneVorrang{QStringLiteral("none"),
                                          QStringLiteral("Kernel-Befehlszeile preempt=none")};
const Systemauskunft::Vorrang voll{QStringLiteral("full"), QStringLiteral("debugfs")};

// AllesGut is the base, and the next three cases each worsen one of its inputs, so that exactly
// one row advises. VorrangUnbekannt shows that what cannot be determined brings no advice.
// AllesKnapp worsens all three and shows that a merely raised priority falls short too.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Abhilfen,
    ::testing::Values(
        Abhilfefall{"AllesGut",
                    Stufe::Echtzeit,
                    voll,
                    std::vector<Systemauskunft::Planung>{xorgEchtzeit},
                    "erfüllt",
                    "Xorg (PID 812): SCHED_FIFO 5",
                    {}},
        Abhilfefall{"OhneEchtzeit",
                    Stufe::Normal,
                    voll,
                    std::vector<Systemauskunft::Planung>{xorgEchtzeit},
                    "erfüllt",
                    "Xorg (PID 812): SCHED_FIFO 5",
                    {"Priorität"}},
        Abhilfefall{"KernelOhneVorrang",
                    Stufe::Echtzeit,
                    ohneVorrang,
                    std::vector<Systemauskunft::Planung>{xorgEchtzeit},
                    "NICHT erfüllt",
                    "Xorg (PID 812): SCHED_FIFO 5",
                    {"Kernel:"}},
        Abhilfefall{"AnzeigeserverNormal",
                    Stufe::Echtzeit,
                    voll,
                    std::vector<Systemauskunft::Planung>{xorg},
                    "erfüllt",
                    "Xorg (PID 812): SCHED_OTHER, nice 0",
                    {"Anzeigeserver:"}},
        Abhilfefall{"VorrangUnbekannt",
                    Stufe::Echtzeit,
                    Systemauskunft::Vorrang{QString(), QStringLiteral("nicht lesbar")},
                    std::vector<Systemauskunft::Planung>{},
                    "nicht prüfbar",
                    "nicht prüfbar: kein X-Server und kein Compositor gefunden",
                    {}},
        // Windows: neither row applies.
        Abhilfefall{"OhneBeides", Stufe::Echtzeit, std::nullopt, std::nullopt, "", "", {}},
        Abhilfefall{"AllesKnapp",
                    Stufe::Erhoeht,
                    ohneVorrang,
                    std::vector<Systemauskunft::Planung>{xorg},
                    "NICHT erfüllt",
                    "Xorg (PID 812): SCHED_OTHER, nice 0",
                    {"Priorität", "Kernel:", "Anzeigeserver:"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a display the screen and the lock are not measured and say why; the rest is, and
// the table counts them apart from the verdicts.
TEST(Systempruefung, WithoutADisplayScreenAndLockAreNotMeasurableAndSayWhy)
{
    Umgebung u;
    u.ohneAnzeige = QStringLiteral("keine Anzeige");
    const auto zeilen = u.pruefen(Millisekunden(1000));
    for (const char* name : {"Bildschirm", "Systemweite Eingabesperre"}) {
        const auto& z = zeile(zeilen, QString::fromUtf8(name));
        EXPECT_EQ(z.ergebnis, QStringLiteral("nicht prüfbar: keine Anzeige")) << name;
        EXPECT_EQ(z.erfuellt, std::nullopt) << name;
        EXPECT_TRUE(z.nichtPruefbar) << name;
    }
    // No change at all: the lock must not even be tried without a display.
    EXPECT_TRUE(u.sperre.wechsel().empty());
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Zeitgeber 100 ms")).erfuellt, true);
    EXPECT_EQ(zeile(zeilen, QStringLiteral("beep()")).erfuellt, true);
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner: 16 MB")).erfuellt, true);
    const QString text = Systempruefung::alsText(zeilen, QStringLiteral("Titel"));
    EXPECT_TRUE(text.contains(QStringLiteral("| nicht prüfbar\n"))) << text.toStdString();
    // The ten are the priority, the kernel, three timers, beep(), two onset rows and two folder
    // rows. Rows for information are not counted.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n10 erfüllt, 0 nicht erfüllt, 2 nicht prüfbar.\n")))
        << text.toStdString();
}

// A tone that cannot be heard returns at once: no tone line may call that met.
TEST(Systempruefung, WithoutAnAudioDeviceNoToneLineIsMet)
{
    Umgebung u;
    // Both sides are needed: the silent tone for the measurement of beep(), and the emptied audio
    // answers for the rows that rest on them.
    u.ohneTon = true;
    u.auskunft.ton = {};
    u.auskunft.ton.hinweis = QStringLiteral("Kein Audioausgabegerät");
    const auto zeilen = u.pruefen(Millisekunden(1000));
    const auto& halt = zeile(zeilen, QStringLiteral("beep()"));
    EXPECT_TRUE(halt.nichtPruefbar);
    EXPECT_EQ(halt.ergebnis,
              QStringLiteral("nicht prüfbar: kein Audiogerät, es erklingt kein Ton"));
    for (const auto& z : zeilen) {
        if (z.pruefung.startsWith(QStringLiteral("beep()")) ||
            z.pruefung.startsWith(QStringLiteral("Ton")) ||
            z.pruefung.startsWith(QStringLiteral("Audio")) ||
            z.pruefung.startsWith(QStringLiteral("Startton"))) {
            // Allows false as well as no verdict, since an empty optional also differs from true.
            EXPECT_NE(z.erfuellt, true) << z.pruefung.toStdString();
        }
    }
}

TEST(Systempruefung, WithoutAnOutputDeviceTheAudioLineSaysSo)
{
    // Just the answers about the device are emptied here; the tone fake stays audible. The
    // device's row, otherwise for information, must then carry a real "not met".
    Umgebung stumm;
    stumm.auskunft.ton = {};
    stumm.auskunft.ton.hinweis = QStringLiteral("Kein Audioausgabegerät");
    const auto zeilen = stumm.pruefen(Millisekunden(1000));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Audiogerät")).ergebnis,
              QStringLiteral("Kein Audioausgabegerät"));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Audiogerät")).erfuellt, false);
}

// Long texts wrap within their columns; no line of the table is wider than a terminal's 80
// columns, and nothing of a text is lost.
TEST(Systempruefung, TheTableFitsEightyColumns)
{
    Umgebung u;
    u.auskunft.ton.geraet = QStringLiteral("HDA Intel PCH: ALC892 Analog (hw:0,0) (ALSA)");
    const QString ordner =
        QStringLiteral("/home/versuchsleitung/Dokumente/Korvelin/Auswertungen_Schlaflabor_2027");
    const auto zeilen = u.pruefen(Millisekunden(1000), ordner);
    const QString text = Systempruefung::alsText(zeilen, QStringLiteral("Titel"));
    const QStringList linien = text.split(QLatin1Char('\n'));
    for (const QString& l : linien)
        EXPECT_LE(l.size(), 80) << l.toStdString();
    // The folder's line, column by column over its continuation lines.
    const auto beginn = std::find_if(linien.begin(), linien.end(), [](const QString& l) {
        // The folder is too long to share a line with the word before it, so the row's first line
        // holds "Ergebnisordner" alone in its first column.
        return l.section(QLatin1Char('|'), 0, 0).trimmed() == QStringLiteral("Ergebnisordner");
    });
    ASSERT_NE(beginn, linien.end()) << text.toStdString();
    // The first line carries the verdict, its continuation lines none.
    QString pruefung = beginn->section(QLatin1Char('|'), 0, 0).trimmed();
    // Continuation lines still have the column bars but nothing in the fourth column, the
    // verdict's. The first line with a verdict there begins the next row and ends the loop.
    for (auto it = beginn + 1; it != linien.end() && it->contains(QLatin1Char('|')) &&
                               it->section(QLatin1Char('|'), 3).trimmed().isEmpty();
         ++it)
        pruefung += it->section(QLatin1Char('|'), 0, 0).trimmed();
    // The pieces are trimmed and joined without spaces, so the expected text loses its spaces too.
    // This holds as long as both spaces of the row's text fall on a line break.
    EXPECT_EQ(pruefung,
              QString(QStringLiteral("Ergebnisordner ") + ordner + QStringLiteral(": frei"))
                  .remove(QLatin1Char(' ')));
}

TEST(Systempruefung, TheLockIsTakenAndReleasedOrReportedAsImpossible)
{
    Umgebung u;
    // A copy, not a reference: the vector that pruefen() returns is gone at the end of this
    // statement.
    auto z = zeile(u.pruefen(Millisekunden(1000)), QStringLiteral("Systemweite Eingabesperre"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("gesetzt und gelöst"));
    EXPECT_EQ(z.erfuellt, true);
    // Exactly two changes, one to set the lock and one to release it; a third would mean that the
    // check touched it again.
    ASSERT_EQ(u.sperre.wechsel().size(), 2u);
    EXPECT_FALSE(u.sperre.gesperrt());

    Umgebung ohneGrab;
    ohneGrab.grabGelingt = false;
    z = zeile(ohneGrab.pruefen(Millisekunden(1000)), QStringLiteral("Systemweite Eingabesperre"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("ließ sich nicht setzen"));
    EXPECT_EQ(z.erfuellt, false);
    // The fake lock was set although the grab was refused, so the check has to release it on this
    // path as well.
    EXPECT_FALSE(ohneGrab.sperre.gesperrt());

    // In the Korvelin session the row says that the lock holds the whole input.
    Umgebung korvelin;
    korvelin.auskunft.sperre = {true, QString(), true, QStringLiteral("ganz")};
    z = zeile(korvelin.pruefen(Millisekunden(1000)), QStringLiteral("Systemweite Eingabesperre"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("gesetzt und gelöst, ganz"));
    EXPECT_EQ(z.erfuellt, true);

    // On a Wayland desktop the grab is set and released, but the desktop stays out of reach.
    Umgebung desktop;
    // The third value is what fails the row: the lock is set and released as usual, and the last
    // text is appended to the result.
    desktop.auskunft.sperre = {true, QString(), false, QStringLiteral("nur eigene Fenster")};
    z = zeile(desktop.pruefen(Millisekunden(1000)), QStringLiteral("Systemweite Eingabesperre"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("gesetzt und gelöst, nur eigene Fenster"));
    EXPECT_EQ(z.erfuellt, false);
    EXPECT_EQ(desktop.sperre.wechsel().size(), 2u);

    Umgebung wayland;
    // With the first value false the check must leave the lock alone and give the second as the
    // reason.
    wayland.auskunft.sperre = {false, QStringLiteral("Wayland"), false, QString()};
    z = zeile(wayland.pruefen(Millisekunden(1000)), QStringLiteral("Systemweite Eingabesperre"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("nicht möglich: Wayland"));
    EXPECT_EQ(z.erfuellt, false);
    EXPECT_TRUE(wayland.sperre.wechsel().empty());
}

TEST(Systempruefung, TimersAreMeasuredRaisedAndThePriorityIsLoweredAfterwards)
{
    Umgebung u;
    const auto zeilen = u.pruefen(Millisekunden(1000));
    const auto& z = zeile(zeilen, QStringLiteral("Priorität"));
    EXPECT_EQ(z.erfuellt, true);
    EXPECT_EQ(z.ergebnis, QStringLiteral("Echtzeit (Attrappe)"));
    // Needed before the count below, which would also be zero if no tick had come.
    ASSERT_FALSE(u.angehobenBeimTakt.empty());
    EXPECT_EQ(std::count(u.angehobenBeimTakt.begin(), u.angehobenBeimTakt.end(), false), 0);
    // Raised during each tick and lowered by the end: the check must not leave the process at the
    // higher priority.
    EXPECT_FALSE(u.prioritaet.angehoben());

    Umgebung normal;
    normal.prioritaet.setzeGewaehrt(Laufprioritaet::Stufe::Normal);
    EXPECT_EQ(zeile(normal.pruefen(Millisekunden(1000)), QStringLiteral("Priorität")).erfuellt,
              false);
}

TEST(Systempruefung, ScreenAndResultsFolderAreJudged)
{
    Umgebung u;
    auto zeilen = u.pruefen(Millisekunden(1000));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Bildschirm")).ergebnis,
              QStringLiteral("1920 × 1080 Pixel, 60,0 Hz (HDMI-1)"));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Bildschirm")).erfuellt, true);
    EXPECT_EQ(u.auskunft.gefragterOrdner, QStringLiteral("/labor/Auswertungen"));
    EXPECT_EQ(u.auskunft.gefragteBytes, Systempruefung::probeBytes);
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner /labor/Auswertungen: frei")).ergebnis,
              QStringLiteral("20.480 MB"));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner: 16 MB")).ergebnis,
              QStringLiteral("12,0 ms / 40,0 ms"));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner: 16 MB")).erfuellt, true);

    // Three faults at once are enough, because each belongs to a row of its own: the frame rate to
    // the screen, the free space and the time for saving to the two folder rows.
    Umgebung schlecht;
    schlecht.auskunft.schirm.bildrate = 30.0;
    schlecht.auskunft.platte.freiBytes = 100LL * 1024 * 1024;
    schlecht.auskunft.platte.sichernMs = 1500.0;
    zeilen = schlecht.pruefen(Millisekunden(1000));
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Bildschirm")).erfuellt, false);
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner /labor/Auswertungen: frei")).erfuellt,
              false);
    EXPECT_EQ(zeile(zeilen, QStringLiteral("Ergebnisordner: 16 MB")).erfuellt, false);

    Umgebung unbekannt;
    // A negative size stands for unknown. The row says so and is not met, rather than showing -1
    // as a size.
    unbekannt.auskunft.platte.freiBytes = -1;
    zeilen = unbekannt.pruefen(Millisekunden(1000));
    // Refers into zeilen and is valid until zeilen is assigned again further down.
    const auto& frei = zeile(zeilen, QStringLiteral("Ergebnisordner /labor/Auswertungen: frei"));
    EXPECT_EQ(frei.ergebnis, QStringLiteral("unbekannt"));
    EXPECT_EQ(frei.erfuellt, false);

    Umgebung gesperrt;
    gesperrt.auskunft.platte = {false, QStringLiteral("Keine Berechtigung"), 0, 0, 0};
    zeilen = gesperrt.pruefen(Millisekunden(1000));
    const auto& z = zeile(zeilen, QStringLiteral("Ergebnisordner"));
    EXPECT_EQ(z.ergebnis, QStringLiteral("nicht beschreibbar: Keine Berechtigung"));
    EXPECT_EQ(z.erfuellt, false);
}

TEST(Systempruefung, ProgressRisesToAHundredAndTheTableCountsTheVerdicts)
{
    Umgebung u;
    // Makes the hold of beep() the one row that is not met, so that the closing line has something
    // to count on both sides.
    u.ton.haltAbweichungMs = 1.5;
    const auto zeilen = u.pruefen(Millisekunden(2000));
    ASSERT_FALSE(u.fortschritt.empty());
    // Progress may stand still between two steps but not go back. The comparison starts at 1
    // because each entry is held against the one before it.
    for (std::size_t i = 1; i < u.fortschritt.size(); ++i)
        EXPECT_GE(u.fortschritt[i].second, u.fortschritt[i - 1].second) << i;
    EXPECT_EQ(u.fortschritt.back(), std::make_pair(QStringLiteral("fertig"), 100));
    const QString text = Systempruefung::alsText(zeilen, QStringLiteral("Titel"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Titel\n\nPrüfung ")));
    EXPECT_TRUE(text.contains(QStringLiteral("| NICHT erfüllt\n")));
    // Priority, the kernel, three timers, screen, lock, two folder lines and the two onset
    // lines met; the tone's hold not; the device, the start tone's latency and the display
    // server are for information.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n11 erfüllt, 1 nicht erfüllt.\n")))
        << text.toStdString();
}

} // namespace
} // namespace korvelin
