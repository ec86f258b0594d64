/*
 * Interprets what the kernel says about scheduling, working only on strings handed in and reading
 * no file itself. One function takes a process's policy, priority and nice value out of its stat
 * line, the other finds the preemption model by asking four sources in order of reliability.
 * Unusable input gives an empty result, not an error.
 */
#include "dienste/Systemzustand.h"

#include <QRegularExpression>
#include <QStringList>

namespace korvelin {

namespace {

// The numbers are Linux's policy numbers as the stat line carries them. 0 and any number not
// listed become SCHED_OTHER.
QString politikName(int politik)
{
    switch (politik) {
    case 1:
        return QStringLiteral("SCHED_FIFO");
    case 2:
        return QStringLiteral("SCHED_RR");
    case 3:
        return QStringLiteral("SCHED_BATCH");
    case 5:
        return QStringLiteral("SCHED_IDLE");
    case 6:
        return QStringLiteral("SCHED_DEADLINE");
    default:
        return QStringLiteral("SCHED_OTHER");
    }
}

} // namespace

std::optional<Systemauskunft::Planung> planungAusStat(const QString& zeile)
{
    // "pid (comm) state ...": the name may hold spaces and parentheses, so it ends at the last
    // ")"; the fields after it are numbered from 3 on.
    const qsizetype auf = zeile.indexOf(QLatin1Char('('));
    const qsizetype zu = zeile.lastIndexOf(QLatin1Char(')'));
    // Also refuses a line with nothing before the parenthesis, where no pid could stand.
    if (auf <= 0 || zu < auf)
        return std::nullopt;
    bool ok = false;
    Systemauskunft::Planung p;
    p.pid = zeile.left(auf).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // For "7 (a b) c) S 1 ..." this gives "a b) c", and the field list then starts with "S".
    p.name = zeile.mid(auf + 1, zu - auf - 1);
    const QStringList felder = zeile.mid(zu + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // List index 0 is field 3, the state, so nice (field 19) is at index 16, the real-time
    // priority at 37 and the policy at 38.
    constexpr qsizetype nice = 19 - 3, rtPrioritaet = 40 - 3, politik = 41 - 3;
    // The policy has the highest of the three indexes, so this one test covers all the accesses
    // below.
    if (felder.size() <= politik)
        return std::nullopt;
    bool okN = false, okR = false, okP = false;
    p.nice = felder[nice].toInt(&okN);
    p.prioritaet = felder[rtPrioritaet].toInt(&okR);
    const int pol = felder[politik].toInt(&okP);
    if (!okN || !okR || !okP)
        return std::nullopt;
    p.politik = politikName(pol);
    p.echtzeit = pol == 1 || pol == 2 || pol == 6;
    return p;
}

Systemauskunft::Vorrang vorrangAus(const QString& debugfs, const QString& befehlszeile,
                                   const QString& konfiguration, const QString& version)
{
    // The scheduler's own answer marks the model in use: "none voluntary (full)".
    static const QRegularExpression gewaehlt(QStringLiteral("\\((none|voluntary|full|lazy)\\)"));
    // Asked first because it also shows a model switched after boot, which the other sources
    // cannot know.
    if (const auto t = gewaehlt.match(debugfs); t.hasMatch())
        return {t.captured(1), QStringLiteral("debugfs sched/preempt")};
    // The line anchors and "=y" keep CONFIG_PREEMPT from matching CONFIG_PREEMPT_DYNAMIC=y or "#
    // CONFIG_PREEMPT is not set".
    const auto gesetzt = [&](const char* name) {
        return konfiguration.contains(
            QRegularExpression(QStringLiteral("^%1=y$").arg(QLatin1String(name)),
                               QRegularExpression::MultilineOption));
    };
    if (version.contains(QStringLiteral("PREEMPT_RT")) || gesetzt("CONFIG_PREEMPT_RT"))
        return {QStringLiteral("rt"), QStringLiteral("Echtzeitkernel")};
    const bool dynamisch =
        version.contains(QStringLiteral("PREEMPT_DYNAMIC")) || gesetzt("CONFIG_PREEMPT_DYNAMIC");
    static const QRegularExpression schalter(
        QStringLiteral("(?:^|\\s)preempt=(none|voluntary|full|lazy)(?:\\s|$)"));
    // Only a kernel built with the dynamic choice obeys preempt=. An unknown value does not match
    // and falls through to the build configuration.
    if (dynamisch) {
        if (const auto t = schalter.match(befehlszeile); t.hasMatch())
            return {t.captured(1),
                    QStringLiteral("Kernel-Befehlszeile preempt=%1").arg(t.captured(1))};
    }
    // Without a choice at boot the kernel runs the model it was built with.
    if (gesetzt("CONFIG_PREEMPT"))
        return {QStringLiteral("full"), QStringLiteral("Kernelkonfiguration")};
    if (gesetzt("CONFIG_PREEMPT_VOLUNTARY"))
        return {QStringLiteral("voluntary"), QStringLiteral("Kernelkonfiguration")};
    if (gesetzt("CONFIG_PREEMPT_NONE"))
        return {QStringLiteral("none"), QStringLiteral("Kernelkonfiguration")};
    // An underscore is a word character, so \b finds PREEMPT in "SMP PREEMPT" but not inside
    // PREEMPT_DYNAMIC.
    if (!dynamisch && version.contains(QRegularExpression(QStringLiteral("\\bPREEMPT\\b"))))
        return {QStringLiteral("full"), QStringLiteral("Kernelversion")};
    // An empty model means unknown; the second text then gives the reason instead of a source.
    return {QString(), dynamisch ? QStringLiteral("wählbar beim Start, Wahl nicht lesbar")
                                 : QStringLiteral("nicht lesbar")};
}

} // namespace korvelin
