/*
 * Checks the engine's time value and chronometer: clamping setters, text and stream forms,
 * assignment and interval bookkeeping. At builds a time from calendar fields, while Iso and Utf8
 * turn results into strings that can be compared with plain literals. Failure cases preload a
 * known value, because a rejected text, a cut record or a foreign time must leave the target
 * alone. Text parsing pins the time zone first, since its results depend on it.
 */
#include "../../Platform/DateTime/TimeTestUtil.h"
#include "support/AssertionLines.h"
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/ChronometerImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace Time_test {

namespace {

using qorImpl::CChronometer;
using qorImpl::CString;
using qorImpl::CTime;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }

CTime At(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return CTime(pz::Time(uint16(y), uint16(mo), uint16(d), uint16(h), uint16(mi), uint16(s), uint16(ms)));
}

std::string Iso(const CTime& t, bool utc = true)
{
    CString out;
    t.ToStr(out, utc);
    return Utf8(out);
}

class TimeValueTest : public qortest::PlatformTest {
};

TEST_F(TimeValueTest, MillisecondsAndFields)
{
    // A default time is invalid yet still prints as the epoch, so IsValid and not the text tells
    // that it is unset.
    CTime t;
    EXPECT_FALSE(t.IsValid());
    EXPECT_EQ(Iso(t), "1970-01-01T00:00:00Z");
    t.FromInt(1500);
    EXPECT_TRUE(t.IsValid());
    EXPECT_EQ(t.AsInt(), 1500);
    EXPECT_EQ(t.GetSecond(), 1);
    EXPECT_EQ(t.GetMillisecond(), 500);
    t.Add(2500);
    EXPECT_EQ(t.AsInt(), 4000);
    t.Sub(5000);
    EXPECT_EQ(t.AsInt(), -1000);
    t.Reset();
    EXPECT_FALSE(t.IsValid());

    // Days count from Sunday as 1 to Saturday as 7.
    EXPECT_EQ(At(2024, 5, 5, 0, 0, 0, 0).GetDayOfWeek(), 1) << "a Sunday";
    EXPECT_EQ(At(2024, 5, 11, 0, 0, 0, 0).GetDayOfWeek(), 7);
    EXPECT_EQ(Iso(At(2024, 5, 6, 7, 8, 9, 10), false), "2024-05-06T07:08:09");
}

TEST_F(TimeValueTest, SettersClampThroughTheCalendar)
{
    struct Case {
        const char* what;
        void (CTime::*set)(int);
        int value;
        const char* expected;
    };
    // Values outside a field's range stop at its limit and do not carry over: hour 30 gives 23 on
    // the same day, not 06:00 on the next. The day is then fitted to the month: year 1500 becomes
    // 1601, which has no leap day, so the 29th turns into the 28th.
    const Case cases[] = {
        {"leap day into a common year", &CTime::SetYear, 2023, "2023-02-28T10:00:00Z"},
        {"month 13", &CTime::SetMonth, 13, "2024-12-29T10:00:00Z"},
        {"month 0", &CTime::SetMonth, 0, "2024-01-29T10:00:00Z"},
        {"year up to 1600", &CTime::SetYear, 1500, "1601-02-28T10:00:00Z"},
        {"hour 30", &CTime::SetHour, 30, "2024-02-29T23:00:00Z"},
        {"minute 75", &CTime::SetMinute, 75, "2024-02-29T10:59:00Z"},
        {"second 99", &CTime::SetSecond, 99, "2024-02-29T10:00:59Z"},
        {"day 31 in February", &CTime::SetDay, 31, "2024-02-29T10:00:00Z"},
    };
    for (const Case& c : cases) {
        CTime t = At(2024, 2, 29, 10, 0, 0, 0);
        (t.*c.set)(c.value);
        EXPECT_EQ(Iso(t), c.expected) << c.what;
    }
    CTime april = At(2024, 4, 10, 0, 0, 0, 0);
    april.SetDay(31);
    EXPECT_EQ(april.GetDay(), 30);
    CTime ms = At(2024, 4, 10, 0, 0, 0, 0);
    ms.SetMillisecond(1500);
    EXPECT_EQ(ms.GetMillisecond(), 999);
}

TEST_F(TimeValueTest, FromStrZonesAndSeparators)
{
    // Signs in the Etc zone names are reversed, hence GMT-2 for a zone east of Greenwich.
    qortest::ScopedTimeZone tz("Etc/GMT-2"); // local = UTC + 2 h
    struct Case {
        const char16_t* text;
        bool utc;
        const char* expected; // the value's fields as UTC text
    };
    // A zone in the text fixes the instant: 10:00 at +05:00 is 05:00 UTC, at -0130 it is 11:30.
    // Text without a zone counts as local time, and utc chooses the stored form: 10:00 becomes
    // 08:00 with utc true and stays 10:00 with false, while 10:00Z becomes 12:00 with false.
    const Case cases[] = {
        {u"2024-01-01T10:00:00Z", true, "2024-01-01T10:00:00"},
        {u"2024-01-01T10:00:00+05:00", true, "2024-01-01T05:00:00"},
        {u"2024-01-01T10:00:00-0130", true, "2024-01-01T11:30:00"},
        {u"2024-01-01T10:00:00.750Z", true, "2024-01-01T10:00:00"},
        {u"2024-01-01T10:00:00", false, "2024-01-01T10:00:00"},
        {u"2024-01-01T10:00:00", true, "2024-01-01T08:00:00"},
        {u"2024-01-01T10:00:00Z", false, "2024-01-01T12:00:00"},
    };
    for (const Case& c : cases) {
        CTime t;
        EXPECT_EQ(t.FromStr(CString(c.text, -1), c.utc), 1);
        EXPECT_EQ(Iso(t, false), c.expected) << Utf8(CString(c.text, -1)) << " utc=" << c.utc;
        EXPECT_EQ(t.GetMillisecond(), 0);
    }
    for (const char16_t* bad : {u"2024-01-01 10:00:00", u"2024/01/01T10:00:00", u"2024-01-01T10-00", u""}) {
        CTime t;
        t.FromInt(1234);
        EXPECT_EQ(t.FromStr(CString(bad, -1), true), 0) << Utf8(CString(bad, -1));
        EXPECT_EQ(t.AsInt(), 1234);
    }
}

TEST_F(TimeValueTest, StreamFormIsSevenVar16Fields)
{
    const CTime t = At(2024, 5, 6, 7, 8, 9, 10);
    pz::BinMem mem;
    ASSERT_TRUE(t.SaveTo(mem));
    // Comparing exact bytes catches a format change that SaveTo and LoadFrom make together, which
    // the round trip below would miss. Seven fields take eight bytes, so a field is not always one
    // byte.
    const std::vector<unsigned char> expected = {0xD1, 0x0F, 0x0A, 0x0C, 0x0E, 0x10, 0x12, 0x14};
    ASSERT_EQ(mem.GetSize(), 8);
    EXPECT_EQ(std::vector<unsigned char>(mem.GetBuffer(), mem.GetBuffer() + 8), expected);

    mem.SeekStart();
    CTime back;
    ASSERT_TRUE(back.LoadFrom(mem));
    EXPECT_EQ(back.AsInt(), t.AsInt());

    // Every truncation of the record fails and leaves the value alone.
    for (unsigned long n = 0; n < expected.size(); ++n) {
        std::vector<unsigned char> bytes(expected.begin(), expected.begin() + static_cast<long>(n));
        pz::BinMem cut(bytes.empty() ? nullptr : bytes.data(), static_cast<unsigned long>(n), false);
        CTime kept;
        kept.FromInt(77);
        EXPECT_FALSE(kept.LoadFrom(cut)) << n << " bytes";
        EXPECT_EQ(kept.AsInt(), 77);
    }
}

// An ITime that is not a CTime. Its AsInt of 99 would show up in the target if Assign copied
// through the interface; the remaining members are there to satisfy the abstract base.
class ForeignTime : public qor::ITime {
public:
    int Assign(const qor::ITime&) override { return -15; }
    bool IsValid() const override { return true; }
    void UniversalTime() override {}
    void LocalTime() override {}
    int64_t AsInt() const override { return 99; }
    void FromInt(long) override {}
    void Add(long) override {}
    void Sub(long) override {}
    int GetYear() const override { return 0; }
    void SetYear(int) override {}
    int GetMonth() const override { return 0; }
    void SetMonth(int) override {}
    int GetDay() const override { return 0; }
    void SetDay(int) override {}
    int GetDayOfWeek() const override { return 0; }
    int GetHour() const override { return 0; }
    void SetHour(int) override {}
    int GetMinute() const override { return 0; }
    void SetMinute(int) override {}
    int GetSecond() const override { return 0; }
    void SetSecond(int) override {}
    int GetMillisecond() const override { return 0; }
    void SetMillisecond(int) override {}
    void ToStr(qor::IString&, bool) const override {}
    int FromStr(const qor::IString&, bool) override { return 0; }
    void Reset() override {}
};

TEST_F(TimeValueTest, AssignCopiesOnlyTheEngineTime)
{
    CTime source;
    source.FromInt(42);
    CTime target;
    EXPECT_EQ(target.Assign(source), 0);
    EXPECT_EQ(target.AsInt(), 42);
    const ForeignTime foreign;
    // The -15 comes from CTime::Assign, not from ForeignTime's own Assign, which is not called
    // here.
    EXPECT_EQ(target.Assign(foreign), -15);
    EXPECT_EQ(target.AsInt(), 42);
    EXPECT_EQ(CTime(static_cast<const qor::ITime&>(source)).AsInt(), 42);
}

TEST_F(TimeValueTest, ChronometerIntervals)
{
    CChronometer c;
    c.Stop();
    EXPECT_FALSE(c.IsStarted());
    EXPECT_EQ(c.GetIntervalsCount(), 0);
    EXPECT_EQ(c.GetAverageTime(), 0.0) << "no intervals: 0, not 0 / 0";
    EXPECT_EQ(c.GetTotalTime(), 0.0);
    EXPECT_EQ(c.GetCurrentTime(), 0.0);

    for (int i = 0; i < 2; ++i) {
        c.Start();
        EXPECT_TRUE(c.IsStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        c.Stop();
    }
    ASSERT_EQ(c.GetIntervalsCount(), 2);
    // Times are in milliseconds, and sleep_for waits at least as long as asked, so 2.0 is a sure
    // lower bound; an upper one would depend on the machine's load.
    EXPECT_GE(c.GetTime(0), 2.0);
    EXPECT_DOUBLE_EQ(c.GetTotalTime(), c.GetTime(0) + c.GetTime(1));
    EXPECT_DOUBLE_EQ(c.GetAverageTime(), (c.GetTime(0) + c.GetTime(1)) / 2);

    CChronometer copy;
    EXPECT_EQ(copy.Assign(c), 0);
    EXPECT_EQ(copy.GetIntervalsCount(), 2);
    EXPECT_DOUBLE_EQ(copy.GetTime(1), c.GetTime(1));

    {
        // With two intervals the valid indexes are 0 and 1. Both bad calls must log the same
        // upper-bound condition, -1 included, and return rather than end the program.
        qortest::ScopedCaptureLog log;
        c.GetTime(2);
        c.GetTime(-1);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("|nInterval < m_nCurrPos"), std::string::npos) << line;
    }

    // Emptying first matters: the limit is 128 intervals, so with the two from before only 126
    // more would fit.
    c.Reset();
    for (int i = 0; i < 128; ++i) {
        c.Start();
        c.Stop();
    }
    c.Start();
    EXPECT_FALSE(c.IsStarted()) << "a 129th start is ignored";
    EXPECT_EQ(c.GetIntervalsCount(), 128);
}

} // namespace

} // namespace Time_test
} // namespace
