// Route link attributes: the class table both ways, the speed limit at a date-time from the
// conditional table (windows, weekdays, first match, fallback), the table under a refusing heap,
// and what a copy takes and leaves.
#include <Routing/Description/RDRouteLinkAttributes.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace RDRouteLinkAttributes_test {

using LinkAttributesTest = qortest::PlatformTest;

// Strips the log prefix: the text after the first '|' is kept. A line without one stays whole,
// since find gives npos and npos + 1 wraps to 0. The tests can then compare the asserted
// expressions alone.
std::vector<std::string> Asserted(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> texts;
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

// weekday 0 Sunday .. 6 Saturday.
pz::Time::PDateTime At(int hour, int minute, int weekday = 3)
{
    pz::Time::PDateTime when;
    when.year = 2026;
    when.month = 6;
    when.day = 10;
    // The date stays 10 June 2026, a Wednesday like the default weekday 3, whatever weekday is
    // passed. The day tests therefore rest on the limit lookup reading this field and not working
    // the weekday out from the date.
    when.weekday = int16(weekday);
    when.hour = int16(hour);
    when.minute = int16(minute);
    return when;
}

// One condition as the map gives it: whole km/h, a day mask, and a window in minutes after
// midnight, so 07:00 is 420 and 09:00 is 540. A mask of 0 means every day.
DBReader::TLinkConditionalSpeeds Condition(uint8 kmh, uint8 dayMask, uint16 start, uint16 end)
{
    DBReader::TLinkConditionalSpeeds c;
    c.nbSpeed = kmh;
    // Both direction bits are set. The tests here hand the conditions straight to SetSpeedLimitMS,
    // so the direction plays no part in their results.
    c.nbQualifier = 3;
    c.nbDayMask = dayMask;
    c.unTimeStart = start;
    c.unTimeEnd = end;
    return c;
}

// Each row goes from draw type to class and back to the same draw type, so a pair swapped in
// either direction shows. The class numbers are compared as plain integers, which also pins the
// order of the enum.
TEST_F(LinkAttributesTest, ClassesAndDrawTypesBothWays)
{
    // class, draw type, default speed of the draw type (km/h)
    const struct {
        uint32 eClass;
        uint8 drawType;
        // A speed of -1 marks a draw type whose speed is not looked up. 100 and 101 have a class
        // but lie far past the last speed row used here, 27.
        int speed;
    } rows[] = {
        {0, 0, 110},   {1, 8, 110},  {2, 1, 80},   {3, 9, 80},   {4, 2, 60},   {5, 10, 60},  {6, 3, 40},
        {7, 11, 40},   {8, 4, 30},   {9, 12, 30},  {10, 6, 20},  {11, 13, 5},  {12, 14, 5},  {13, 5, 20},
        {14, 18, 20},  {15, 7, 20},  {16, 24, 5},  {17, 23, 5},  {18, 15, 5},  {19, 20, 29}, {20, 19, 5},
        {21, 22, 5},   {22, 21, 10}, {23, 25, 30}, {24, 26, 80}, {25, 16, 40}, {26, 17, 200}, {27, 27, 1},
        {28, 100, -1}, {29, 101, -1},
    };
    qortest::ScopedCaptureLog log;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "class " << r.eClass);
        CRDRouteLinkAttributes a;
        a.SetClassFromLegacy(r.drawType);
        EXPECT_EQ(uint32(a.GetClass()), r.eClass);
        EXPECT_EQ(a.GetMapDrawTypeFromClass(), r.drawType);
        if (r.speed >= 0) {
            EXPECT_EQ(int(DBReader::kSpeedLimitForDrawType[r.drawType]), r.speed);
        }
    }
    // The log spans the whole loop, so a single assertion from any known draw type or class fails
    // the test.
    EXPECT_TRUE(Asserted(log).empty());
}

TEST_F(LinkAttributesTest, DrawTypesAndClassesOutsideTheTablesAssert)
{
    // The values sit at the edges of the known draw types: 28 follows the last of the run 0 to 27,
    // 99 and 102 enclose 100 and 101, and 255 is the largest a uint8 holds.
    for (uint8 drawType : {28, 50, 99, 102, 255}) {
        SCOPED_TRACE(int(drawType));
        CRDRouteLinkAttributes a;
        // A valid class goes in first. A fresh record already has class 30, so without this step a
        // call that changed nothing would pass too.
        a.SetClassFromLegacy(8);
        qortest::ScopedCaptureLog log;
        a.SetClassFromLegacy(drawType);
        EXPECT_EQ(uint32(a.GetClass()), 30u);
        EXPECT_EQ(Asserted(log), std::vector<std::string>{"false"});
    }
    // Class 30, the class of a reset record, has no draw type: 5.
    CRDRouteLinkAttributes a;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(a.GetMapDrawTypeFromClass(), 5);
    EXPECT_EQ(Asserted(log), std::vector<std::string>{"false"});
}

