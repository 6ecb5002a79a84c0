// Route domination, the continuation test and the slot resolutions over analyses with set fields.
// The base analysis is a route going nearly straight on (near and far angle 10, so never a T
// shape) with no street beside it.
#include <Routing/Description/RouteDescriptionAGAnalyze.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

namespace {
namespace RouteDescriptionAGAnalyzeDomination_test {

// Checks the decisions CAGAnalyzeData takes from its own fields, with no map or route set up. A
// test fills an object through Straight, adds streets with Left and Right and names with Name,
// changes the fields its row is about, and compares the answer with a table. Straight comes first
// because it writes base values that a row then overrides. GetRouteDomination keeps its result in
// m_eRouteDomination, so several tests write that field directly to pick a domination instead of
// building the streets that would lead to it. Objects are made anew per row, so neither a kept
// result nor a street leaks into the next one.
class RouteDominationTest : public qortest::PlatformTest {};

// Lets the tables give classes as plain numbers that are cast on use, including 29, which lies
// outside the level table.
typedef IRDRouteLinkAttributes::EClass EClass;

// Sets only the fields listed here. Streets, ramp flags, names and a stored domination stay as
// they were, so call it on a new or Reset object unless those are meant to survive.
void Straight(CAGAnalyzeData& d)
{
    d.m_eBasicDirection = CAGAnalyzeData::eAhead;
    // Slots run like a clock face: 12 is straight on, 3 a right turn, 6 back and 9 a left turn.
    // The base route therefore enters from behind and leaves straight on.
    d.m_nRouteBeginSlot = 6;
    d.m_nRouteEndSlot = 12;
    d.m_dRouteNearAngle = 10.0;
    d.m_dRouteFarAngle = 10.0;
    d.m_dRouteAngleSpread = 0.0;
    d.m_dRouteDeviation = 10.0;
    // The street angles are filled although there is no street yet. Left and Right do not touch
    // them, so an added street still counts as 60 degrees away until a test lowers them.
    d.m_dMinStreetNearAngle = 60.0;
    d.m_dMinStreetFarAngle = 60.0;
    d.m_nRouteDiffToBasicDirection = 0;
    d.m_nRouteIndex = 1;
    d.m_routeInAttr.m_eClass = EClass(5);
    d.m_routeOutAttr.m_eClass = EClass(5);
}

// Slot and class differences are stored as given and not checked against the attributes: a
// difference of -5 can stand beside a street of class 5. Tests that need another street class must
// set it after this call, which writes class 5.
void Left(CAGAnalyzeData& d, int8_t slotDiff, int8_t classDiff, bool restricted, uint8 index = 2)
{
    d.m_bHasLeft = true;
    d.m_nLeftSlotDiff = slotDiff;
    d.m_nLeftClassDiff = classDiff;
    d.m_bLeftRestricted = restricted;
    // The default indices, 2 here and 3 for the right street, differ from the route's index 1, so
    // a test can tell from a returned index which link was chosen.
    d.m_nLeftIndex = index;
    d.m_leftAttr.m_eClass = EClass(5);
}

// Mirror of Left. The two sides are independent, so calling one does not clear the other.
void Right(CAGAnalyzeData& d, int8_t slotDiff, int8_t classDiff, bool restricted, uint8 index = 3)
{
    d.m_bHasRight = true;
    d.m_nRightSlotDiff = slotDiff;
    d.m_nRightClassDiff = classDiff;
    d.m_bRightRestricted = restricted;
    d.m_nRightIndex = index;
    d.m_rightAttr.m_eClass = EClass(5);
}

// Appends, so two calls give a link two names. To replace a name the caller has to clear m_names
// first. The kind belongs to the name: the same text with another kind does not match.
void Name(TAGBBasicLinkAttribute& a, const char16_t* text, uint32 kind)
{
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(text);
    name.m_uiKind = kind;
    a.m_names.push_back(name);
}

// Class differences alone, without attributes. With one free street the tested scale is -3 to 1,
// -2 and -1 to 2, 0 to 3, 1 to 4, 2 and 3 to 5, and 4 or 7 to 6. A route coming from a ramp gets 3
// instead of 4 at difference 1.
TEST_F(RouteDominationTest, DominantFromClassByTable)
{
    struct Row {
        int left;  // class difference, 99 no street, -99 only restricted streets
        int right; // likewise
        bool inRamp;
        int expected;
    };
    const Row rows[] = {
        {99, 99, false, 6},  {-99, -99, false, 6}, {-3, 99, false, 1}, {-2, 99, false, 2}, {99, -1, false, 2},
        {0, 99, false, 3},   {1, 99, true, 3},     {1, 99, false, 4},  {2, 99, false, 5},  {3, 99, false, 5},
        {4, 99, false, 6},   {7, 99, false, 6},
        // Both sides count: the smaller difference; a restricted side does not count.
        {4, 0, false, 3},    {-3, 2, false, 1},    {-99, 2, false, 5},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        d.m_routeInAttr.m_bRamp = row.inRamp;
        // For -99 the street is added as restricted with difference -5, which would push the
        // result down to 1 if it counted. Expecting 6 with only such streets, and 5 for a
        // restricted left beside a free right of 2, shows that it is left out.
        if (row.left != 99)
            Left(d, 3, int8_t(row.left == -99 ? -5 : row.left), row.left == -99);
        if (row.right != 99)
            Right(d, 3, int8_t(row.right == -99 ? -5 : row.right), row.right == -99);
        EXPECT_EQ(d.GetDominantFromClass(), row.expected) << row.left << " " << row.right << " ramp " << row.inRamp;
    }
}

// The mask picks which attribute checks run: bit 1 responds to the ramp street, bit 2 to the
// carriageways, bit 8 to the manoeuvre street. The answer is 4 when a picked check favours the
// route, 0 when none does, and 6 when the only streets are restricted.
TEST_F(RouteDominationTest, DominantFromAttributesByMaskAndStreets)
{
    enum Fixture { RampStreet, RampStreetFromRamp, RampStreetWeakClass, Carriageways, CarriagewaysBothStreetTwoWay,
                   CarriagewaysMotorway, ManoeuvreStreet, BothRestricted, OneSideRestricted, OneSideRestrictedFlag3 };
    struct Row {
        Fixture fixture;
        uint32 mask;
        int expected;
    };
    const Row rows[] = {
        {RampStreet, 1, 4},          {RampStreet, 2, 0},           {RampStreet, 3, 4},       {RampStreet, 8, 0},
        {RampStreetFromRamp, 3, 0},  {RampStreetWeakClass, 11, 0}, {Carriageways, 2, 4},     {Carriageways, 1, 0},
        {Carriageways, 11, 4},       {CarriagewaysBothStreetTwoWay, 3, 0},                   {CarriagewaysMotorway, 2, 0},
        {ManoeuvreStreet, 8, 4},     {ManoeuvreStreet, 11, 4},     {ManoeuvreStreet, 3, 0},  {BothRestricted, 1, 6},
        {BothRestricted, 8, 6},      {OneSideRestricted, 3, 6},    {OneSideRestrictedFlag3, 3, 6},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        switch (row.fixture) {
        case RampStreet:
        case RampStreetFromRamp:
        // One setup for three cases. The ramp street counts for the route only while the route
        // itself does not leave on a ramp and the class difference is 0; a difference of 2 gives 0
        // even with mask 11.
        case RampStreetWeakClass:
            Left(d, 3, row.fixture == RampStreetWeakClass ? 2 : 0, false);
            d.m_leftAttr.m_bRamp = true;
            d.m_routeOutAttr.m_bRamp = row.fixture == RampStreetFromRamp;
            break;
        case Carriageways:
        case CarriagewaysBothStreetTwoWay:
        case CarriagewaysMotorway:
            // Both route links need the flag for this fixture. The variants then each spoil it
            // with one change, m_bMultiLane on the left street or class 1 on the outgoing link,
            // and mask 3 or 2 falls from 4 to 0.
            d.m_routeInAttr.m_bMultiply = d.m_routeOutAttr.m_bMultiply = true;
            Right(d, 3, 1, false);
            Left(d, 3, 0, false);
            d.m_leftAttr.m_bMultiLane = row.fixture == CarriagewaysBothStreetTwoWay;
            if (row.fixture == CarriagewaysMotorway)
                d.m_routeOutAttr.m_eClass = EClass(1);
            break;
        case ManoeuvreStreet:
            Right(d, 2, 1, false);
            d.m_rightAttr.m_bManoeuvre = true;
            break;
        case BothRestricted:
            Left(d, 3, 0, true);
            Right(d, 3, 0, true);
            // With mask 8 a free manoeuvre street would give 4. Expecting 6 here shows that
            // restricted streets are settled before the attribute checks.
            d.m_leftAttr.m_bManoeuvre = true;
            break;
        case OneSideRestricted:
        case OneSideRestrictedFlag3:
            Right(d, 3, 0, true);
            // The flag on the incoming link makes no difference: both one-sided rows expect 6.
            d.m_routeInAttr.m_bLinkFlag3 = row.fixture == OneSideRestrictedFlag3;
            break;
        }
        // The cast is needed because masks such as 3 and 11 combine several bits and arrive as
        // plain numbers.
        EXPECT_EQ(d.GetDominantFromAttributes(CAGAnalyzeData::ERouteDominationAttributes(row.mask)), row.expected)
            << "fixture " << row.fixture << " mask " << row.mask;
    }
}

// Two things that bypass the class comparison: pedestrian mode, which gives 3 whatever the
// classes, and a value already stored by an earlier call.
TEST_F(RouteDominationTest, PedestrianIsEqualAndTheValueIsCachedUntilReset)
{
    CAGAnalyzeData d;
    Straight(d);
    // A class outside the level table would report an assertion if a class were evaluated.
    Left(d, 3, -5, false);
    d.m_eTransportMode = qor::ERouteTransportMode_Pedestrian;
    d.m_routeInAttr.m_eClass = EClass(29);
    // Has to follow Left, which writes class 5 into the street's attributes.
    d.m_leftAttr.m_eClass = EClass(29);
    // Must exist before the call below, otherwise an assertion raised there would not be caught.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(d.GetRouteDomination(), 3);
    EXPECT_EQ(d.m_eRouteDomination, 3u);
    EXPECT_TRUE(qortest::AssertionLines(log).empty());

    CAGAnalyzeData car;
    Straight(car);
    EXPECT_EQ(car.GetRouteDomination(), 6); // nothing competes
    // The street would bring the result down to 1, yet the answer stays 6 because the first call
    // stored it. Changing fields is not enough; only after Reset, with the base and the street set
    // again, does the 1 appear.
    Left(car, 3, -5, false);
    EXPECT_EQ(car.GetRouteDomination(), 6);
    car.Reset();
    Straight(car);
    Left(car, 3, -5, false);
    EXPECT_EQ(car.GetRouteDomination(), 1);
}

// Runs the whole chain of steps and checks the returned value as well as the stored field, which
// agree in each row.
TEST_F(RouteDominationTest, RouteDominationStepsByTable)
{
    enum Fixture { Nothing, Equal, EqualRampStreet, DominatedRampStreet, WeakRampStreetInside, WeakRampStreetOutside,
                   RestrictedOnly, RampAwayFromRightStreet, RampAwayFromRightStreetLeftTraffic };
    struct Row {
        Fixture fixture;
        int expected;
        uint32 stored;
    };
    const Row rows[] = {
        {Nothing, 6, 6},
        {Equal, 3, 3},
        // Step 2: a competing ramp gives 4 at equal classes, lifts a clearly dominated route to 3,
        // and one dominated by a class only when the route is nearer straight than every street.
        {EqualRampStreet, 4, 4},
        {DominatedRampStreet, 3, 3},
        {WeakRampStreetInside, 4, 4},
        {WeakRampStreetOutside, 2, 2},
        // Step 3: only restricted streets.
        {RestrictedOnly, 6, 6},
        // Step 7: a ramp leaving towards the only street on the traffic side.
        {RampAwayFromRightStreet, 2, 2},
        {RampAwayFromRightStreetLeftTraffic, 3, 3},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        switch (row.fixture) {
        case Nothing:
            break;
        case Equal:
            Left(d, 3, 0, false);
            break;
        case EqualRampStreet:
        case DominatedRampStreet:
        case WeakRampStreetInside:
        case WeakRampStreetOutside:
            // By class alone the differences 0, -3 and -1 give 3, 1 and 2. The ramp street then
            // lifts the first to 4 and the second to 3, while the third reaches 4 only in the
            // inside case.
            Left(d, 3, row.fixture == EqualRampStreet ? 0 : row.fixture == DominatedRampStreet ? -3 : -1, false);
            d.m_leftAttr.m_bRamp = true;
            if (row.fixture == WeakRampStreetOutside)
                d.m_dMinStreetFarAngle = 8.0;
            break;
        case RestrictedOnly:
            Left(d, 3, -3, true);
            Right(d, 3, -3, true);
            break;
        case RampAwayFromRightStreet:
        case RampAwayFromRightStreetLeftTraffic:
            // Equal classes give 3 to start with. The two fixtures differ only in m_eDriveSide:
            // with 1 the street on the right costs the route one step, down to 2, with 0 it stays
            // at 3.
            Right(d, 2, 0, false);
            d.m_routeOutAttr.m_bRamp = true;
            d.m_nStreetDiffToStraight = 0;
            d.m_eStraightStreetClass = EClass(5);
            d.m_eDriveSide = row.fixture == RampAwayFromRightStreet ? 1 : 0;
            break;
        }
        EXPECT_EQ(d.GetRouteDomination(), row.expected) << "fixture " << row.fixture;
        EXPECT_EQ(d.m_eRouteDomination, row.stored) << "fixture " << row.fixture;
    }
}

// A route continues when a name carries over from the incoming to the outgoing link and no street
// beside it takes that name away. The rows also cover ramps, domination, transport mode and drive
// side.
TEST_F(RouteDominationTest, ContinuationByNamesAndStreets)
{
    enum Fixture { Plain, StreetSharesMain, StreetSharesOther, StreetSharesBoth, StreetSharesOneOfTwo, KindDiffers,
                   Padded, RampOut, PedestrianBeside, DominantNoRamp, WeakNoRamp, NamesOnlyRampOut,
                   MotorwayLeftStreetRightTraffic, MotorwayLeftStreetLeftTraffic };
    struct Row {
        Fixture fixture;
        bool namesOnly;
        bool expected;
    };
    const Row rows[] = {
        {Plain, false, true},          {StreetSharesMain, false, false},      {StreetSharesOther, false, false},
        {StreetSharesBoth, false, false}, {StreetSharesOneOfTwo, false, true}, {KindDiffers, false, false},
        {Padded, false, true},         {RampOut, false, false},               {PedestrianBeside, false, false},
        {DominantNoRamp, false, true}, {WeakNoRamp, false, false},            {NamesOnlyRampOut, true, true},
        {MotorwayLeftStreetRightTraffic, false, false}, {MotorwayLeftStreetLeftTraffic, false, true},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        Left(d, 2, 0, false);
        // The base has a ramp street at equal class, the combination that gives domination 4.
        // Cases that clear this flag show what happens without that support.
        d.m_leftAttr.m_bRamp = true;
        Name(d.m_routeInAttr, u"Main", 0);
        Name(d.m_routeOutAttr, u"Main", 0);
        switch (row.fixture) {
        case Plain:
            break;
        case StreetSharesMain:
            Name(d.m_leftAttr, u"Main", 0);
            break;
        case StreetSharesOther:
            // Clearing matters because Name appends. If the shared \"Main\" stayed on both route
            // links, the street would hold only one of two names and the route would still
            // continue.
            d.m_routeInAttr.m_names.clear();
            d.m_routeOutAttr.m_names.clear();
            Name(d.m_routeInAttr, u"B 12", 3);
            Name(d.m_routeOutAttr, u"B 12", 3);
            Name(d.m_leftAttr, u"B 12", 3);
            break;
        case StreetSharesBoth:
        case StreetSharesOneOfTwo:
            Name(d.m_routeInAttr, u"B 12", 3);
            Name(d.m_routeOutAttr, u"B 12", 3);
            Name(d.m_leftAttr, u"Main", 0);
            // The route keeps two names. A street with just \"Main\" leaves \"B 12\" to the route
            // alone, so it continues; a street with both leaves it nothing of its own.
            if (row.fixture == StreetSharesBoth)
                Name(d.m_leftAttr, u"B 12", 3);
            break;
        case KindDiffers:
            d.m_routeOutAttr.m_names.clear();
            Name(d.m_routeOutAttr, u"Main", 3);
            break;
        case Padded:
            d.m_routeOutAttr.m_names.clear();
            // Same name once the surrounding spaces are ignored, so the route still continues.
            Name(d.m_routeOutAttr, u"  Main ", 0);
            break;
        case RampOut:
        case NamesOnlyRampOut:
            // Shared by two rows that differ in the namesOnly argument: a ramp on the way out ends
            // the continuation unless only the names are asked for.
            d.m_routeOutAttr.m_bRamp = true;
            break;
        case PedestrianBeside:
            d.m_leftAttr.m_bRamp = false;
            d.m_eTransportMode = qor::ERouteTransportMode_Pedestrian;
            break;
        case DominantNoRamp:
        case WeakNoRamp:
            d.m_leftAttr.m_bRamp = false;
            // Written into the stored field so that the streets do not decide it. Without a ramp
            // street, 5 is enough to continue and 4 is not.
            d.m_eRouteDomination = row.fixture == DominantNoRamp ? 5 : 4;
            break;
        case MotorwayLeftStreetRightTraffic:
        case MotorwayLeftStreetLeftTraffic:
            d.m_routeInAttr.m_eClass = d.m_routeOutAttr.m_eClass = EClass(1);
            // The street lies on the left. On a class 1 route it prevents the continuation in
            // right-hand traffic and does not in left-hand traffic.
            d.m_routeInAttr.m_bLeftDriveSide = row.fixture == MotorwayLeftStreetLeftTraffic;
            break;
        }
        EXPECT_EQ(d.IsContinuation(row.namesOnly), row.expected) << "fixture " << row.fixture;
    }
}

// Each row pairs a setup with the predicate to ask. The lambdas capture nothing, which is what
// allows them to be stored as plain function pointers; values must therefore be written inside
// them.
TEST_F(RouteDominationTest, SmallPredicatesByTable)
{
    struct Row {
        const char* what;
        void (*set)(CAGAnalyzeData&);
        bool (*ask)(CAGAnalyzeData&);
        bool expected;
    };
    // The slope rows use the tightened street angle, 5 less than the nearest one. A street at 26
    // gives 21, above the deviation of 20, so it is a slope; at 24 it gives 19 and is not. A
    // deviation of 30 is refused even at domination 6.
    const Row rows[] = {
        {"ambiguity: weak route as far from straight as the street",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 3; d.m_nRouteDiffToStraight = 1; d.m_nStreetDiffToStraight = 1; },
         [](CAGAnalyzeData& d) { return d.HasAmbiguity(); }, true},
        {"ambiguity: route nearer straight",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 3; d.m_nRouteDiffToStraight = 0; d.m_nStreetDiffToStraight = 1; },
         [](CAGAnalyzeData& d) { return d.HasAmbiguity(); }, false},
        {"ambiguity: dominant route",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 4; d.m_nRouteDiffToStraight = 1; d.m_nStreetDiffToStraight = 1; },
         [](CAGAnalyzeData& d) { return d.HasAmbiguity(); }, false},
        {"slope below the tightened street angle",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 3; d.m_dRouteDeviation = 20.0; d.m_dMinStreetNearAngle = 26.0; },
         [](CAGAnalyzeData& d) { return d.RouteIsSlope(); }, true},
        {"no slope within 5 of the street",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 3; d.m_dRouteDeviation = 20.0; d.m_dMinStreetNearAngle = 24.0; },
         [](CAGAnalyzeData& d) { return d.RouteIsSlope(); }, false},
        {"no slope from 30 on",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 6; d.m_dRouteDeviation = 30.0; },
         [](CAGAnalyzeData& d) { return d.RouteIsSlope(); }, false},
        {"dominant slope one slot right of a left turn",
         [](CAGAnalyzeData& d) {
             // Differences count clockwise, so +1 from a left turn leads from slot 9 to 10,
             // towards straight on.
             d.m_eRouteDomination = 5; d.m_eBasicDirection = CAGAnalyzeData::eLeft; d.m_nRouteDiffToBasicDirection = 1;
             d.m_dRouteDeviation = 20.0; },
         [](CAGAnalyzeData& d) { return d.RouteIsDominantSlope(); }, true},
        {"no dominant slope on the wrong side",
         [](CAGAnalyzeData& d) {
             // Here -1 leads from slot 9 to 8, away from straight on, and that alone turns the
             // answer to false.
             d.m_eRouteDomination = 5; d.m_eBasicDirection = CAGAnalyzeData::eLeft; d.m_nRouteDiffToBasicDirection = -1;
             d.m_dRouteDeviation = 20.0; },
         [](CAGAnalyzeData& d) { return d.RouteIsDominantSlope(); }, false},
        {"weak slope beside a near street",
         [](CAGAnalyzeData& d) {
             // For a right turn -1 is the side towards straight on, slot 3 to 2, so the side is
             // not the obstacle. The weak domination and the street one slot away are what differ
             // from the accepted row.
             d.m_eRouteDomination = 3; d.m_eBasicDirection = CAGAnalyzeData::eRight; d.m_nRouteDiffToBasicDirection = -1;
             d.m_dRouteDeviation = 20.0; Left(d, 1, 0, false); },
         [](CAGAnalyzeData& d) { return d.RouteIsDominantSlope(); }, false},
        {"weak for lanes: carriageways and a narrow street",
         [](CAGAnalyzeData& d) {
             d.m_eRouteDomination = 3; d.m_routeInAttr.m_bMultiply = d.m_routeOutAttr.m_bMultiply = true;
             // The street angles have to be lowered by hand, since Left leaves them at 60.
             Left(d, 1, 0, false); d.m_dMinStreetNearAngle = d.m_dMinStreetFarAngle = 20.0; },
         [](CAGAnalyzeData& d) { return d.RouteDominationWeakForLanes(true); }, true},
        {"not weak for lanes with a manoeuvre street",
         [](CAGAnalyzeData& d) {
             d.m_eRouteDomination = 3; d.m_routeInAttr.m_bMultiply = d.m_routeOutAttr.m_bMultiply = true;
             // Same setup as the row before except for the manoeuvre flag, so that flag alone
             // changes the answer.
             Left(d, 1, 0, false); d.m_leftAttr.m_bManoeuvre = true; d.m_dMinStreetNearAngle = d.m_dMinStreetFarAngle = 20.0; },
         [](CAGAnalyzeData& d) { return d.RouteDominationWeakForLanes(true); }, false},
        {"not weak for lanes without carriageways",
         [](CAGAnalyzeData& d) { d.m_eRouteDomination = 3; Left(d, 1, 0, false); d.m_dMinStreetNearAngle = 20.0; },
         [](CAGAnalyzeData& d) { return d.RouteDominationWeakForLanes(true); }, false},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        // Runs after Straight so that a row's values win over the base.
        row.set(d);
        EXPECT_EQ(row.ask(d), row.expected) << row.what;
    }
}

