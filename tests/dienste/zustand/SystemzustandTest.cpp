// The kernel's preemption model and a process's scheduling, from what Linux tells, on the
// forms each source takes; and on this machine's own files.
#include "dienste/Systemzustand.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace korvelin {
namespace {

struct Vorrangfall {
    const char* name;
    const char* debugfs;
    const char* befehlszeile;
    const char* konfiguration;
    const char* version;
    const char* modell;
};

class Vorraenge : public ::testing::TestWithParam<Vorrangfall> {};

TEST_P(Vorraenge, TheModelInUseIsRead)
{
    const Vorrangfall& f = GetParam();
    const Systemauskunft::Vorrang v =
        vorrangAus(QString::fromUtf8(f.debugfs), QString::fromUtf8(f.befehlszeile),
                   QString::fromUtf8(f.konfiguration), QString::fromUtf8(f.version));
    EXPECT_EQ(v.modell, QString::fromUtf8(f.modell)) << v.quelle.toStdString();
    EXPECT_FALSE(v.quelle.isEmpty());
}

constexpr const char* dynamisch = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.123-1 (2025-01-02)";
constexpr const char* debianKonfig = "CONFIG_PREEMPT_BUILD=y\n# CONFIG_PREEMPT_NONE is not set\n"
                                     "CONFIG_PREEMPT_VOLUNTARY=y\n# CONFIG_PREEMPT is not set\n"
                                     "CONFIG_PREEMPT_COUNT=y\nCONFIG_PREEMPT_DYNAMIC=y\n";

INSTANTIATE_TEST_SUITE_P(
    Faelle, Vorraenge,
    ::testing::Values(
        // The scheduler's own file names the model in parentheses and wins over the rest.
        Vorrangfall{"Debugfs", "none voluntary (full)\n", "preempt=none", debianKonfig, dynamisch,
                    "full"},
        Vorrangfall{"BefehlszeileNone", "", "quiet preempt=none splash", debianKonfig, dynamisch,
                    "none"},
        Vorrangfall{"BefehlszeileFull", "", "BOOT_IMAGE=/vmlinuz preempt=full", "", dynamisch,
                    "full"},
        // Debian's kernels boot voluntary unless told otherwise.
        Vorrangfall{"DebianVoreinstellung", "", "quiet", debianKonfig, dynamisch, "voluntary"},
        // A kernel that cannot switch ignores the switch: its build decides.
        Vorrangfall{"FesterKernelIgnoriertSchalter", "", "preempt=full", "CONFIG_PREEMPT_NONE=y\n",
                    "#1 SMP Debian", "none"},
        Vorrangfall{"Echtzeitkernel", "", "", "", "#1 SMP PREEMPT_RT Debian 6.1.123-1", "rt"},
        Vorrangfall{"NurVersionVoll", "", "", "", "#1 SMP PREEMPT Tue Jan 1", "full"},
        // Switchable, but neither the choice nor the build's default is readable.
        Vorrangfall{"NichtLesbar", "", "quiet", "", dynamisch, ""},
        // A word that merely contains the option is not the option.
        Vorrangfall{"KeinEchterSchalter", "", "xpreempt=full", debianKonfig, dynamisch,
                    "voluntary"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Planung, AStatLineGivesPolicyPriorityAndNice)
{
    // A name with spaces and parentheses ends at the last ")"; then state is field 3.
    QString zeile = QStringLiteral("812 (X (main) srv) S");
    for (int feld = 4; feld <= 52; ++feld)
        zeile += QLatin1Char(' ') + QString::number(feld == 19   ? -5
                                                    : feld == 40 ? 5
                                                    : feld == 41 ? 1
                                                                 : 0);
    const auto p = planungAusStat(zeile);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->pid, 812);
    EXPECT_EQ(p->name, QStringLiteral("X (main) srv"));
    EXPECT_EQ(p->nice, -5);
    EXPECT_EQ(p->prioritaet, 5);
    EXPECT_EQ(p->politik, QStringLiteral("SCHED_FIFO"));
    EXPECT_TRUE(p->echtzeit);

    EXPECT_FALSE(planungAusStat(QString()).has_value());
    EXPECT_FALSE(planungAusStat(QStringLiteral("812 (Xorg) S 1 2 3")).has_value());
    EXPECT_FALSE(planungAusStat(QStringLiteral("x (Xorg) S")).has_value());
}

TEST(Planung, ThisProcessIsReadAsTheKernelSchedulesIt)
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const auto p = planungAusStat(QString::fromUtf8(stat.readAll()));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->pid, ::getpid());
    EXPECT_EQ(p->politik, QStringLiteral("SCHED_OTHER"));
    EXPECT_FALSE(p->echtzeit);
    // The kernel's own files give a model or say why not, never nothing at all.
    const auto v = kernelvorrang();
    ASSERT_TRUE(v.has_value());
    EXPECT_FALSE(v->quelle.isEmpty());
}

} // namespace
} // namespace korvelin
