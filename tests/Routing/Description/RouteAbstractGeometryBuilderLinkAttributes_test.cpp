// The builder's link attributes: the record operations (arm order and its sort, name
// continuation, entrance/exit pairs, guidance relevance), the heading at a polyline's end, and
// links read from small maps written by the routing map writer: golden junctions, route
// neighbours, extended shapes over a lone continuation, and the failure reports.
#include <Routing/Description/AGBLinkAttributes.h>
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBReader/LinkDataHolders.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RoutePreferencesData.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderLinkAttributes_test {

// Pins how link attributes are compared, sorted and read, in two tiers. The LinkRecordTest cases
// fill records by hand and use no map; the LinkAttributeMapTest cases describe links in metres,
// have Json write them into a one-tile map, and read them back through a builder set up by Open.
// Expected headings are computed from the shape points the reader returns, so rounding to map
// units affects both sides alike. In the map tests Open has to run before Id, Shape, Read or
// AddRouteLink, since these go through the map, tools, route and builder it creates.
class LinkRecordTest : public qortest::PlatformTest {};

// Sets just the sort key and the attributes the order looks at; the rest keeps its defaults. The
// drive side belongs to the arm, and the left operand's side decides a comparison: in the
// left-hand rows of ArmOrder the right operand still has the right-hand default.
TAGBLinkInfo Arm(double key, double heading, bool noEntry = false, bool flag16 = false, bool left = false)
{
    TAGBLinkInfo arm;
    arm.m_dSortKey = key;
    arm.m_attributes.m_dNearHeading = heading;
    arm.m_attributes.m_bNoEntry = noEntry;
    arm.m_attributes.m_bLinkFlag16 = flag16;
    arm.m_attributes.m_bLeftDriveSide = left;
    return arm;
}

// The key decides first. With equal keys a no-entry arm comes first and a flag 16 arm last, and
// then the signed turn between the near headings decides. That turn is wrapped to half a circle:
// -170 against 170 is a difference of -340, which wraps to +20, so -170 counts as the larger
// heading and comes first with right-hand traffic. Headings exactly 180 apart are not less either
// way.
TEST_F(LinkRecordTest, ArmOrder)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        TAGBLinkInfo a, b;
        bool less;
    } cases[] = {
        {"smaller key first", Arm(1.0, 90.0), Arm(2.0, 0.0), true},
        {"larger key after", Arm(2.0, 0.0), Arm(1.0, 90.0), false},
        {"not-a-number key is never less", Arm(nan, 0.0), Arm(1.0, 0.0), false},
        {"nothing is less than a not-a-number key", Arm(1.0, 0.0), Arm(nan, 0.0), false},
        {"no-entry first", Arm(1.0, 0.0, true), Arm(1.0, -90.0), true},
        {"no-entry not after", Arm(1.0, -90.0), Arm(1.0, 0.0, true), false},
        {"flag 16 last", Arm(1.0, 90.0), Arm(1.0, 0.0, false, true), true},
        {"flag 16 not first", Arm(1.0, 0.0, false, true), Arm(1.0, 90.0), false},
        {"right-hand: the larger heading first", Arm(0.0, 10.0), Arm(0.0, 0.0), true},
        {"right-hand: the smaller heading after", Arm(0.0, 0.0), Arm(0.0, 10.0), false},
        {"right-hand across the circle's seam", Arm(0.0, -170.0), Arm(0.0, 170.0), true},
        {"opposite headings", Arm(0.0, 0.0), Arm(0.0, 180.0), false},
        {"opposite headings the other way", Arm(0.0, 180.0), Arm(0.0, 0.0), false},
        {"left-hand: the smaller heading first", Arm(0.0, 0.0, false, false, true), Arm(0.0, 10.0), true},
        {"left-hand: the larger heading after", Arm(0.0, 10.0, false, false, true), Arm(0.0, 0.0), false},
        {"left-hand: less than itself", Arm(0.0, 30.0, false, false, true), Arm(0.0, 30.0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.what;
}

// Every arm is still there once, by its id.
std::multiset<uint64> Ids(const TAGBLinkInfo::list& arms)
{
    // A multiset keeps repeats, so an arm doubled while another was lost shows up even though the
    // list still has its 40 elements.
    std::multiset<uint64> ids;
    for (const TAGBLinkInfo& arm : arms)
        ids.insert(arm.m_attributes.m_uuid);
    return ids;
}

TEST_F(LinkRecordTest, SortKeepsEveryArmOfALongLeftHandList)
{
    // Equal keys with left-hand traffic: an arm is less than itself, which the platform sort's
    // unguarded passes over more than 16 elements cannot take; with one heading for all, every
    // arm is less than every other.
    for (const int spread : {67, 0}) {
        TAGBLinkInfo::list arms;
        for (int i = 0; i < 40; ++i) {
            // 67 and 360 share no factor, so the first spread gives 40 different headings between
            // -179 and 180: i = 0 gives -179, and i = 6 gives 402 % 360 - 179 = -137. The second
            // spread gives -179 for all of them.
            TAGBLinkInfo arm = Arm(0.0, (i * spread) % 360 - 179.0, false, false, true);
            arm.m_attributes.m_uuid = uint64(i);
            arms.push_back(arm);
        }
        const std::multiset<uint64> before = Ids(arms);
        // Only the membership is checked afterwards, not the order. Headings spread round the
        // whole circle have no first one when each comparison looks at most half a circle to
        // either side, so no single sequence could be expected.
        TAGBLinkInfo::Sort(arms);
        ASSERT_EQ(arms.size(), 40u);
        EXPECT_EQ(Ids(arms), before) << spread;
    }
}

TEST_F(LinkRecordTest, SortOrdersShortAndLongLists)
{
    // The lengths 16 and 17 lie on both sides of the sort's 16-element limit, so the short and the
    // long path are both taken.
    for (const int n : {5, 16, 17, 40}) {
        TAGBLinkInfo::list arms;
        for (int i = 0; i < n; ++i) {
            // Stepping by 7 visits each key from 0 to n - 1 once as long as n is no multiple of 7;
            // for n = 5 the keys come as 0, 2, 4, 1, 3. That is why place i must hold key i after
            // sorting. A length such as 14 would repeat keys and break the expectation.
            TAGBLinkInfo arm = Arm(double((i * 7) % n), 0.0);
            arm.m_attributes.m_uuid = uint64(i);
            arms.push_back(arm);
        }
        TAGBLinkInfo::Sort(arms);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(arms[size_t(i)].m_dSortKey, double(i)) << n << " arms, place " << i;
    }
    // Equal keys: no-entry first, flag 16 last, the rest by heading.
    TAGBLinkInfo::list arms = {Arm(1.0, 0.0, false, true), Arm(1.0, 10.0), Arm(1.0, 90.0, true), Arm(1.0, 50.0)};
    // The four arms share key 1, so the tie rules alone place them: the no-entry arm with heading
    // 90, then 50 before 10 because right-hand traffic puts the larger heading first, then the
    // flag 16 arm.
    TAGBLinkInfo::Sort(arms);
    EXPECT_TRUE(arms[0].m_attributes.m_bNoEntry);
    EXPECT_EQ(arms[1].m_attributes.m_dNearHeading, 50.0);
    EXPECT_EQ(arms[2].m_attributes.m_dNearHeading, 10.0);
    EXPECT_TRUE(arms[3].m_attributes.m_bLinkFlag16);
}

// The kind is part of a name's identity: equal text with kinds 0 and 2 is no match in the table
// below. Kind 0 serves as the plain name there and kind 1 as the coded one.
DBReader::TLinkName Name(const char16_t* text, uint32 kind = 0)
{
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(text);
    name.m_uiKind = kind;
    return name;
}

// The class defaults to 5, so rows that leave it out compare links of equal class. It is set
// explicitly just in the rows where both name lists are empty, as there it separates trust 2 from
// trust 1.
TAGBLinkAttribute Named(std::vector<DBReader::TLinkName> names, uint32 eClass = 5)
{
    TAGBLinkAttribute a;
    a.m_eClass = IRDRouteLinkAttributes::EClass(eClass);
    for (const DBReader::TLinkName& n : names)
        a.m_names.push_back(n);
    return a;
}

TEST_F(LinkRecordTest, NameContinuationTrust)
{
    // Trust falls from 3, where the names agree on both sides in whatever order, to 0, where none
    // match. An extra name on one side costs a step: A1 against A1 and Main gives 2. If both sides
    // also carry plain names that differ, the coded match alone is worth 1, as for Main, A1
    // against High, A1. A side without names neither confirms nor contradicts and gives 1.
    struct Case {
        const char* what;
        TAGBLinkAttribute a, b;
        int trust;
    } cases[] = {
        {"names differing by a trailing blank", Named({Name(u"Main St")}), Named({Name(u"Main St ")}), 3},
        {"a coded name against it and a plain one", Named({Name(u"A1", 1)}), Named({Name(u"A1", 1), Name(u"Main")}), 2},
        {"both lists empty, equal classes", Named({}, 5), Named({}, 5), 2},
        {"both lists empty, other classes", Named({}, 5), Named({}, 4), 1},
        {"one list empty", Named({}), Named({Name(u"Main")}), 1},
        {"no match", Named({Name(u"Main")}), Named({Name(u"High")}), 0},
        {"equal text of another type", Named({Name(u"Main")}), Named({Name(u"Main", 2)}), 0},
        {"both lists in other orders", Named({Name(u"Main"), Name(u"A1", 1)}), Named({Name(u"A1", 1), Name(u"Main")}),
         3},
        {"plain names on both sides, only the coded one matching", Named({Name(u"Main"), Name(u"A1", 1)}),
         Named({Name(u"High"), Name(u"A1", 1)}), 1},
        {"a plain match among more names", Named({Name(u"Main")}), Named({Name(u"Main"), Name(u"High")}), 2},
        {"empty names do not match", Named({Name(u"")}), Named({Name(u"")}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.NameContinuationTrust(c.b), c.trust) << c.what;
}

// A null name makes an empty name list, meaning an unnamed link, and not a list holding one empty
// name.
TAGBLinkInfo Pair(bool noEntry, bool multiply, uint32 eClass, const char16_t* name)
{
    TAGBLinkInfo info;
    info.m_attributes = Named(name ? std::vector<DBReader::TLinkName>{Name(name)} : std::vector<DBReader::TLinkName>{},
                              eClass);
    info.m_attributes.m_bNoEntry = noEntry;
    info.m_attributes.m_bMultiply = multiply;
    return info;
}

TEST_F(LinkRecordTest, EntranceExitPair)
{
    // The two links must differ in no-entry, and the result depends on which one is asked. Classes
    // may be two apart (5 and 7 pair up) but not three (4 and 7, or 8 and 5). Equal names score 3
    // when the no-entry link asks and 2 when the other one does, and the latter drops to 0 under
    // strict. With other names, two multiply links still reach 2, while single ones reach 1 when
    // loose and 0 when strict.
    struct Case {
        const char* what;
        TAGBLinkInfo a, b;
        bool strict;
        int pair;
    } cases[] = {
        {"both no-entry", Pair(true, false, 5, u"M"), Pair(true, false, 5, u"M"), false, 0},
        {"classes three apart", Pair(true, false, 4, u"M"), Pair(false, false, 7, u"M"), false, 0},
        {"same names", Pair(true, false, 5, u"M"), Pair(false, false, 7, u"M"), true, 3},
        {"one unnamed, single carriageway", Pair(true, false, 5, u"M"), Pair(false, true, 5, nullptr), false, 1},
        {"one unnamed, both multiply", Pair(true, true, 5, u"M"), Pair(false, true, 5, nullptr), true, 2},
        {"one unnamed, only this multiply", Pair(true, true, 5, u"M"), Pair(false, false, 5, nullptr), true, 1},
        {"other names, strict, both multiply", Pair(true, true, 5, u"M"), Pair(false, true, 5, u"N"), true, 2},
        {"other names, strict, single", Pair(true, false, 5, u"M"), Pair(false, true, 5, u"N"), true, 0},
        {"other names, loose", Pair(true, false, 5, u"M"), Pair(false, false, 5, u"N"), false, 1},
        {"exit side, strict", Pair(false, false, 5, u"M"), Pair(true, false, 5, u"M"), true, 0},
        {"exit side, other lacks no-entry", Pair(false, false, 5, u"M"), Pair(false, false, 5, u"M"), false, 0},
        {"exit side, classes three apart", Pair(false, false, 8, u"M"), Pair(true, false, 5, u"M"), false, 0},
        {"exit side, same names", Pair(false, false, 5, u"M"), Pair(true, false, 6, u"M"), false, 2},
        {"exit side, other names, both multiply", Pair(false, true, 5, u"M"), Pair(true, true, 5, u"N"), false, 2},
        {"exit side, other names, only this multiply", Pair(false, true, 5, u"M"), Pair(true, false, 5, u"N"), false,
         1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.IsEntranceExitPair(c.b, c.strict), c.pair) << c.what;
}

TEST_F(LinkRecordTest, GuidanceRelevantStreet)
{
    // Builds either side of the question: the street that is judged, or the route link it is
    // judged against. The defaults describe a street that may be entered and is not ignorable, so
    // a row names only what differs.
    auto link = [](uint32 eClass, bool noEntry = false, bool ignorable = false) {
        TAGBBasicLinkAttribute a;
        a.m_eClass = IRDRouteLinkAttributes::EClass(eClass);
        a.m_bNoEntry = noEntry;
        a.m_bIgnorable = ignorable;
        return a;
    };
    const qor::ERouteTransportMode car = qor::ERouteTransportMode_Car,
                                   walk = qor::ERouteTransportMode_Pedestrian, bike = qor::ERouteTransportMode_Bike;
    // Relevance is relative to the route link and the mode. Class 21 beside class 4 is dropped for
    // a car but kept on foot, and it is kept for a car too once the route itself runs on class 21.
    // Ignorable streets are dropped only if the caller asks for that check and the route link is
    // not ignorable itself; no-entry streets are dropped without asking.
    struct Case {
        const char* what;
        TAGBBasicLinkAttribute street, route;
        bool checkIgnorable;
        qor::ERouteTransportMode mode;
        bool relevant;
    } cases[] = {
        {"class 21 next to class 4, car", link(21), link(4), false, car, false},
        {"class 21 next to class 21, car", link(21), link(21), false, car, true},
        {"class 21 next to class 4 on foot", link(21), link(4), false, walk, true},
        {"class 25 next to class 4 on foot", link(25), link(4), false, walk, false},
        {"class 18 next to class 4 by bike", link(18), link(4), false, bike, true},
        {"class 18 next to class 4, car", link(18), link(4), false, car, false},
        {"class 12 next to class 4 by bike", link(12), link(4), false, bike, false},
        {"class 21 next to no class, car", link(21), link(30), false, car, false},
        {"a no-entry street", link(4, true), link(4), false, car, false},
        {"an ignorable street", link(4, false, true), link(4), true, car, false},
        {"an ignorable street next to an ignorable route", link(4, false, true), link(4, false, true), true, car, true},
        {"an ignorable street, not asked", link(4, false, true), link(4), false, car, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.street.GuidanceRelevantStreet(c.route, c.checkIgnorable, c.mode), c.relevant) << c.what;
}

// Engine units per metre northwards; eastwards at the test points on the equator as well.
constexpr double kUnitsPerM = 3.2e6 / 111195.0;

// Rounds to the nearest unit, where a plain cast would cut towards zero. With about 28.78 units
// per metre, 3 m becomes 86 units and -200 m becomes -5756. One scale serves both axes only
// because the points lie at the equator.
pz::Vec2<int> At(double eastM, double northM)
{
    return pz::Vec2<int>(int(std::lround(eastM * kUnitsPerM)), int(std::lround(northM * kUnitsPerM)));
}

// Degrees with north at 0, east at 90 and west at -90. It uses the engine's own angle function, so
// expectations can be compared to within 1e-9.
double Heading(pz::Vec2<int> from, pz::Vec2<int> to) { return CWGS84Utils::GetAngleFromWGS84(from, to); }

// Keeps the result from -180 up to but not including 180: 90 becomes -90, -90 becomes 90, and 0
// becomes -180 rather than 180. The sign matters, because the checks compare plain numbers and do
// not wrap round the circle.
double Reversed(double h) { return h - 180.0 < -180.0 ? h + 180.0 : h - 180.0; }

TEST_F(LinkRecordTest, SegmentAngleChoosesThePointByTheModesThresholds)
{
    CRoutePreferencesData car(nullptr), walk(nullptr);
    car.m_transportMode = qor::ERouteTransportMode_Car;
    walk.m_transportMode = qor::ERouteTransportMode_Pedestrian;
    // The point halfway along the list by length, which is the fallback expected when no shape
    // point qualifies. The segment index is an output of the helper that is not needed here.
    auto mid = [](const pz::vector<pz::Vec2<int>>& points) {
        CWGS84Utils utils;
        utils.Init(INT_MAX, 0.0);
        int segment = 0;
        return CHelperFunctions::_GetPointFromPercent(&utils, points, 50.0, segment);
    };
    const pz::Vec2<int> e = At(0, 0);
    // A short first segment east, then a point west of the end, then far north of it.
    const pz::vector<pz::Vec2<int>> far = {e, At(3, 0), At(-200, 0), At(-200, 400)};
    // The possible answers lie far apart, so a wrong choice cannot pass. The first segment heads
    // east (90) and the third point lies due west (-90). The list is 3 + 43 + 400 = 446 m long, so
    // its middle at 223 m is 177 m up the last leg, at about (-40, 177), which gives a heading
    // near -13.
    const pz::vector<pz::Vec2<int>> near = {e, At(3, 0), At(-40, 0), At(-40, 400)};
    const pz::vector<pz::Vec2<int>> ten = {e, At(10, 0), At(-40, 0), At(-40, 400)};
    struct Case {
        const char* what;
        const IRoutePreferencesData* preferences;
        const pz::vector<pz::Vec2<int>>& points;
        bool exact;
        pz::Vec2<int> to;
    } cases[] = {
        {"car: the next point 200 m away", &car, far, false, far[2]},
        {"car: the next point 40 m away gives the middle", &car, near, false, mid(near)},
        {"car: a 10 m first segment counts", &car, ten, false, ten[1]},
        {"car, exact: the first segment", &car, near, true, near[1]},
        {"on foot: the next point 40 m away", &walk, near, false, near[2]},
        {"on foot: a 10 m first segment is skipped", &walk, ten, false, ten[2]},
        {"no preferences: as a car", nullptr, near, false, mid(near)},
    };
    for (const Case& c : cases) {
        // The preferences are handed over at construction, so each row gets its own builder. The
        // other arguments are null because GetSegmentAngle works from the point list and the mode
        // alone. The cast is needed as the constructor takes a non-const pointer.
        CAGBuilder builder(nullptr, nullptr, const_cast<IRoutePreferencesData*>(c.preferences), nullptr, nullptr,
                           nullptr);
        // The first flag picks the near or the far end of the link and the second says that the
        // list is stored against the direction of travel. Near end of a forward list and far end
        // of a reversed one are therefore both the point e, once left and once arrived at, which
        // turns the heading round.
        const double h = Heading(e, c.to);
        EXPECT_NEAR(builder.GetSegmentAngle(c.points, true, false, 0.0, c.exact), h, 1e-9) << c.what;
        // The same end read as the far end, and with the list stored the other way round.
        EXPECT_NEAR(builder.GetSegmentAngle(c.points, false, true, 0.0, c.exact), Reversed(h), 1e-9) << c.what;
        pz::vector<pz::Vec2<int>> back;
        // Counts down with an unsigned index: the test runs before the decrement takes effect in
        // the body, so the last pass uses 0 and an empty list makes no pass.
        for (size_t i = c.points.size(); i-- > 0;)
            back.push_back(c.points[i]);
        EXPECT_NEAR(builder.GetSegmentAngle(back, true, true, 0.0, c.exact), h, 1e-9) << c.what;
    }
}

TEST_F(LinkRecordTest, SegmentAngleOfATwoPointLinkIsItsHeading)
{
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const pz::vector<pz::Vec2<int>> two = {At(0, 0), At(1, 2)};
    const double h = Heading(two[0], two[1]);
    // The only segment is about 2.2 m long, shorter than the 3 m one skipped in the previous test.
    // With two points there is nothing to skip to, so both settings of exact give the segment's
    // own heading at either end.
    for (const bool exact : {false, true}) {
        EXPECT_DOUBLE_EQ(builder.GetSegmentAngle(two, true, false, 0.0, exact), h);
        EXPECT_DOUBLE_EQ(builder.GetSegmentAngle(two, false, false, 0.0, exact), h);
        EXPECT_DOUBLE_EQ(builder.GetSegmentAngle(two, true, true, 0.0, exact), Reversed(h));
        EXPECT_DOUBLE_EQ(builder.GetSegmentAngle(two, false, true, 0.0, exact), Reversed(h));
    }
    // Fewer than two points have no direction. The answer is then exactly 0.0, also when a
    // percentage is asked for.
    EXPECT_EQ(builder.GetSegmentAngle(pz::vector<pz::Vec2<int>>{At(0, 0)}, true, false, 0.0, true), 0.0);
    EXPECT_EQ(builder.GetSegmentAngle(pz::vector<pz::Vec2<int>>{}, false, true, 50.0, false), 0.0);
    // A percentage goes from the end: 25 % from the last point is 75 % from the first.
    const pz::vector<pz::Vec2<int>> bend = {At(0, 0), At(0, 100), At(100, 100)};
    // The bend is 200 m long, so 25 percent is 50 m. From the last point that leads back to (50,
    // 100), a heading of about -90; from the first point it leads to (0, 50), a heading of 0. The
    // tolerance covers the rounding of the point found to whole units.
    EXPECT_NEAR(builder.GetSegmentAngle(bend, true, true, 25.0, false), Heading(bend[2], At(50, 100)), 0.5);
    EXPECT_NEAR(builder.GetSegmentAngle(bend, true, false, 25.0, false), Heading(bend[0], At(0, 50)), 0.5);
}

TEST_F(LinkRecordTest, ReverseAngle)
{
    CAGBuilder builder(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The first pair spells out its type because the element type of the list is deduced from it;
    // the bare braces after it cannot supply one. The rows include 180 and -170, where the turned
    // angle must come back into range as 0 and 10.
    for (const auto& c : {std::pair<double, double>{90.0, -90.0}, {-90.0, 90.0}, {180.0, 0.0}, {-170.0, 10.0}}) {
        // ReverseAngle changes its argument in place, so it works on a copy and the original stays
        // available for the failure message.
        double h = c.first;
        builder.ReverseAngle(h);
        EXPECT_DOUBLE_EQ(h, c.second) << c.first;
    }
}

// Small maps of one tile; a link is given in metres east and north of the tile's (23000, 20000).
struct MapLink {
    std::string name;
    int drawType;
    // Written to the map as given and not computed from the points, so a row has to keep both in
    // step where percentages are derived from the length. For kink it is 3 + 300 + 3 = 306.
    int length;
    std::vector<std::pair<double, double>> points;
    // The links joined at the first and at the last point. They are written as listed and not
    // derived from equal coordinates: ring and ringArm share a point but list no join. Tests on
    // borrowed shapes depend on how many names stand here, because that is the number of
    // connections at the node.
    std::vector<std::string> start, end;
    std::string extra; // more JSON members, each followed by a comma
};

std::string Json(const std::vector<MapLink>& links)
{
    // At the tile's latitude (about 60.7 degrees south) a metre east spans twice the units; the
    // writer counts y southwards from the tile's top edge.
    const double eastUnits = 58.8, northUnits = 28.78;
    // Quotes the names and separates them with commas, without any escaping, so a name must not
    // contain a quote or a backslash. An empty list yields nothing and leaves an empty JSON array.
    auto names = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& n : list)
            out += (out.empty() ? "\"" : ", \"") + n + "\"";
        return out;
    };
    std::string out;
    for (const MapLink& l : links) {
        // A point 100 m east of the origin becomes x = 23000 + 5880 = 28880, and one 80 m south
        // becomes y = 20000 + 2302 = 22302. The minus sign in the y term turns north-up metres
        // into the writer's downward axis.
        std::string points;
        for (const auto& p : l.points)
            points += std::string(points.empty() ? "" : ", ") + "[" +
                      std::to_string(int(std::lround(23000 + p.first * eastUnits))) + ", " +
                      std::to_string(int(std::lround(20000 - p.second * northUnits))) + "]";
        // The extra members are spliced in right before drawType. That is why they must end in a
        // comma, and why an empty string fits as well.
        out += std::string(out.empty() ? "" : ",") + "{\"name\": \"" + l.name + "\", \"level\": 0, " + l.extra +
               "\"drawType\": " + std::to_string(l.drawType) + ", \"length\": " + std::to_string(l.length) +
               ", \"points\": [" + points + "], \"start\": [" + names(l.start) + "], \"end\": [" + names(l.end) +
               "]}";
    }
    return qortest::OneTileRoutingJson(out);
}

class LinkAttributeMapTest : public qortest::PlatformTest {
protected:
    // Releases the users before what they use: the builder holds raw pointers to the tools, the
    // route and the link data, the link data refers to the tools, and the tools read through the
    // map. The base class comes last because plain member destructors would run only after its
    // TearDown.
    void TearDown() override
    {
        m_builder.reset();
        m_linkDD.reset();
        m_route.reset();
        m_tools.reset();
        m_map.reset();
        qortest::PlatformTest::TearDown();
    }
    void Open(const std::vector<MapLink>& links)
    {
        m_map = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(Json(links))) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        ASSERT_TRUE(m_tools);
        m_linkDD = std::make_unique<CLinkDD>(*m_tools, 50);
        m_route = pz::make_shared<CBaseRoute>();
        // Open sets the car mode again, so a test for another mode has to change the preferences
        // after calling it. The builder keeps a pointer to this member, so such a change reaches
        // it without building a new one.
        m_preferences.m_transportMode = qor::ERouteTransportMode_Car;
        m_builder = std::make_unique<CAGBuilder>(m_tools.get(), m_route.get(), &m_preferences, nullptr, nullptr,
                                                 m_linkDD.get());
    }
    uint64 Id(const std::string& name) const { return m_map->Id(name); }
    // The link's shape points as the reader gives them.
    pz::vector<pz::Vec2<int>> Shape(const std::string& name) const
    {
        DBReader::TLinkAllDataEx shape(m_tools->GetReaderPtr());
        const uint64 id = Id(name);
        // The reader takes the 64-bit id in two halves, the low 32 bits first and the high ones
        // after the holder. A failed read is reported here with the link's name.
        EXPECT_TRUE(m_tools->GetLinkDrawData(uint32(id), &shape, uint32(id >> 32), 0x402)) << name;
        // Copies the points into a list of its own, because the holder they belong to is a local
        // that ends with this function.
        pz::vector<pz::Vec2<int>> out;
        for (int i = 0; i < shape.m_nNumPoints; ++i)
            out.push_back(shape.m_pPoints[i]);
        return out;
    }
    // Reads the link relative to its first or last shape point.
    TAGBLinkAttribute Read(const std::string& name, bool atLast, bool expectRead = true)
    {
        TAGBLinkAttribute a;
        a.m_uuid = Id(name);
        const pz::vector<pz::Vec2<int>> shape = Shape(name);
        // The junction point tells the builder which end is near. Passing the last shape point
        // makes it read the link backwards and set m_bReversed, so the caller does not set the
        // direction itself. Tests that pass null instead give the direction in m_bReversed.
        const pz::Vec2<int> junction = shape.empty() ? pz::Vec2<int>() : (atLast ? shape.back() : shape.front());
        EXPECT_EQ(m_builder->GetAGLinkAttribute(a, &junction), expectRead) << name;
        return a;
    }
    // The order of the calls is the order of the route, so the first link added has route index 0.
    // A waypoint index other than the default marks the link as one that holds a waypoint. The new
    // link is handed over to the route's list as a raw pointer.
    void AddRouteLink(const std::string& name, bool inverse, uint32 length = 0, uint16 waypoint = IRCLink::kNoWaypoint)
    {
        CRCLink* link = new CRCLink;
        link->m_uuid = Id(name);
        link->m_bInverse = inverse;
        link->m_nLengthM = length;
        link->m_nWaypointIndex = waypoint;
        m_route->GetRCData()->m_links.push_back(link);
    }

    std::unique_ptr<qortest::RoutingMapTree> m_map;
    pz::shared_ptr<CDBTools> m_tools;
    std::unique_ptr<CLinkDD> m_linkDD;
    pz::shared_ptr<CBaseRoute> m_route;
    CRoutePreferencesData m_preferences{nullptr};
    std::unique_ptr<CAGBuilder> m_builder;
};

// Master value bits (the link's drawing attributes) and their flags.
constexpr int kRoundabout = 0x1, kRamp = 0x2, kFlag3 = 0x8, kJoined = 0x10, kMultiply = 0x20, kFlag15 = 0x4000;

// Ends in a comma so that it can be used as an extra member or joined after others. Several bits
// are combined with a bitwise or before the call.
std::string Master(int bits) { return "\"masterValue\": " + std::to_string(bits) + ", "; }

// Golden junctions: each arm read relative to its junction, at the link's first or last point.
TEST_F(LinkAttributeMapTest, GoldenJunctions)
{
    Open({
        // T: a main road through (0, 0) and a stem from the south.
        {"tWest", 6, 100, {{-100, 0}, {0, 0}}, {}, {"tEast", "tStem"}, "\"label\": \"Main St\", "},
        {"tEast", 6, 100, {{0, 0}, {100, 0}}, {"tWest", "tStem"}, {}, "\"label\": \"Main St\", "},
        {"tStem", 6, 80, {{0, -80}, {0, 0}}, {}, {"tWest", "tEast"}, ""},
        // Y: two arms 30 degrees off the stem's line.
        {"yStem", 6, 100, {{0, -400}, {0, -300}}, {}, {"yLeft", "yRight"}, ""},
        {"yLeft", 6, 100, {{0, -300}, {-50, -213}}, {"yStem", "yRight"}, {}, ""},
        {"yRight", 6, 100, {{0, -300}, {50, -213}}, {"yStem", "yLeft"}, {}, ""},
        // A divided motorway with its exit and entrance ramps, one-way away from and towards it.
        {"mIn", 0, 200, {{-200, 300}, {0, 300}}, {}, {"mOut", "exit"}, "\"oneWay\": 1, " + Master(kMultiply)},
        {"mOut", 0, 200, {{0, 300}, {200, 300}}, {"mIn", "exit"}, {"entrance"}, "\"oneWay\": 1, " + Master(kMultiply)},
        {"exit", 8, 120, {{0, 300}, {100, 250}}, {"mIn", "mOut"}, {}, "\"oneWay\": 1, " + Master(kRamp)},
        {"entrance", 8, 120, {{100, 350}, {200, 300}}, {}, {"mOut"}, "\"oneWay\": 1, " + Master(kRamp | kJoined)},
        // A roundabout link with flag 3 and an arm with flag 3, a ferry, a gate and two ignorable
        // paths (by flag and by draw type).
        {"ring", 9, 30, {{-300, -500}, {-280, -480}}, {}, {}, "\"oneWay\": 1, " + Master(kRoundabout | kFlag3)},
        {"ringArm", 6, 60, {{-300, -500}, {-300, -560}}, {}, {}, Master(kFlag3)},
        {"ferry", 25, 800, {{300, -600}, {300, 200}}, {}, {}, ""},
        {"gate", 6, 90, {{-300, 0}, {-300, 90}}, {}, {"gateway"}, "\"attributes\": 8, "},
        {"gateway", 6, 90, {{-300, 90}, {-300, 180}}, {"gate"}, {}, ""},
        {"path", 6, 90, {{-300, 250}, {-300, 340}}, {}, {}, Master(kFlag15)},
        {"track", 7, 90, {{-300, 400}, {-300, 490}}, {}, {}, ""},
    });
    // Expected flags of an arm.
    enum : uint32 {
        // These bits exist only to write the expectations compactly and do not match the map's
        // master value bits: Multiply is 8 here while kMultiply is 0x20.
        OneWay = 1,
        NoEntry = 2,
        Ramp = 4,
        Multiply = 8,
        Joined = 16,
        Roundabout = 32,
        RoundaboutFlag3 = 64,
        Flag3 = 128,
        Ignorable = 256,
        Flag15 = 512
    };
    // A flag left out of a row is expected to be false, since the loop compares each of them.
    // No-entry follows from the one-way direction and the end that is read: mIn is read at its
    // last point, so leaving the junction would go against its direction, while mOut is read at
    // its first. On a roundabout flag 3 shows as RoundaboutFlag3 instead of Flag3, which ring and
    // ringArm tell apart.
    struct Arm {
        const char* link;
        bool atLast;
        uint32 eClass;
        uint32 flags;
    } arms[] = {
        {"tWest", true, 10, 0},
        {"tEast", false, 10, 0},
        {"tStem", true, 10, 0},
        {"yStem", true, 10, 0},
        {"yLeft", false, 10, 0},
        {"yRight", false, 10, 0},
        {"mIn", true, 0, OneWay | NoEntry | Multiply},
        {"mOut", false, 0, OneWay | Multiply},
        {"exit", false, 1, OneWay | Ramp},
        {"entrance", true, 1, OneWay | NoEntry | Ramp | Joined},
        {"ring", false, 3, OneWay | Roundabout | RoundaboutFlag3},
        {"ringArm", false, 10, Flag3},
        {"ferry", false, 23, 0},
        {"gate", true, 10, 0},
        {"path", false, 10, Ignorable | Flag15},
        {"track", false, 15, Ignorable},
    };
    for (const Arm& arm : arms) {
        const TAGBLinkAttribute a = Read(arm.link, arm.atLast);
        const pz::vector<pz::Vec2<int>> shape = Shape(arm.link);
        // Stops the test before shape[1] is used below. The heading checks depend on it too, as
        // they hold only for a link that is a single straight segment.
        ASSERT_EQ(shape.size(), 2u) << arm.link;
        const pz::Vec2<int> nearPoint = arm.atLast ? shape[1] : shape[0], farPoint = arm.atLast ? shape[0] : shape[1];
        EXPECT_EQ(a.m_uuid, Id(arm.link));
        EXPECT_EQ(a.m_bReversed, arm.atLast) << arm.link;
        EXPECT_TRUE(a.m_nearPoint.x == nearPoint.x && a.m_nearPoint.y == nearPoint.y) << arm.link;
        EXPECT_TRUE(a.m_farPoint.x == farPoint.x && a.m_farPoint.y == farPoint.y) << arm.link;
        // Points away from the junction, whichever way the link was digitised.
        const double h = Heading(nearPoint, farPoint);
        // Two shape points: every heading is the segment's; the percentage ones go to a point on
        // it rounded to whole units.
        for (const double v : {a.m_dNearHeading, a.m_dNearHeadingSkip, a.m_dFarHeading, a.m_dFarHeadingSkip,
                               a.m_dOnwardHeading, a.m_dPrecedingHeading})
            EXPECT_NEAR(v, h, 1e-9) << arm.link;
        for (const double v : {a.m_dNearHeading15, a.m_dNearHeading50, a.m_dFarHeading15, a.m_dFarHeading50})
            EXPECT_NEAR(v, h, 0.1) << arm.link;
        EXPECT_EQ(uint32(a.m_eClass), arm.eClass) << arm.link;
        EXPECT_EQ(a.m_bOneWay, (arm.flags & OneWay) != 0) << arm.link;
        EXPECT_EQ(a.m_bNoEntry, (arm.flags & NoEntry) != 0) << arm.link;
        EXPECT_EQ(a.m_bRamp, (arm.flags & Ramp) != 0) << arm.link;
        EXPECT_EQ(a.m_bMultiply, (arm.flags & Multiply) != 0) << arm.link;
        EXPECT_EQ(a.m_bJoined, (arm.flags & Joined) != 0) << arm.link;
        EXPECT_EQ(a.m_bRoundabout, (arm.flags & Roundabout) != 0) << arm.link;
        EXPECT_EQ(a.m_bRoundaboutFlag3, (arm.flags & RoundaboutFlag3) != 0) << arm.link;
        EXPECT_EQ(a.m_bLinkFlag3, (arm.flags & Flag3) != 0) << arm.link;
        EXPECT_EQ(a.m_bIgnorable, (arm.flags & Ignorable) != 0) << arm.link;
        EXPECT_EQ(a.m_bLinkFlag15, (arm.flags & Flag15) != 0) << arm.link;
        // The gate link carries attribute bit 3 and still reads as free, because this test sets no
        // access masks on the builder; the bit matters only together with a mask.
        EXPECT_TRUE(a.m_bFreeAccess) << arm.link;
        EXPECT_EQ(a.m_nAccessFlags, 0) << arm.link;
        // Read leaves the index at its default of -1, which marks a link that is not taken from
        // the route.
        EXPECT_EQ(a.m_nRouteIndex, -1);
    }
    // The T's arms: west, east and south of the junction, with the names of the main road.
    const TAGBLinkAttribute west = Read("tWest", true), east = Read("tEast", false), stem = Read("tStem", true);
    EXPECT_NEAR(west.m_dNearHeading, -90.0, 0.5);
    EXPECT_NEAR(east.m_dNearHeading, 90.0, 0.5);
    // South may come out as 180 or as -180, so the sign is dropped before comparing.
    EXPECT_NEAR(std::fabs(stem.m_dNearHeading), 180.0, 0.5);
    ASSERT_EQ(west.m_names.size(), 1u);
    EXPECT_EQ(west.NameContinuationTrust(east), 3);
    EXPECT_EQ(west.NameContinuationTrust(stem), 1);
    EXPECT_EQ(west.m_nLengthM, 100u);
    EXPECT_EQ(stem.m_nLengthM, 80u);
}

TEST_F(LinkAttributeMapTest, PedestriansSeeNoRoundaboutOneWayOrNoEntry)
{
    Open({{"ring", 9, 30, {{0, 0}, {20, 20}}, {}, {}, "\"oneWay\": 1, " + Master(kRoundabout | kFlag3)}});
    m_preferences.m_transportMode = qor::ERouteTransportMode_Pedestrian;
    // Read at its last point on purpose: a car would get no-entry there, as for mIn in the golden
    // junctions, so the test shows that walking removes it.
    const TAGBLinkAttribute a = Read("ring", true);
    EXPECT_FALSE(a.m_bRoundabout);
    EXPECT_FALSE(a.m_bRoundaboutFlag3);
    EXPECT_FALSE(a.m_bOneWay);
    EXPECT_FALSE(a.m_bNoEntry);
    // Flag 3 is no longer taken by the roundabout.
    EXPECT_TRUE(a.m_bLinkFlag3);
}

TEST_F(LinkAttributeMapTest, ASpanningManoeuvreClearsJoined)
{
    Open({
        {"joined", 6, 90, {{0, 0}, {0, 90}}, {}, {}, Master(kJoined)},
        {"ring", 9, 90, {{100, 0}, {100, 90}}, {}, {}, Master(kRoundabout | kJoined)},
    });
    // Descriptors keyed by link, each at a position among the route's links; the builder owns them.
    auto add = [&](const std::string& link, int64 position, bool outLinkFollows) {
        TManoeuvreDescriptor* d = new TManoeuvreDescriptor;
        d->position = position;
        d->outLinkFollows = outLinkFollows;
        m_builder->m_manoeuvres[Id(link)].push_back(d);
        return d;
    };
    TManoeuvreDescriptor* follows = add("joined", 2, true);
    TManoeuvreDescriptor* elsewhere = add("joined", 5, false);
    // Unlike Read, this sets the route index, which selects the descriptor with the same position,
    // and passes no junction point. The route itself stays empty in this test; the index is
    // matched against the descriptors alone.
    auto read = [&](const std::string& link, int64 position) {
        TAGBLinkAttribute a;
        a.m_uuid = Id(link);
        a.m_nRouteIndex = position;
        EXPECT_TRUE(m_builder->GetAGLinkAttribute(a, nullptr)) << link;
        return a;
    };
    // At position 2 the descriptor has outLinkFollows set and the link stays joined. At 5 it is
    // not set, so the manoeuvre spans the link, joined is cleared and the link becomes part of the
    // manoeuvre. At 3 no descriptor matches and the link reads as the map has it.
    TAGBLinkAttribute a = read("joined", 2);
    EXPECT_EQ(a.m_pManoeuvreDescriptor, follows);
    EXPECT_TRUE(a.m_bJoined);
    EXPECT_FALSE(a.m_bManoeuvre);
    a = read("joined", 5);
    EXPECT_EQ(a.m_pManoeuvreDescriptor, elsewhere);
    EXPECT_FALSE(a.m_bJoined);
    EXPECT_TRUE(a.m_bManoeuvre);
    a = read("joined", 3);
    EXPECT_EQ(a.m_pManoeuvreDescriptor, nullptr);
    EXPECT_TRUE(a.m_bJoined);
    // The last of two descriptors at one position stays; a spanning one on a roundabout clears
    // joined but makes no manoeuvre.
    TManoeuvreDescriptor* later = add("joined", 2, true);
    EXPECT_EQ(read("joined", 2).m_pManoeuvreDescriptor, later);
    add("ring", 0, false);
    a = read("ring", 0);
    EXPECT_TRUE(a.m_bRoundabout);
    EXPECT_FALSE(a.m_bJoined);
    EXPECT_FALSE(a.m_bManoeuvre);
}

TEST_F(LinkAttributeMapTest, AccessFlagsFromTheModesMasks)
{
    Open({
        {"bit3", 6, 90, {{0, 0}, {0, 90}}, {}, {}, "\"attributes\": 8, "},
        {"bit5", 6, 90, {{100, 0}, {100, 90}}, {}, {}, "\"attributes\": 32, "},
        {"avoided", 6, 90, {{200, 0}, {200, 90}}, {}, {}, "\"attributes\": 128, "},
    });
    // The link's attribute word is tested against three masks. The word 32 is 0x20, so as an
    // access mask 0x20 yields flag 0x4 and closes the link, while as a destination mask it yields
    // 0x2 and leaves it free. Bit 3 has a flag of its own, 0x8. Only the two no-access flags take
    // away free access.
    struct Case {
        const char* what;
        const char* link;
        uint16 accessMask, destinationMask, avoidanceMask;
        uint16 flags;
        bool free;
    } cases[] = {
        {"no access where the word has bit 3", "bit3", 0x8, 0, 0, 0x8, false},
        {"no access", "bit5", 0x20, 0, 0, 0x4, false},
        {"destination only", "bit5", 0, 0x20, 0, 0x2, true},
        {"avoided", "avoided", 0, 0, 0x80, 0x1, true},
        {"masks of other bits", "bit5", 0x8, 0x8, 0x8, 0, true},
    };
    for (const Case& c : cases) {
        // All three masks are written in each round, so nothing is left over from the row before,
        // and they have to be in place before the link is read.
        m_builder->m_nModeAccessMask = c.accessMask;
        m_builder->m_nModeDestinationMask = c.destinationMask;
        m_builder->m_nAvoidanceMask = c.avoidanceMask;
        const TAGBLinkAttribute a = Read(c.link, false);
        EXPECT_EQ(a.m_nAccessFlags, c.flags) << c.what;
        EXPECT_EQ(a.m_bFreeAccess, c.free) << c.what;
        EXPECT_EQ(a.m_bDestinationOnly, (c.flags & 0x2) != 0) << c.what;
        // 0xC joins the two no-access flags 0x8 and 0x4.
        EXPECT_EQ(a.m_bRestrictedAccess, (c.flags & 0xC) != 0) << c.what;
    }
}

TEST_F(LinkAttributeMapTest, ShortEndSegmentsAreSkipped)
{
    // A 3 m end segment at each end of a 300 m link.
    Open({{"kink", 6, 306, {{0, 0}, {3, 0}, {3, 300}, {6, 300}}, {}, {}, ""}});
    const pz::vector<pz::Vec2<int>> shape = Shape("kink");
    const TAGBLinkAttribute a = Read("kink", false);
    EXPECT_NEAR(a.m_dNearHeading, Heading(shape[0], shape[1]), 1e-9);
    // The plain heading follows the 3 m segment due east, while the skipping one aims from the end
    // point at the second next point, 300 m away and nearly due north. At the far end it is the
    // same in mirror image, from the second point to the last.
    EXPECT_NEAR(a.m_dNearHeadingSkip, Heading(shape[0], shape[2]), 1e-9);
    EXPECT_NEAR(a.m_dFarHeading, Heading(shape[2], shape[3]), 1e-9);
    EXPECT_NEAR(a.m_dFarHeadingSkip, Heading(shape[1], shape[3]), 1e-9);
    // Read from the other end every heading turns round.
    const TAGBLinkAttribute b = Read("kink", true);
    EXPECT_TRUE(b.m_bReversed);
    EXPECT_NEAR(b.m_dNearHeading, Heading(shape[3], shape[2]), 1e-9);
    EXPECT_NEAR(b.m_dNearHeadingSkip, Heading(shape[3], shape[1]), 1e-9);
    EXPECT_NEAR(b.m_dFarHeadingSkip, Heading(shape[2], shape[0]), 1e-9);
}

TEST_F(LinkAttributeMapTest, RouteNeighboursGiveThePrecedingAndOnwardHeadings)
{
    // The route runs a -> b -> c; a is travelled against its digitised direction.
    Open({
        {"a", 6, 300, {{0, 100}, {0, 97}, {0, -200}}, {"b"}, {}, ""},
        {"b", 6, 100, {{0, 100}, {100, 100}}, {"a"}, {"c"}, ""},
        {"c", 6, 200, {{100, 100}, {103, 100}, {100, 300}}, {"b"}, {}, ""},
    });
    // The calls give a, b and c the route indices 0, 1 and 2, which the attributes below refer to.
    // The inverse flag makes a run from its last point to its first.
    AddRouteLink("a", true);
    AddRouteLink("b", false);
    AddRouteLink("c", false);
    const pz::vector<pz::Vec2<int>> a = Shape("a"), b = Shape("b"), c = Shape("c");
    TAGBLinkAttribute attribute;
    attribute.m_uuid = Id("b");
    attribute.m_nRouteIndex = 1;
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(attribute, nullptr));
    EXPECT_NEAR(attribute.m_dNearHeading, Heading(b[0], b[1]), 1e-9);
    // Arriving over a's short last segment (skipped) and leaving over c's (skipped too).
    EXPECT_NEAR(attribute.m_dPrecedingHeading, Heading(a[2], a[0]), 1e-9);
    // The first segment of c heads east for 3 m, but the aim is its last point, due north of the
    // first. The expected heading is therefore about 0 and not 90.
    EXPECT_NEAR(attribute.m_dOnwardHeading, Heading(c[0], c[2]), 1e-9);

    // The first route link has no preceding one, and a link that is no route link neither.
    attribute = TAGBLinkAttribute();
    // With no junction point passed, the direction comes from m_bReversed and has to match the
    // inverse flag of the route link. Without a preceding link the preceding heading falls back to
    // the link's own far heading, and without an onward one the onward heading falls back to the
    // near heading.
    attribute.m_uuid = Id("a");
    attribute.m_bReversed = true;
    attribute.m_nRouteIndex = 0;
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(attribute, nullptr));
    EXPECT_NEAR(attribute.m_dPrecedingHeading, attribute.m_dFarHeading, 1e-9);
    EXPECT_NEAR(attribute.m_dOnwardHeading, Heading(b[0], b[1]), 1e-9);
    attribute.m_nRouteIndex = -1;
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(attribute, nullptr));
    EXPECT_NEAR(attribute.m_dOnwardHeading, attribute.m_dNearHeading, 1e-9);
}

// The heading from the list's first point to the point percent along it.
double HeadingAlong(const CDBTools& tools, const pz::vector<pz::Vec2<int>>& list, double percent)
{
    // Filled by the helper and not used. The list must not be empty, as its first point is the
    // start of the heading.
    int segment = 0;
    return Heading(list[0], CHelperFunctions::_GetPointFromPercent(const_cast<CWGS84Utils*>(&tools.GetWGS84Utils()),
                                                                   list, percent, segment));
}

TEST_F(LinkAttributeMapTest, ShortLinksBorrowTheShapeOfALoneContinuation)
{
    // A 20 m link north from J whose end node has one connection, a bend east, digitised towards
    // it; its start node has two. A second 50 m link is long enough by itself.
    Open({
        {"short", 6, 20, {{0, 0}, {0, 20}}, {"x", "y"}, {"bend"}, ""},
        {"bend", 6, 100, {{100, 20}, {0, 20}}, {}, {"short"}, ""},
        {"x", 6, 100, {{0, 0}, {-100, 0}}, {"short", "y"}, {}, ""},
        {"y", 6, 100, {{0, 0}, {100, 0}}, {"short", "x"}, {}, ""},
        {"long", 6, 50, {{200, 0}, {200, 50}}, {}, {"bend2"}, ""},
        {"bend2", 6, 100, {{200, 50}, {300, 50}}, {"long"}, {}, ""},
    });
    const pz::vector<pz::Vec2<int>> s = Shape("short"), bend = Shape("bend");
    const TAGBLinkAttribute a = Read("short", false);
    // The far-extended list: the link, then the bend from its end at the node; 120 m in all.
    const pz::vector<pz::Vec2<int>> extended = {s[0], s[1], bend[0]};
    // 12.5 percent of 120 m is 15 m, which still lies on the 20 m link itself, so this heading
    // stays north.
    EXPECT_NEAR(a.m_dNearHeading15, HeadingAlong(*m_tools, extended, 12.5), 1e-9);
    // 50 m is about 41.7 percent and lies 30 m into the bend, near (30, 20). Seen from the start
    // that is a heading of about 56, whereas the link alone would give 0; the check above 20 below
    // makes sure that the bend was really used.
    EXPECT_NEAR(a.m_dNearHeading50, HeadingAlong(*m_tools, extended, 50.0 / 120.0 * 100.0), 1e-9);
    EXPECT_GT(a.m_dNearHeading50, 20.0);
    // The start node has two connections: nothing is borrowed there.
    EXPECT_NEAR(a.m_dFarHeading50, Heading(s[0], s[1]), 1e-9);

    const pz::vector<pz::Vec2<int>> l = Shape("long");
    const TAGBLinkAttribute b = Read("long", false);
    EXPECT_NEAR(b.m_dNearHeading50, Heading(l[0], l[1]), 1e-9);
}

TEST_F(LinkAttributeMapTest, ANorthSouthConnectorIsJoinedTheRightWayRound)
{
    // The connector and both ends of its continuation share one x: only y tells the ends apart.
    Open({
        {"connector", 6, 20, {{0, 0}, {0, 20}}, {}, {"north"}, ""},
        {"north", 6, 202, {{0, 200}, {40, 60}, {0, 20}}, {}, {"connector"}, ""},
    });
    const pz::vector<pz::Vec2<int>> c = Shape("connector"), n = Shape("north");
    const TAGBLinkAttribute a = Read("connector", false);
    const pz::vector<pz::Vec2<int>> extended = {c[0], c[1], n[1], n[0]};
    // The total is the link's 20 m plus the 202 m of its continuation. 50 m along lies 30 m up the
    // slanted leg, near (21, 41), a heading of about 27. Joining the continuation by its other end
    // would move that point.
    const double p50 = 50.0 / 222.0 * 100.0;
    EXPECT_NEAR(a.m_dNearHeading50, HeadingAlong(*m_tools, extended, p50), 1e-9);
    EXPECT_NEAR(a.m_dNearHeading15, HeadingAlong(*m_tools, extended, 15.0 / 222.0 * 100.0), 1e-9);

    // Read from the connector's north end, the same continuation extends its near end.
    const TAGBLinkAttribute b = Read("connector", true);
    const pz::vector<pz::Vec2<int>> nearExtended = {c[0], c[1], n[1], n[0]};
    int segment = 0;
    // The far end is now c[0], so the point is measured 50 m back from there along the same list,
    // and the heading is the one of arriving: from that point to c[0].
    const pz::Vec2<int> at = CHelperFunctions::_GetPointFromPercent(
        const_cast<CWGS84Utils*>(&m_tools->GetWGS84Utils()), nearExtended, p50, segment);
    EXPECT_NEAR(b.m_dFarHeading50, Heading(at, c[0]), 1e-9);
}

TEST_F(LinkAttributeMapTest, AWaypointLinkTakesTheCalculationLinksLength)
{
    Open({{"w", 6, 100, {{0, 0}, {0, 100}}, {}, {}, ""}});
    // The route link's 37 m differs from the map's 100 m, so the length that comes back shows
    // which source was used. Waypoint index 0 is what makes this a waypoint link.
    AddRouteLink("w", true, 37, 0);
    TAGBLinkAttribute a;
    ASSERT_TRUE(m_builder->GetAGLinkAttributeFromLink(a, static_cast<CRCLink*>(m_route->GetRCData()->m_links[0])));
    EXPECT_EQ(a.m_uuid, Id("w"));
    EXPECT_TRUE(a.m_bReversed);
    EXPECT_EQ(a.m_nLengthM, 37u);

    // A waypoint link outside the route keeps the map's length, with the assertion.
    CRCLink stray;
    stray.m_uuid = Id("w");
    stray.m_nLengthM = 5;
    stray.m_nWaypointIndex = 1;
    // Capturing starts just before the call, so the one assertion counted below is the one caused
    // by the stray link.
    qortest::ScopedCaptureLog log;
    TAGBLinkAttribute b;
    ASSERT_TRUE(m_builder->GetAGLinkAttributeFromLink(b, &stray));
    EXPECT_EQ(b.m_nLengthM, 100u);
    const std::vector<std::string> assertions = qortest::AssertionLines(log);
    ASSERT_EQ(assertions.size(), 1u);
    EXPECT_NE(assertions[0].find("|itRCLink != m_pRouteBase->GetRouteCalculationLinks().end()"), std::string::npos);
}

TEST_F(LinkAttributeMapTest, AnUnreadableLinkFailsWithItsIdInDecimal)
{
    Open({{"w", 6, 100, {{0, 0}, {0, 100}}, {}, {}, ""}});
    qortest::ScopedCaptureLog log;
    TAGBLinkAttribute invalid;
    EXPECT_FALSE(m_builder->GetAGLinkAttribute(invalid, nullptr));
    TAGBLinkAttribute missing;
    // Setting the low 24 bits and adding one carries into bit 24 and leaves the low 24 bits at
    // zero: an id ending in 0x05000003 becomes one ending in 0x06000000.
    missing.m_uuid = (Id("w") | 0xFFFFFF) + 1; // no such record in the tile
    EXPECT_FALSE(m_builder->GetAGLinkAttribute(missing, nullptr));

    const std::vector<std::string> assertions = qortest::AssertionLines(log);
    ASSERT_FALSE(assertions.empty());
    EXPECT_NE(assertions[0].find("|agaLink.IsValid()"), std::string::npos);
    // An untouched attribute has an id with all 64 bits set, which prints as this number when
    // unsigned. It fails the validity assertion, and the message still names it. The other id is
    // looked up and not found, and each failure must be reported exactly once.
    const std::string all = "GetAGLinkInfo(): GetLinkDrawData(18446744073709551615) failed! ";
    const std::string other = "GetAGLinkInfo(): GetLinkDrawData(" + std::to_string(missing.m_uuid) + ") failed! ";
    EXPECT_FALSE(log.Matching("<Routing><").empty());
    EXPECT_EQ(log.Matching(all).size(), 1u);
    EXPECT_EQ(log.Matching(other).size(), 1u);

    // The next link reads normally.
    const TAGBLinkAttribute a = Read("w", false);
    EXPECT_EQ(a.m_nLengthM, 100u);
}

TEST_F(LinkAttributeMapTest, SortsTheArmsOfALeftHandJunction)
{
    // Five arms fanning out northwards from one node, 30 degrees apart: within half a circle the
    // order is a total one, clockwise from the largest heading for right-hand traffic and the
    // other way round for left-hand traffic.
    std::vector<MapLink> links;
    for (int i = 0; i < 5; ++i) {
        // Gives -60, -30, 0, 30 and 60 degrees. The fan spans 120 degrees, so no two arms are half
        // a circle or more apart.
        const double a = (i - 2) * M_PI / 6.0;
        links.push_back({"s" + std::to_string(i), 6, 100, {{0, 0}, {100 * std::sin(a), 100 * std::cos(a)}}, {}, {}, ""});
    }
    Open(links);
    for (const bool left : {false, true}) {
        TAGBLinkInfo::list arms;
        // Any mixed order would do; it just must not already be sorted for either drive side.
        for (const int i : {3, 0, 4, 1, 2}) {
            TAGBLinkInfo info;
            info.m_attributes.m_uuid = Id("s" + std::to_string(i));
            const pz::vector<pz::Vec2<int>> shape = Shape("s" + std::to_string(i));
            ASSERT_TRUE(m_builder->GetAGLinkAttribute(info, &shape[0]));
            // All arms get the same side, because a comparison takes it from its left operand and
            // a mixed list would have no consistent order.
            info.m_attributes.m_bLeftDriveSide = left;
            arms.push_back(info);
        }
        TAGBLinkInfo::Sort(arms);
        for (size_t i = 1; i < arms.size(); ++i) {
            // Neighbours in the sorted list differ by one step of the fan. Right-hand traffic runs
            // from 60 down to -60, so each step is about -30, and left-hand traffic gives +30. No
            // step crosses the seam at 180, so the plain difference needs no wrapping.
            const double step = arms[i].m_attributes.m_dNearHeading - arms[i - 1].m_attributes.m_dNearHeading;
            EXPECT_NEAR(std::fabs(step), 30.0, 2.0) << left << " " << i;
            EXPECT_EQ(step < 0, !left) << left << " " << i;
        }
    }
}

} // namespace RouteAbstractGeometryBuilderLinkAttributes_test
} // namespace