// At domination 3 the smaller of the near and far street angle is taken, less 5 when tightened:
// near 40 and far 50 give 40 or 35. At domination 5, or while resolving, the relaxed rule applies
// and tightening has no effect.
TEST_F(RouteDominationTest, ClosestStreetTestAngleRelaxedOrTight)
{
    struct Row {
        uint32 domination;
        bool resolving;
        double streetFar;
        bool tighten;
        double expected;
    };
    const Row rows[] = {
        {3, false, 50.0, false, 40.0}, {3, false, 50.0, true, 35.0}, {3, false, 30.0, false, 30.0},
        // Relaxed: the near angle while the far one is not below the deviation, else the larger.
        {5, false, 50.0, true, 40.0},  {3, true, 50.0, false, 40.0},  {5, false, 5.0, false, 40.0},
        {5, false, 50.0, false, 40.0},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        d.m_eRouteDomination = row.domination;
        d.m_bResolving = row.resolving;
        d.m_dMinStreetNearAngle = 40.0;
        d.m_dMinStreetFarAngle = row.streetFar;
        // Exact comparison of doubles works because the angles are whole numbers.
        EXPECT_EQ(d.GetClosestStreetTestAngle(row.tighten), row.expected)
            << row.domination << " " << row.resolving << " " << row.streetFar << " " << row.tighten;
    }
    // The rows keep the deviation at 10, and where the far angle of 5 falls below it the near
    // angle is the larger one anyway. With a deviation of 70 the far angle of 60 is below it and
    // also larger than 40, so the far angle must come back.
    CAGAnalyzeData d;
    Straight(d);
    d.m_eRouteDomination = 5;
    d.m_dMinStreetNearAngle = 40.0;
    d.m_dMinStreetFarAngle = 60.0;
    d.m_dRouteDeviation = 70.0;
    EXPECT_EQ(d.GetClosestStreetTestAngle(false), 60.0);
}

