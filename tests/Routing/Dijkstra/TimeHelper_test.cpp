/*
 * Checks CTimeHelper's calendar arithmetic against the C library where that offers the same
 * answer, and against fixed dates elsewhere. Two weekday numberings are in play: PDateTime counts
 * from 0 for Sunday, while WeekDay counts from 0 for Monday. Tests that depend on local time set
 * the zone for a scope, so the machine's own zone does not matter. Elapsed time is tested both
 * with a running platform and without one.
 */
#include <Routing/Dijkstra/TimeHelper.h>

#include "Platform/DateTime/TimeTestUtil.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <tuple>

namespace {
namespace TimeHelper_test {

using PDateTime = pz::Time::PDateTime;

PDateTime Date(int year, int month, int day)
{
    PDateTime d;
    d.year = int16(year);
    d.month = int16(month);
    d.day = int16(day);
    return d;
}

// Packs the fields into one tuple so that a single assertion compares them all. The weekday comes
// fourth, between the date and the time, and expected tuples must follow that order.
std::tuple<int, int, int, int, int, int, int, int> All(const PDateTime& d)
{
    return {d.year, d.month, d.day, d.weekday, d.hour, d.minute, d.second, d.millisecond};
}

// The C library's breakdown beside ours, over instants from the 17th to the 25th century.
TEST(TimeHelper, UtcBreakdownMatchesGmtime)
{
    std::mt19937_64 rng(20261231);
    std::uniform_int_distribution<int64> seconds(-11000000000ll, 13000000000ll);
    std::uniform_int_distribution<int> millis(0, 999);
    for (int i = 0; i < 200000; ++i) {
        // The first four rounds take the seconds -2, -1, 0 and 1 around the epoch, where rounding
        // mistakes show; the rest are random.
        const int64 s = i < 4 ? int64(i) - 2 : seconds(rng);
        const int ms = millis(rng);
        PDateTime ours;
        // The instant is in microseconds, and the extra 17 must be dropped by rounding down, also
        // before 1970. Second -1 with 999 ms gives -983, which is 23:59:59.999 on 31 December
        // 1969; rounding towards zero would give midnight of 1 January.
        CTimeHelper::GetUtcDateTime(ours, s * 1000000 + ms * 1000 + 17);
        const time_t t = time_t(s);
        tm ref;
        ASSERT_TRUE(gmtime_r(&t, &ref));
        // tm counts years from 1900 and months from 0, hence the corrections; its weekday already
        // starts at Sunday like ours.
        ASSERT_EQ(All(ours), std::make_tuple(ref.tm_year + 1900, ref.tm_mon + 1, ref.tm_mday, ref.tm_wday, ref.tm_hour,
                                             ref.tm_min, ref.tm_sec, ms))
            << s;
    }
}

// A given time stamp read on the local clock of the zone, winter and summer; without the zone
// as UTC. Hand-computed hours.
TEST(TimeHelper, SystemTimeInZones)
{
    const int winter = 1610712000; // 2021-01-15 12:00:00 UTC, a Friday
    const int summer = 1626350400; // 2021-07-15 12:00:00 UTC, a Thursday
    struct Case {
        const char* zone;
        int winterHour, summerHour;
    };
    for (const Case& c : {Case{"UTC", 12, 12}, Case{"Europe/Berlin", 13, 14}, Case{"America/New_York", 7, 8}}) {
        SCOPED_TRACE(c.zone);
        qortest::ScopedTimeZone zone(c.zone);
        PDateTime d;
        CTimeHelper::GetSystemTime(d, winter, 0, true);
        EXPECT_EQ(All(d), std::make_tuple(2021, 1, 15, 5, c.winterHour, 0, 0, 0));
        // The third argument is an offset in seconds added to the stamp: 90 turns 12:00:00 into
        // 12:01:30 before the zone is applied.
        CTimeHelper::GetSystemTime(d, summer, 90, true);
        EXPECT_EQ(All(d), std::make_tuple(2021, 7, 15, 4, c.summerHour, 1, 30, 0));
        // With the last argument false the zone is ignored, so the hour is 12 in all three zones.
        CTimeHelper::GetSystemTime(d, winter, 0, false);
        EXPECT_EQ(All(d), std::make_tuple(2021, 1, 15, 5, 12, 0, 0, 0));
        // Just before midnight UTC in New York is still the previous evening; in Berlin the next day.
        CTimeHelper::GetSystemTime(d, winter + 11 * 3600 + 59 * 60, 0, true);
        // The stamp is 23:59 UTC on the 15th, which is 00:59 on the 16th in Berlin and 18:59 on
        // the 15th in New York.
        EXPECT_EQ(d.day, std::string(c.zone) == "Europe/Berlin" ? 16 : 15);
    }
    // Time stamps after 2038 are unsigned ones, still in the future.
    qortest::ScopedTimeZone zone("UTC");
    PDateTime d;
    // The value does not fit a signed 32-bit int and arrives negative. Read as signed it would
    // fall in 1963, so the stamp has to be widened as unsigned.
    CTimeHelper::GetSystemTime(d, int(uint32(4102444800u)), 0, false); // 2100-01-01
    EXPECT_EQ(All(d), std::make_tuple(2100, 1, 1, 5, 0, 0, 0, 0));
}

TEST(TimeHelper, LocalSystemTimeIsTheLocalClock)
{
    for (const char* name : {"UTC", "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(name);
        qortest::ScopedTimeZone zone(name);
        PDateTime d;
        const time_t now = time(nullptr) + 7200;
        CTimeHelper::GetLocalSystemTime(d, 7200);
        tm ref;
        ASSERT_TRUE(localtime_r(&now, &ref));
        // Within the few seconds the test takes.
        const int ours = d.hour * 3600 + d.minute * 60 + d.second;
        const int theirs = ref.tm_hour * 3600 + ref.tm_min * 60 + ref.tm_sec;
        const int apart = std::abs(ours - theirs);
        // The clock may pass midnight between the two readings: 23:59:59 against 00:00:01 is 86398
        // seconds apart one way and 2 the other, and the shorter way counts.
        EXPECT_LE(std::min(apart, 86400 - apart), 5);
        EXPECT_EQ(d.weekday, ref.tm_wday);
    }
}

TEST(TimeHelper, EasterGregorianAndJulian)
{
    struct Case {
        int year, month, day;
    };
    // Gregorian from 1753, Julian before.
    for (const Case& c : {Case{2024, 3, 31}, Case{2025, 4, 20}, Case{2000, 4, 23}, Case{2019, 4, 21}, Case{1818, 3, 22},
                          Case{2038, 4, 25}, Case{2285, 3, 22}, Case{1753, 4, 22}, Case{1700, 3, 31}, Case{1752, 3, 29},
                          Case{1600, 3, 23}}) {
        SCOPED_TRACE(c.year);
        EXPECT_TRUE(CTimeHelper::IsEaster(Date(c.year, c.month, c.day)));
        EXPECT_FALSE(CTimeHelper::IsEaster(Date(c.year, c.month, c.day - 7)));
        // Where Easter is 31 March this asks about 32 March, which is no date and must be refused
        // as well. The loop below likewise tries 31 April.
        EXPECT_FALSE(CTimeHelper::IsEaster(Date(c.year, c.month, c.day + 1)));
    }
    // 1700's Gregorian Easter (11 April) is not the Julian one in force then.
    EXPECT_FALSE(CTimeHelper::IsEaster(Date(1700, 4, 11)));
    // Every Gregorian year has exactly one Easter, a Sunday between 22 March and 25 April.
    for (int year = 1753; year <= 2500; ++year) {
        int found = 0;
        for (int m = 3; m <= 4; ++m)
            for (int d = 1; d <= 31; ++d)
                if (CTimeHelper::IsEaster(Date(year, m, d))) {
                    ++found;
                    // WeekDay numbers Monday as 0, so 6 is Sunday.
                    EXPECT_EQ(CTimeHelper::WeekDay(d, m, year), 6) << year;
                    EXPECT_TRUE(m == 3 ? d >= 22 : d <= 25) << year;
                }
        EXPECT_EQ(found, 1) << year;
    }
}

TEST(TimeHelper, LeapYearsAndWeekdays)
{
    for (int year : {1600, 2000, 2004, 2024, 2400})
        EXPECT_TRUE(CTimeHelper::IsLeap(year)) << year;
    // Century years are leap only when divisible by 400. That holds for 1700 too, so IsLeap
    // follows the Gregorian rule even for years in which IsEaster uses the Julian calendar.
    for (int year : {1700, 1800, 1900, 2023, 2100})
        EXPECT_FALSE(CTimeHelper::IsLeap(year)) << year;
    // Weekdays (0 Monday) beside the C library's (0 Sunday) for every day of 1900..2100.
    for (time_t t = -2208988800; t < 4133980800; t += 86400) {
        tm ref;
        ASSERT_TRUE(gmtime_r(&t, &ref));
        // Adding 6 modulo 7 turns the library's Sunday 0 into 6 and its Monday 1 into 0.
        ASSERT_EQ(CTimeHelper::WeekDay(ref.tm_mday, ref.tm_mon + 1, ref.tm_year + 1900), (ref.tm_wday + 6) % 7)
            << ref.tm_year + 1900 << "-" << ref.tm_mon + 1 << "-" << ref.tm_mday;
    }
}

// The ISO week of the C library folded into 1..52, for every day of 1990..2040.
TEST(TimeHelper, ModifiedIsoWeekBesideStrftime)
{
    for (time_t t = 631152000; t < 2240611200; t += 86400) {
        tm ref;
        ASSERT_TRUE(gmtime_r(&t, &ref));
        char text[16];
        ASSERT_GT(strftime(text, sizeof text, "%G %V", &ref), 0u);
        int isoYear = 0, isoWeek = 0;
        ASSERT_EQ(sscanf(text, "%d %d", &isoYear, &isoWeek), 2);
        const int year = ref.tm_year + 1900;
        // Days belonging to a neighbouring ISO year stay in their own calendar year. 1 January
        // 2021 is 2020 week 53 and becomes 1, 30 December 2019 is 2020 week 1 and becomes 52, and
        // 31 December 2020 is week 53 and becomes 52. Week 1 of 2021 thus covers 1 to 10 January.
        const int expected = isoYear < year ? 1 : isoYear > year ? 52 : isoWeek > 52 ? 52 : isoWeek;
        ASSERT_EQ(CTimeHelper::MidifiedIsoWeek(ref.tm_mday, ref.tm_mon + 1, year), expected) << text;
    }
    EXPECT_EQ(CTimeHelper::MidifiedIsoWeek(1, 1, 2021), 1);
    EXPECT_EQ(CTimeHelper::MidifiedIsoWeek(31, 12, 2020), 52);
    EXPECT_EQ(CTimeHelper::MidifiedIsoWeek(30, 12, 2019), 52);
    EXPECT_EQ(CTimeHelper::MidifiedIsoWeek(11, 1, 2021), 2);
}

TEST(TimeHelper, WeekBoundsFromBothEnds)
{
    struct Case {
        const char* what;
        bool ofYear;
        PDateTime date;
        int week;
        // isStart asks whether the date has reached the week as a lower bound, otherwise whether
        // it has not yet passed it as an upper bound. With fromEnd the weeks count down towards
        // the end, so the comparison turns round: 20 January is week 2 from the end, within an end
        // bound of 2 but still before one of 3.
        bool fromEnd, isStart, expected;
    };
    const Case cases[] = {
        // Weeks of a month from the start: days 8..14 are week 2.
        {"10th reaches start 2", false, Date(2021, 1, 10), 2, false, true, true},
        {"10th before start 3", false, Date(2021, 1, 10), 3, false, true, false},
        {"10th within end 2", false, Date(2021, 1, 10), 2, false, false, true},
        {"10th past end 1", false, Date(2021, 1, 10), 1, false, false, false},
        {"14th is week 2", false, Date(2021, 1, 14), 2, false, false, true},
        {"15th is week 3", false, Date(2021, 1, 15), 2, false, false, false},
        // From the end: the last eight days are week 1.
        {"31st last week", false, Date(2021, 1, 31), 1, true, true, true},
        {"24th last week", false, Date(2021, 1, 24), 1, true, true, true},
        {"23rd second last", false, Date(2021, 1, 23), 1, true, true, false},
        {"20th within start 2", false, Date(2021, 1, 20), 2, true, true, true},
        {"20th reaches end 2", false, Date(2021, 1, 20), 2, true, false, true},
        {"20th before end 3", false, Date(2021, 1, 20), 3, true, false, false},
        // February counts 29 days in common years too: 21 February 2023 is week 2 from the end.
        {"Feb 28 common year", false, Date(2023, 2, 28), 1, true, true, true},
        {"Feb 21 common year", false, Date(2023, 2, 21), 1, true, true, false},
        {"Feb 22 common year", false, Date(2023, 2, 22), 1, true, true, true},
        // Weeks of the year.
        {"1 Jan 2021 week 1", true, Date(2021, 1, 1), 1, false, false, true},
        {"31 Dec 2020 week 52", true, Date(2020, 12, 31), 52, false, true, true},
        {"31 Dec 2020 last week", true, Date(2020, 12, 31), 1, true, true, true},
        {"1 Jan 2021 52nd from end", true, Date(2021, 1, 1), 52, true, false, true},
        {"1 Jan 2021 not 51st from end", true, Date(2021, 1, 1), 51, true, true, false},
        {"20 Dec 2020 second last", true, Date(2020, 12, 20), 1, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool got = c.ofYear ? CTimeHelper::IsWeekOfYear(c.week, c.date, c.fromEnd, c.isStart)
                                  : CTimeHelper::IsWeekOfMonth(c.week, c.date, c.fromEnd, c.isStart);
        EXPECT_EQ(got, c.expected);
    }
}

// A separate suite, because GoogleTest does not let TEST and TEST_F share a suite name and only
// the elapsed-time test needs a platform.
class TimeHelperPlatform : public qortest::PlatformTest {};

TEST_F(TimeHelperPlatform, ElapsedSinceThePlatformStarted)
{
    const long first = CTimeHelper::GetStartAppElapsedTime();
    EXPECT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const long second = CTimeHelper::GetStartAppElapsedTime();
    // The sleep lasts at least 30 ms; the limit of 25 leaves room for a coarse clock, and the wide
    // upper limit for a busy machine.
    EXPECT_GE(second - first, 25);
    EXPECT_LT(second - first, 5000);
}

TEST(TimeHelper, ElapsedWithoutAPlatformIsZero)
{
    // Runs without the platform fixture, so there is no start time to measure from and the answer
    // must be 0.
    EXPECT_EQ(CTimeHelper::GetStartAppElapsedTime(), 0);
}

} // namespace TimeHelper_test
} // namespace
