/*
 * Checks how the evaluators from CRoutingCDMEval::Produce decide whether a restriction record on a
 * road link is in force for a given vehicle, time and search path. Free helpers build periods,
 * records and links. The fixture pins the time zone to UTC and owns the preferences, which a test
 * fills before asking for an evaluator. The tests go from the choice of class through vehicle
 * masks, time periods and the estimated passing time to the link queries. The last group matches
 * turn records against hand-built chains of settled edges.
 */
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RutSearchRecords.h>
#include <Routing/Module/RoutePreferencesData.h>

#include "Platform/DateTime/TimeTestUtil.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ctime>
#include <string>
#include <typeinfo>
#include <vector>

namespace {
namespace RoutingCDMEval_test {

using DBReader::TLinkCdmDateTime;
using DBReader::TLinkCdmRecord;
using DBReader::TLinkRoutingData;

// Preferences held in plain fields, so a test can set a value and then ask for an evaluator. The
// departure field stays 0 in these tests, because the departure is handed to Produce as an
// argument.
struct TestPrefs : IRoutePreferencesData {
    int routeType = 0;
    int mode = 0;
    uint32 departure = 0;
    qor::TruckProfile truck;
    bool emergency = false;
    uint32 freedom = 0;
    int GetRouteType() const override { return routeType; }
    int GetTransportMode() const override { return mode; }
    uint32 GetTimeStampOffset() const override { return departure; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return emergency; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return freedom; }
};

// A period with nothing set: every day, all day.
TLinkCdmDateTime Period()
{
    TLinkCdmDateTime p;
    // All ones is the unset value of the period fields, so a helper has to write just the fields
    // it wants to restrict.
    std::memset(&p, 0xFF, sizeof p);
    // The kind byte also carries the negated and from-end flags. Left at 0xFF it would switch them
    // on, so it goes back to 0, the plain day-of-year kind.
    p.nbKind = 0;
    return p;
}

// Builds a record with the given flag bits and periods. A non-empty list switches on
// kCdmHasPeriods by itself; with an empty list the flag is there only if the caller passes it,
// which one test uses on purpose. The copy loop has no bound of its own, so the list must fit
// arrDateTime and the uint8 count.
TLinkCdmRecord Record(uint16 flags, std::vector<TLinkCdmDateTime> periods = {})
{
    TLinkCdmRecord r;
    std::memset(&r, 0, sizeof r);
    r.unFlags = uint16(flags | (periods.empty() ? 0 : kCdmHasPeriods));
    // Zeroed memory would leave a reference of 0 here; all ones marks it as unset. Limit and
    // Manoeuvre overwrite it with a limit value or a parent link.
    r.unRef2 = 0xFFFFFFFF;
    r.nbDateTimeCount = uint8(periods.size());
    for (size_t i = 0; i < periods.size(); ++i)
        r.arrDateTime[i] = periods[i];
    return r;
}

// Seconds since 1970 of a UTC calendar time.
uint32 Stamp(int year, int month, int day, int hour = 12, int minute = 0)
{
    tm t = {};
    // The tm fields count years from 1900 and months from 0: Stamp(2021, 1, 4) stores 121, 0 and
    // 4, at 12:00 by default.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC whatever zone is set, where mktime would apply the local one.
    return uint32(timegm(&t));
}

// Shared fixture. m_Prefs is a member because Produce receives its address, and as a member it
// outlives the evaluators a test body creates.
class RoutingCDMEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Periods are compared with the local clock. With UTC as the local zone, the hour given to
        // Stamp is the hour the windows are tested against.
        m_pZone.reset(new qortest::ScopedTimeZone("UTC"));
    }
    void TearDown() override
    {
        // The zone is released before the base class tears down, the reverse of the order in
        // SetUp.
        m_pZone.reset();
        PlatformTest::TearDown();
    }
    // Writes route type and mode into m_Prefs and creates the evaluator. The truck profile and the
    // emergency fields are left as they are, so a test sets those before calling. The defaults
    // give the fastest evaluator for a car with no crow distance.
    pz::shared_ptr<CRoutingCDMEval> Make(uint32 departure, int routeType = 0, int mode = 0, unsigned crow = 0)
    {
        m_Prefs.routeType = routeType;
        m_Prefs.mode = mode;
        pz::shared_ptr<CRoutingCDMEval> eval = CRoutingCDMEval::Produce(&m_Prefs, departure, crow);
        EXPECT_TRUE(eval);
        return eval;
    }
    TestPrefs m_Prefs;
    std::unique_ptr<qortest::ScopedTimeZone> m_pZone;
};