// Strict refuses a spread of 15 that the loose test accepts. The wide answer is separate and
// becomes true in the row with a deviation of 22.5.
TEST_F(RouteDominationTest, SharpeningByTable)
{
    enum Fixture { Plain, Wide, SpreadStrict, Manoeuvre, Carriageway, CarriagewaySpread, Ramp, RampStreetNearer,
                   RampStreetFarther };
    struct Row {
        Fixture fixture;
        bool strict;
        bool sharpen;
        bool wide;
    };
    const Row rows[] = {
        {Plain, true, true, false},       {Wide, false, true, true},          {SpreadStrict, true, false, false},
        {SpreadStrict, false, true, false}, {Manoeuvre, false, false, false}, {Carriageway, false, false, false},
        {CarriagewaySpread, false, true, false}, {Ramp, false, false, false}, {RampStreetNearer, false, false, false},
        {RampStreetFarther, false, true, false},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        switch (row.fixture) {
        case Plain:
            break;
        case Wide:
            d.m_dRouteDeviation = 22.5;
            break;
        case SpreadStrict:
            d.m_dRouteAngleSpread = 15.0;
            break;
        case Manoeuvre:
            d.m_routeOutAttr.m_bManoeuvre = true;
            break;
        case Carriageway:
        case CarriagewaySpread:
            d.m_routeInAttr.m_bMultiply = true;
            // A carriageway on the way in blocks sharpening at a spread of 5 but no longer at 15.
            d.m_dRouteAngleSpread = row.fixture == CarriagewaySpread ? 15.0 : 5.0;
            break;
        case Ramp:
            d.m_routeInAttr.m_bRamp = true;
            break;
        case RampStreetNearer:
        case RampStreetFarther:
            Left(d, 2, 0, false);
            // The left ramp street is 2 slots away. With the right street at 3 the ramp is the
            // nearer one and blocks sharpening; with the right street at 1 it is the farther one
            // and does not.
            Right(d, row.fixture == RampStreetNearer ? 3 : 1, 0, false);
            d.m_leftAttr.m_bRamp = true;
            break;
        }
        // Both start as true, so the rows expecting false prove that the call writes them.
        bool sharpen = true, wide = true;
        EXPECT_EQ(d.CanSharpenAGSlots(sharpen, wide, row.strict), row.sharpen) << "fixture " << row.fixture;
        EXPECT_EQ(sharpen, row.sharpen) << "fixture " << row.fixture;
        EXPECT_EQ(wide, row.wide) << "fixture " << row.fixture;
    }
}

