// Every day of 1901-2099 converted solar to lunar and every solar term of those years computed,
// against python3-lunardate converting the same days in one process. The two run in turns, in
// rounds, each side measured in the CPU time of its conversions (the interpreter's start not
// counted); the bench fails when the median of the rounds' ratios does not make ours ten times
// faster.
//
//   lunar_bench [rounds]

#include "../BenchSupport.h"

#include "common/LunarCalendar.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>

namespace {

const QDate First(1901, 1, 1);
const QDate Last(2099, 12, 31);
constexpr double RequiredSpeedUp = 10.0;

struct Run {
    double daysSeconds = 0;
    double termsSeconds = 0;
    qint64 checksum = 0;
    double seconds() const { return daysSeconds + termsSeconds; }
};

Run runOurs()
{
    Run run;
    double start = BenchSupport::processCpuMs();
    for (QDate day = First; day <= Last; day = day.addDays(1)) {
        const TLunarDate lunar = SolarToLunar(day);
        run.checksum += lunar.Year * 10000 + lunar.Month * 100 + lunar.Day + (lunar.IsLeap ? 1 : 0);
    }
    run.daysSeconds = (BenchSupport::processCpuMs() - start) / 1e3;

    start = BenchSupport::processCpuMs();
    qint64 terms = 0;
    for (int year = First.year(); year <= Last.year(); ++year) {
        for (int term = 0; term < 24; ++term)
            terms += GetSolarTermTime(year, term).toSecsSinceEpoch();
    }
    run.termsSeconds = (BenchSupport::processCpuMs() - start) / 1e3;
    // Keeps the terms from being optimised away.
    if (terms == 0)
        std::printf("no terms\n");
    return run;
}

struct Theirs {
    double seconds = 0;
    QByteArray checksum;
};

// One run of python3-lunardate in a process of its own.
Theirs runTheirs()
{
    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(LUNAR_BENCH_DIR "/lunardate_days.py"), QStringLiteral("1")});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0) {
        std::fprintf(stderr, "python3-lunardate failed: %s\n", peer.readAllStandardError().constData());
        return {};
    }
    const QList<QByteArray> theirs = peer.readAllStandardOutput().trimmed().split(' ');
    if (theirs.size() != 3) {
        std::fprintf(stderr, "python3-lunardate answered nothing usable\n");
        return {};
    }
    return {theirs[0].toDouble(), theirs[2]};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = BenchSupport::roundsArgument(argc, argv, 1, 5);

    Run ours;
    Theirs theirs;
    QList<double> days, terms;
    const BenchSupport::Judged judged = BenchSupport::paired(
        rounds,
        [&] {
            ours = runOurs();
            days << ours.daysSeconds * 1e3;
            terms << ours.termsSeconds * 1e3;
            return ours.seconds() * 1e3;
        },
        [&] {
            theirs = runTheirs();
            return theirs.seconds * 1e3;
        });
    const qint64 dayCount = First.daysTo(Last) + 1;
    std::printf("%lld days, %d solar terms, %d rounds\n", dayCount, (Last.year() - First.year() + 1) * 24, rounds);
    std::printf("ours: days %.1f ms, terms %.1f ms (medians); python3-lunardate: days only\n", BenchSupport::median(days),
                BenchSupport::median(terms));
    BenchSupport::printHeading("CPU ms");
    const bool within = BenchSupport::judge(QStringLiteral("ours against python3-lunardate"), judged, 1 / RequiredSpeedUp);
    if (judged.measured())
        std::printf("ours is %.1f times faster (required %.0f)\n", 1 / judged.ratio, RequiredSpeedUp);
    // Sums of the dates, so that neither side can skip the work; they differ a little where
    // the two tables do.
    std::printf("checksums: ours %lld, theirs %s\n", ours.checksum, theirs.checksum.constData());
    return BenchSupport::verdict(!within);
}