// The window is half open: minute 420 is inside, 539 is the last inside and 540 is out. Outside
// it, or with a date-time that is not set, the lookup gives the fallback of 13.89 m/s.
TEST_F(LinkAttributesTest, ConditionalLimitAtADateTime)
{
    CRDRouteLinkAttributes a;
    const DBReader::TLinkConditionalSpeeds morning = Condition(30, 0, 420, 540);
    a.SetSpeedLimitMS(13.89, &morning, 1);
    const struct {
        const char* what;
        pz::Time::PDateTime when;
        double limit;
    } cases[] = {
        {"07:30 inside the window", At(7, 30), 8.33},
        {"07:00 the window's first minute", At(7, 0), 8.33},
        {"08:59 its last", At(8, 59), 8.33},
        {"09:00 past it", At(9, 0), 13.89},
        {"06:59 before it", At(6, 59), 13.89},
        {"a date-time not set", pz::Time::PDateTime(), 13.89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(c.when), c.limit);
    }
    // km/h x 100 / 3.6, rounded: the fallback first, then the condition.
    const pz::vector<CRDRouteLinkAttributes::TConditionalSpeed>* table = a.GetConditionalSpeeds();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 2u);
    // The fallback is an ordinary entry for every day from 0 to 1440, so it would match at any
    // time. It stands at index 0, and the lookup has to try the entries from index 1 on before it.
    EXPECT_EQ((*table)[0].m_nDayMask, 0u);
    EXPECT_EQ((*table)[0].m_nStart, 0u);
    EXPECT_EQ((*table)[0].m_nEnd, 1440u);
    EXPECT_EQ((*table)[0].m_nSpeed, 1389);
    // 30 km/h is 3000 / 3.6 = 833.3, kept as 833. That is why the lookups above give 8.33 and not
    // 8.3333.
    EXPECT_EQ((*table)[1].m_nSpeed, 833);

    const DBReader::TLinkConditionalSpeeds fifty = Condition(50, 0, 0, 1440);
    // A second call replaces the table and does not append to it: index 1 now holds the new
    // condition, 5000 / 3.6 = 1388.9 rounded to 1389.
    a.SetSpeedLimitMS(-1.0, &fifty, 1);
    EXPECT_EQ(a.GetConditionalSpeeds()->data()[1].m_nSpeed, 1389);
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(12, 0)), 13.89);
    // A fallback of "none" is stored signed and read back unsigned.
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(pz::Time::PDateTime()), 65436 / 100.0);
}

// When the start is later than the end, the window wraps: a minute is inside if it is at or after
// the start or before the end. For 1320 to 360, 05:59 is minute 359 and inside, 06:00 is 360 and
// out, 21:59 is 1319 and out.
TEST_F(LinkAttributesTest, WindowsAcrossMidnightAndAllDay)
{
    const struct {
        uint16 start, end;
        int hour, minute;
        bool holds;
    } cases[] = {
        {1320, 360, 23, 0, true}, {1320, 360, 5, 59, true}, {1320, 360, 6, 0, false}, {1320, 360, 21, 59, false},
        {1320, 360, 22, 0, true}, {1320, 360, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "-" << c.end << " at " << c.hour << ":" << c.minute);
        CRDRouteLinkAttributes a;
        // 36 km/h is exactly 10 m/s, so no rounding to centimetres blurs the comparison with the
        // fallback of 20.
        const DBReader::TLinkConditionalSpeeds night = Condition(36, 0, c.start, c.end);
        a.SetSpeedLimitMS(20.0, &night, 1);
        EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(c.hour, c.minute)), c.holds ? 10.0 : 20.0);
    }
    // A window that starts where it ends holds every minute of the day.
    CRDRouteLinkAttributes a;
    const DBReader::TLinkConditionalSpeeds always = Condition(36, 0, 600, 600);
    a.SetSpeedLimitMS(20.0, &always, 1);
    int held = 0;
    // Counting over the whole day catches a gap anywhere, above all at minute 600 itself, where a
    // plain "start <= minute < end" test would find the window empty.
    for (int minute = 0; minute < 1440; ++minute)
        held += a.GetSpeedLimitMS(At(minute / 60, minute % 60)) == 10.0;
    EXPECT_EQ(held, 1440);
}