// A right-branch route ahead leaving at slot 1 with its far angle 20, near the slot's left edge.
void RightBranchAhead(CAGAnalyzeData& d)
{
    // Has to run before the lines below, since it sets end slot 12 and far angle 10 again. That
    // also makes this helper usable a second time on the same object.
    Straight(d);
    d.m_nRouteEndSlot = 1;
    d.m_nRouteDiffToBasicDirection = 1;
    d.m_nStreetDiffToBasicDirection = 0;
    // A slot spans 30 degrees, so slot 1 reaches from 15 to 45. An angle of 20 is 5 from the left
    // edge and 25 from the right one.
    d.m_dRouteFarAngle = 20.0;
    Left(d, 3, 0, false);
}

// The near angle may lie up to 45 degrees to either side of straight on, the limits included. An
// angle of 315 means 45 to the left and passes; 314 means 46 and fails.
TEST_F(RouteDominationTest, StraighteningReadsTheNearAngleBothWaysRound)
{
    struct Row {
        double nearAngle;
        bool moved;
    };
    const Row rows[] = {{10.0, true}, {350.0, true}, {45.0, true}, {315.0, true}, {46.0, false}, {314.0, false}};
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        RightBranchAhead(d);
        d.m_dRouteNearAngle = row.nearAngle;
        // Values the call would not produce. If the near angle rules the move out they must come
        // back unchanged, so a caller may not read them after that refusal.
        uint8 index = 7;
        int8_t dir = 5;
        EXPECT_EQ(d.StraightenRoute(index, dir), row.moved) << row.nearAngle;
        EXPECT_EQ(index, row.moved ? 1 : 7) << row.nearAngle;
        // -1 is one slot anticlockwise, here from slot 1 to 12.
        EXPECT_EQ(dir, row.moved ? -1 : 5) << row.nearAngle;
        EXPECT_FALSE(d.m_bResolving);
    }
    // Nearer the right edge, or a left street too close to move towards: stays.
    CAGAnalyzeData d;
    RightBranchAhead(d);
    // 5 from the right edge at 45. This refusal, unlike the one by near angle, does write the
    // outputs: the route's index and direction 0.
    d.m_dRouteFarAngle = 40.0;
    uint8 index = 7;
    int8_t dir = 5;
    EXPECT_FALSE(d.StraightenRoute(index, dir));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(dir, 0);
    // Restores the far angle of 20 and the left street at 3 slots, so the refusal below comes from
    // the narrower gap of 2 alone.
    RightBranchAhead(d);
    d.m_nLeftSlotDiff = 2;
    EXPECT_FALSE(d.StraightenRoute(index, dir));
    // Left branch at slot 11 near its right edge moves clockwise.
    CAGAnalyzeData l;
    Straight(l);
    l.m_nRouteEndSlot = 11;
    l.m_nRouteDiffToBasicDirection = -1;
    l.m_nStreetDiffToBasicDirection = 0;
    // Slot 11 reaches from 315 to 345, so 340 is 5 from its right edge and the route moves
    // clockwise to slot 12.
    l.m_dRouteFarAngle = 340.0;
    l.m_dRouteNearAngle = 350.0;
    Right(l, 3, 0, false);
    EXPECT_TRUE(l.StraightenRoute(index, dir));
    EXPECT_EQ(dir, 1);
}

