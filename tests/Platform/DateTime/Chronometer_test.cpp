/*
 * Checks interval timing and the scope timers built for profiling. Conversions and averages are
 * tested on exact lengths planted by FixedChronometer, while real Start and Stop calls are bounded
 * by readings of the same wall clock, since sleeps guarantee only a minimum. The scope timers
 * report when they are destroyed, so those tests close an inner block before they look at the
 * captured messages.
 */
#include <Platform/DateTime/Chronometer.h>
#include <Platform/DateTime/Profiler.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/time.h>
#include <unistd.h>

namespace {
namespace Chronometer_test {

using pz::Chronometer;

namespace {

// Lets a test put exact interval lengths in place of wall-clock ones.
class FixedChronometer : public Chronometer {
public:
    // Replaces all recorded intervals with the given lengths in microseconds. It does no bounds
    // check, so the list must fit the 128 intervals a chronometer holds.
    void SetIntervals(std::initializer_list<long> lengths)
    {
        m_nCurrPos = 0;
        for (long l : lengths)
            m_Intervals[m_nCurrPos++] = l;
        m_bStarted = false;
    }
};

TEST(Chronometer, ConvertsOneIntervalToEachUnit)
{
    FixedChronometer c;
    c.SetIntervals({2500});
    EXPECT_DOUBLE_EQ(c.GetEllapsedTime(0, Chronometer::eMicroseconds), 2500.0);
    EXPECT_DOUBLE_EQ(c.GetEllapsedTime(0, Chronometer::eMilliseconds), 2.5);
    EXPECT_DOUBLE_EQ(c.GetEllapsedTime(0, Chronometer::eSeconds), 0.0025);
    // Any unit beyond the named ones is seconds.
    EXPECT_DOUBLE_EQ(c.GetEllapsedTime(0, static_cast<Chronometer::PMeasureUnits>(7)), 0.0025);
}

TEST(Chronometer, TotalAndAverage)
{
    FixedChronometer c;
    EXPECT_EQ(c.GetTotalEllapsedTime(Chronometer::eMilliseconds), 0.0);
    // With no intervals the average divides zero by zero, so callers get NaN and not 0.
    EXPECT_TRUE(std::isnan(c.GetAvgEllapsedTime(Chronometer::eMilliseconds)));
    c.SetIntervals({1000, 2000, 6000});
    EXPECT_DOUBLE_EQ(c.GetTotalEllapsedTime(Chronometer::eMilliseconds), 9.0);
    // The lengths add up to 9000 microseconds, and 9000 / 3 = 3000.
    EXPECT_DOUBLE_EQ(c.GetAvgEllapsedTime(Chronometer::eMicroseconds), 3000.0);
}

// The wall clock the chronometer reads.
int64 WallUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

TEST(Chronometer, StartStopAndTheLimitOf128)
{
    Chronometer c;
    c.Stop(); // without Start: nothing
    EXPECT_EQ(c.GetNumIntervals(), 0u);
    EXPECT_EQ(c.GetTimeInProgress(Chronometer::eMicroseconds), 0.0);
    c.Start();
    EXPECT_TRUE(c.IsStarted());
    // Puts the first start at least 2 ms before the restart, so that an interval still measured
    // from it would exceed the upper bound below.
    usleep(2000);
    // Restarts the interval in progress: what it then measures lies within clock readings taken
    // around it, never back to the first start (a loaded machine may pause anywhere in between).
    const int64 restarted = WallUs();
    c.Start();
    const double inProgress = c.GetTimeInProgress(Chronometer::eMicroseconds);
    const int64 read = WallUs();
    EXPECT_GE(inProgress, 0.0);
    EXPECT_LE(inProgress, static_cast<double>(read - restarted));
    c.Stop();
    const int64 stopped = WallUs();
    EXPECT_FALSE(c.IsStarted());
    EXPECT_EQ(c.GetNumIntervals(), 1u);
    // Stop() ends the interval later than the reading in progress was taken, so the recorded
    // length cannot be shorter.
    EXPECT_GE(c.GetEllapsedTime(0, Chronometer::eMicroseconds), inProgress);
    EXPECT_LE(c.GetEllapsedTime(0, Chronometer::eMicroseconds), static_cast<double>(stopped - restarted));

    // One interval is already recorded, so the limit is reached after 127 rounds. In the remaining
    // rounds Start() is refused and Stop() has nothing to record.
    for (int i = 0; i < 200; ++i) {
        c.Start();
        c.Stop();
    }
    EXPECT_EQ(c.GetNumIntervals(), 128u);
    c.Start();
    EXPECT_FALSE(c.IsStarted());
    c.Reset();
    EXPECT_EQ(c.GetNumIntervals(), 0u);
}

// A separate suite, because GoogleTest does not let TEST and TEST_F share one suite name.
class ChronometerLogged : public qortest::PlatformTest {};

TEST_F(ChronometerLogged, IntervalOutOfRangeIsAnAssertion)
{
    qortest::ScopedCaptureLog log;
    FixedChronometer c;
    c.SetIntervals({10});
    // One interval is recorded, so only index 0 is valid. The failed check is logged and the call
    // still returns, with 0.
    EXPECT_EQ(c.GetEllapsedTime(1, Chronometer::eMicroseconds), 0.0);
    EXPECT_EQ(log.Matching("nInterval < m_nCurrPos").size(), 1u);
}

class BenchmarkerTest : public qortest::PlatformTest {};

TEST_F(BenchmarkerTest, ScopeTimerLogsItsLineAtDebug)
{
    qortest::ScopedCaptureLog log;
    {
        pz::MethodBenchmarker timer("Route::Calculate", 42);
        usleep(2500);
    }
    const std::vector<qortest::LogLine> lines = log.Matching("<Platform><PROFILER><Route::Calculate : 42> exec took ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 1);
    const std::string& t = lines[0].text;
    // The marker "exec took " is 10 characters long, so this is the index of the first digit.
    const size_t at = t.find("exec took ") + 10;
    double ms = 0;
    char unit[8] = {};
    // The width 7 leaves room for the terminator in the 8-byte unit.
    ASSERT_EQ(std::sscanf(t.c_str() + at, "%lf %7s", &ms, unit), 2) << t;
    EXPECT_STREQ(unit, "ms");
    EXPECT_GE(ms, 2.50);
    // Two decimals.
    const size_t dot = t.find('.', at);
    ASSERT_NE(dot, std::string::npos);
    // In "2.53 ms" the dot is at 1 and the space at 4, so a space three places on means exactly
    // two decimals.
    EXPECT_EQ(t[dot + 3], ' ');
}

TEST_F(BenchmarkerTest, CumulatedTargetCountsHitsAndLogsNothingPerScope)
{
    qortest::ScopedCaptureLog log;
    qortest::ScopedQtMessages qt;
    {
        // Must outlive the timers that report to it: each adds a hit and its time as its scope
        // ends, and the summary follows when this object is destroyed.
        pz::CumulatedMethodBenchmarker total("Paths", 7);
        for (int i = 0; i < 3; ++i) {
            pz::MethodBenchmarker timer(total);
            usleep(1000);
        }
        EXPECT_EQ(total.GetHits(), 3u);
        // Three sleeps of at least 1 ms each, so the total is in milliseconds.
        EXPECT_GE(total.GetTotal(), 3.0);
        EXPECT_TRUE(log.Matching("exec took").empty());
    }
    bool summary = false;
    // The summary is looked for among the Qt messages, at info level, and not in the captured log
    // used above.
    for (const auto& m : qt.messages())
        summary = summary || (m.text.find("<Platform><PROFILER><Paths : 7> Hits: 3 ms, avg: ") != std::string::npos &&
                              m.type == QtInfoMsg);
    EXPECT_TRUE(summary);
}

TEST(BenchmarkerName, LongNamesEndInDots)
{
    struct Case {
        size_t length;
        std::string expected;
    };
    // 124 characters, three dots and the terminator fill the 128-byte text exactly. A name of 125
    // would fit uncut but is shortened all the same.
    const std::string a124(124, 'a');
    const Case cases[] = {
        {0, ""},
        {124, a124},
        {125, a124 + "..."},
        {400, a124 + "..."},
    };
    for (const Case& c : cases) {
        const std::string name(c.length, 'a');
        pz::TextA<128> out;
        pz::CopyBenchmarkerName(out, name.c_str());
        EXPECT_EQ(std::string(out.GetString()), c.expected) << c.length;
        // The constructor must shorten a name in the same way as the direct call.
        pz::MethodBenchmarker timer(name.c_str(), 1);
        EXPECT_EQ(std::string(timer.GetName()), c.expected) << c.length;
    }
    pz::TextA<128> none;
    pz::CopyBenchmarkerName(none, nullptr);
    EXPECT_STREQ(none.GetString(), "");
}

} // namespace

} // namespace Chronometer_test
} // namespace
