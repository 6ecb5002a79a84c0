// The legacy path arrays from hand-built route descriptions: the walk's order and counters, the
// link and element fields, the instruction texts from translated formats, and the range arrays.
#include "Platform/DateTime/TimeTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/LegacyPathFakes.h"
#include "support/PlatformFixture.h"

#include <Routing/Module/LegacyLayer.h>
#include <Routing/RoutingEngine.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RoutingLegacyLayer_Paths_test {

using qortest::legacypath::Element;
using qortest::legacypath::Link;
using qortest::legacypath::Route;
using qortest::legacypath::Segment;
using qortest::legacypath::Texts;

// Keys into the language's text table, except kRide, which is checked as an element's kind.
// kRoundaboutFormat also serves as a guidance code, so one number can both select a text and be
// reported as the kind. Ordinal words sit at kOrdinal plus the exit number: exit 3 reads
// 0x42EA239D + 3 = 0x42EA23A0.
constexpr uint32 kRoundaboutFormat = 0x9E8E5292u;
constexpr uint32 kOrdinal = 0x42EA239Du;
constexpr uint32 kOrdinalFormat = 0x42EA23BBu;
constexpr uint32 kSignsFormat = 0xB0B443D5u;
constexpr uint32 kRide = 0x066A21B6u;

// Copies up to the terminating zero, so the checks compare text by content and print it on
// failure.
std::u16string Str(const pz::StringW& s) { return std::u16string(s.GetPtr()); }

// The descriptions' vectors live on the platform's heap.
class LegacyContainersTest : public qortest::PlatformTest {};

// The two output arrays of one build. Elements are stored in route order, links in walk order from
// the route's end, so links[0] is the last link of the route.
struct Arrays {
    pz::deque<TPathSegmentData> elements;
    pz::deque<TLinkPathData> links;
    // Hands the arrays over as they are. Whatever an earlier call or the test left in them is
    // still there when the layer starts, which is how the tests see that old entries are dropped.
    bool Build(const IBaseRoute* route, CDBTools* tools = nullptr)
    {
        return CLegacyLayer::CreateLegacyContainers(route, elements, links, tools);
    }
    // Collects one field over all links so that a whole column is compared at once. A member
    // pointer does not convert between field types, so this accepts only fields declared int.
    std::vector<int> Of(int TLinkPathData::*field) const
    {
        std::vector<int> out;
        for (size_t i = 0; i < links.size(); ++i)
            out.push_back(links[i].*field);
        return out;
    }
    // Reads the waypoint column, where 0x7FFF means that no waypoint was assigned to the entry.
    std::vector<int> WaypointIndexes() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < links.size(); ++i)
            out.push_back(links[i].m_waypointIndex);
        return out;
    }
    // The same column reader for the elements; the result is in route order, opposite to that of
    // the links.
    std::vector<int> ElementsOf(int TPathSegmentData::*field) const
    {
        std::vector<int> out;
        for (size_t i = 0; i < elements.size(); ++i)
            out.push_back(elements[i].*field);
        return out;
    }
};

TEST_F(LegacyContainersTest, NullRouteIsRefusedByBoth)
{
    // The entry pushed before the calls stands for a leftover of an earlier build.
    Arrays a;
    a.links.push_back(TLinkPathData());
    EXPECT_FALSE(a.Build(nullptr));
    EXPECT_FALSE(CLegacyLayer::CreateRangeLegacyContainers(nullptr, a.elements, a.links));
    // A route without legs is not an error: the build reports success, and by then the leftover
    // entry must be gone.
    Route route;
    EXPECT_TRUE(a.Build(&route));
    EXPECT_TRUE(a.links.empty());
}

TEST_F(LegacyContainersTest, OneElementWithOneLinkGivesOneEntryEach)
{
    Route route;
    Segment& s = route.AddSegment();
    Element& e = route.AddElement(22);
    // The 64-bit id is split into two 32-bit halves: 0x0000000500000007 gives high 5 and low 7.
    route.AddLink(0x0000000500000007ull, 120, 30);
    Arrays a;
    ASSERT_TRUE(a.Build(&route));
    ASSERT_EQ(a.elements.size(), 1u);
    ASSERT_EQ(a.links.size(), 1u);
    const TLinkPathData& l = a.links[0];
    EXPECT_EQ(l.m_linkIdLow, 7);
    EXPECT_EQ(l.m_linkIdHigh, 5);
    EXPECT_EQ(l.m_length, 120);
    EXPECT_EQ(l.m_length2, 120);
    EXPECT_EQ(l.m_time, 30);
    EXPECT_EQ(l.m_elementIndex, 0);
    EXPECT_EQ(l.m_routeLinkIndex, 0);
    // One leg, not in navigation: the departure is waypoint 0; met before any link entry, it
    // marks none.
    EXPECT_EQ(l.m_waypointIndex, 0);
    // With a single element, the leg's last element is the element itself, and its link index is 0
    // because no link entry was walked before its own.
    const TPathSegmentData& el = a.elements[0];
    EXPECT_EQ(el.m_routeElement.get(), &e);
    EXPECT_EQ(el.m_segment.get(), &s); // departures only
    EXPECT_EQ(el.m_legEnd, 0);
    EXPECT_EQ(el.m_linkIndex, 0);
}

