// The rule by which a paired ratio is printed: a figure when the middle half
// of its rounds spreads at most 10 % against their median, "unsettled" (no
// figure) when it spreads more or when no round ran.
#include "BenchRatio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace talvor::bench;

namespace {

// A ratio whose rounds are `rounds` (plain / fast of each), summed up as the
// pair timer sums them up.
PairedRatio ratioOf(const std::vector<double>& rounds)
{
    PairedRatio r = ratioOfRounds(rounds);
    r.fastSeconds = 0.001;
    r.plainSeconds = 0.002;
    return r;
}

std::string printed(const PairedRatio& r)
{
    testing::internal::CaptureStdout();
    printPairedRatio("pair", r);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(BenchRatio, SettledUpToTenPercentSpreadUnsettledAbove)
{
    struct Row {
        const char* name;
        std::vector<double> rounds;
        double spread;  // of the middle half, against the median
        bool settled;
        const char* shown;  // how the line begins
    };
    const Row rows[] = {
        // Quartiles 9.5 and 10.5 around 10: exactly 10 %.
        {"10 % exactly", {9.0, 9.5, 9.5, 10.0, 10.0, 10.5, 10.5, 11.0, 9.5, 10.5, 10.0, 10.0, 9.5, 10.5, 9.0, 11.0}, 0.10, true,
         "pair: 10.00x, spread 10.0 %"},
        {"every round alike", std::vector<double>(16, 2.5), 0.0, true, "pair: 2.50x, spread 0.0 %"},
        // Wide outer rounds do not count, only the middle half.
        {"outliers outside the middle half", {1.0, 1.0, 1.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 9.0, 9.0, 9.0},
         0.0, true, "pair: 4.00x, spread 0.0 %"},
        // Quartiles 3.79 and 4.21 around 4: 10.5 %.
        {"just above 10 %", {3.0, 3.79, 3.79, 3.79, 3.79, 4.0, 4.0, 4.0, 4.0, 4.0, 4.0, 4.21, 4.21, 4.21, 4.21, 5.0},
         0.105, false, "pair: unsettled, spread 10.5 %"},
        {"half the rounds twice as fast", {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0},
         1.0 / 1.5, false, "pair: unsettled, spread 66.7 %"},
        {"no round ran", {}, 0.0, false, "pair: unsettled, spread 0.0 % (0 rounds"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PairedRatio r = ratioOf(row.rounds);
        EXPECT_NEAR(spreadOf(r), row.spread, 1e-9);
        EXPECT_EQ(settled(r), row.settled);
        const std::string line = printed(r);
        EXPECT_EQ(line.rfind(row.shown, 0), 0u) << line;
        // An unsettled ratio shows no figure.
        EXPECT_EQ(line.find("x,") != std::string::npos, row.settled) << line;
    }
}