TEST_F(RoutingCDMEvalTest, ClassByRouteTypeModeAndEmergency)
{
    using Fast = CFastestRoutingCDMEval;
    using Short = CShortestRoutingCDMEval;
    using Eco = CEconomicRoutingCDMEval;
    struct Case {
        int routeType, mode;
        bool emergency;
        uint32 freedom;
        const std::type_info* type; // null: no evaluator
    };
    // Route type 0, 1 or 2 picks fastest, shortest or economic, and other values give no
    // evaluator. Modes 2 and 3 turn fastest into shortest but leave economic alone. The emergency
    // wrapper needs both the mode and bit 0 of the freedom levels: 3 has that bit, 2 has not.
    const Case cases[] = {
        {0, 0, false, 0, &typeid(Fast)},
        {0, 1, false, 0, &typeid(Fast)},
        {0, 4, false, 0, &typeid(Fast)},
        {0, 2, false, 0, &typeid(Short)}, // walkers and cyclists take the shortest estimate
        {0, 3, false, 0, &typeid(Short)},
        {1, 0, false, 0, &typeid(Short)},
        {1, 2, false, 0, &typeid(Short)},
        {2, 0, false, 0, &typeid(Eco)},
        {2, 3, false, 0, &typeid(Eco)},
        {3, 0, false, 0, nullptr},
        {-1, 0, false, 0, nullptr},
        {0, 0, true, 1, &typeid(CEmergencyVehicleRoutingCDMEval<Fast>)},
        {0, 3, true, 3, &typeid(CEmergencyVehicleRoutingCDMEval<Short>)},
        {1, 0, true, 1, &typeid(CEmergencyVehicleRoutingCDMEval<Short>)},
        {2, 0, true, 1, &typeid(CEmergencyVehicleRoutingCDMEval<Eco>)},
        {0, 0, true, 2, &typeid(Fast)}, // the mode without its freedom bit 0
        {0, 0, false, 1, &typeid(Fast)},
        {3, 0, true, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Emergency and freedom are joined without a slash: the row {0, 3, true, 3} is reported as
        // "0/3/13".
        SCOPED_TRACE(std::to_string(c.routeType) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.emergency) +
                     std::to_string(c.freedom));
        m_Prefs.routeType = c.routeType;
        m_Prefs.mode = c.mode;
        m_Prefs.emergency = c.emergency;
        m_Prefs.freedom = c.freedom;
        // Produce is called directly, since Make expects an evaluator and some rows expect none.
        pz::shared_ptr<CRoutingCDMEval> eval = CRoutingCDMEval::Produce(&m_Prefs, 0, 0);
        if (!c.type) {
            EXPECT_FALSE(eval);
            continue;
        }
        // Stops the test here on null, because the next line dereferences the pointer.
        ASSERT_TRUE(eval);
        // typeid on the object gives its dynamic type and compares it exactly, so an emergency
        // wrapper does not pass for the class it wraps.
        EXPECT_EQ(typeid(*eval), *c.type);
    }
    EXPECT_FALSE(CRoutingCDMEval::Produce(nullptr, 0, 0));
}

TEST_F(RoutingCDMEvalTest, VehicleMasksBindTheirClassesOnly)
{
    struct Case {
        int mode;
        uint32 mask;
    };
    // A record for all three vehicle classes must bind whichever of them is travelling, and still
    // nobody whose mask is 0.
    const uint16 all = kCdmBike | kCdmCar | kCdmTruck;
    // Modes 0, 1 and 3 own one bit each. Modes 2 and 4 have an empty mask, so no vehicle record
    // can bind them. Departure 0 means now, which does not matter here because the records have no
    // periods.
    for (const Case& c : {Case{0, 0x4}, Case{1, 0x8}, Case{3, 0x2}, Case{2, 0}, Case{4, 0}}) {
        SCOPED_TRACE(c.mode);
        pz::shared_ptr<CRoutingCDMEval> eval = Make(0, 0, c.mode);
        EXPECT_EQ(eval->GetVehicleMask(), c.mask);
        for (uint16 vehicle : {uint16(kCdmBike), uint16(kCdmCar), uint16(kCdmTruck), all})
            EXPECT_EQ(eval->CDMRestrictionActive(Record(vehicle | kCdmFwd)), (vehicle & c.mask) != 0) << vehicle;
    }
}

TEST_F(RoutingCDMEvalTest, PeriodsFlagWithoutPeriodsOnlyForTheEconomicEvaluator)
{
    // The flag is passed by hand while the list stays empty, so the record claims periods but
    // counts none.
    TLinkCdmRecord r = Record(kCdmCar | kCdmHasPeriods);
    for (int routeType : {0, 1}) {
        pz::shared_ptr<CRoutingCDMEval> eval = Make(Stamp(2021, 1, 4), routeType);
        // For fastest and shortest, at least one period has to hold. With none listed, none can
        // hold and the record is out of force.
        EXPECT_FALSE(eval->IsVPeriodValid(r)) << routeType;
        EXPECT_FALSE(eval->CDMRestrictionActive(r)) << routeType;
    }
    pz::shared_ptr<CRoutingCDMEval> eco = Make(Stamp(2021, 1, 4), 2);
    EXPECT_TRUE(eco->CDMRestrictionActive(r));
    // With periods none of which holds, still in force.
    TLinkCdmDateTime never = Period();
    // Both year bounds are 1999, so this period cannot cover the departure in January 2021.
    never.unRange2Start = never.unRange2End = 1999;
    EXPECT_TRUE(eco->CDMRestrictionActive(Record(kCdmCar, {never})));
}

// One row of the period table: a departure in UTC, the single period of the record and whether
// that period holds then.
struct PeriodCase {
    const char* what;
    int year, month, day, hour, minute;
    TLinkCdmDateTime period;
    bool expected;
};

// A daily window in minutes after midnight, both ends included: 420 to 540 holds from 07:00 up to
// and including the minute 09:00. A start above the end runs over midnight, so 1320 to 360 is
// 22:00 to 06:00. Equal bounds mean the whole day.
TLinkCdmDateTime Window(uint16 start, uint16 end)
{
    TLinkCdmDateTime p = Period();
    p.unTimeStart = start;
    p.unTimeEnd = end;
    return p;
}
// The meaning of start and end depends on the kind. It can be a day of the year, a day of the
// month (3), a week number (6 and 7), or a week in the high byte with a weekday in the low byte (4
// and 5). Without years the range returns every year; with both, start and end join them into one
// span, so 306 in 2020 to 61 in 2021 excludes April 2020.
TLinkCdmDateTime Dates(uint8 kind, uint16 start, uint16 end, uint16 yearStart = 0xFFFF, uint16 yearEnd = 0xFFFF)
{
    TLinkCdmDateTime p = Period();
    p.nbKind = kind;
    p.unRangeStart = start;
    p.unRangeEnd = end;
    p.unRange2Start = yearStart;
    p.unRange2End = yearEnd;
    return p;
}
// A weekday mask with bit 0 for Sunday up to bit 6 for Saturday: 1 << 3 is Wednesday and 0x41 is
// the weekend. The kind argument lets a case add the negated flag.
TLinkCdmDateTime Days(uint8 mask, uint8 kind = 0)
{
    TLinkCdmDateTime p = Period();
    p.nbDayMask = mask;
    p.nbKind = kind;
    return p;
}

