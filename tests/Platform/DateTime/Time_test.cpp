#include "TimeTestUtil.h"
#include <Platform/DateTime/MultiTimer.h>
#include <gtest/gtest.h>
#include <cmath>
#include <sys/time.h>

namespace {
namespace Time_test {

using pz::Time;
using qortest::Fields;
using qortest::FieldsOf;
using qortest::ScopedTimeZone;

namespace {

int64_t NowUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

struct ClampCase {
    int y, m, d, h, mi, s, ms;
    Fields expected;
};

} // namespace

TEST(TimeFields, ConstructionClampsEachField)
{
    const ClampCase cases[] = {
        {2024, 2, 30, 0, 0, 0, 0, Fields(2024, 2, 29, 0, 0, 0, 0)},
        {2023, 2, 30, 0, 0, 0, 0, Fields(2023, 2, 28, 0, 0, 0, 0)},
        // Every fourth year counts as a leap year, so day 29 reaches timegm, which rolls it over.
        {2100, 2, 29, 0, 0, 0, 0, Fields(2100, 3, 1, 0, 0, 0, 0)},
        {1500, 6, 15, 0, 0, 0, 0, Fields(1601, 6, 15, 0, 0, 0, 0)},
        {1600, 1, 1, 0, 0, 0, 0, Fields(1601, 1, 1, 0, 0, 0, 0)},
        {1601, 1, 1, 0, 0, 0, 0, Fields(1601, 1, 1, 0, 0, 0, 0)},
        {2024, 0, 5, 0, 0, 0, 0, Fields(2024, 1, 5, 0, 0, 0, 0)},
        {2024, 13, 5, 0, 0, 0, 0, Fields(2024, 12, 5, 0, 0, 0, 0)},
        {2024, 4, 0, 0, 0, 0, 0, Fields(2024, 4, 1, 0, 0, 0, 0)},
        {2024, 4, 31, 0, 0, 0, 0, Fields(2024, 4, 30, 0, 0, 0, 0)},
        {2024, 12, 40, 0, 0, 0, 0, Fields(2024, 12, 31, 0, 0, 0, 0)},
        {2024, 5, 6, 30, 75, 80, 1500, Fields(2024, 5, 6, 23, 59, 59, 999)},
        {2024, 5, 6, 7, 8, 9, 10, Fields(2024, 5, 6, 7, 8, 9, 10)},
    };
    for (const ClampCase& c : cases)
        EXPECT_EQ(FieldsOf(Time(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms)), c.expected)
            << c.y << "-" << c.m << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s << "." << c.ms;
}

TEST(TimeFields, DateTimeFormLeavesDayZeroToTimegm)
{
    Time::PDateTime dt;
    dt.year = 2024;
    dt.month = 3;
    dt.day = 0;
    dt.hour = 12;
    EXPECT_EQ(FieldsOf(Time(dt)), Fields(2024, 2, 29, 12, 0, 0, 0));
    dt.day = 31;
    dt.month = 4;
    dt.millisecond = 1500;
    dt.weekday = 6; // ignored
    EXPECT_EQ(FieldsOf(Time(dt)), Fields(2024, 4, 30, 12, 0, 0, 999));
    EXPECT_EQ(Time(dt).GetTime(), Time(2024, 4, 30, 12, 0, 0, 999).GetTime());
}

TEST(TimeFields, ReadingsGiveTheSecondThatHoldsTheInstant)
{
    struct {
        int64_t us;
        Fields expected;
        int weekday;
    } cases[] = {
        {0, Fields(1970, 1, 1, 0, 0, 0, 0), 4},
        {-1, Fields(1969, 12, 31, 23, 59, 59, 999), 3},
        {-1000000, Fields(1969, 12, 31, 23, 59, 59, 0), 3},
        {-1500000, Fields(1969, 12, 31, 23, 59, 58, 500), 3},
        {-86400000001LL, Fields(1969, 12, 30, 23, 59, 59, 999), 2},
        {1700000000123456LL, Fields(2023, 11, 14, 22, 13, 20, 123), 2},
        {951782400000000LL, Fields(2000, 2, 29, 0, 0, 0, 0), 2},
    };
    for (const auto& c : cases) {
        Time::PDateTime dt;
        EXPECT_TRUE(Time(c.us).GetDateTime(dt));
        EXPECT_EQ(FieldsOf(dt), c.expected) << c.us;
        EXPECT_EQ(dt.weekday, c.weekday) << c.us;
    }
    // Fields of a reading build the same instant back (to the millisecond).
    EXPECT_EQ(Time(2023, 11, 14, 22, 13, 20, 123).GetTime(), 1700000000123000LL);
    EXPECT_EQ(Time(1969, 12, 31, 23, 59, 58, 500).GetTime(), -1500000);
}

TEST(TimeFields, EqualityIgnoresTheWeekday)
{
    Time::PDateTime a, b;
    a.year = b.year = 2024;
    a.weekday = 1;
    b.weekday = 5;
    EXPECT_TRUE(a == b);
    b.millisecond = 1;
    EXPECT_FALSE(a == b);
}

TEST(TimeSeconds, ConversionsToAndFromSeconds)
{
    struct {
        double seconds;
        int64_t us;
    } ansi[] = {{1.25, 1250000}, {-1.25, -1250000}, {2.0625, 2063000}, {-2.0625, -2063000}, {0.0, 0},
                {1700000000.5, 1700000000500000LL}, {NAN, 0}};
    for (const auto& c : ansi) {
        Time t(123);
        t.SetTimeFromAnsiTime(c.seconds);
        EXPECT_EQ(t.GetTime(), c.us) << c.seconds;
    }
    Time t;
    t.SetTimeFromAnsiTime(10, true);
    EXPECT_EQ(t.GetTime(), 10000000);
    const int64_t before = NowUs();
    t.SetTimeFromAnsiTime(-10, false);
    EXPECT_GE(t.GetTime(), before - 10000000);
    EXPECT_LE(t.GetTime(), NowUs() - 10000000);

    EXPECT_EQ(Time().FromTimestamp(-5).GetTime(), -5000000);
    EXPECT_EQ(Time().FromLongTimeStamp(1500).GetTime(), 1500000);
    EXPECT_EQ(Time(-1500000).GetTimestamp(), -1);
    EXPECT_EQ(Time(1999999).GetTimestamp(), 1);
    EXPECT_EQ(Time(-1500).GetLongTimeStamp(), -1);
    EXPECT_EQ(Time(1700000000123456LL).GetLongTimeStamp(), 1700000000123LL);
}

TEST(TimeZone, OffsetIsMinutesEastOfUtc)
{
    const struct {
        const char* zone;
        int minutes;
    } cases[] = {{"Etc/GMT+5", -300}, {"UTC", 0}, {"Etc/GMT-14", 840}, {"Asia/Kolkata", 330}, {"XYZ+3:30", -210}};
    for (const auto& c : cases) {
        ScopedTimeZone tz(c.zone);
        EXPECT_EQ(Time::GetTimeZone(), c.minutes) << c.zone;
    }
}

TEST(TimeZone, LocalValuesHoldTheWallClock)
{
    ScopedTimeZone tz("Etc/GMT+5");
    const int64_t fiveHours = 5LL * 3600 * 1000000;
    Time universal, local;
    universal.SetUniversalTime();
    local.SetLocalTime();
    EXPECT_NEAR(static_cast<double>(universal.GetTime() - fiveHours), static_cast<double>(local.GetTime()), 2e6);

    Time::PDateTime u, l;
    Time::GetUniversalDateTime(u);
    Time::GetLocalDateTime(l);
    EXPECT_EQ((u.hour - l.hour + 24) % 24, 5);

    const int64_t day = 86400LL * 1000000;
    const int64_t uDay = Time::GetTimeOfDay(false).GetTime();
    const int64_t lDay = Time::GetTimeOfDay(true).GetTime();
    EXPECT_GE(uDay, 0);
    EXPECT_LT(uDay, day);
    EXPECT_NEAR(static_cast<double>(((uDay - fiveHours) % day + day) % day), static_cast<double>(lDay), 2e6);

    // The record reads UTC and carries the zone of that second.
    tm rec;
    EXPECT_TRUE(Time(1700000000123456LL).ToTM(rec));
    EXPECT_EQ(rec.tm_hour, 22);
    EXPECT_EQ(rec.tm_mday, 14);
    EXPECT_EQ(rec.tm_gmtoff, -5 * 3600);
    EXPECT_STREQ(rec.tm_zone, "-05");
    EXPECT_TRUE(Time(-1).ToTM(rec));
    EXPECT_EQ(rec.tm_year, 69);
    EXPECT_EQ(rec.tm_sec, 59);
}

// The timers' test clock, in microseconds since 1970.
int64_t g_TestClock = 0;
int64_t TestClock() { return g_TestClock; }

TEST(TimeClock, NowFollowsTheTimersTestClockAndTheWallClockWithoutOne)
{
    ScopedTimeZone tz("Etc/GMT-2");
    g_TestClock = 1700000000123456LL;
    pz::MultiTimer::SetNowFunc(&TestClock);
    Time universal, local;
    universal.SetUniversalTime();
    local.SetLocalTime();
    EXPECT_EQ(universal.GetTime(), 1700000000123456LL);
    // Two hours east of Greenwich, the fraction of the second kept.
    EXPECT_EQ(local.GetTime(), 1700000000123456LL + 2LL * 3600 * 1000000);
    // A step of the clock steps both.
    g_TestClock += 241LL * 1000000;
    universal.SetUniversalTime();
    EXPECT_EQ(universal.GetTime(), 1700000241123456LL);
    // An instant before 1970 keeps its fraction on the right side of the second.
    g_TestClock = -1;
    local.SetLocalTime();
    EXPECT_EQ(local.GetTime(), 2LL * 3600 * 1000000 - 1);
    pz::MultiTimer::SetNowFunc(nullptr);
    universal.SetUniversalTime();
    EXPECT_NEAR(static_cast<double>(universal.GetTime()), static_cast<double>(NowUs()), 2e6);
}

TEST(TimeCheckDiff, ResetsOnlyWhenTheElapsedTimeExceedsTheInterval)
{
    Time t(NowUs() - 10000000);
    const int64_t old = t.GetTime();
    EXPECT_FALSE(t.CheckDiffAndResetToUniversalTime(60000000));
    EXPECT_EQ(t.GetTime(), old);
    EXPECT_TRUE(t.CheckDiffAndResetToUniversalTime(1000000));
    EXPECT_NEAR(static_cast<double>(t.GetTime()), static_cast<double>(NowUs()), 1e6);
    // A value in the future has no elapsed time.
    Time future(NowUs() + 10000000);
    EXPECT_FALSE(future.CheckDiffAndResetToUniversalTime(0));
    // The far past exceeds even the widest interval without overflowing.
    Time past(INT64_MIN);
    EXPECT_TRUE(past.CheckDiffAndResetToUniversalTime(INT64_MAX));
}

TEST(TimeCheckDiff, LocalFormComparesWithTheLocalClock)
{
    ScopedTimeZone tz("Etc/GMT+5");
    // Universal now is five hours ahead of the local wall clock west of Greenwich.
    Time t(NowUs());
    EXPECT_FALSE(t.CheckDiffAndResetToLocalTime(0));
    Time local;
    local.SetLocalTime();
    local = Time(local.GetTime() - 10000000);
    EXPECT_TRUE(local.CheckDiffAndResetToLocalTime(1000000));
    EXPECT_LT(local.GetTime(), NowUs() - 4LL * 3600 * 1000000);
}

} // namespace Time_test
} // namespace
