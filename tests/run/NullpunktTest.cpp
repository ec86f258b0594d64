// A run counts from the start tone's first sample, which the stream can place no earlier than
// its lead after the ENTER: every tick, tone, lock, colour change, key time and the end keep
// their distance from that sound as the participant hears it.
#include "results/Ergebnisdatei.h"
#include "tests/support/IdealerAblauf.h"
#include "tests/support/LaufUmgebung.h"
#include "tests/support/Testlauf.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

struct Nullpunktfall {
    const char* name;
    int test, pause, wiederholungen;
    long long vorlaufMs;
    // How long the handler works before it asks for the start tone (paint and grab).
    long long handlerMs;
};

class Nullpunkt : public ::testing::TestWithParam<Nullpunktfall> {};

constexpr long long kEnterMs = 1000;

TEST_P(Nullpunkt, TheWholeRunCountsFromTheStartTonesFirstSample)
{
    const Nullpunktfall f = GetParam();
    LaufUmgebung u;
    u.einstellungen.TestIntervall = static_cast<std::uint8_t>(f.test);
    u.einstellungen.PausenIntervall = static_cast<std::uint8_t>(f.pause);
    u.einstellungen.Wiederholungen = static_cast<std::uint8_t>(f.wiederholungen);
    u.ton.vorlauf = ms(f.vorlaufMs);
    bool start = true;
    u.ton.beimTon = [&] { start = false; };
    std::vector<std::pair<std::string, long long>> bilder;
    u.anzeige.setzeBeobachter([&](const QString& was) {
        if (start && was == QStringLiteral("Zeichnen"))
            u.uhr.vorstellen(ms(f.handlerMs));
        bilder.emplace_back(was.toStdString(), alsMs(u.uhr.jetzt()));
    });
    u.zeigenUndStarten(ms(kEnterMs));
    const long long null = kEnterMs + f.vorlaufMs;
    // Keys in trial 1: one during the start tone's sound after the 900 ms from the ENTER have
    // passed (locked out while it sounds), one right at its end, one later on.
    const long long imTon = kEnterMs + 900 + f.vorlaufMs / 2;
    const std::vector<long long> tasten{null + 900, null + 900 + (f.test * 1000 - 900) / 2};
    if (f.vorlaufMs > 0)
        u.schleife.tastePlanen(ms(imTon), '4');
    for (const long long t : tasten)
        u.schleife.tastePlanen(ms(t), '1');
    u.bisRuhe();

    const auto ideal = modell::IdealerAblauf::berechnen(ms(kEnterMs), 1000, f.test, f.pause,
                                                        f.wiederholungen, ms(f.vorlaufMs));
    ASSERT_EQ(alsMs(ideal.null), null);

    // The start tone: planned for the ENTER plus the lead, its hold and the lock end with it.
    const auto& toene = u.ton.toene();
    ASSERT_EQ(toene.size(), ideal.toene.size());
    EXPECT_EQ(alsMs(toene[0].beginn), null);
    EXPECT_EQ(alsMs(toene[0].ende), null + 900);
    ASSERT_TRUE(toene[0].geplantFuer.has_value()) << "placed as every other tone";
    EXPECT_EQ(alsMs(*toene[0].geplantFuer), null);
    for (std::size_t i = 0; i < toene.size(); ++i) {
        EXPECT_EQ(alsMs(toene[i].beginn), alsMs(ideal.toene[i].beginn)) << "tone " << i + 1;
        EXPECT_EQ(toene[i].frequenzHz, ideal.toene[i].hz) << "tone " << i + 1;
    }
    ASSERT_EQ(u.takte.size(), ideal.takte.size());
    for (std::size_t i = 0; i < u.takte.size(); ++i)
        EXPECT_EQ(u.takte[i].ms, alsMs(ideal.takte[i].zeit)) << "tick " << i + 1;
    const auto& wechsel = u.sperre.wechsel();
    ASSERT_EQ(wechsel.size(), ideal.sperre.size());
    EXPECT_EQ(alsMs(wechsel[0].zeit), kEnterMs + f.handlerMs) << "locked while it is handled";
    for (std::size_t i = 1; i < wechsel.size(); ++i) {
        EXPECT_EQ(alsMs(wechsel[i].zeit), alsMs(ideal.sperre[i].zeit)) << "lock change " << i + 1;
        EXPECT_EQ(wechsel[i].gesperrt, ideal.sperre[i].gesperrt) << "lock change " << i + 1;
    }
    // Colour changes: the paint after each switch tone; the end message at the last tone's end.
    std::vector<long long> farbe;
    long long ende = -1;
    for (std::size_t i = 0; i + 1 < bilder.size(); ++i) {
        if ((bilder[i].first == "Pause" || bilder[i].first == "Test") &&
            bilder[i + 1].first == "Zeichnen" && bilder[i].second > kEnterMs)
            farbe.push_back(bilder[i + 1].second);
        if (bilder[i].first == "Ende")
            ende = bilder[i].second;
    }
    std::vector<long long> farbeIdeal;
    for (const Zeit b : ideal.bildwechsel)
        farbeIdeal.push_back(alsMs(b));
    EXPECT_EQ(farbe, farbeIdeal);
    EXPECT_EQ(ende, alsMs(ideal.dateiUndEnde));

    // The files: every trial from its start, the keys from the start tone's first sample.
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    const Laufdaten& d = u.ablage.geschrieben()[0];
    EXPECT_EQ(alsMs(d.beginnMonoton), null);
    std::vector<long long> beginne, beginneIdeal;
    for (const Zeit z : d.durchgangsBeginn)
        beginne.push_back(alsMs(z));
    for (const Zeit z : ideal.durchgangsBeginn)
        beginneIdeal.push_back(alsMs(z));
    EXPECT_EQ(beginne, beginneIdeal);
    const auto z = zeilen(geschrieben(TastenzeitenSchreiben, d));
    ASSERT_EQ(static_cast<std::size_t>(z.size()), 1 + tasten.size())
        << "the key during the start tone's sound is locked out";
    for (std::size_t i = 0; i < tasten.size(); ++i) {
        const QList<QByteArray> felder = z[static_cast<qsizetype>(i + 1)].split(';');
        ASSERT_GE(felder.size(), 8);
        EXPECT_EQ(felder[6].toLongLong(), tasten[i] - null) << "Zeit seit Start, key " << i + 1;
        EXPECT_EQ(felder[7].toLongLong(), tasten[i] - null) << "Zeit im Durchgang, key " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Nullpunkt,
    ::testing::Values(Nullpunktfall{"Vorlauf30", 3, 5, 2, 30, 0},
                      // The first tick's switch tone planned before the start tone is called.
                      Nullpunktfall{"EinSekundeVorlauf30", 1, 1, 3, 30, 0},
                      // The handler's paint and grab take 4 ms: the zero still counts from the
                      // ENTER.
                      Nullpunktfall{"HandlerArbeitetVorlauf45", 2, 6, 2, 45, 4},
                      // A tone that plays at once: the zero is the ENTER.
                      Nullpunktfall{"OhneVorlauf", 2, 4, 2, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvelin::test