// One period at the departure itself (no search cost reported).
TEST_F(RoutingCDMEvalTest, PeriodConditionsAtTheDeparture)
{
    // Day-of-year numbers follow a leap year, also in common years: 1 March is 61 in 2021,
    // although it is the 60th day. So 336 to 59 means 1 December to 28 February, and 29 February,
    // day 60, falls outside. In packed week values, 0x102 is week 1, Monday, and 0x206 is week 2,
    // Friday. The weekday range applies within every week, so Saturday the 9th fails although it
    // lies between the two ends. Counted from the end, the higher week number comes first.
    const PeriodCase cases[] = {
        {"07-09 at 07:00", 2021, 1, 4, 7, 0, Window(420, 540), true},
        {"07-09 at 09:00", 2021, 1, 4, 9, 0, Window(420, 540), true},
        {"07-09 at 06:59", 2021, 1, 4, 6, 59, Window(420, 540), false},
        {"07-09 at 09:01", 2021, 1, 4, 9, 1, Window(420, 540), false},
        {"22-06 at 23:30", 2021, 1, 4, 23, 30, Window(1320, 360), true},
        {"22-06 at 05:00", 2021, 1, 4, 5, 0, Window(1320, 360), true},
        {"22-06 at 12:00", 2021, 1, 4, 12, 0, Window(1320, 360), false},
        {"22-06 at 06:00", 2021, 1, 4, 6, 0, Window(1320, 360), true},
        {"22-06 at 06:01", 2021, 1, 4, 6, 1, Window(1320, 360), false},
        {"equal bounds all day", 2021, 1, 4, 3, 0, Window(600, 600), true},
        {"336-59 on 15 Jan", 2021, 1, 15, 12, 0, Dates(0, 336, 59), true},
        {"336-59 on 10 Dec", 2021, 12, 10, 12, 0, Dates(0, 336, 59), true},
        {"336-59 on 1 Mar", 2021, 3, 1, 12, 0, Dates(0, 336, 59), false},
        {"336-59 on 28 Feb", 2021, 2, 28, 12, 0, Dates(0, 336, 59), true},
        {"336-59 on 29 Feb", 2020, 2, 29, 12, 0, Dates(0, 336, 59), false},
        {"336-59 on 30 Nov", 2021, 11, 30, 12, 0, Dates(0, 336, 59), false},
        {"61-91 on 1 Mar common year", 2021, 3, 1, 12, 0, Dates(0, 61, 91), true},
        {"kind 9 is a day range", 2021, 1, 15, 12, 0, Dates(9, 10, 20), true},
        {"kind 2 outside", 2021, 1, 25, 12, 0, Dates(2, 10, 20), false},
        {"equal days whole year", 2021, 7, 1, 12, 0, Dates(0, 100, 100), true},
        {"2020/306-2021/61 15 Dec 2020", 2020, 12, 15, 12, 0, Dates(0, 306, 61, 2020, 2021), true},
        {"2020/306-2021/61 15 Jan 2021", 2021, 1, 15, 12, 0, Dates(0, 306, 61, 2020, 2021), true},
        {"2020/306-2021/61 1 Mar 2021", 2021, 3, 1, 12, 0, Dates(0, 306, 61, 2020, 2021), true},
        {"2020/306-2021/61 1 Apr 2021", 2021, 4, 1, 12, 0, Dates(0, 306, 61, 2020, 2021), false},
        {"2020/306-2021/61 1 Apr 2020", 2020, 4, 1, 12, 0, Dates(0, 306, 61, 2020, 2021), false},
        {"2020/306-2021/61 in 2022", 2022, 1, 1, 12, 0, Dates(0, 306, 61, 2020, 2021), false},
        {"years only, before", 2019, 6, 1, 12, 0, Dates(0, 0xFFFF, 0xFFFF, 2020, 2021), false},
        {"years only, within", 2021, 6, 1, 12, 0, Dates(0, 0xFFFF, 0xFFFF, 2020, 2021), true},
        {"day of month 10-20 on 15th", 2021, 5, 15, 12, 0, Dates(3, 10, 20), true},
        {"day of month 10-20 on 21st", 2021, 5, 21, 12, 0, Dates(3, 10, 20), false},
        {"day of month unset", 2021, 5, 21, 12, 0, Dates(3, 0xFFFF, 0xFFFF), true},
        {"2nd week of month on 10th", 2021, 1, 10, 12, 0, Dates(6, 2, 0), true},
        {"2nd week of month on 15th", 2021, 1, 15, 12, 0, Dates(6, 2, 0), false},
        {"last week of month on 24th", 2021, 1, 24, 12, 0, Dates(6 | kCdmPeriodFromEnd, 1, 0), true},
        {"last week of month on 23rd", 2021, 1, 23, 12, 0, Dates(6 | kCdmPeriodFromEnd, 1, 0), false},
        {"week 1 of year on 1 Jan 2021", 2021, 1, 1, 12, 0, Dates(7, 1, 0), true},
        {"week 1 of year on 11 Jan 2021", 2021, 1, 11, 12, 0, Dates(7, 1, 0), false},
        {"last week of year on 31 Dec 2020", 2020, 12, 31, 12, 0, Dates(7 | kCdmPeriodFromEnd, 1, 0), true},
        {"last week of year on 20 Dec 2020", 2020, 12, 20, 12, 0, Dates(7 | kCdmPeriodFromEnd, 1, 0), false},
        // Weeks 1..2 of the month, Monday (2) to Friday (6) in the 1 = Sunday numbering.
        {"month weeks Tue 5th", 2021, 1, 5, 12, 0, Dates(4, 0x102, 0x206), true},
        {"month weeks Tue 12th", 2021, 1, 12, 12, 0, Dates(4, 0x102, 0x206), true},
        {"month weeks Sat 9th", 2021, 1, 9, 12, 0, Dates(4, 0x102, 0x206), false},
        {"month weeks Sun 10th", 2021, 1, 10, 12, 0, Dates(4, 0x102, 0x206), false},
        {"month weeks Fri 8th", 2021, 1, 8, 12, 0, Dates(4, 0x102, 0x206), true},
        {"month weeks Tue 19th", 2021, 1, 19, 12, 0, Dates(4, 0x102, 0x206), false},
        // The last two weeks of the month (the last eight days are week 1), Monday to Friday.
        {"month weeks from end Tue 26th", 2021, 1, 26, 12, 0, Dates(4 | kCdmPeriodFromEnd, 0x202, 0x106), true},
        {"month weeks from end Tue 19th", 2021, 1, 19, 12, 0, Dates(4 | kCdmPeriodFromEnd, 0x202, 0x106), true},
        {"month weeks from end Tue 12th", 2021, 1, 12, 12, 0, Dates(4 | kCdmPeriodFromEnd, 0x202, 0x106), false},
        {"month weeks from end Sat 30th", 2021, 1, 30, 12, 0, Dates(4 | kCdmPeriodFromEnd, 0x202, 0x106), false},
        // Weeks 10..12 of the year, every day.
        {"year weeks 10 Mar", 2021, 3, 10, 12, 0, Dates(5, 0xA01, 0xC07), true},
        {"year weeks 31 Mar", 2021, 3, 31, 12, 0, Dates(5, 0xA01, 0xC07), false},
        // The last three weeks of the year.
        {"year weeks from end 20 Dec", 2021, 12, 20, 12, 0, Dates(5 | kCdmPeriodFromEnd, 0x301, 0x107), true},
        {"year weeks from end 1 Dec", 2021, 12, 1, 12, 0, Dates(5 | kCdmPeriodFromEnd, 0x301, 0x107), false},
        {"Easter 2024", 2024, 3, 31, 12, 0, Dates(8, 1, 0), true},
        {"day after Easter 2024", 2024, 4, 1, 12, 0, Dates(8, 1, 0), false},
        {"Easter 2025", 2025, 4, 20, 12, 0, Dates(8, 1, 0), true},
        {"Easter kind without its value", 2024, 4, 1, 12, 0, Dates(8, 0, 0), true},
        {"Wednesday only on a Wednesday", 2021, 1, 6, 12, 0, Days(1 << 3), true},
        {"Wednesday only on a Thursday", 2021, 1, 7, 12, 0, Days(1 << 3), false},
        // Negated weekend: in force Monday to Friday.
        {"not weekend on Monday", 2021, 1, 4, 12, 0, Days(0x41, kCdmPeriodNegated), true},
        {"not weekend on Friday", 2021, 1, 8, 12, 0, Days(0x41, kCdmPeriodNegated), true},
        {"not weekend on Saturday", 2021, 1, 9, 12, 0, Days(0x41, kCdmPeriodNegated), false},
        {"not weekend on Sunday", 2021, 1, 10, 12, 0, Days(0x41, kCdmPeriodNegated), false},
    };
    for (const PeriodCase& c : cases) {
        SCOPED_TRACE(c.what);
        // With no search cost and no crow distance, the fastest and the shortest estimate both
        // fall on the departure, so one expected value serves both.
        for (int routeType : {0, 1}) {
            pz::shared_ptr<CRoutingCDMEval> eval = Make(Stamp(c.year, c.month, c.day, c.hour, c.minute), routeType);
            const TLinkCdmRecord r = Record(kCdmCar | kCdmFwd, {c.period});
            EXPECT_EQ(eval->IsVPeriodValid(r), c.expected) << routeType;
            // The record is for cars and the evaluator is a car's, so the vehicle mask passes and
            // the period alone decides.
            EXPECT_EQ(eval->CDMRestrictionActive(r), c.expected) << routeType;
        }
    }
}