// A route end on or near the edge between two slots may move to the neighbouring slot. The
// direction is 1 for clockwise and -1 for anticlockwise.
TEST_F(RouteDominationTest, SlotBoundariesByTable)
{
    enum Fixture { OnBoundaryRightRestricted, OnBoundaryRightFree, NearWithinTen, NearWithinTenDominant,
                   NearWithinTenFarOnly, BackLeftBranch };
    struct Row {
        Fixture fixture;
        bool result;
        int dir;
    };
    const Row rows[] = {
        {OnBoundaryRightRestricted, true, 1}, {OnBoundaryRightFree, false, 0}, {NearWithinTen, true, 1},
        {NearWithinTenDominant, false, 0},    {NearWithinTenFarOnly, false, 0}, {BackLeftBranch, true, -1},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        RightBranchAhead(d);
        bool useNear = false;
        switch (row.fixture) {
        case OnBoundaryRightRestricted:
            d.m_dRouteFarAngle = 45.0; // dCW = 0
            // Exactly on the edge between slots 1 and 2, the route moves if the right street is
            // restricted and stays if that street is free.
            Right(d, 4, 0, true);
            break;
        case OnBoundaryRightFree:
            d.m_dRouteFarAngle = 45.0;
            Right(d, 4, 0, false);
            break;
        case NearWithinTen:
        case NearWithinTenDominant:
        case NearWithinTenFarOnly:
            // The far angle is 15 past the edge at 45, so only the near angle is within 10 of it.
            // The move therefore depends on useNear, and domination 5 prevents it where 4 does
            // not.
            d.m_dRouteFarAngle = 60.0;
            d.m_dRouteNearAngle = 37.0; // 8 from the boundary
            d.m_eRouteDomination = row.fixture == NearWithinTenDominant ? 5 : 4;
            useNear = row.fixture != NearWithinTenFarOnly;
            break;
        case BackLeftBranch:
            d.m_eBasicDirection = CAGAnalyzeData::eBack;
            d.m_nRouteEndSlot = 6;
            d.m_nRouteDiffToBasicDirection = -1;
            // Slot 6 reaches from 165 to 195, so 167 is 2 from its lower edge and the move is to
            // slot 5.
            d.m_dRouteFarAngle = 167.0;
            Right(d, 3, 0, true);
            break;
        }
        // No row expects 9, so the checks show that both outputs are written on failure too, with
        // the route's index and direction 0.
        uint8 index = 9;
        int8_t dir = 9;
        EXPECT_EQ(d.ResolveSlotBoundaries(index, dir, useNear), row.result) << "fixture " << row.fixture;
        EXPECT_EQ(dir, row.dir) << "fixture " << row.fixture;
        EXPECT_EQ(index, 1) << "fixture " << row.fixture;
    }
}