// A leg of two elements whose second has one link: that link is entered twice, the second time
// with lengths 0, the waypoint index one lower and the element's own index.
TEST_F(LegacyContainersTest, TwoElementLegDoublesTheSingleLinkOfItsSecondElement)
{
    // The departure's waypoint goes on the last link of its element and on the entry walked
    // just before it.
    struct Case {
        // Guidance directions of the two elements. In these tests 22 and 23 act as a departure, 24
        // and 25 as a destination, and 0 as neither.
        int32 firstDirection, secondDirection;
        std::vector<int> waypoints;
    };
    // The first row has waypoint 1 at the destination and 0 at the departure. Without a
    // destination the first entry stays at 0x7FFF. Without either, the doubled entry still gets
    // one less than the entry before it, 0x7FFF - 1 = 0x7FFE: the lowering does not treat the
    // unset value specially.
    for (const Case& c : {Case{22, 24, {1, 0, 0, 0x7FFF}}, Case{22, 0, {0x7FFF, 0, 0, 0x7FFF}},
                          Case{0, 0, {0x7FFF, 0x7FFE, 0x7FFF, 0x7FFF}}}) {
        SCOPED_TRACE(testing::Message() << c.firstDirection << " " << c.secondDirection);
        Route route;
        Segment& s = route.AddSegment();
        route.AddElement(c.firstDirection);
        // The first element has two links, so its last link (id 2) and its first (id 1) can be
        // told apart in the expected columns.
        route.AddLink(1, 10);
        route.AddLink(2, 20);
        route.AddElement(c.secondDirection);
        route.AddLink(3, 30);
        Arrays a;
        ASSERT_TRUE(a.Build(&route));
        ASSERT_EQ(a.links.size(), 4u);
        // Link 3 appears twice, which makes four entries out of three route links. Code that maps
        // entries back to the route must use the route link index, since the position in the array
        // no longer gives it.
        EXPECT_EQ(a.Of(&TLinkPathData::m_linkIdLow), (std::vector<int>{3, 3, 2, 1}));
        EXPECT_EQ(a.Of(&TLinkPathData::m_routeLinkIndex), (std::vector<int>{2, 2, 1, 0}));
        // The repeated entry has length 0 in both length fields, so a sum over the array still
        // gives 30 + 0 + 20 + 10 = 60.
        EXPECT_EQ(a.Of(&TLinkPathData::m_length), (std::vector<int>{30, 0, 20, 10}));
        EXPECT_EQ(a.Of(&TLinkPathData::m_length2), (std::vector<int>{30, 0, 20, 10}));
        // Link 2 belongs to the first element but carries index 1, the element that follows; only
        // link 1, the first link of its element, carries 0.
        EXPECT_EQ(a.Of(&TLinkPathData::m_elementIndex), (std::vector<int>{1, 1, 1, 0}));
        EXPECT_EQ(a.WaypointIndexes(), c.waypoints);
        ASSERT_EQ(a.elements.size(), 2u);
        // The segment is written by a departure element alone, so the third row, which has none,
        // leaves it empty here too.
        EXPECT_EQ(a.elements[0].m_segment.get(), c.firstDirection == 22 ? &s : nullptr);
        EXPECT_FALSE(a.elements[1].m_segment);
        // Both elements point at entry 1, the repeated one. For the first element that is the
        // entry walked just before its own links.
        EXPECT_EQ(a.ElementsOf(&TPathSegmentData::m_linkIndex), (std::vector<int>{1, 1}));
    }
}

