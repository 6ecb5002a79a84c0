#include "TimeTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <gtest/gtest.h>
#include <clocale>
#include <thread>
#include <vector>

namespace {
namespace TimeText_test {

using pz::Time;
using qortest::Fields;
using qortest::FieldsOf;
using qortest::ScopedTimeZone;
using qortest::U16;
using qortest::Utf8;

namespace {
const int64_t kSample = 1700000000123456LL; // 2023-11-14T22:13:20.123456Z, a Tuesday
const int64_t kHour = 3600LL * 1000000;
} // namespace

// Strings live on the platform's heap.
class TimeText : public qortest::PlatformTest {};
class TimeFieldText : public qortest::PlatformTest {};

TEST_F(TimeText, ISO8601Layouts)
{
    const Time t(kSample);
    EXPECT_EQ(U16(t.ToStrISO8601(true, true)), u"2023-11-14T22:13:20.123Z");
    EXPECT_EQ(U16(t.ToStrISO8601(false, false)), u"2023-11-14T22:13:20");
    EXPECT_EQ(U16(t.ToStrISO8601(true, false)), u"2023-11-14T22:13:20Z");
    EXPECT_EQ(U16(Time(-1).ToStrISO8601(true, true)), u"1969-12-31T23:59:59.999Z");
    EXPECT_EQ(U16(Time(2024, 1, 2, 3, 4, 5, 6).ToStrISO8601(false, true)), u"2024-01-02T03:04:05.006");
    // Into a caller's fixed string, replacing what it held.
    pz::TextW<32> fixed;
    fixed = u"old";
    EXPECT_TRUE(t.ToStrISO8601(fixed, false, true));
    EXPECT_EQ(U16(fixed), u"2023-11-14T22:13:20.123");
}

TEST_F(TimeText, ToStrMatchesTheAsctimeLayout)
{
    const int64_t seconds[] = {0, 1700000000, -1, 951782400, 4102444800LL};
    for (int64_t s : seconds) {
        const time_t tt = static_cast<time_t>(s);
        tm rec;
        gmtime_r(&tt, &rec);
        char buf[64];
        std::string expected = asctime_r(&rec, buf);
        expected.pop_back(); // its line feed
        pz::StringW out;
        EXPECT_TRUE(Time(s * 1000000).ToStr(out));
        EXPECT_EQ(Utf8(out), expected) << s;
    }
    EXPECT_EQ(U16(Time(kSample).ToStr()), u"Tue Nov 14 22:13:20 2023");
    EXPECT_EQ(U16(Time(0).ToStr()), u"Thu Jan  1 00:00:00 1970");
}

// Each call owns its text: threads formatting different instants never see each other's.
TEST_F(TimeText, ToStrIsSafeAcrossThreads)
{
    const int64_t values[2] = {kSample, 0};
    const std::u16string expected[2] = {u"Tue Nov 14 22:13:20 2023", u"Thu Jan  1 00:00:00 1970"};
    int bad[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            for (int n = 0; n < 3000; ++n)
                if (U16(Time(values[i]).ToStr()) != expected[i])
                    ++bad[i];
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(bad[0] + bad[1], 0);
}

TEST_F(TimeText, FormatRunsStrftimeOnTheUtcReading)
{
    const Time t(kSample);
    tm rec;
    const time_t tt = kSample / 1000000;
    gmtime_r(&tt, &rec);
    const struct {
        Time::PFormatType type;
        const char* format;
    } cases[] = {{Time::eDate, "%x"}, {Time::eDateTime, "%c"}, {Time::eLongDate, "%#x"},
                 {Time::eLongDateTime, "%#c"}, {Time::eTime, "%H:%M:%S"}};
    for (const auto& c : cases) {
        char buf[256];
        strftime(buf, sizeof buf, c.format, &rec);
        EXPECT_EQ(Utf8(t.Format(c.type)), buf) << c.format;
    }
    EXPECT_EQ(U16(t.Format(Time::eTime)), u"22:13:20");
    pz::StringW out(u"kept?");
    EXPECT_TRUE(t.Format(out, static_cast<Time::PFormatType>(5)));
    EXPECT_EQ(U16(out), u"");
}

TEST_F(TimeText, ConversionsLeaveTheProcessLocaleAlone)
{
    const std::string before = setlocale(LC_ALL, nullptr);
    Time t(kSample);
    t.Format(Time::eDateTime);
    t.ToStr();
    t.ToStrISO8601(true, true);
    t.FromISO8601(u"2024-05-06T10:20:30.5+02:00", true);
    t.SetTimeFromAnsiTime(1.5);
    EXPECT_EQ(setlocale(LC_ALL, nullptr), before);
}

TEST_F(TimeText, FromISO8601AppliesZoneAndOffset)
{
    ScopedTimeZone tz("Etc/GMT+5"); // local = UTC - 5 h
    const int64_t wall = Time(2024, 5, 6, 10, 20, 30, 0).GetTime();
    const struct {
        const char16_t* text;
        bool universal;
        int64_t expected;
    } cases[] = {
        {u"2024-05-06T10:20:30Z", true, wall},
        {u"2024-05-06T10:20:30", false, wall},
        {u"2024-05-06T10:20:30", true, wall + 5 * kHour},
        {u"2024-05-06T10:20:30Z", false, wall - 5 * kHour},
        {u"2024-05-06T10:20:30.999+02:00", true, wall - 2 * kHour + 999000},
        {u"2024-05-06T10:20:30+02:00", false, wall - 2 * kHour - 5 * kHour},
        {u"2024-05-06T10:20:30-0500", true, wall + 5 * kHour},
        {u"2024-05-06T10:20:30-05", true, wall + 5 * kHour},
        {u"2024-05-06T10:20:30+05:30", true, wall - 5 * kHour - 30 * 60000000LL},
        {u"2024-05-06T10:20:30,5Z", true, wall + 500000},
        {u"2024-05-06T10:20:30.123456Z", true, wall + 123000},
        {u"1969-12-31T23:59:59.500Z", true, -500000},
        // Fields are clamped as in construction.
        {u"2023-02-30T25:61:61Z", true, Time(2023, 2, 28, 23, 59, 59, 0).GetTime()},
    };
    for (const auto& c : cases) {
        Time t(42);
        EXPECT_TRUE(t.FromISO8601(c.text, c.universal)) << Utf8(pz::StringW(c.text));
        EXPECT_EQ(t.GetTime(), c.expected) << Utf8(pz::StringW(c.text)) << " universal=" << c.universal;
    }
    // The writer's text reads back to the same millisecond.
    Time back;
    EXPECT_TRUE(back.FromISO8601(Time(kSample).ToStrISO8601(true, true).GetPtr(), true));
    EXPECT_EQ(back.GetTime(), kSample / 1000 * 1000);
}

TEST_F(TimeText, FromISO8601RefusesAMissingSeparator)
{
    const char16_t* bad[] = {u"2024-05-06 10:20:30", u"2024-05-06T10:20", u"2024/05/06T10:20:30", u"2024-05-06",
                             u""};
    for (const char16_t* text : bad) {
        Time t(42);
        EXPECT_FALSE(t.FromISO8601(text, true)) << Utf8(pz::StringW(text));
        EXPECT_EQ(t.GetTime(), 42);
    }
}

TEST_F(TimeText, FromISO8601OfNullAssertsAndRefuses)
{
    qortest::ScopedCaptureLog log;
    Time t(42);
    EXPECT_FALSE(t.FromISO8601(nullptr, true));
    EXPECT_EQ(t.GetTime(), 42);
    EXPECT_EQ(log.Matching("pszStr != nullptr").size(), 1u);
}

TEST_F(TimeFieldText, ToStrLayouts)
{
    Time::PDateTime dt;
    dt.year = 2024;
    dt.month = 5;
    dt.day = 6;
    dt.hour = 7;
    dt.minute = 5;
    dt.second = 9;
    const struct {
        bool timeOnly, withSeconds, dateOnly;
        const char16_t* expected;
    } cases[] = {
        {false, false, true, u"2024/05/06"},          {true, true, true, u"2024/05/06"},
        {true, true, false, u"07.05.09"},             {true, false, false, u"07.05"},
        {false, true, false, u"2024/05/06 07.05.09"}, {false, false, false, u"2024/05/06 07.05"},
    };
    for (const auto& c : cases) {
        pz::StringW out;
        Time::Time_ToStr(out, dt, u'/', u'.', c.timeOnly, c.withSeconds, c.dateOnly);
        EXPECT_EQ(U16(out), c.expected);
        Time::PDateTime back;
        EXPECT_TRUE(Time::Time_FromStr(out.GetPtr(), back, c.timeOnly && !c.dateOnly)) << Utf8(out);
    }
    dt.year = 999; // %4d pads with blanks
    pz::StringW out;
    Time::Time_ToStr(out, dt, u'-', u':', false, false, true);
    EXPECT_EQ(U16(out), u" 999-05-06");
}

TEST_F(TimeFieldText, FromStrAcceptsLooseSeparators)
{
    const struct {
        const char16_t* text;
        bool timeOnly;
        Fields expected;
    } cases[] = {
        {u"2024/5/6", false, Fields(2024, 5, 6, 0, 0, 0, 0)},
        {u"2024-05-06T7:05", false, Fields(2024, 5, 6, 7, 5, 0, 0)},
        {u"2024-05-06 07:05:09.123Z", false, Fields(2024, 5, 6, 7, 5, 9, 0)},
        {u"2024 . 12 -- 31", false, Fields(2024, 12, 31, 0, 0, 0, 0)},
        {u"2024-05-06 ", false, Fields(2024, 5, 6, 0, 0, 0, 0)},
        {u"2024-02-31 23", false, Fields(2024, 2, 31, 23, 0, 0, 0)},
        {u"7:05", true, Fields(0, 0, 0, 7, 5, 0, 0)},
        {u"23:59:59", true, Fields(0, 0, 0, 23, 59, 59, 0)},
        {u"0", true, Fields(0, 0, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        Time::PDateTime dt;
        dt.weekday = 3;
        dt.millisecond = 7;
        EXPECT_TRUE(Time::Time_FromStr(c.text, dt, c.timeOnly)) << Utf8(pz::StringW(c.text));
        EXPECT_EQ(FieldsOf(dt), c.expected) << Utf8(pz::StringW(c.text));
        EXPECT_EQ(dt.weekday, 0);
    }
}

TEST_F(TimeFieldText, FromStrRejectsAndKeepsWhatItRead)
{
    const struct {
        const char16_t* text;
        bool timeOnly;
        Fields kept;
    } cases[] = {
        {u"24-05-06", false, Fields(0, 0, 0, 0, 0, 0, 0)},
        {u"20245-05-06", false, Fields(0, 0, 0, 0, 0, 0, 0)},
        {u"0999-05-06", false, Fields(999, 0, 0, 0, 0, 0, 0)},
        {u"2024-13-01", false, Fields(2024, 13, 0, 0, 0, 0, 0)},
        {u"2024-00-01", false, Fields(2024, 0, 0, 0, 0, 0, 0)},
        {u"2024-05", false, Fields(2024, 5, 0, 0, 0, 0, 0)},
        {u"2024", false, Fields(2024, 0, 0, 0, 0, 0, 0)},
        {u"2024-", false, Fields(2024, 0, 0, 0, 0, 0, 0)},
        {u"2024-005-06", false, Fields(2024, 0, 0, 0, 0, 0, 0)},
        {u"2024-05-32", false, Fields(2024, 5, 32, 0, 0, 0, 0)},
        {u"2024-05-06 7:60", false, Fields(2024, 5, 6, 7, 60, 0, 0)},
        {u"2024-05-06 7:05:60", false, Fields(2024, 5, 6, 7, 5, 60, 0)},
        {u" 2024-05-06", false, Fields(0, 0, 0, 0, 0, 0, 0)},
        {u"T2024-05-06", false, Fields(0, 0, 0, 0, 0, 0, 0)},
        {u"", false, Fields(0, 0, 0, 0, 0, 0, 0)},
        {u"24:00", true, Fields(0, 0, 0, 24, 0, 0, 0)},
        {u"123:00", true, Fields(0, 0, 0, 0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        Time::PDateTime dt;
        dt.year = 1;
        EXPECT_FALSE(Time::Time_FromStr(c.text, dt, c.timeOnly)) << Utf8(pz::StringW(c.text));
        EXPECT_EQ(FieldsOf(dt), c.kept) << Utf8(pz::StringW(c.text));
    }
    Time::PDateTime dt;
    EXPECT_FALSE(Time::Time_FromStr(nullptr, dt, false));
}

} // namespace TimeText_test
} // namespace