// Decides whether the route should be moved a slot away from a street at a similar angle. The
// direction follows the branch: 1 for a right branch, -1 for a left one.
TEST_F(RouteDominationTest, AngularAmbiguityByTable)
{
    struct Row {
        const char* what;
        int basic;
        uint32 domination;
        // In this order the route's deviation, the angle of the nearest free street and the
        // route's angle spread.
        double e, m, g;
        int routeDiff;
        bool leftManoeuvre;
        int dir; // 0: false
    };
    // The first row is the reference. The left branch, manoeuvre, not ahead, dominant and too far
    // rows change one value of it each, so a failure there points to one condition. The other four
    // change several values together.
    const Row rows[] = {
        {"weak route beside a free street, right branch", 0, 3, 40.0, 35.0, 35.0, 1, false, 1},
        {"left branch", 0, 3, 40.0, 35.0, 35.0, -1, false, -1},
        {"the left street starts a manoeuvre", 0, 3, 40.0, 35.0, 35.0, 1, true, 0},
        {"not ahead", 1, 3, 40.0, 35.0, 35.0, 1, false, 0},
        {"dominant 6", 0, 6, 40.0, 35.0, 35.0, 1, false, 0},
        {"too far from the street", 0, 3, 80.0, 35.0, 35.0, 1, false, 0},
        {"too little turning", 0, 3, 10.0, 12.0, 5.0, 1, false, 0},
        {"wide street, narrow spread", 0, 4, 40.0, 38.0, 10.0, 1, false, 0},
        {"strong route needs 45", 0, 4, 40.0, 35.0, 4.0, 1, false, 0},
        {"close street within 45", 0, 3, 50.0, 10.0, 35.0, 1, false, 1},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        d.m_eBasicDirection = CAGAnalyzeData::EBasicDirection(row.basic);
        d.m_eRouteDomination = row.domination;
        d.m_dRouteDeviation = row.e;
        d.m_dMinFreeStreetAngle = row.m;
        d.m_dRouteAngleSpread = row.g;
        d.m_nRouteDiffToBasicDirection = int8_t(row.routeDiff);
        d.m_nStreetDiffToBasicDirection = 0;
        Left(d, 2, 0, false);
        Right(d, 2, 0, false);
        // After Left, with streets on both sides at equal distance, so only this flag separates
        // the manoeuvre row from the reference.
        d.m_leftAttr.m_bManoeuvre = row.leftManoeuvre;
        uint8 index = 9;
        int8_t dir = 9;
        // The table has no column for the result because direction 0 stands for false.
        EXPECT_EQ(d.ResolveAngularAmbiguity(index, dir), row.dir != 0) << row.what;
        EXPECT_EQ(dir, row.dir) << row.what;
        EXPECT_EQ(index, 1) << row.what;
    }
}