// Two legs of three elements, one link each: the waypoint counter runs down from the last leg,
// each departure marks the entry before it, and one in navigation mode marks none.
TEST_F(LegacyContainersTest, WaypointsLegEndsAndLastLinkEntriesOverTwoLegs)
{
    struct Case {
        // Applies to the departure of the first leg only; the second leg's departure keeps its
        // default.
        bool navigation;
        std::vector<int> waypoints;
    };
    // Two legs have three waypoints: 2 at the end, 1 shared by the end of the first leg and the
    // start of the second, 0 at the start. In navigation mode the start takes no number of its
    // own, so the others move down by one; the entry before it stays at 0x7FFF, while its own link
    // still reads 0.
    for (const Case& c : {Case{false, {2, 1, 1, 1, 0, 0}}, Case{true, {1, 0, 0, 0, 0x7FFF, 0}}}) {
        SCOPED_TRACE(c.navigation);
        Route route;
        for (int leg = 0; leg < 2; ++leg) {
            Segment& s = route.AddSegment();
            if (leg == 0)
                s.departure.SetNavigationMode(c.navigation);
            // A departure, a plain element and a destination. With three elements in the leg, no
            // link is doubled, so six links give six entries.
            for (int32 direction : {22, 0, 24}) {
                route.AddElement(direction);
                // The id is the number of links added so far, hence equal to the link's index in
                // the route. This is why the id column and the route link column below are the
                // same.
                route.AddLink(uint64(route.links.size()), 5);
            }
        }
        Arrays a;
        ASSERT_TRUE(a.Build(&route));
        EXPECT_EQ(a.Of(&TLinkPathData::m_routeLinkIndex), (std::vector<int>{5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(a.Of(&TLinkPathData::m_linkIdLow), (std::vector<int>{5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(a.Of(&TLinkPathData::m_elementIndex), (std::vector<int>{5, 4, 3, 2, 1, 0}));
        EXPECT_EQ(a.WaypointIndexes(), c.waypoints);
        // Every element holds the index of the last element of its leg: 2 for the first three, 5
        // for the rest.
        EXPECT_EQ(a.ElementsOf(&TPathSegmentData::m_legEnd), (std::vector<int>{2, 2, 2, 5, 5, 5}));
        // An element points at the link entry walked just before its own. Element 3 has its link
        // at entry 2 and so points at 1; element 5 is walked first, has nothing before it and gets
        // 0.
        EXPECT_EQ(a.ElementsOf(&TPathSegmentData::m_linkIndex), (std::vector<int>{4, 3, 2, 1, 0, 0}));
        ASSERT_EQ(a.elements.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(a.elements[i].m_routeElement.get(), &route.elements[i]) << i;
        // The leg written by a departure stays in the record until the next departure.
        EXPECT_FALSE(a.elements[5].m_segment);
        // Element 3 is the departure of the second leg and writes that leg into the record.
        EXPECT_EQ(a.elements[3].m_segment.get(), &route.segments[1]);
        // Element 2 belongs to the first leg but is walked right after element 3, so it still
        // carries the second leg. A reader must not take this field as the element's own leg
        // unless the element is a departure.
        EXPECT_EQ(a.elements[2].m_segment.get(), &route.segments[1]);
        EXPECT_EQ(a.elements[0].m_segment.get(), &route.segments[0]);
    }
}

// One working record per array: what a step leaves unwritten passes from entry to entry, in
// the walk's order (from the route's end).
TEST_F(LegacyContainersTest, UnwrittenFieldsCarryOverFromTheEntryBefore)
{
    Route route;
    route.AddSegment();
    route.AddElement(22);
    route.AddLink(1).type = 3; // writes no draw type: keeps the one of the entry walked before
    // Last link of the route, so it is walked first and sets the draw type that the next entry
    // inherits.
    Link& road = route.AddLink(2);
    road.attributes.drawType = 9;
    Arrays a;
    ASSERT_TRUE(a.Build(&route));
    // A link of type 3 does not keep the low half of its id; it gets 0x7FFFFFFF instead.
    EXPECT_EQ(a.Of(&TLinkPathData::m_linkIdLow), (std::vector<int>{2, 0x7FFFFFFF}));
    EXPECT_EQ(a.links[0].m_mapDrawType, 9);
    // A record created anew for each entry would give the initial 0x7F here, not 9.
    EXPECT_EQ(a.links[1].m_mapDrawType, 9);
}


// FillPathElement's texts, one case a row: the route element is set up by the row, the texts of
// the language hold the formats.
TEST_F(LegacyContainersTest, InstructionTexts)
{
    // One row holds a set-up function without captures, which the loop calls on a fresh route, and
    // the four results it expects. A row that sets no guidance code reports 0x3DC6328D as its
    // kind.
    struct Case {
        const char* name;
        void (*setUp)(Element&, Segment&, Texts&);
        // Asks for the name of the leg's waypoint instead of a guidance text; the name comes from
        // the destination when the element is a destination.
        bool useWaypointName;
        std::u16string text;
        int32 exit;
        uint32 kind;
        // Reads 3 in the ordinary rows and 1 for a ride in mid-journey. It is 11, or 3 + 8,
        // whenever the element has a sign, even if the text makes no use of that sign.
        uint8 turnInfo;
    };
    const Case cases[] = {
        {"exit 3",
         [](Element& e, Segment&, Texts& t) {
             // The ordinal word for 3 is inserted into the roundabout format, giving "Take the
             // third exit".
             e.guidance.exit = 3;
             e.guidance.legacy = kRoundaboutFormat;
             t.language.texts[kRoundaboutFormat] = u"Take the %s exit";
             t.language.texts[kOrdinal + 3] = u"third";
         },
         false, u"Take the third exit", 3, kRoundaboutFormat, 3},
        {"exit 12",
         [](Element& e, Segment&, Texts& t) {
             // Exit 12 goes through the number format: "%dth" gives "12th", which then fills the
             // %s of the roundabout format. The guidance code is left alone here, so having an
             // exit is enough to choose the roundabout text.
             e.guidance.exit = 12;
             t.language.texts[kRoundaboutFormat] = u"Take the %s exit";
             t.language.texts[kOrdinalFormat] = u"%dth";
         },
         false, u"Take the 12th exit", 12, 0x3DC6328Du, 3},
        {"removed model",
         [](Element& e, Segment&, Texts& t) {
             // A removed manoeuvre keeps its usual text and kind; only the prefix is added in
             // front.
             e.guidance.geometry.m_removed = 1;
             e.guidance.legacy = 0x1234;
             t.language.texts[0x1234] = u"Turn left";
         },
         false, u"Removed -Turn left", -1, 0x1234, 3},
        {"public transport mid-journey",
         [](Element& e, Segment&, Texts&) {
             // The name of the line replaces any guidance text, and the kind is overwritten with
             // kRide because the element is not a departure.
             e.type = 1;
             e.guidance.pt.name = "Bus 42";
         },
         false, u"Bus 42", -1, kRide, 1},
        {"public transport departure keeps its code",
         [](Element& e, Segment&, Texts&) {
             // As a departure the ride still shows its name, but its kind stays the guidance code
             // and the turn info stays 3.
             e.type = 1;
             e.guidance.direction = 22;
             e.guidance.legacy = 0xC6D9E12Eu;
             e.guidance.pt.name = "Tram";
         },
         false, u"Tram", -1, 0xC6D9E12Eu, 3},
        {"type 2 departure",
         [](Element& e, Segment& s, Texts&) {
             // The departure waypoint's name is used although the row does not ask for waypoint
             // names: type 2 with a departure direction is enough.
             e.type = 2;
             e.guidance.direction = 23;
             s.departure.SetName("Home");
         },
         false, u"Home", -1, 0x3DC6328Du, 3},
        {"waypoint name at the destination",
         [](Element& e, Segment& s, Texts&) {
             // Direction 25 counts as a destination, so the name is taken from the leg's
             // destination and not from its departure.
             e.guidance.direction = 25;
             s.destination.SetName("Work");
         },
         true, u"Work", -1, 0x3DC6328Du, 3},
        {"waypoint name elsewhere leaves the text",
         [](Element& e, Segment&, Texts& t) { t.language.texts[e.guidance.legacy] = u"unused"; }, true,
         u"before", -1, 0x3DC6328Du, 3},
        {"signs of type 4",
         [](Element& e, Segment&, Texts& t) {
             // Signs of type 4 are joined with a comma and a space in the order they were added,
             // and the type 3 sign is skipped. The result fills the %s of the sign format; the
             // names are UTF-8 and must be widened correctly for the "ö" to survive.
             e.guidance.legacy = 0x54B195D8u;
             e.guidance.Sign(4, "A1");
             e.guidance.Sign(3, "exit 7");
             e.guidance.Sign(4, "Köln");
             t.language.texts[kSignsFormat] = u"Follow %s";
         },
         false, u"Follow A1, Köln", -1, 0x54B195D8u, 11},
        {"signs, second code",
         [](Element& e, Segment&, Texts& t) {
             // The second of the two guidance codes that switch to the sign format.
             e.guidance.legacy = 0x41D7866Bu;
             e.guidance.Sign(4, "Nord");
             t.language.texts[kSignsFormat] = u"Towards %s";
         },
         false, u"Towards Nord", -1, 0x41D7866Bu, 11},
        {"signs without type 4",
         [](Element& e, Segment&, Texts& t) {
             // With no sign of type 4 there is nothing to insert, so the text of the guidance code
             // itself is shown.
             e.guidance.legacy = 0x54B195D8u;
             e.guidance.Sign(3, "exit 7");
             t.language.texts[0x54B195D8u] = u"Keep right";
         },
         false, u"Keep right", -1, 0x54B195D8u, 11},
        {"signs under another code",
         [](Element& e, Segment&, Texts& t) {
             // The code decides first: under any code but the two above, a type 4 sign does not
             // reach the text.
             e.guidance.legacy = 0x777;
             e.guidance.Sign(4, "A1");
             t.language.texts[0x777] = u"Go straight";
         },
         false, u"Go straight", -1, 0x777, 11},
        {"no exit",
         [](Element& e, Segment&, Texts& t) {
             // A negative exit number is treated as no exit: the entry reports -1, not -4, and the
             // text comes from the guidance code.
             e.guidance.exit = -4;
             t.language.texts[e.guidance.legacy] = u"Continue";
         },
         false, u"Continue", -1, 0x3DC6328Du, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Route route;
        Segment& s = route.AddSegment();
        Element& e = route.AddElement();
        Texts texts;
        c.setUp(e, s, texts);
        TPathSegmentData entry;
        // A known text set beforehand, so that a row in which the instruction is not written can
        // be told from one that writes an empty text.
        entry.m_instruction = pz::StringW("before");
        // Created inside the loop, so the assertion lines counted below belong to this row alone.
        qortest::ScopedCaptureLog log;
        // The return value is true in all rows, including the one that logs an assertion, so a
        // caller cannot detect that case from the result.
        EXPECT_TRUE(CLegacyLayer::FillPathElement(qortest::described::Unowned<IRDSegment>(&s),
                                                  qortest::described::Unowned<IRDRouteElement>(&e), entry,
                                                  c.useWaypointName, texts.tools.get()));
        EXPECT_EQ(Str(entry.m_instruction), c.text);
        EXPECT_EQ(entry.m_roundaboutExit, c.exit);
        EXPECT_EQ(entry.m_kind, c.kind);
        EXPECT_EQ(entry.GetTurnInfo(), c.turnInfo);
        // This row asks for a waypoint name on an element that is neither departure nor
        // destination, the one combination that logs.
        const bool asserted = std::string(c.name) == "waypoint name elsewhere leaves the text";
        EXPECT_EQ(qortest::AssertionLines(log).size(), asserted ? 1u : 0u);
        if (asserted) {
            EXPECT_NE(qortest::AssertionLines(log)[0].find("FillPathElement|false"), std::string::npos);
        }
    }
}

// Downloaded texts become formats only with exactly the one conversion passed; anything else is
// shown as it stands, so no argument is read that was not passed.
TEST_F(LegacyContainersTest, TranslatedTextIsAFormatOnlyWithTheOneExpectedConversion)
{
    struct Case {
        std::u16string roundabout, ordinal, text;
    };
    // In the first three rows both formats are accepted: %% is plain text and does not count as a
    // conversion, and flags and widths are allowed, so %03d turns 12 into "012". The other rows
    // each have one format refused, for a wrong type, a second conversion, a star, a length
    // modifier, %n, a lone % or no conversion. A refused ordinal is inserted as raw text: "Exit
    // %s" with "%x" gives "Exit %x".
    const Case cases[] = {
        {u"Exit %s", u"%d.", u"Exit 12."},
        {u"100%% %s", u"%i", u"100% 12"},
        {u"Exit %-3s now", u"%03d", u"Exit 012 now"},
        {u"Exit %d", u"%d", u"Exit %d"},
        {u"Exit %s %s", u"%d", u"Exit %s %s"},
        {u"Exit %*s", u"%d", u"Exit %*s"},
        {u"Exit %ls", u"%d", u"Exit %ls"},
        {u"Exit %n%s", u"%d", u"Exit %n%s"},
        {u"Exit %", u"%d", u"Exit %"},
        {u"Exit", u"%d", u"Exit"},
        {u"Exit %s", u"%s", u"Exit %s"},
        {u"Exit %s", u"%lld", u"Exit %lld"},
        {u"Exit %s", u"%d %d", u"Exit %d %d"},
        {u"Exit %s", u"%x", u"Exit %x"},
    };
    for (const Case& c : cases) {
        // The formats contain only ASCII, so copying them character by character into a narrow
        // string loses nothing.
        SCOPED_TRACE(std::string(c.roundabout.begin(), c.roundabout.end()) + " / " +
                     std::string(c.ordinal.begin(), c.ordinal.end()));
        Route route;
        Segment& s = route.AddSegment();
        Element& e = route.AddElement();
        // Exit 12 uses both formats one after the other: the ordinal is built first and then
        // passed to the roundabout text.
        e.guidance.exit = 12;
        Texts texts;
        texts.language.texts[kRoundaboutFormat] = c.roundabout;
        texts.language.texts[kOrdinalFormat] = c.ordinal;
        TPathSegmentData entry;
        CLegacyLayer::FillPathElement(qortest::described::Unowned<IRDSegment>(&s),
                                      qortest::described::Unowned<IRDRouteElement>(&e), entry, false,
                                      texts.tools.get());
        EXPECT_EQ(Str(entry.m_instruction), c.text);
    }
    // The sign format likewise: a number conversion is no format for the sign texts.
    Route route;
    Segment& s = route.AddSegment();
    Element& e = route.AddElement();
    // One of the codes that lead to the sign format. The type 4 sign is needed as well, otherwise
    // the format would not be looked up at all.
    e.guidance.legacy = 0x54B195D8u;
    e.guidance.Sign(4, "A1");
    Texts texts;
    texts.language.texts[kSignsFormat] = u"Follow %d";
    TPathSegmentData entry;
    CLegacyLayer::FillPathElement(qortest::described::Unowned<IRDSegment>(&s),
                                  qortest::described::Unowned<IRDRouteElement>(&e), entry, false, texts.tools.get());
    EXPECT_EQ(Str(entry.m_instruction), u"Follow %d");
}

TEST_F(LegacyContainersTest, ElementPositionHeadingRegionAndDrawType)
{
    struct Case {
        // Decides whether the link's own draw type is kept.
        uint32 linkClass;
        uint8 drawType, expected;
    };
    // Classes 12 and 29 keep the draw type, 30 and 41 replace it with 5 whatever it was. The rows
    // at 29 and 30 hold the border, so an off-by-one there fails.
    for (const Case& c : {Case{12, 9, 9}, Case{29, 2, 2}, Case{30, 9, 5}, Case{41, 1, 5}}) {
        SCOPED_TRACE(c.linkClass);
        Route route;
        Segment& s = route.AddSegment();
        Element& e = route.AddElement();
        e.guidance.coordinate = pz::Vec2<int>(-7, 11);
        e.guidance.heading = 271.5;
        e.guidance.attributes.linkClass = c.linkClass;
        e.guidance.attributes.drawType = c.drawType;
        e.guidance.attributes.region = "DEU";
        TPathSegmentData entry;
        // No tools are passed: position, heading, region and draw type are filled without a
        // language.
        EXPECT_TRUE(CLegacyLayer::FillPathElement(qortest::described::Unowned<IRDSegment>(&s),
                                                  qortest::described::Unowned<IRDRouteElement>(&e), entry, false,
                                                  nullptr));
        EXPECT_EQ(entry.m_position, pz::Vec2<int>(-7, 11));
        // Exact comparison is fine, because 271.5 has an exact binary value and is only copied.
        EXPECT_EQ(entry.m_heading, 271.5);
        EXPECT_EQ(entry.m_mapDrawType, c.expected);
        EXPECT_EQ(Str(entry.m_region), u"DEU");
        EXPECT_EQ(entry.m_routeElement.get(), &e);
        EXPECT_FALSE(entry.m_segment); // not a departure
        // The two reserved fields still hold the values a new record starts with; filling does not
        // touch them.
        EXPECT_EQ(entry.m_reserved, -32640);
        EXPECT_EQ(entry.m_reservedByte, 0xFF);
    }
}

TEST_F(LegacyContainersTest, FillPathLinkByLinkType)
{
    struct Case {
        int32 type;
        int32 low, transitKind;
        int64 departure;
        uint8 drawType;
    };
    // Type 0 keeps the low half of the id. 0x89ABCDEF is above 0x7FFFFFFF, so as a signed 32-bit
    // number it is that value minus 2^32. The other types get 0x7FFFFFFF there and leave the draw
    // type at its initial 0x7F. Type 1 also sets transit kind 1 and puts the link's time, 45, into
    // the departure field.
    for (const Case& c : {Case{0, 0x89ABCDEF - 0x100000000LL, 0, 0, 3}, Case{1, 0x7FFFFFFF, 1, 45, 0x7F},
                          Case{2, 0x7FFFFFFF, 0, 0, 0x7F}, Case{5, 0x7FFFFFFF, 0, 0, 0x7F}}) {
        SCOPED_TRACE(c.type);
        Route route;
        route.AddSegment();
        route.AddElement();
        Link& l = route.AddLink(0x0123456789ABCDEFull, 300, 45);
        l.type = c.type;
        l.attributes.drawType = 3;
        l.attributes.speed = 1.25; // x 3.5999999 is just below 4.5
        l.inverse = true;
        l.envelope = pz::Envelope<int>(1, 2, 3, 4, false);
        l.shape.push_back(pz::Vec2<int>(10, 20));
        l.shape.push_back(pz::Vec2<int>(30, 40));
        TLinkPathData entry;
        // Values from an imagined previous entry. Both times and the transit kind must be reset by
        // the call, while the turn cost must stay, since the record is reused along the walk.
        entry.m_departure = 99;
        entry.m_arrival = 99;
        entry.m_transitKind = 6;
        entry.m_turnCost = 17;
        EXPECT_TRUE(CLegacyLayer::FillPathLink(qortest::described::Unowned<IRDRouteLink>(&l), entry, 42));
        EXPECT_EQ(entry.m_linkIdLow, c.low);
        // The high half is kept for all the types tested, unlike the low half.
        EXPECT_EQ(entry.m_linkIdHigh, 0x01234567);
        EXPECT_EQ(entry.m_transitKind, c.transitKind);
        EXPECT_EQ(entry.m_departure, c.departure);
        EXPECT_EQ(entry.m_arrival, 0);
        EXPECT_EQ(entry.m_mapDrawType, c.drawType);
        // 1.25 x 3.5999999 = 4.499999875, which rounds to 4; a factor of exactly 3.6 would give
        // 4.5 and round up to 5.
        EXPECT_EQ(entry.m_speed, 4);
        EXPECT_TRUE(entry.m_inverse);
        EXPECT_EQ(entry.m_envelope.left, 1);
        EXPECT_EQ(entry.m_envelope.bottom, 4);
        // Only the first point of the shape is stored.
        EXPECT_EQ(entry.m_firstPoint, pz::Vec2<int>(10, 20));
        EXPECT_EQ(entry.m_length, 300);
        EXPECT_EQ(entry.m_length2, 300);
        EXPECT_EQ(entry.m_time, 45);
        EXPECT_EQ(entry.m_routeLinkIndex, 42);
        EXPECT_EQ(entry.m_routeLink.get(), &l);
        EXPECT_EQ(entry.m_turnCost, 17); // never written
    }
}

TEST_F(LegacyContainersTest, SpeedRoundsHalfAwayFromZeroAndMissingGeometryLeavesNoPoint)
{
    struct Case {
        double metresPerSecond;
        int32 kmh;
    };
    // Metres per second against whole km/h: 13.9 gives about 50.04 and so 50, 0.625 gives just
    // under 2.25 and so 2.
    for (const Case& c : {Case{0.0, 0}, Case{13.9, 50}, Case{1.25, 4}, Case{0.625, 2}, Case{27.7778, 100}}) {
        Route route;
        route.AddSegment();
        route.AddElement();
        Link& l = route.AddLink(1);
        l.attributes.speed = c.metresPerSecond;
        TLinkPathData entry;
        // The link has no shape. The point left from before must be replaced by the 0x7FFFFFFF
        // pair, or the entry would show the position of another link.
        entry.m_firstPoint = pz::Vec2<int>(5, 5);
        CLegacyLayer::FillPathLink(qortest::described::Unowned<IRDRouteLink>(&l), entry, 0);
        EXPECT_EQ(entry.m_speed, c.kmh) << c.metresPerSecond;
        EXPECT_EQ(entry.m_firstPoint, pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
    }
}

// A public-transport leg: its transit type becomes the links' kind, and the walking links of a
// ride element take their times from the guidance, in local time.
TEST_F(LegacyContainersTest, PublicTransportKindsAndTimes)
{
    struct Case {
        int32 segmentType, transitType, kind;
    };
    // On a leg of type 1 the kind is the transit type plus one, so 3 gives 4; the types 0 and 9
    // both give 7. On a leg of type 0 the transit type is ignored and the kind is 0.
    for (const Case& c : {Case{1, 1, 2}, Case{1, 3, 4}, Case{1, 5, 6}, Case{1, 0, 7}, Case{1, 9, 7}, Case{0, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << c.segmentType << " " << c.transitType);
        Route route;
        Segment& s = route.AddSegment();
        s.type = c.segmentType;
        s.pt.transitType = c.transitType;
        route.AddElement();
        route.AddLink(1);
        // This link is walked first and so is entry 0. Its kind is 1 whatever the leg says,
        // because a link of type 1 sets it itself.
        route.AddLink(2).type = 1;
        Arrays a;
        ASSERT_TRUE(a.Build(&route));
        EXPECT_EQ(a.Of(&TLinkPathData::m_transitKind), (std::vector<int>{1, c.kind}));
    }

    // A POSIX zone string, whose sign is the reverse of the usual one: "-2" means two hours ahead
    // of UTC. A fixed offset keeps the result independent of the machine's zone.
    qortest::ScopedTimeZone zone("<+02>-2");
    // Times are in microseconds, so an hour is 3,600,000,000.
    const int64 hour = 3600LL * 1000000;
    Route route;
    route.AddSegment();
    Element& first = route.AddElement();
    first.type = 1;
    first.guidance.pt.departure = 10 * hour;
    first.guidance.pt.arrival = 11 * hour;
    route.AddLink(1).type = 2;
    Element& second = route.AddElement();
    second.type = 1;
    second.guidance.pt.departure = 20 * hour;
    second.guidance.pt.arrival = 21 * hour;
    route.AddLink(2).type = 2;
    route.AddLink(3).type = 0; // a road link of a ride element keeps no times
    // The last element is no ride, so its link gets no times although it has the same type as the
    // walking links above.
    route.AddElement().type = 0;
    route.AddLink(4).type = 2;
    Arrays a;
    ASSERT_TRUE(a.Build(&route));
    ASSERT_EQ(a.links.size(), 4u);
    // Walk order: 4, 3, 2, 1; the second ride's walking link departs with the ride before it.
    const int64 Z = 2 * hour;
    EXPECT_EQ(a.links[0].m_departure, 0);
    EXPECT_EQ(a.links[1].m_departure, 0);
    EXPECT_EQ(a.links[1].m_arrival, 0);
    // The second walking link covers the change between rides: it departs at the first ride's 10 h
    // and arrives at its own ride's 21 h. The zone's two hours are taken off, which gives 8 h and
    // 19 h.
    EXPECT_EQ(a.links[2].m_departure, 10 * hour - Z);
    EXPECT_EQ(a.links[2].m_arrival, 21 * hour - Z);
    // There is no ride before the first one, so both times come from its own guidance.
    EXPECT_EQ(a.links[3].m_departure, 10 * hour - Z);
    EXPECT_EQ(a.links[3].m_arrival, 11 * hour - Z);
}

TEST_F(LegacyContainersTest, RangeLinksOfTheSecondElementInReverse)
{
    Route route;
    route.AddSegment();
    route.AddElement();
    // A link of the first element, which must not turn up in the result.
    route.AddLink(99);
    route.AddElement();
    Link* links[3];
    for (int i = 0; i < 3; ++i) {
        // For i = 1 the id is 2 x 2^32 + 11, so high 2 and low 11. Length and time differ per link
        // as well, so a swapped entry is noticed.
        Link& l = route.AddLink(0x0000000100000000ull * uint64(i + 1) + uint64(i + 10), 100 + i, 10 + i);
        l.type = i; // every type keeps both halves
        l.shape.push_back(pz::Vec2<int>(i, -i));
        l.envelope = pz::Envelope<int>(i, i, i + 1, i + 1, false);
        // The address is kept while more links are added, so the route must store its links where
        // they do not move.
        links[i] = &l;
    }
    Arrays a;
    a.elements.push_back(TPathSegmentData());
    ASSERT_TRUE(CLegacyLayer::CreateRangeLegacyContainers(&route, a.elements, a.links));
    // The range arrays describe links only: the old element is removed and none is added.
    EXPECT_TRUE(a.elements.empty());
    ASSERT_EQ(a.links.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The order is reversed, so route link 0 is found in entry 2.
        const TLinkPathData& entry = a.links[size_t(2 - i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(entry.m_routeLink.get(), links[i]);
        EXPECT_EQ(entry.m_linkIdLow, i + 10);
        EXPECT_EQ(entry.m_linkIdHigh, i + 1);
        EXPECT_EQ(entry.m_length, 100 + i);
        // The second length stays 0 here, whereas the full build writes the same length into both
        // fields.
        EXPECT_EQ(entry.m_length2, 0);
        EXPECT_EQ(entry.m_time, 10 + i);
        EXPECT_EQ(entry.m_firstPoint, pz::Vec2<int>(i, -i));
        EXPECT_EQ(entry.m_envelope.right, i + 1);
        // The element index, route link index and speed are not filled for a range and keep their
        // initial values.
        EXPECT_EQ(entry.m_elementIndex, -1);
        EXPECT_EQ(entry.m_routeLinkIndex, -1);
        EXPECT_EQ(entry.m_speed, 127);
    }
}

// On a public-transport route, a road element that leaves or reaches an intermediate stop of the
// journey is named after that waypoint; the route's own ends keep their direction texts.
TEST_F(LegacyContainersTest, PublicTransportRouteNamesIntermediateWaypoints)
{
    struct Case {
        bool publicTransport;
        IRouteWaypoint::EType departure, destination;
        std::u16string first, last;
    };
    // The first row takes the names, because the stops lie inside the journey. In the second the
    // same elements touch the route's own ends, and in the third the route is not public
    // transport; both show the texts of the guidance codes.
    const Case cases[] = {
        {true, IRouteWaypoint::ETSegmentDeparture, IRouteWaypoint::ETSegmentDestination, u"Stop A", u"Stop B"},
        {true, IRouteWaypoint::ETRouteDeparture, IRouteWaypoint::ETRouteDestination, u"Leave", u"Arrive"},
        {false, IRouteWaypoint::ETSegmentDeparture, IRouteWaypoint::ETSegmentDestination, u"Leave", u"Arrive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.publicTransport << " " << c.departure << " " << c.destination);
        Route route;
        route.publicTransport = c.publicTransport;
        Segment& s = route.AddSegment();
        s.departure.SetType(c.departure);
        s.departure.SetName("Stop A");
        s.destination.SetType(c.destination);
        s.destination.SetName("Stop B");
        for (int i = 0; i < 3; ++i) {
            // The first element leaves the departure and the last reaches the destination; the
            // middle one touches no waypoint.
            Element& e = route.AddElement(i == 0 ? 22 : i == 2 ? 24 : 0);
            // Separate codes 0x100 to 0x102 give each element its own text, so a name or text on
            // the wrong element shows.
            e.guidance.legacy = 0x100u + uint32(i);
            route.AddLink(uint64(i));
        }
        Texts texts;
        texts.language.texts[0x100] = u"Leave";
        texts.language.texts[0x101] = u"Go on";
        texts.language.texts[0x102] = u"Arrive";
        Arrays a;
        ASSERT_TRUE(a.Build(&route, texts.tools.get()));
        ASSERT_EQ(a.elements.size(), 3u);
        EXPECT_EQ(Str(a.elements[0].m_instruction), c.first);
        // The middle element keeps its text in all rows, even where its neighbours are named after
        // stops.
        EXPECT_EQ(Str(a.elements[1].m_instruction), u"Go on");
        EXPECT_EQ(Str(a.elements[2].m_instruction), c.last);
    }
}

// A range route without a second element in its first leg gives empty arrays.
TEST_F(LegacyContainersTest, RangeRouteWithoutASecondElement)
{
    Route range;
    range.AddSegment();
    range.AddElement();
    range.AddLink(1);
    Arrays a;
    // An old entry, which has to be removed even though there is nothing to put in its place.
    a.links.push_back(TLinkPathData());
    EXPECT_TRUE(CLegacyLayer::CreateRangeLegacyContainers(&range, a.elements, a.links));
    EXPECT_TRUE(a.links.empty());
}

} // namespace RoutingLegacyLayer_Paths_test
} // namespace