TEST_F(LinkAttributesTest, DayMaskBitsRunMondayToSunday)
{
    // weekday 0 is Sunday: bit 6; Monday bit 0 .. Saturday bit 5.
    const struct {
        // Bit (weekday + 6) % 7 belongs to a weekday: Sunday 0 gives bit 6, 0x40, and Saturday 6
        // gives bit 5, 0x20. So 0x1F is Monday to Friday, 0x60 the weekend, and 0x00 sets no
        // restriction on the day.
        uint8 mask;
        int weekday;
        bool holds;
    } cases[] = {
        {0x40, 0, true},  {0x40, 1, false}, {0x01, 1, true},  {0x01, 0, false}, {0x20, 6, true},
        {0x20, 5, false}, {0x1F, 3, true},  {0x1F, 6, false}, {0x60, 0, true},  {0x00, 0, true},
        // A weekday outside 0..6 meets only the every-day entries.
        {0x7F, 7, false}, {0x7F, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << int(c.mask) << " weekday " << c.weekday);
        CRDRouteLinkAttributes a;
        // The window covers the whole day, so the mask alone decides between 72 km/h, which is 20
        // m/s, and the fallback of 10.
        const DBReader::TLinkConditionalSpeeds days = Condition(72, c.mask, 0, 1440);
        a.SetSpeedLimitMS(10.0, &days, 1);
        EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(12, 0, c.weekday)), c.holds ? 20.0 : 10.0);
    }
}

TEST_F(LinkAttributesTest, FirstMatchingConditionWins)
{
    CRDRouteLinkAttributes a;
    // Weekday mornings 30, Sundays all day 50, every day 07:00-20:00 70.
    const DBReader::TLinkConditionalSpeeds conditions[] = {Condition(30, 0x1F, 420, 600), Condition(50, 0x40, 0, 1440),
                                                           Condition(70, 0, 420, 1200)};
    // The order of the array is the priority. Tuesday 08:00 meets the first and third conditions
    // and gets 30 km/h; Sunday 08:00 meets the second and third and gets 50; Saturday 08:00 meets
    // the third alone, 7000 / 3.6 = 1944 or 19.44 m/s; Saturday 21:00 meets none and falls back to
    // 25.
    a.SetSpeedLimitMS(25.0, conditions, 3);
    const struct {
        pz::Time::PDateTime when;
        double limit;
    } cases[] = {
        {At(8, 0, 2), 8.33}, {At(8, 0, 0), 13.89}, {At(8, 0, 6), 19.44}, {At(21, 0, 6), 25.0}, {At(21, 0, 0), 13.89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.when.weekday << " " << c.when.hour);
        EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(c.when), c.limit);
    }
    // The minutes keep 11 bits of the map's values.
    const DBReader::TLinkConditionalSpeeds wide = Condition(36, 0, 0x800 | 60, 0x800 | 120);
    // 0x800 is bit 11, the first one dropped, so the window 2108 to 2168 becomes 60 to 120. 01:30
    // is minute 90 and inside. Eleven bits reach 2047, which leaves room for 1440.
    a.SetSpeedLimitMS(25.0, &wide, 1);
    EXPECT_EQ(a.GetConditionalSpeeds()->data()[1].m_nStart, 60u);
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(1, 30)), 10.0);
}

TEST_F(LinkAttributesTest, APlainLimitFreesTheTable)
{
    CRDRouteLinkAttributes a;
    // A record with no limit set answers -1.0 with and without a date-time, so callers must test
    // for the negative value before using it as a speed.
    EXPECT_EQ(a.GetSpeedLimitMS(At(8, 0)), -1.0);
    EXPECT_EQ(a.GetSpeedLimitMS(pz::Time::PDateTime()), -1.0);
    const DBReader::TLinkConditionalSpeeds morning = Condition(30, 0, 420, 540);
    a.SetSpeedLimitMS(13.89, &morning, 1);
    // 07:30 lies in the window of the table just set. If the plain limit left that table in place,
    // the loop below would read 8.33 there.
    a.SetSpeedLimitMS(20.0, nullptr, 0);
    EXPECT_FALSE(a.GetConditionalSpeeds());
    for (const pz::Time::PDateTime& when : {At(7, 30), At(9, 0), pz::Time::PDateTime()})
        EXPECT_EQ(a.GetSpeedLimitMS(when), 20.0);
    // Conditions with a count of 0 give a plain limit too.
    a.SetSpeedLimitMS(13.89, &morning, 0);
    EXPECT_FALSE(a.GetConditionalSpeeds());
    EXPECT_EQ(a.GetSpeedLimitMS(At(7, 30)), 13.89);
}

