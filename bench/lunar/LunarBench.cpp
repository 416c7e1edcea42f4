// Every day of 1901-2099 converted solar to lunar and every solar term of those years computed,
// against python3-lunardate converting the same days in one process. Each side runs three
// times and its fastest run counts; the bench fails when ours is not ten times faster.
//
//   lunar_bench [runs]

#include "common/LunarCalendar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    QElapsedTimer timer;
    timer.start();
    for (QDate day = First; day <= Last; day = day.addDays(1)) {
        const TLunarDate lunar = SolarToLunar(day);
        run.checksum += lunar.Year * 10000 + lunar.Month * 100 + lunar.Day + (lunar.IsLeap ? 1 : 0);
    }
    run.daysSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    qint64 terms = 0;
    for (int year = First.year(); year <= Last.year(); ++year) {
        for (int term = 0; term < 24; ++term)
            terms += GetSolarTermTime(year, term).toSecsSinceEpoch();
    }
    run.termsSeconds = timer.nsecsElapsed() / 1e9;
    // Keeps the terms from being optimised away.
    if (terms == 0)
        std::printf("no terms\n");
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;

    Run best;
    for (int i = 0; i < runs; ++i) {
        const Run run = runOurs();
        if (i == 0 || run.seconds() < best.seconds())
            best = run;
    }

    QProcess peer;
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(LUNAR_BENCH_DIR "/lunardate_days.py"), QString::number(runs)});
    if (!peer.waitForFinished(600000) || peer.exitCode() != 0) {
        std::fprintf(stderr, "python3-lunardate failed: %s\n", peer.readAllStandardError().constData());
        return 2;
    }
    const QList<QByteArray> theirs = peer.readAllStandardOutput().trimmed().split(' ');
    if (theirs.size() != 3) {
        std::fprintf(stderr, "python3-lunardate answered nothing usable\n");
        return 2;
    }
    const double theirSeconds = theirs[0].toDouble();
    const qint64 days = First.daysTo(Last) + 1;

    std::printf("%lld days, %d solar terms, best of %d runs\n", days, (Last.year() - First.year() + 1) * 24, runs);
    std::printf("ours:              %8.1f ms (days %.1f ms, terms %.1f ms)\n", best.seconds() * 1e3,
                best.daysSeconds * 1e3, best.termsSeconds * 1e3);
    std::printf("python3-lunardate: %8.1f ms (days only)\n", theirSeconds * 1e3);
    const double speedUp = theirSeconds / best.seconds();
    std::printf("ours is %.1f times faster (required %.0f)\n", speedUp, RequiredSpeedUp);
    // Sums of the dates, so that neither side can skip the work; they differ a little where
    // the two tables do.
    std::printf("checksums: ours %lld, theirs %s\n", best.checksum, theirs[2].constData());
    return speedUp >= RequiredSpeedUp ? 0 : 1;
}
