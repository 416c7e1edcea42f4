#pragma once

// The one rule every bench judges by. A measure is set against its anchor in rounds; in each round
// both run (a stretch of runs, or once: Sides), side by side, the one going first alternating from
// round to round; the round's ratio is ours over the anchor's, and the verdict comes from the
// median of the rounds' ratios. A busy machine
// slows both sides of a round alike, and a burst of load moves one round, never the verdict.
// A measure and its anchor are never timed at different moments and set against each other.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>

namespace BenchSupport {

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Rounds a comparison runs unless the bench is told otherwise: enough that two or three rounds
// a burst of load spoiled cannot carry the median.
constexpr int defaultRounds = 9;

// The rounds of a bench's command line (argument `index`), at least 1; `fallback` without it.
inline int roundsArgument(int argc, char **argv, int index, int fallback = defaultRounds)
{
    return argc > index ? std::max(1, QByteArray(argv[index]).toInt()) : fallback;
}

// The wall time of one run in milliseconds; -1 when it failed.
inline double wallMs(const std::function<bool()> &run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run())
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// The CPU time the process has spent so far, every thread of it, in milliseconds.
inline double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The CPU time the process spent on one run in milliseconds; -1 when it failed. The measure of
// work done in this process: the machine's other work stretches its wall time many times over,
// and in short runs unevenly, but hardly its CPU time. Work that writes to the disk is measured
// so too, its waits for the disk counted apart (BenchDatabase.h); work that waits for a peer
// in another process is measured in wall time, side by side with its anchor's.
inline double cpuMs(const std::function<bool()> &run)
{
    const double start = processCpuMs();
    if (!run())
        return -1;
    return processCpuMs() - start;
}

// The CPUs this process may run on; at least 1.
inline int cpusAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? std::max(1, CPU_COUNT(&allowed)) : 1;
}

// Keeps this thread, and every process it starts from now on, on one of the CPUs it may use: the
// `slot`th, counted round. CPU time is the measure, yet a CPU's own speed moves for seconds at a
// time (on a virtual machine its host core is shared with others' work): our side and an anchor
// that runs as a child take turns on the same CPU, so both meet the same speed. Processes of a
// bench that run at once take slots of their own. False when it could not be pinned; it runs
// unpinned then.
inline bool pinToOneCpu(int slot)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) == 0)
        return false;
    int wanted = slot % CPU_COUNT(&allowed);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed) || wanted-- > 0)
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return sched_setaffinity(0, sizeof one, &one) == 0;
    }
    return false;
}

// Whether round `round` runs the anchor first: neither side always finds what the other left
// (a warm cache, a file grown, a burst of load that is ending).
inline bool anchorFirst(int round)
{
    return round % 2 == 1;
}

// What a comparison came to: the medians of our measures, of the anchor's and of the rounds'
// ratios, with the lowest and highest ratio. Not measured when a run of either side failed.
struct Judged {
    double ours = -1;
    double anchor = 0;
    double ratio = 0;
    double lowest = 0;
    double highest = 0;
    int rounds = 0;
    bool measured() const { return rounds > 0 && ours >= 0 && anchor > 0; }
};

// The rounds of one comparison, each the pair of measures taken side by side in it.
class Pairs
{
public:
    // One round's pair; a negative measure of ours or an anchor of 0 or less is a failed run.
    void add(double ours, double anchor)
    {
        if (ours < 0 || anchor <= 0) {
            m_failed = true;
            return;
        }
        m_ours << ours;
        m_anchor << anchor;
        m_ratios << ours / anchor;
    }
    bool failed() const { return m_failed; }

    Judged judged() const
    {
        Judged out;
        if (m_failed || m_ratios.isEmpty())
            return out;
        out.ours = median(m_ours);
        out.anchor = median(m_anchor);
        out.ratio = median(m_ratios);
        out.lowest = *std::min_element(m_ratios.cbegin(), m_ratios.cend());
        out.highest = *std::max_element(m_ratios.cbegin(), m_ratios.cend());
        out.rounds = int(m_ratios.size());
        return out;
    }

private:
    QList<double> m_ours;
    QList<double> m_anchor;
    QList<double> m_ratios;
    bool m_failed = false;
};

// How each side of a round is run. Stretched: again and again until its runs together cost at
// least `stretchMs` (at most `mostStretchRuns` runs), their mean the side's cost, the thread kept
// on one CPU for the whole comparison, the processes it starts with it. A side of one run of a few
// milliseconds lands on whatever speed its CPU has at that instant, and this machine's CPUs change
// speed for seconds at a time (a virtual machine's host cores serve others' work too): a round then
// sets a fast CPU against a slow one. Stretched and on one CPU, both sides of a round meet the same
// speed. A run that costs a stretch on its own is run once. Every run must leave what the next
// finds as the run before found it. AsMeasured: one run a side, unpinned, for measures that are
// not the milliseconds of one run (seconds of a batch, a cost per call a bench stretches itself).
enum class Sides { Stretched, AsMeasured };
constexpr double stretchMs = 100;
constexpr int mostStretchRuns = 1000;