TEST_F(LinkAttributesTest, ATableThatCannotGrowKeepsItsEntries)
{
    CRDRouteLinkAttributes a;
    const DBReader::TLinkConditionalSpeeds first = Condition(30, 0, 420, 540);
    // This first call gets its memory, so the record owns room for two entries before the heap
    // starts to refuse.
    a.SetSpeedLimitMS(13.89, &first, 1);
    const DBReader::TLinkConditionalSpeeds three[] = {Condition(36, 0, 60, 120), Condition(72, 0, 180, 240),
                                                      Condition(108, 0, 300, 360)};
    {
        qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::AtLeast(1));
        qortest::ScopedCaptureLog log;
        a.SetSpeedLimitMS(25.0, three, 3);
        // Proves that the call did ask for more memory and was refused; otherwise the checks below
        // would say nothing about a failed growth.
        EXPECT_GT(refusing.Refused(), 0u);
        // Only the heap tells of its refusals.
        for (const qortest::LogLine& line : log.lines())
            EXPECT_NE(line.text.find("MemMgr::AllocFail"), std::string::npos) << line.text;
    }
    // The room of the old table holds the fallback and the first condition.
    ASSERT_TRUE(a.GetConditionalSpeeds());
    EXPECT_EQ(a.GetConditionalSpeeds()->size(), 2u);
    EXPECT_TRUE(a.GetConditionalSpeeds()->is_alloc_failed());
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(1, 30)), 10.0);
    // 03:30 is minute 210, inside the second condition's window of 180 to 240. That condition
    // found no room, so the new fallback of 25 applies, not 20 from the dropped entry and not the
    // old 13.89.
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(At(3, 30)), 25.0);
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(pz::Time::PDateTime()), 25.0);

    // With no room for a table at all the fallback is kept as a plain limit.
    CRDRouteLinkAttributes fresh;
    {
        qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::AtLeast(1));
        fresh.SetSpeedLimitMS(25.0, three, 3);
    }
    EXPECT_FALSE(fresh.GetConditionalSpeeds());
    EXPECT_EQ(fresh.GetSpeedLimitMS(At(1, 30)), 25.0);
}