TEST_F(RoutingCDMEvalTest, AnyPeriodInForceSuffices)
{
    // 08:00 is minute 480: inside 420 to 540, outside 1020 to 1140.
    pz::shared_ptr<CRoutingCDMEval> eval = Make(Stamp(2021, 1, 4, 8, 0));
    const TLinkCdmDateTime morning = Window(420, 540), evening = Window(1020, 1140);
    // The failing period comes first, so the check has to go on past it.
    EXPECT_TRUE(eval->IsVPeriodValid(Record(kCdmCar, {evening, morning})));
    EXPECT_FALSE(eval->IsVPeriodValid(Record(kCdmCar, {evening, evening})));
    // Thirty periods, the last one holding.
    std::vector<TLinkCdmDateTime> many(29, evening);
    // The one period that holds is at the last index, 29, so a scan that ended early would miss
    // it.
    many.push_back(morning);
    EXPECT_TRUE(eval->IsVPeriodValid(Record(kCdmCar, many)));
}

// The time at which periods are tested moves with the search: forward by the cost reached,
// backward from the crow-distance estimate less the cost still ahead.
TEST_F(RoutingCDMEvalTest, FastestEstimateFromTheSearchCost)
{
    const uint32 departure = Stamp(2021, 1, 4, 8, 0);
    // This window opens at 09:00, exactly one hour after the departure, so an estimate even one
    // second short of the hour misses it.
    const TLinkCdmRecord nine = Record(kCdmCar, {Window(540, 545)});
    const TLinkCdmRecord eight = Record(kCdmCar, {Window(480, 481)});
    // Before any report a fresh evaluator reads the backward side with nothing ahead: the whole
    // crow distance, 3600 s at 70 km/h. Without a distance, the departure itself.
    pz::shared_ptr<CRoutingCDMEval> eval = Make(departure, 0, 0, 70000);
    // 70000 m at 70 km/h takes 3600 s, which moves 08:00 to 09:00.
    EXPECT_TRUE(eval->IsVPeriodValid(nine));
    EXPECT_TRUE(Make(departure, 0, 0, 0)->IsVPeriodValid(eight));
    // From the first forward report on, the crow distance plays no part: cost 0 means the
    // departure itself.
    eval->UpdateVPElappsedTimeOrDistance(true, 0);
    EXPECT_TRUE(eval->IsVPeriodValid(eight));
    // The fastest search reports its cost in sixteenths of a second, so 16 * 3600 is one hour.
    eval->UpdateVPElappsedTimeOrDistance(true, 16 * 3600);
    EXPECT_TRUE(eval->IsVPeriodValid(nine));
    // One sixteenth short of the hour. The cost 57599 gives 3599 whole seconds; rounding up would
    // reach 09:00 and wrongly open the window.
    eval->UpdateVPElappsedTimeOrDistance(true, 16 * 3599 + 15);
    EXPECT_FALSE(eval->IsVPeriodValid(nine)); // 08:59:59
    // Backward: 3600 s estimated, 1800 s still ahead: 08:30.
    eval->UpdateVPElappsedTimeOrDistance(false, 16 * 1800);
    EXPECT_TRUE(eval->IsVPeriodValid(Record(kCdmCar, {Window(510, 512)})));
    EXPECT_FALSE(eval->IsVPeriodValid(nine));
    // More ahead than the estimate: before the departure, 07:00.
    eval->UpdateVPElappsedTimeOrDistance(false, 16 * 7200);
    // 3600 s estimated less 7200 s ahead is an offset of -3600 s, so the estimate has to allow
    // times before the departure.
    EXPECT_TRUE(eval->IsVPeriodValid(Record(kCdmCar, {Window(420, 421)})));
}