// Keeps the calling thread on the CPU it is on until the end of its scope, then gives it back the
// CPUs it had.
class OnOneCpu
{
public:
    explicit OnOneCpu(bool wanted)
    {
        CPU_ZERO(&m_before);
        const int cpu = wanted ? sched_getcpu() : -1;
        if (cpu < 0 || sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCpu()
    {
        if (m_pinned)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OnOneCpu(const OnOneCpu &) = delete;
    OnOneCpu &operator=(const OnOneCpu &) = delete;

private:
    cpu_set_t m_before;
    bool m_pinned = false;
};

// One side's cost in a round: one run's, or the mean of a stretch of runs. A failed run ends it:
// negative, or 0 or less for the anchor.
inline double sideCost(Sides sides, bool isAnchor, const std::function<double()> &run)
{
    double total = 0;
    int runs = 0;
    do {
        const double cost = run();
        if (cost < 0 || (isAnchor && cost <= 0))
            return cost;
        total += cost;
        ++runs;
    } while (sides == Sides::Stretched && total < stretchMs && runs < mostStretchRuns);
    return total / runs;
}

// One round of our side and the anchor, the first alternating with the round; our side's cost is
// negative when it failed, and the anchor is not run after our failure nor ours after its.
inline std::pair<double, double> pairedRound(int round, const std::function<double()> &ours, const std::function<double()> &anchor,
                                             Sides sides)
{
    if (anchorFirst(round)) {
        const double theirs = sideCost(sides, true, anchor);
        return {theirs > 0 ? sideCost(sides, false, ours) : -1, theirs};
    }
    const double mine = sideCost(sides, false, ours);
    return {mine, mine >= 0 ? sideCost(sides, true, anchor) : 0};
}

// `rounds` rounds of our side and the anchor, each a run measured (in ms or any cost where less
// is better; negative when it failed), the first of each round alternating. Stops at a failure.
inline Judged paired(int rounds, const std::function<double()> &ours, const std::function<double()> &anchor,
                     Sides sides = Sides::Stretched)
{
    const OnOneCpu pinned(sides == Sides::Stretched);
    Pairs pairs;
    for (int round = 0; round < rounds && !pairs.failed(); ++round) {
        const auto [mine, theirs] = pairedRound(round, ours, anchor, sides);
        pairs.add(mine, theirs);
    }
    return pairs.judged();
}

// The same, stopping as soon as the verdict against `target` is settled: once more than half of
// `rounds` ratios lie on one side of it, the median of all `rounds` would lie there too, whatever
// the rounds left would bring. A clear line takes half the rounds, a close one all of them.
inline Judged pairedUntilSettled(int rounds, double target, const std::function<double()> &ours,
                                 const std::function<double()> &anchor, Sides sides = Sides::Stretched)
{
    const OnOneCpu pinned(sides == Sides::Stretched);
    Pairs pairs;
    int within = 0;
    int over = 0;
    for (int round = 0; round < rounds && !pairs.failed() && 2 * within <= rounds && 2 * over <= rounds; ++round) {
        const auto [mine, theirs] = pairedRound(round, ours, anchor, sides);
        pairs.add(mine, theirs);
        if (mine >= 0 && theirs > 0)
            ++(mine / theirs <= target ? within : over);
    }
    return pairs.judged();
}

inline void printHeading(const char *unit = "ms")
{
    std::printf("%-40s %10s %10s %8s %11s\n", "", unit, "anchor", "ratio", "rounds");
    std::fflush(stdout);
}

// Prints a comparison's line: our median, the anchor's, the median ratio and the range of the
// rounds'. Its target is the most the median ratio may be; 0 prints the line alone. False when
// the line misses its target: over it, or not measured.
inline bool judge(const QString &what, const Judged &judged, double target)
{
    const bool within = target <= 0 || (judged.measured() && judged.ratio <= target);
    const QString verdict = target <= 0           ? QString()
                            : !judged.measured() ? QStringLiteral("NOT MEASURED")
                            : within             ? QStringLiteral("ok")
                                                 : QStringLiteral("OVER %1x").arg(target);
    if (!judged.measured()) {
        std::printf("%-40s %10s %10s %8s %11s  %s\n", qPrintable(what), "-", "-", "-", "", qPrintable(verdict));
    } else {
        const QString spread = QStringLiteral("%1-%2").arg(judged.lowest, 0, 'f', 2).arg(judged.highest, 0, 'f', 2);
        std::printf("%-40s %10.3f %10.3f %8.2f %11s  %s\n", qPrintable(what), judged.ours, judged.anchor, judged.ratio,
                    qPrintable(spread), qPrintable(verdict));
    }
    std::fflush(stdout);
    return within;
}

// A budget of our own work without an anchor (a time a user waits through): the median of the
// rounds' CPU times, at most `budgetMs`. False when over it or not measured.
inline bool judgeBudget(const QString &what, const QList<double> &cpuMsEach, double budgetMs)
{
    const bool measured = !cpuMsEach.isEmpty()
        && std::none_of(cpuMsEach.cbegin(), cpuMsEach.cend(), [](double ms) { return ms < 0; });
    const double ms = measured ? median(cpuMsEach) : -1;
    const bool within = measured && ms <= budgetMs;
    std::printf("%-40s %10.3f %10s %8s %11s  %s\n", qPrintable(what), ms, "", "", "CPU",
                qPrintable(!measured ? QStringLiteral("NOT MEASURED")
                           : within  ? QStringLiteral("ok")
                                     : QStringLiteral("OVER %1 ms").arg(budgetMs)));
    std::fflush(stdout);
    return within;
}

// The line that ends a bench: its exit status, not 0 when any line missed its target.
inline int verdict(int missed)
{
    if (missed > 0)
        std::printf("%d line(s) missed the target\n", missed);
    return missed > 0 ? 1 : 0;
}

} // namespace BenchSupport