TEST_F(LinkAttributesTest, AssignmentTakesAPlainLimitAndLeavesTheSurface)
{
    CRDRouteLinkAttributes source;
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(u"Ring");
    name.m_ucPriority = 2;
    source.m_names.push_back(name);
    source.m_eClass = IRDRouteLinkAttributes::EClass(4);
    source.m_region = "BY";
    source.m_eDriveSide = IRDRouteLinkAttributes::eDriveLeft;
    source.m_nSurfaceType = 7;
    source.m_bTunnel = source.m_bNoUturn = source.m_bJoinedLink = 1;
    source.m_dSpeedMS = 12.5;
    const DBReader::TLinkConditionalSpeeds morning = Condition(30, 0, 0, 1440);
    source.SetSpeedLimitMS(13.89, &morning, 1);

    const struct {
        // Bits 1 to 3, the mask 0x0E, survive the assignment. For example 0x01 | 0x02 | 0x08 |
        // 0x20 is 0x2B, and 0x2B & 0x0E gives 0x0A.
        uint16 marks, copied;
    } cases[] = {{0x10 | 0x04, 0x04}, {0x01 | 0x02 | 0x08 | 0x20, 0x0A}, {0x3F, 0x0E}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marks);
        source.m_nRestrictedAccess = c.marks;
        CRDRouteLinkAttributes copy;
        // The target starts with a surface, marks and a table of its own, so the checks can tell a
        // value that was kept from one that was overwritten or freed.
        copy.m_nSurfaceType = 3;
        copy.m_nRestrictedAccess = 0x30;
        const DBReader::TLinkConditionalSpeeds own = Condition(90, 0, 0, 1440);
        copy.SetSpeedLimitMS(5.0, &own, 1);
        // The cast picks the assignment from the interface, not the one between two objects of the
        // class.
        copy = static_cast<const IRDRouteLinkAttributes&>(source);
        EXPECT_EQ(copy.m_nRestrictedAccess, c.copied);
        EXPECT_EQ(copy.GetSurfaceType(), 3u);
        EXPECT_FALSE(copy.GetConditionalSpeeds());
        // The source's all-day condition would give 8.33. The copy takes the source's fallback
        // instead, as a plain limit.
        EXPECT_DOUBLE_EQ(copy.GetSpeedLimitMS(At(12, 0)), 13.89);
        EXPECT_EQ(uint32(copy.GetClass()), 4u);
        EXPECT_STREQ(copy.GetRegion(), "BY");
        EXPECT_EQ(copy.GetDriveSide(), IRDRouteLinkAttributes::eDriveLeft);
        EXPECT_TRUE(copy.GetTunnel() && copy.GetNoUturn() && copy.GetJoinedLink());
        EXPECT_FALSE(copy.GetBridge() || copy.GetRamp() || copy.GetCircular());
        EXPECT_EQ(copy.GetSpeedMS(), 12.5);
        ASSERT_EQ(copy.GetNames().size(), 1u);
        EXPECT_EQ(copy.GetNames()[0].m_ucPriority, 2);
    }
    // The source keeps its table; a copy made by construction owns no share of it.
    {
        CRDRouteLinkAttributes constructed(source);
        // Construction takes the surface along, unlike the assignment above, which left the
        // target's own value of 3.
        EXPECT_EQ(constructed.GetSurfaceType(), 7u);
        EXPECT_FALSE(constructed.GetConditionalSpeeds());
    }
    // Checked after the constructed copy is gone: had it shared the table, its destructor would
    // have taken the table from the source.
    ASSERT_TRUE(source.GetConditionalSpeeds());
    EXPECT_DOUBLE_EQ(source.GetSpeedLimitMS(At(12, 0)), 8.33);
}

TEST_F(LinkAttributesTest, ResetRestoresTheDefaults)
{
    CRDRouteLinkAttributes a;
    a.SetClassFromLegacy(0);
    a.m_eDriveSide = IRDRouteLinkAttributes::eDriveRight;
    a.m_nSurfaceType = 1;
    a.m_region = "NRW";
    a.m_dSpeedMS = 30.0;
    a.m_nRestrictedAccess = 0x3F;
    a.m_bMultiply = a.m_bMultiLane = a.m_bRamp = a.m_bTunnel = a.m_bBridge = a.m_bTollway = a.m_bOneWay = 1;
    a.m_bCircular = a.m_bJoinedLink = a.m_bPartOfIntersection = a.m_bRestrictedAccess = a.m_bNoUturn = 1;
    a.m_names.push_back(DBReader::TLinkName());
    const DBReader::TLinkConditionalSpeeds morning = Condition(30, 0, 420, 540);
    a.SetSpeedLimitMS(13.89, &morning, 1);
    a.Reset();
    EXPECT_EQ(uint32(a.GetClass()), 30u);
    EXPECT_EQ(a.GetDriveSide(), IRDRouteLinkAttributes::eDriveNotSet);
    EXPECT_EQ(a.GetSurfaceType(), 255u);
    // 07:30 lies inside the old condition, so this would read 8.33 if the table outlived the reset
    // and 13.89 if the fallback did.
    EXPECT_EQ(a.GetSpeedLimitMS(At(7, 30)), -1.0);
    EXPECT_FALSE(a.GetConditionalSpeeds());
    EXPECT_EQ(a.GetSpeedMS(), 0.0);
    EXPECT_STREQ(a.GetRegion(), "");
    EXPECT_TRUE(a.GetNames().empty());
    // Asks for all six marks at once, the same bits that were set above.
    EXPECT_FALSE(a.IsRestrictedAccess(IRDRouteLinkAttributes::ERAFlags(0x3F)));
    EXPECT_FALSE(a.GetMultiply() || a.GetMultiLane() || a.GetRamp() || a.GetTunnel() || a.GetBridge() ||
                 a.GetTollway() || a.GetOneWay() || a.GetCircular() || a.GetJoinedLink() ||
                 a.GetPartOfIntersection() || a.GetRestrictedAccess() || a.GetNoUturn());
}

} // namespace RDRouteLinkAttributes_test
} // namespace