TEST_F(RoutingCDMEvalTest, ShortestEstimateFromTheSidesMeanSpeed)
{
    const uint32 departure = Stamp(2021, 1, 4, 8, 0);
    // A narrow window of two clock minutes, so that a wrong speed or distance shows up as a miss.
    const auto at = [](uint16 minute) { return Record(kCdmCar, {Window(minute, uint16(minute + 1))}); };
    pz::shared_ptr<CRoutingCDMEval> eval = Make(departure, 1, 0, 50000);
    // No speed reported: 50 km/h, 50 km in an hour.
    eval->UpdateVPElappsedTimeOrDistance(true, 50000);
    EXPECT_TRUE(eval->IsVPeriodValid(at(540)));
    // 100 km/h and a speed of 0, which counts as 50: 75 km/h, 40 minutes.
    eval->UpdateAverageSpeed(true, 100);
    // A reported 0 enters the mean as 50 instead of being dropped: (100 + 50) / 2 is 75. Dropping
    // it would leave 100 km/h and an arrival at 08:30.
    eval->UpdateAverageSpeed(true, 0);
    // 50 km at 75 km/h takes 2400 s, so the time is 08:40, minute 520.
    EXPECT_TRUE(eval->IsVPeriodValid(at(520)));
    EXPECT_FALSE(eval->IsVPeriodValid(at(540)));
    // The backward side has its own speeds: none yet, so 50 km/h; 3600 s estimated less 1800 s.
    eval->UpdateVPElappsedTimeOrDistance(false, 25000);
    // The forward mean of 75 km/h must not leak into this side. 25 km at 50 km/h leaves 1800 s
    // ahead, so the time is 08:30, minute 510.
    EXPECT_TRUE(eval->IsVPeriodValid(at(510)));
    // Backward at 100 km/h: 900 s ahead, 08:45.
    eval->UpdateAverageSpeed(false, 100);
    // Just the distance still ahead uses the reported speed; the crow estimate stays at 3600 s.
    // 3600 less 900 gives 2700 s after 08:00, minute 525. With both at 100 km/h it would be 08:15.
    EXPECT_TRUE(eval->IsVPeriodValid(at(525)));
}

// A given departure and "now" are both local times: under every zone the window is read on the
// local clock.
TEST_F(RoutingCDMEvalTest, DepartureIsReadOnTheLocalClock)
{
    const uint32 winter = 1610712000; // 2021-01-15 12:00:00 UTC
    struct Case {
        const char* zone;
        int hour, day;
    };
    for (const Case& c : {Case{"UTC", 12, 15}, Case{"Europe/Berlin", 13, 15}, Case{"America/New_York", 7, 15}}) {
        SCOPED_TRACE(c.zone);
        // Replaces the fixture's UTC for one pass. It has to be in place before Make, because the
        // departure is turned into local fields under the current zone.
        qortest::ScopedTimeZone zone(c.zone);
        pz::shared_ptr<CRoutingCDMEval> eval = Make(winter);
        EXPECT_EQ(eval->GetDeparture().hour, c.hour);
        EXPECT_EQ(eval->GetDeparture().day, c.day);
        // Berlin in January is one hour ahead of UTC, so 12:00 UTC is 13:00 there and the window
        // starts at minute 780.
        const uint16 local = uint16(c.hour * 60);
        EXPECT_TRUE(eval->IsVPeriodValid(Record(kCdmCar, {Window(local, uint16(local + 5))})));
        // The UTC hour holds only where it is the local one.
        EXPECT_EQ(eval->IsVPeriodValid(Record(kCdmCar, {Window(720, 725)})), c.hour == 12);

        // Departure 0: the local clock now.
        pz::shared_ptr<CRoutingCDMEval> now = Make(0);
        // The reference is read after the evaluator took its own time, so the minute may have
        // changed in between.
        const time_t t = time(nullptr);
        tm ref;
        ASSERT_TRUE(localtime_r(&t, &ref));
        const int apart = std::abs((now->GetDeparture().hour * 60 + now->GetDeparture().minute) -
                                   (ref.tm_hour * 60 + ref.tm_min));
        // The distance is taken around the clock: 23:59 against 00:00 differs by 1439 minutes, and
        // 1440 - 1439 gives the true gap of 1.
        EXPECT_LE(std::min(apart, 1440 - apart), 1);
    }
}

// A limit record keeps its kind in unRef1 and its value in unRef2. The value is stored through a
// cast to uint32, so a negative limit keeps its bit pattern.
TLinkCdmRecord Limit(uint32 kind, int32 value, uint16 vehicles = kCdmTruck)
{
    TLinkCdmRecord r = Record(uint16(kCdmLimit | vehicles));
    r.unRef1 = kind;
    r.unRef2 = uint32(value);
    return r;
}