// When a street shares the route's slot, one of the two gets an offset: the route in a right turn
// with the right street, the street when it lies on the left.
TEST_F(RouteDominationTest, DuplicatesByTable)
{
    struct Row {
        const char* what;
        int endSlot;
        // Slot distances from the route to the left, right and second left street; 0 means the
        // same slot. 127 for L2 means there is no second left street.
        int L, R, L2;
        int leftClass, left2Class;
        int routeIndex, streetIndex, routeOffset, streetOffset, otherIndex;
        bool result;
    };
    // In the right turn the route goes from slot 3 to 2 and the street stays. In the crowded rows
    // the left street moves by -1 onto the second left one, and the lower class number keeps the
    // slot: 3 against 8 reports index 4 as the other street, 8 against 3 reports index 2. An index
    // of 255 means none.
    const Row rows[] = {
        {"no street in the route's slot", 12, 2, 3, 127, 5, 5, 255, 255, 0, 0, 255, false},
        {"right street shares a right turn", 3, 2, 0, 127, 5, 5, 1, 3, -1, 0, 255, true},
        {"left street shares a left turn, room left", 9, 0, 2, 127, 5, 5, 1, 2, 0, -1, 255, true},
        // Both sides share the slot: step 5 with the street taken from the left.
        {"streets on both sides share straight on", 12, 0, 0, 127, 5, 5, 1, 2, 0, -1, 255, true},
        {"right turn, street moves onto a crowded left, keeps it", 3, 0, 3, 1, 3, 8, 1, 2, 0, -1, 4, true},
        {"right turn, street moves onto a crowded left, yields", 3, 0, 3, 1, 8, 3, 255, 255, 0, -1, 2, true},
    };
    for (const Row& row : rows) {
        CAGAnalyzeData d;
        Straight(d);
        d.m_nRouteEndSlot = int8_t(row.endSlot);
        Left(d, int8_t(row.L), 0, false, 2);
        Right(d, int8_t(row.R), 0, false, 3);
        d.m_leftAttr.m_eClass = EClass(row.leftClass);
        if (row.L2 != 127) {
            // Filled by hand because Left sets only the first left street. Index 4 keeps it apart
            // from the route and the other two.
            d.m_nLeft2SlotDiff = int8_t(row.L2);
            d.m_nLeft2Index = 4;
            d.m_left2Attr.m_eClass = EClass(row.left2Class);
        }
        // 9 is neither an index nor an offset any row expects, so an output left unwritten would
        // fail the test.
        uint8 routeIndex = 9, streetIndex = 9, otherIndex = 9;
        int8_t routeOffset = 9, streetOffset = 9;
        // Created per row, so an assertion is reported with the row that raised it.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(d.ResolveDuplicates(routeIndex, streetIndex, routeOffset, streetOffset, otherIndex), row.result)
            << row.what;
        EXPECT_TRUE(qortest::AssertionLines(log).empty()) << row.what;
        EXPECT_EQ(routeIndex, row.routeIndex) << row.what;
        EXPECT_EQ(streetIndex, row.streetIndex) << row.what;
        EXPECT_EQ(routeOffset, row.routeOffset) << row.what;
        EXPECT_EQ(streetOffset, row.streetOffset) << row.what;
        EXPECT_EQ(otherIndex, row.otherIndex) << row.what;
        // The flag that marks resolving must be down again afterwards, because it changes what
        // GetClosestStreetTestAngle returns.
        EXPECT_FALSE(d.m_bResolving) << row.what;
    }
}

} // namespace RouteDescriptionAGAnalyzeDomination_test
} // namespace