// A link with its own direction and the given records, the rest zero. The records keep their
// order, and their number must fit arrCdm because the loop does not check it.
TLinkRoutingData LinkWith(std::vector<TLinkCdmRecord> records, uint8 direction = 0)
{
    TLinkRoutingData link{};
    link.nbDirection = direction;
    link.nCdmCount = int16(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        link.arrCdm[i] = records[i];
    return link;
}

TEST_F(RoutingCDMEvalTest, TruckDimensionsAgainstLimits)
{
    // The profile has to be filled before Make, which hands these preferences to the evaluator.
    m_Prefs.truck.mass = 12000;
    m_Prefs.truck.height = 400;
    m_Prefs.truck.length = 1600;
    m_Prefs.truck.width = 250;
    m_Prefs.truck.axleLoad = 8000;
    pz::shared_ptr<CRoutingCDMEval> truck = Make(0, 0, 1);
    struct Case {
        uint32 kind;
        int32 limit;
        bool bound;
    };
    // A vehicle exactly at the limit passes and one unit above is bound: 400 against 400 is free,
    // against 399 it is not. Kind 7 matches no dimension, so even a limit of 1 binds nothing. The
    // height limit of -1 binds because it is compared as signed; as unsigned it would be a huge
    // limit that lets the truck through.
    const Case cases[] = {
        {eCdmLimitHeight, 400, false}, {eCdmLimitHeight, 399, true}, {eCdmLimitMass, 12000, false},
        {eCdmLimitMass, 11999, true},  {eCdmLimitLength, 1600, false}, {eCdmLimitLength, 1599, true},
        {eCdmLimitWidth, 250, false},  {eCdmLimitWidth, 249, true},    {eCdmLimitAxleLoad, 8000, false},
        {eCdmLimitAxleLoad, 7999, true}, {7, 1, false},                 {eCdmLimitHeight, -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(truck->CDMIsAccessNoRestrictionActive(LinkWith({Limit(c.kind, c.limit)})), c.bound)
            << c.kind << " " << c.limit;
    // A car keeps the default profile and is bound by no dimension limit, nor by a truck's.
    pz::shared_ptr<CRoutingCDMEval> car = Make(0, 0, 0);
    // m_Prefs still holds the truck's height of 400, so this limit of 1 would bind if the car
    // evaluator used that profile.
    EXPECT_FALSE(car->CDMIsAccessNoRestrictionActive(LinkWith({Limit(eCdmLimitHeight, 1, kCdmCar)})));
    EXPECT_FALSE(car->CDMIsAccessNoRestrictionActive(LinkWith({Record(kCdmAccessNo | kCdmTruck)})));
    // The first ban is for trucks and does not apply. The query must go on to the second record,
    // which is for cars.
    EXPECT_TRUE(car->CDMIsAccessNoRestrictionActive(LinkWith({Record(kCdmAccessNo | kCdmTruck), Record(kCdmAccessNo | kCdmCar)})));
    // Turn bans are no access records.
    EXPECT_FALSE(car->CDMIsAccessNoRestrictionActive(LinkWith({Record(kCdmCar | kCdmFwd)})));
    // A limit whose periods do not hold is skipped; the next record still counts.
    TLinkCdmRecord past = Limit(eCdmLimitHeight, 100);
    past.unFlags |= kCdmHasPeriods;
    past.nbDateTimeCount = 1;
    past.arrDateTime[0] = Dates(0, 0xFFFF, 0xFFFF, 1999, 1999);
    // The truck is 400 high and would break this limit of 100; just the expired period lets it
    // through.
    EXPECT_FALSE(truck->CDMIsAccessNoRestrictionActive(LinkWith({past})));
    EXPECT_TRUE(truck->CDMIsAccessNoRestrictionActive(LinkWith({past, Limit(eCdmLimitHeight, 100)})));
}

TEST_F(RoutingCDMEvalTest, EmergencyVehicleBoundByAccessKind1LimitsAndDirectionsOnly)
{
    m_Prefs.emergency = true;
    m_Prefs.freedom = 1;
    // The wrapper is chosen when the evaluator is made. Clearing the emergency field afterwards
    // leaves this one exempt, and the next call yields a plain evaluator to compare with.
    pz::shared_ptr<CRoutingCDMEval> emergency = Make(0, 0, 0);
    m_Prefs.emergency = false;
    pz::shared_ptr<CRoutingCDMEval> plain = Make(0, 0, 0);
    // The two access bans differ in unRef1 alone, so different answers can only come from the
    // access kind.
    TLinkCdmRecord access1 = Record(kCdmAccessNo | kCdmCar), access2 = access1;
    access1.unRef1 = 1;
    access2.unRef1 = 2;
    struct Case {
        const char* what;
        TLinkCdmRecord record;
        bool emergencyBound;
    };
    // The limit row is in force for a car although no dimension limit binds one:
    // CDMRestrictionActive tells whether a record applies, and the comparison with the vehicle's
    // size belongs to the link query.
    const Case cases[] = {
        {"turn ban", Record(kCdmCar | kCdmFwd), false},
        {"complex manoeuvre", Record(kCdmCar | kCdmFwd | kCdmComplex), false},
        {"destination only", Record(kCdmCar | kCdmDestOnly), false},
        {"access ban kind 1", access1, true},
        {"access ban kind 2", access2, false},
        {"limit", Limit(eCdmLimitHeight, 300, kCdmCar), true},
        {"direction", Record(kCdmCar | kCdmDirection), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The plain evaluator has to see the record in force first; otherwise a false from the
        // emergency one would not prove an exemption.
        EXPECT_TRUE(plain->CDMRestrictionActive(c.record));
        EXPECT_EQ(emergency->CDMRestrictionActive(c.record), c.emergencyBound);
    }
    // The wrapped class still decides the periods.
    TLinkCdmRecord past = access1;
    past.unFlags |= kCdmHasPeriods;
    past.nbDateTimeCount = 1;
    past.arrDateTime[0] = Dates(0, 0xFFFF, 0xFFFF, 1999, 1999);
    // Access kind 1 binds an emergency vehicle, but the year range 1999 is over, so the record is
    // not in force.
    EXPECT_FALSE(emergency->CDMRestrictionActive(past));
    // The link queries ignore the exemptions: a direction record in force still turns the link.
    TLinkCdmRecord direction = Record(kCdmCar | kCdmDirection);
    direction.unRef1 = 2;
    // The link itself says 1 and the record in force says 2: the record wins.
    EXPECT_EQ(emergency->CDMGetDirection(LinkWith({direction}, 1)), 2);
    // The same kind of record is exempt in CDMRestrictionActive above, yet the link query still
    // reports it.
    EXPECT_TRUE(emergency->CDMIsDestinationOnlyRestrictionActive(LinkWith({Record(kCdmCar | kCdmDestOnly)})));
}

TEST_F(RoutingCDMEvalTest, LinkDirectionAndDestinationOnly)
{
    pz::shared_ptr<CRoutingCDMEval> car = Make(Stamp(2021, 1, 4, 8, 0));
    TLinkCdmRecord morning = Record(kCdmCar | kCdmDirection, {Window(420, 540)});
    morning.unRef1 = 2;
    TLinkCdmRecord evening = Record(kCdmCar | kCdmDirection, {Window(1020, 1140)});
    evening.unRef1 = 1;
    TLinkCdmRecord truckOnly = Record(kCdmTruck | kCdmDirection);
    truckOnly.unRef1 = 3;
    // Without records the link's own direction is returned.
    EXPECT_EQ(car->CDMGetDirection(LinkWith({}, 1)), 1);
    // Neither record counts at 08:00: one is for trucks, the other starts at 17:00. The link keeps
    // its 0.
    EXPECT_EQ(car->CDMGetDirection(LinkWith({truckOnly, evening}, 0)), 0);
    // The first two records are passed over and the third, valid from 07:00 to 09:00, replaces 1
    // with its own 2.
    EXPECT_EQ(car->CDMGetDirection(LinkWith({truckOnly, evening, morning}, 1)), 2);

    EXPECT_TRUE(car->CDMIsDestinationOnlyRestrictionActive(LinkWith({Record(kCdmCar | kCdmDestOnly)})));
    EXPECT_FALSE(car->CDMIsDestinationOnlyRestrictionActive(LinkWith({Record(kCdmTruck | kCdmDestOnly)})));
    EXPECT_FALSE(car->CDMIsDestinationOnlyRestrictionActive(
        LinkWith({Record(kCdmCar | kCdmDestOnly, {Window(1020, 1140)})})));
    // The first record is out of its hours and must not end the search; the second holds at 08:00.
    EXPECT_TRUE(car->CDMIsDestinationOnlyRestrictionActive(
        LinkWith({Record(kCdmCar | kCdmDestOnly, {Window(1020, 1140)}), Record(kCdmCar | kCdmDestOnly, {Window(420, 540)})})));
    // A pedestrian is bound by none of them.
    pz::shared_ptr<CRoutingCDMEval> walker = Make(0, 0, 2);
    const uint16 all = kCdmBike | kCdmCar | kCdmTruck;
    EXPECT_FALSE(walker->CDMIsDestinationOnlyRestrictionActive(LinkWith({Record(all | kCdmDestOnly)})));
    EXPECT_FALSE(walker->CDMIsAccessNoRestrictionActive(LinkWith({Record(all | kCdmAccessNo)})));
    // The walker's departure is now, so the morning window may or may not hold. The empty vehicle
    // mask keeps the link's own direction in either case.
    EXPECT_EQ(walker->CDMGetDirection(LinkWith({morning}, 1)), 1);
}

// Settled edges of a path built by hand: e0 <- e1 <- e2 on one side.
class CDMContextTest : public RoutingCDMEvalTest {
protected:
    static constexpr uint32 kTile = 0x80001234;
    static SSetlEdge Edge(uint32 link, SSetlEdge* prev, bool fwd, bool dirBit = false)
    {
        SSetlEdge e{};
        e.m_id.m_tileId = kTile;
        // The link number and the direction bit share one field, so a comparison by link has to
        // mask the bit out.
        e.m_id.m_linkDir = link | (dirBit ? SEdgeDirID::kDirBit : 0);
        // The predecessor is stored as a plain pointer, so the edges before this one must stay
        // alive while the chain is walked.
        e.m_prev = prev;
        e.m_flags = (fwd ? kSetlFwd : kSetlBwd) | 10;
        return e;
    }
    // A manoeuvre into link 500 of kTile; complex ones name a parent.
    static TLinkCdmRecord Manoeuvre(uint16 flags, unsigned depth = 0, uint32 parent = 0, uint32 parentTile = kTile)
    {
        // The parent depth is packed into the flag word above kCdmParentDepthShift. Depth 0 names
        // the link directly before the last settled edge, and each further step goes one link
        // back.
        TLinkCdmRecord r = Record(uint16(flags | (depth << kCdmParentDepthShift)));
        r.unRef1 = 500;
        r.unRef1Tile = kTile;
        r.unRef2 = parent;
        r.unRef2Tile = parentTile;
        return r;
    }
    // The edge the search is about to enter, by default link 500 of kTile, the target Manoeuvre
    // writes. Tests change one part at a time to see whether it matters.
    SEdgeDirID Into(uint32 link = 500, bool dirBit = true, uint32 tile = kTile) const
    {
        return SEdgeDirID{tile, link | (dirBit ? SEdgeDirID::kDirBit : 0)};
    }
};

TEST_F(CDMContextTest, SimpleManoeuvreMatchesItsTargetAndSide)
{
    pz::shared_ptr<CRoutingCDMEval> eval = Make(0);
    SSetlEdge e0 = Edge(100, nullptr, true);
    struct Case {
        const char* what;
        TLinkCdmRecord record;
        SEdgeDirID id;
        bool fwd, allowOptional, expected;
    };
    // Tile and link must both match, while the direction bit is ignored. Direction and access
    // records are refused even when optional ones are asked for. The optional rows carry no
    // vehicle bit and still match, so the context check does not look at the vehicle;
    // CDMRestrictionActive does that.
    const Case cases[] = {
        {"forward into it", Manoeuvre(kCdmFwd | kCdmCar), Into(), true, false, true},
        {"either direction bit", Manoeuvre(kCdmFwd | kCdmCar), Into(500, false), true, false, true},
        {"backward record on forward side", Manoeuvre(kCdmBwd | kCdmCar), Into(), true, false, false},
        {"backward side", Manoeuvre(kCdmBwd | kCdmCar), Into(), false, false, true},
        {"other link", Manoeuvre(kCdmFwd | kCdmCar), Into(501), true, false, false},
        {"other tile", Manoeuvre(kCdmFwd | kCdmCar), Into(500, true, kTile + 4), true, false, false},
        {"direction record", Manoeuvre(kCdmFwd | kCdmCar | kCdmDirection), Into(), true, true, false},
        {"access record", Manoeuvre(kCdmFwd | kCdmCar | kCdmAccessNo), Into(), true, true, false},
        {"optional not asked", Manoeuvre(kCdmFwd | kCdmOptional), Into(), true, false, false},
        {"optional asked", Manoeuvre(kCdmFwd | kCdmOptional), Into(), true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The null array with position 0 means that no path array is given, so a parent would be
        // sought through the predecessor pointers.
        EXPECT_EQ(eval->CDMBelongsToContext(c.record, c.id, c.fwd, &e0, nullptr, 0, c.allowOptional), c.expected);
        // A simple manoeuvre needs no edge.
        if (!(c.record.unFlags & kCdmComplex)) {
            EXPECT_EQ(eval->CDMBelongsToContext(c.record, c.id, c.fwd, nullptr, nullptr, 0, c.allowOptional), c.expected);
        }
    }
}

TEST_F(CDMContextTest, ComplexParentByPredecessorWalk)
{
    pz::shared_ptr<CRoutingCDMEval> eval = Make(0);
    for (bool fwd : {true, false}) {
        SCOPED_TRACE(fwd);
        SSetlEdge e0 = Edge(100, nullptr, fwd);
        // This edge carries the direction bit and is still found as parent 101, so the bit does
        // not count for parents either.
        SSetlEdge e1 = Edge(101, &e0, fwd, true);
        SSetlEdge e2 = Edge(102, &e1, fwd);
        const uint16 side = fwd ? kCdmFwd : kCdmBwd;
        // Depth n: the parent lies n + 1 links back from e2.
        EXPECT_TRUE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 0, 101), Into(), fwd, &e2, nullptr, 0, false));
        // Link 100 is on the path, but two links back. The depth names an exact place, not a range
        // to search.
        EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 0, 100), Into(), fwd, &e2, nullptr, 0, false));
        EXPECT_TRUE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 1, 100), Into(), fwd, &e2, nullptr, 0, false));
        // Link and depth are right here, and the tile alone makes it fail.
        EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 1, 100, kTile + 1), Into(), fwd, &e2,
                                               nullptr, 0, false));
        // Past the path's start, and without an edge.
        EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 2, 100), Into(), fwd, &e2, nullptr, 0, false));
        EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 0, 101), Into(), fwd, nullptr, nullptr, 0, false));
        // The other side's chain is not walked.
        EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(side | kCdmComplex, 0, 101), Into(), !fwd, &e2, nullptr, 0, false));
    }
    // An edge both sides reached keeps its predecessors in its extended record.
    SSetlEdge e0 = Edge(100, nullptr, true), e1 = Edge(101, &e0, true);
    SSetlEdge::_SExtEdgeInf ext = {};
    ext.m_prevFwd = &e1;
    ext.m_prevBwd = nullptr;
    SSetlEdge both = Edge(102, nullptr, true);
    both.m_ext = &ext;
    // Overwrites the flags from Edge, so the edge is marked as extended and its predecessors are
    // to be taken from m_ext, one for each side.
    both.m_flags = kSetlExt;
    // The first step goes through m_prevFwd to e1, the second through e1's plain pointer to e0,
    // which is link 100.
    EXPECT_TRUE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 1, 100), Into(), true, &both, nullptr, 0, false));
    // Link 101 is a predecessor on the forward side alone. The backward pointer is null, so that
    // walk ends at once.
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmBwd | kCdmComplex, 0, 101), Into(), false, &both, nullptr, 0, false));
    // A predecessor of all ones ends the walk.
    SSetlEdge broken = Edge(102, reinterpret_cast<SSetlEdge*>(~uintptr_t(0)), true);
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 0, 0x7FFFFFFF, 0xFFFFFFFF), Into(), true,
                                           &broken, nullptr, 0, false));
}

TEST_F(CDMContextTest, ComplexParentFromThePathArray)
{
    pz::shared_ptr<CRoutingCDMEval> eval = Make(0);
    // The array's links need no predecessor pointers: only their places count.
    SSetlEdge e0 = Edge(100, nullptr, true), e1 = Edge(101, nullptr, true, true), e2 = Edge(102, nullptr, true);
    const SSetlEdge* path[] = {&e0, &e1, &e2};
    // Points at the last edge's own slot, and the 2 passed with it is that slot's index. Depth n
    // reads index 2 - (n + 1): depth 0 gives path[1], depth 1 gives path[0].
    const SSetlEdge* const* at = &path[2];
    EXPECT_TRUE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 0, 101), Into(), true, &e2, at, 2, false));
    EXPECT_TRUE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 1, 100), Into(), true, &e2, at, 2, false));
    // Link 101 is in the array, but at depth 0; depth 1 reads path[0], which is link 100.
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 1, 101), Into(), true, &e2, at, 2, false));
    // Depth reaching the array's start or beyond.
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 2, 100), Into(), true, &e2, at, 2, false));
    // path[0] does hold link 100, but the position passed is 1, and 1 - 2 is below 0. The position
    // sets the bound, not the memory behind the pointer.
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 1, 100), Into(), true, &e2, at, 1, false));
    const SSetlEdge* holes[] = {&e0, nullptr, &e2};
    // Depth 0 lands on the empty slot. It has to count as no match and must not be dereferenced.
    EXPECT_FALSE(eval->CDMBelongsToContext(Manoeuvre(kCdmFwd | kCdmComplex, 0, 101), Into(), true, &e2, &holes[2], 2, false));
}

} // namespace RoutingCDMEval_test
} // namespace
