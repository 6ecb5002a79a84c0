// Roundabouts in the junction model: the two models over rings written by the routing map writer
// (four and six arms, a divided road, roads into the island, restricted and flagged exits, a
// waypoint on the ring, a lead-in that is not part of the loop), the ring walk's failures, the
// exit count, and the collapsing and slot steps on hand-made arm lists (both drive sides).
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include <DBTools/WGS84Utils.h>

#include "support/AGBuilderMapFixture.h"
#include "support/CaptureLog.h"
#include "support/RoundaboutRings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderRoundabouts_test {

using qortest::TAGMapLink;
using qortest::TArm;
using qortest::TRing;

// Master value bits of the link records.
constexpr int kRoundabout = 0x1, kFlag3 = 0x8, kMultiply = 0x20, kFlag15 = 0x4000;

std::string Master(int bits) { return "\"masterValue\": " + std::to_string(bits) + ", "; }
std::string Label(const std::string& name) { return "\"label\": \"" + name + "\", "; }

std::vector<TAGMapLink> MapLinks(const std::vector<qortest::TRingLink>& links)
{
    std::vector<TAGMapLink> out;
    for (const qortest::TRingLink& l : links)
        out.push_back({l.name, l.metres, l.start, l.end, l.extra, l.drawType});
    return out;
}

// The four-arm ring of 120 m: south (the entry), east, north, west.
TRing FourArms()
{
    TRing r;
    r.arms = {{"south", 0}, {"east", 30}, {"north", 60}, {"west", 90}};
    return r;
}

class RoundaboutTest : public qortest::TAGBuilderMapTest<> {
protected:
    void OpenRing(const TRing& ring)
    {
        m_ring = ring;
        Open(MapLinks(ring.Links()));
    }
    // The route from the first arm round the ring to the named arm; the first arm's link.
    CAGBuilder::TLinkIter Route(const std::string& out, uint16 waypointOnRing = IRCLink::kNoWaypoint)
    {
        const TArm* exit = nullptr;
        for (const TArm& a : m_ring.arms)
            if (a.name == out)
                exit = &a;
        EXPECT_NE(exit, nullptr) << out;
        AddLink(m_ring.arms.front().name, true);
        const size_t last = exit ? m_ring.NodeOf(exit->at) : 0;
        for (size_t k = 0; k < last; ++k)
            AddLink("r" + std::to_string(k), false, k == 0 ? waypointOnRing : IRCLink::kNoWaypoint);
        AddLink(out);
        m_lastRing = last;
        return m_route->GetRCData()->m_links.begin();
    }
    // The entry, read as the route travels it, and the named exit; false when a read fails.
    bool Ends(const std::string& out, TAGBLinkAttribute& in, TAGBLinkAttribute& exit)
    {
        in.m_uuid = Id(m_ring.arms.front().name);
        in.m_bReversed = true;
        exit.m_uuid = Id(out);
        return m_builder->GetAGLinkAttribute(in, nullptr) && m_builder->GetAGLinkAttribute(exit, nullptr);
    }
    // The route to out and its roundabout model; inside as the driver would get it.
    bool Roundabout(const std::string& out, CRDAbstractGeometry& model, bool& inside)
    {
        CAGBuilder::TLinkIter it = Route(out);
        return m_builder->GetAGForRoundabouts(it, &model, inside);
    }
    const CRDAbstractGeometry* LastModel(size_t link) const
    {
        const pz::deque<CRDAbstractGeometry*>* models = Link(link)->GetAbstractGeometries();
        return models && !models->empty() ? models->back() : nullptr;
    }
    static const CRDAbstractGeometryItem* RouteArm(const CRDAbstractGeometry& model)
    {
        for (const IRDAbstractGeometryItem* item : model.m_items)
            if (item->GetShapeType() == 0)
                return static_cast<const CRDAbstractGeometryItem*>(item);
        return nullptr;
    }

    TRing m_ring;
    size_t m_lastRing = 0;
};

// The models of a plain ring: the exit number in both, the route's arc from slot 6 to the exit's
// slot with the arrows of the entering and of the leaving side, the headings at the ring.
TEST_F(RoundaboutTest, BothModelsOfPlainRings)
{
    TRing six;
    six.width = six.height = 40.0;
    six.arms = {{"south", 0}, {"east", 40}, {"north1", 70}, {"north2", 90}, {"west", 120}, {"southWest", 150}};
    struct Case {
        const char* what;
        TRing ring;
        const char* out;
        int exit;
        int exitSlot;
        double exitHeading;
        // The other roads' slots (neither the entry nor the exit), with how many share each.
        std::vector<std::pair<int, int>> streets;
    } cases[] = {
        {"four arms, left at the third exit", FourArms(), "west", 3, 9, -90.0, {{3, 1}, {12, 1}}},
        {"four arms, right at the first exit", FourArms(), "east", 1, 3, 90.0, {{12, 1}, {9, 1}}},
        {"four arms, ahead at the second exit", FourArms(), "north", 2, 12, 0.0, {{3, 1}, {9, 1}}},
        {"six arms, the fourth exit", six, "west", 4, 9, -90.0, {{3, 1}, {12, 2}, {7, 1}}},
        // Behind the entry on the left: the heading from the entry is clamped to 165 degrees.
        {"six arms, the fifth exit", six, "southWest", 5, 7, 180.0, {{3, 1}, {12, 2}, {9, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRing(c.ring);
        CRDAbstractGeometry model;
        bool inside = false;
        ASSERT_TRUE(Roundabout(c.out, model, inside));
        EXPECT_TRUE(inside);
        const CRDAbstractGeometry* second = LastModel(m_lastRing);
        ASSERT_NE(second, nullptr);
        TAGBLinkAttribute in, out;
        ASSERT_TRUE(Ends(c.out, in, out));
        TAGBLinkInfo outInfo;
        outInfo.m_attributes = out;
        m_builder->GetAngleBetweenLinks(in, outInfo);
        const uint32 arrowTypes[2] = {1, 2};
        const CRDAbstractGeometry* models[2] = {&model, second};
        for (int k = 0; k < 2; ++k) {
            const CRDAbstractGeometry& m = *models[k];
            EXPECT_EQ(int(m.m_roundaboutExit), c.exit);
            EXPECT_EQ(m.m_anchorType, 1u);
            EXPECT_EQ(m.m_driveSide, 1u);
            EXPECT_EQ(m.m_roundaboutKind, 0u);
            EXPECT_NEAR(m.m_exitHeading, c.exitHeading, 1.0);
            const CRDAbstractGeometryItem* arm = RouteArm(m);
            ASSERT_NE(arm, nullptr);
            EXPECT_EQ(arm->m_shapeForm, uint32(CRDAbstractGeometryItem::SF_CircleSegment));
            EXPECT_EQ(arm->m_arrowType, arrowTypes[k]);
            EXPECT_EQ(arm->m_restrictionType, 0u);
            EXPECT_EQ(arm->m_beginSlot, 6);
            EXPECT_EQ(arm->m_beginSlot2, 255);
            EXPECT_EQ(int(arm->m_endSlot), c.exitSlot);
            EXPECT_EQ(arm->m_slotAllocation, 1);
            EXPECT_EQ(int(arm->m_beginArrowDirection), m_builder->GetArrowDirection(in.m_dFarHeading15, 6, true));
            EXPECT_EQ(int(arm->m_endArrowDirection),
                      m_builder->GetArrowDirection(outInfo.m_dTurnAngle, uint8(c.exitSlot), false));
            std::vector<std::pair<int, int>> streets;
            for (const IRDAbstractGeometryItem* item : m.m_items)
                if (item->GetShapeType() == 1)
                    streets.emplace_back(item->GetBeginSlot(false), item->GetSlotAllocation());
            EXPECT_EQ(streets, c.streets);
        }
        // Entered northwards; both take the heading at the end of the last ring link.
        TAGBLinkAttribute ring;
        ring.m_uuid = Id("r" + std::to_string(m_lastRing - 1));
        ASSERT_TRUE(m_builder->GetAGLinkAttribute(ring, nullptr));
        EXPECT_EQ(model.m_entryHeading, ring.m_dFarHeadingSkip);
        EXPECT_EQ(second->m_entryHeading, ring.m_dFarHeadingSkip);
        Close();
    }
}

// What the ring walk finds: the arms in ring order with their keys, the connection type, and the
// walk's failures, which leave the driver's model reset.
TEST_F(RoundaboutTest, RingWalk)
{
    TRing island = FourArms();
    // A one-way road into the island at the node where the ring closes.
    island.arms.push_back({"island", 0, TArm::Island});
    TRing islandExit = FourArms();
    islandExit.arms.push_back({"islandExit", 60, TArm::Island});
    TRing flagged = FourArms();
    flagged.ringExtra = "";
    struct Case {
        const char* what;
        TRing ring;
        const char* out;
        uint32 type;
        bool modelled;
        std::vector<std::pair<std::string, double>> arms;
    } cases[] = {
        {"a plain ring", FourArms(), "west", 0, true, {{"east", 30}, {"north", 60}, {"west", 90}, {"south", 120}}},
        {"a road into the island at the closing node", island, "west", 3, true,
         {{"east", 30}, {"north", 60}, {"west", 90}, {"south", 120}}},
        {"the route leaves into the island", islandExit, "islandExit", 4, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRing(c.ring);
        CAGBuilder::TLinkIter it = Route(c.out);
        TAGBLinkAttribute in, out;
        ASSERT_TRUE(Ends(c.out, in, out));
        TAGBLinkInfo::list arms;
        CRDAbstractGeometry::ECTFType type = CRDAbstractGeometry::eCTFNone;
        const double length = m_builder->GetAGRoundaboutLinksAndDistance(in, out, arms, it + 1, type);
        EXPECT_EQ(uint32(type), c.type);
        EXPECT_EQ(length, c.modelled ? c.ring.Perimeter() : 0.0);
        if (c.modelled) {
            ASSERT_EQ(arms.size(), c.arms.size());
            for (size_t k = 0; k < arms.size(); ++k) {
                EXPECT_EQ(arms[k].m_attributes.m_uuid, Id(c.arms[k].first)) << k;
                EXPECT_EQ(arms[k].m_dSortKey, c.arms[k].second) << k;
            }
        }

        CRDAbstractGeometry model;
        model.m_items.push_back(new CRDAbstractGeometryItem());
        bool inside = true;
        ASSERT_TRUE(m_builder->GetAGForRoundabouts(it, &model, inside));
        EXPECT_EQ(inside, c.modelled);
        EXPECT_EQ(model.m_roundaboutKind, c.type);
        EXPECT_EQ(model.m_anchorType, c.modelled ? 1u : 0u);
        EXPECT_EQ(LastModel(m_lastRing) != nullptr, c.modelled);
        if (!c.modelled) {
            EXPECT_TRUE(model.m_items.empty());
        }
        Close();
    }
}

// A lead-in marked as ring that is not part of the loop: the walk starts over where it meets the
// loop again, and the ring is the loop alone.
TEST_F(RoundaboutTest, LoopThatDoesNotPassTheStart)
{
    TRing ring = FourArms();
    std::vector<TAGMapLink> links = MapLinks(ring.Links());
    // "lead" runs from the south arm's far end... into the ring's entry node as a ring link.
    for (TAGMapLink& l : links) {
        if (l.name == "r3")
            l.end.push_back("lead");
        if (l.name == "r0")
            l.start.push_back("lead");
        if (l.name == "south")
            l.start.push_back("lead");
    }
    links.push_back({"lead", {{0, -30}, {0, 0}}, {"approach"}, {"r3", "r0", "south"},
                     "\"oneWay\": 1, " + Master(kRoundabout), 9});
    links.push_back({"approach", {{0, -100}, {0, -30}}, {}, {"lead"}, "\"oneWay\": 1, "});
    m_ring = ring;
    Open(links);
    AddLink("approach");
    AddLink("lead");
    AddLink("r0");
    AddLink("r1");
    AddLink("r2");
    AddLink("west");
    TAGBLinkAttribute in, out;
    in.m_uuid = Id("approach");
    out.m_uuid = Id("west");
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(in, nullptr));
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(out, nullptr));
    TAGBLinkInfo::list arms;
    CRDAbstractGeometry::ECTFType type = CRDAbstractGeometry::eCTFNone;
    const double length =
        m_builder->GetAGRoundaboutLinksAndDistance(in, out, arms, m_route->GetRCData()->m_links.begin() + 1, type);
    EXPECT_EQ(length, ring.Perimeter());
    std::vector<uint64> ids;
    for (const TAGBLinkInfo& a : arms)
        ids.push_back(a.m_attributes.m_uuid);
    // The south arm is an enterable road where the loop closes: it leads the list at key 0.
    EXPECT_EQ(ids, (std::vector<uint64>{Id("south"), Id("east"), Id("north"), Id("west")}));
    ASSERT_EQ(arms.size(), 4u);
    EXPECT_EQ(arms[0].m_dSortKey, 0.0);
    EXPECT_EQ(arms[1].m_dSortKey, 30.0);
}

// A first link that is no ring link fails the walk with the logged id.
TEST_F(RoundaboutTest, WalkFromALinkOffTheRingFails)
{
    OpenRing(FourArms());
    AddLink("south", true);
    AddLink("east");
    TAGBLinkAttribute in;
    in.m_uuid = Id("south");
    in.m_bReversed = true;
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(in, nullptr));
    qortest::ScopedCaptureLog log;
    TAGBLinkInfo::list arms;
    CRDAbstractGeometry::ECTFType type = CRDAbstractGeometry::eCTFNone;
    EXPECT_EQ(m_builder->GetAGRoundaboutLinksAndDistance(in, in, arms, m_route->GetRCData()->m_links.begin() + 1, type),
              0.0);
    // The id in decimal.
    const std::string text = "<Routing><CAGBuilder::GetAGRoundaboutLinksAndDistance> GetAbstractGeometry(): "
                             "Roundabout check(" +
                             std::to_string(Id("east")) + ") failed! ";
    EXPECT_EQ(log.Matching(text).size(), 1u) << text;
}

// Rings the model cannot show: the driver's model is reset with connection type 4, nothing stays
// on the last ring link, and the driver may go on (true).
TEST_F(RoundaboutTest, RoundaboutsThatAreNotModelled)
{
    struct Case {
        const char* what;
        std::string outExtra;
        int outDrawType;
        bool waypointOnRing;
        bool endsOnRing;
    } cases[] = {
        // Draw type 15 is class 18; attributes 512 close it to cars.
        {"an exit closed to cars, class 18", "\"attributes\": 512, ", 15, false, false},
        {"an exit with flag 15", Master(kFlag15), 6, false, false},
        {"a waypoint on a ring link", "", 6, true, false},
        // Its last link is no arm of the ring: no exit slot.
        {"the route ends on the ring", "", 6, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRing ring = FourArms();
        ring.arms[3].extra = c.outExtra;
        ring.arms[3].drawType = c.outDrawType;
        OpenRing(ring);
        // Cars, as Build sets it.
        m_builder->m_nModeAccessMask = 0x0200;
        if (c.waypointOnRing)
            AddWaypoint("r0");
        CAGBuilder::TLinkIter it = Route("west", c.waypointOnRing ? 0 : IRCLink::kNoWaypoint);
        if (c.endsOnRing) {
            // Without its exit: the last ring link serves as the exit.
            delete m_route->GetRCData()->m_links.back();
            m_route->GetRCData()->m_links.pop_back();
        }
        CRDAbstractGeometry model;
        model.m_items.push_back(new CRDAbstractGeometryItem());
        model.m_anchorType = 2;
        bool inside = true;
        ASSERT_TRUE(m_builder->GetAGForRoundabouts(it, &model, inside));
        EXPECT_FALSE(inside);
        EXPECT_EQ(model.m_roundaboutKind, 4u);
        EXPECT_TRUE(model.m_items.empty());
        EXPECT_EQ(model.m_anchorType, 0u);
        EXPECT_EQ(LastModel(m_lastRing), nullptr);
        Close();
    }
}

// Only a link that cannot be read answers false: here the entering link, a record past the
// tile's end.
TEST_F(RoundaboutTest, UnreadableLinkAnswersFalse)
{
    OpenRing(FourArms());
    CAGBuilder::TLinkIter it = Route("west");
    static_cast<CRCLink*>(*it)->m_uuid = (Id("south") >> 32) << 32 | 0x00FFFFF0u;
    CRDAbstractGeometry model;
    bool inside = false;
    EXPECT_FALSE(m_builder->GetAGForRoundabouts(it, &model, inside));
}

// The exit count: arms up to the route's exit that may be left, once per key, minor roads only
// after a minor entry.
TEST_F(RoundaboutTest, ExitCount)
{
    // Draw type 14 is class 12, a minor road for cars.
    auto ring = [](std::vector<TArm> arms) {
        TRing r;
        r.width = 60.0;
        r.height = 40.0;
        r.arms = arms;
        return r;
    };
    struct Case {
        const char* what;
        TRing ring;
        const char* out;
        int exit;
    } cases[] = {
        {"the first arm is the exit", ring({{"in", 0}, {"a", 40}, {"b", 70}}), "a", 1},
        {"an entrance never counts", ring({{"in", 0}, {"a", 40, TArm::Entrance}, {"b", 70}}), "b", 1},
        {"a minor road after a major entry", ring({{"in", 0}, {"a", 40, TArm::TwoWay, "", 14}, {"b", 70}}), "b", 1},
        {"a minor road after a minor entry",
         ring({{"in", 0, TArm::TwoWay, "", 14}, {"a", 40, TArm::TwoWay, "", 14}, {"b", 70}}), "b", 2},
        // Keys are whole metres: an arm 127 m along counts like any other.
        {"the first exit 127 m along", ring({{"in", 0}, {"a", 127}, {"b", 160}}), "b", 2},
        // Draw type 15 is class 18; attributes 512 close it to cars: not an arm of the ring.
        {"a road closed to cars above class 15",
         ring({{"in", 0}, {"a", 40, TArm::TwoWay, "\"attributes\": 512, ", 15}, {"b", 70}}), "b", 1},
        {"a road closed to cars of class 15",
         ring({{"in", 0}, {"a", 40, TArm::TwoWay, "\"attributes\": 512, ", 7}, {"b", 70}}), "b", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRing(c.ring);
        m_builder->m_nModeAccessMask = 0x0200;
        CRDAbstractGeometry model;
        bool inside = false;
        ASSERT_TRUE(Roundabout(c.out, model, inside));
        EXPECT_TRUE(inside);
        EXPECT_EQ(int(model.m_roundaboutExit), c.exit);
        Close();
    }
}

// A divided road: its exit and entrance carriageways, one name, join 10 m apart (exit first) on a
// ring whose last arm joins 100 m along (K = 5): they meet at the midpoint, the entrance absorbed,
// and the road counts as one exit.
TEST_F(RoundaboutTest, DividedRoadMeetingTheRing)
{
    TRing r;
    r.width = 20.0;
    r.height = 30.0;
    r.arms = {{"in", 0},
              {"mainOut", 20, TArm::Exit, Label("Main St") + Master(kMultiply)},
              {"mainIn", 30, TArm::Entrance, Label("Main St") + Master(kMultiply)},
              {"north", 50},
              {"west", 75}};
    OpenRing(r);
    CAGBuilder::TLinkIter it = Route("west");
    TAGBLinkInfo in, out;
    in.m_attributes.m_uuid = Id("in");
    in.m_attributes.m_bReversed = true;
    out.m_attributes.m_uuid = Id("west");
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(in));
    ASSERT_TRUE(m_builder->GetAGLinkAttribute(out));
    TAGBLinkInfo::list arms;
    CRDAbstractGeometry::ECTFType type = CRDAbstractGeometry::eCTFNone;
    ASSERT_EQ(m_builder->GetAGRoundaboutLinksAndDistance(in.m_attributes, out.m_attributes, arms, it + 1, type), 100.0);
    double angle = 0.0;
    ASSERT_TRUE(m_builder->CollapseRoundaboutEntranceExitPairs(arms, in, angle));
    const TAGBLinkInfo *exit = nullptr, *entrance = nullptr;
    for (const TAGBLinkInfo& a : arms) {
        if (a.m_attributes.m_uuid == Id("mainOut"))
            exit = &a;
        if (a.m_attributes.m_uuid == Id("mainIn"))
            entrance = &a;
    }
    ASSERT_TRUE(exit && entrance);
    EXPECT_TRUE(exit->m_bCollapsed && entrance->m_bCollapsed && entrance->m_bEntranceAbsorbed);
    EXPECT_FALSE(exit->m_bEntranceAbsorbed);
    EXPECT_EQ(exit->m_dSortKey, 25.0);
    EXPECT_EQ(entrance->m_dSortKey, 25.0);
    const pz::Vec2<int> a = exit->m_attributes.m_nearPoint, b = entrance->m_attributes.m_nearPoint;
    EXPECT_EQ(exit->m_collapsePoint.x, (a.x + b.x) / 2);
    EXPECT_EQ(exit->m_collapsePoint.y, (a.y + b.y) / 2);
    EXPECT_EQ(entrance->m_collapsePoint.x, exit->m_collapsePoint.x);
    EXPECT_EQ(entrance->m_collapsePoint.y, exit->m_collapsePoint.y);

    CRDAbstractGeometry model;
    bool inside = false;
    ASSERT_TRUE(m_builder->GetAGForRoundabouts(it, &model, inside));
    EXPECT_TRUE(inside);
    // The divided road, north, then west.
    EXPECT_EQ(int(model.m_roundaboutExit), 3);
}

// The flag-3 ring links mark the model.
TEST_F(RoundaboutTest, RingLinkWithFlag3MarksTheModel)
{
    TRing r = FourArms();
    r.ringExtra = "";
    std::vector<TAGMapLink> links = MapLinks(r.Links());
    for (TAGMapLink& l : links)
        if (l.name == "r1")
            l.extra = "\"oneWay\": 1, " + Master(kRoundabout | kFlag3);
    m_ring = r;
    Open(links);
    CAGBuilder::TLinkIter it = Route("west");
    CRDAbstractGeometry model;
    bool inside = false;
    ASSERT_TRUE(m_builder->GetAGForRoundabouts(it, &model, inside));
    EXPECT_EQ(model.m_roundaboutKind, 1u);
    EXPECT_EQ(int(model.m_roundaboutExit), 3);
}

// The driver through a roundabout: the entering link takes the first model after its waypoint's,
// the last ring link the second, the links between none; a ring that cannot be modelled leaves
// no roundabout model anywhere, and its links are walked as any others.
TEST_F(RoundaboutTest, BuildThroughARoundabout)
{
    struct Case {
        const char* what;
        std::string exitExtra;
        int exitDrawType;
        bool modelled;
    } cases[] = {
        {"a plain ring", "", 6, true},
        {"an exit with flag 15", Master(kFlag15), 6, false},
        {"an exit closed to cars, class 18", "\"attributes\": 512, ", 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRing ring = FourArms();
        ring.arms[3].extra = c.exitExtra;
        ring.arms[3].drawType = c.exitDrawType;
        OpenRing(ring);
        AddWaypoint("south");
        AddWaypoint("west");
        AddLink("south", true, 0);
        for (const char* r : {"r0", "r1", "r2"})
            AddLink(r);
        AddLink("west", false, 1);
        ASSERT_TRUE(m_builder->Build());
        auto roundaboutModels = [&](size_t i) {
            std::vector<const CRDAbstractGeometry*> out;
            if (const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries())
                for (const CRDAbstractGeometry* m : *models)
                    if (m->m_anchorType == 1)
                        out.push_back(m);
            return out;
        };
        const std::vector<const CRDAbstractGeometry*> first = roundaboutModels(0), last = roundaboutModels(3);
        EXPECT_EQ(first.size(), c.modelled ? 1u : 0u);
        EXPECT_EQ(last.size(), c.modelled ? 1u : 0u);
        if (!c.modelled) {
            // The ring's links are then ordinary links of the route.
            for (size_t i = 1; i < 3; ++i)
                EXPECT_TRUE(roundaboutModels(i).empty()) << i;
        } else if (first.size() == 1 && last.size() == 1) {
            // Skipped inside the ring.
            EXPECT_EQ(Link(1)->GetAbstractGeometries(), nullptr);
            EXPECT_EQ(Link(2)->GetAbstractGeometries(), nullptr);
            EXPECT_EQ(first[0]->m_roundaboutExit, 3);
            EXPECT_EQ(last[0]->m_roundaboutExit, 3);
            const CRDAbstractGeometryItem* a = RouteArm(*first[0]);
            const CRDAbstractGeometryItem* b = RouteArm(*last[0]);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->m_arrowType, 1u);
            EXPECT_EQ(b->m_arrowType, 2u);
        }
        Close();
    }
}

// Collapsing and slots on arm lists made by hand: keys in metres, headings at the ring.
TAGBLinkInfo Arm(uint64 id, double key, bool entrance, double heading, const char* name = nullptr,
                 bool left = false, pz::Vec2<int> point = {0, 0})
{
    TAGBLinkInfo a;
    a.m_attributes.m_uuid = id;
    a.m_dSortKey = key;
    a.m_attributes.m_bNoEntry = entrance;
    a.m_attributes.m_dNearHeading = a.m_attributes.m_dNearHeading15 = a.m_attributes.m_dNearHeading50 = heading;
    a.m_attributes.m_bLeftDriveSide = left;
    a.m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(10);
    a.m_attributes.m_nearPoint = point;
    if (name) {
        DBReader::TLinkName n;
        n.m_strName = pz::StringW(name);
        a.m_attributes.m_names.push_back(n);
    }
    return a;
}

class RoundaboutArmsTest : public qortest::PlatformTest {
protected:
    CAGBuilder m_builder{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
};

TEST_F(RoundaboutArmsTest, CollapseEntranceExitPairs)
{
    struct Case {
        const char* what;
        double exitKey, entranceKey;
        const char *exitName, *entranceName;
        double exitHeading, entranceHeading;
        bool left;
        bool collapses;
    } cases[] = {
        {"one name, 10 m apart (K 5)", 20, 30, "Main", "Main", 90, 90, false, true},
        {"one of them named, 30 m apart (K 15)", 20, 50, "Main", nullptr, 90, 90, false, true},
        {"one of them named, 32 m apart (K 16)", 20, 52, "Main", nullptr, 90, 90, false, false},
        {"one name, 50 m apart (K 25)", 20, 70, "Main", "Main", 90, 90, false, true},
        {"one name, 52 m apart (K 26)", 20, 72, "Main", "Main", 90, 90, false, false},
        // Half the heading difference against the drive side: 22.5 for trust 1, 35 above.
        {"trust 1, the entrance 44 degrees left", 20, 30, "Main", nullptr, 90, 46, false, true},
        {"trust 1, the entrance 46 degrees left", 20, 30, "Main", nullptr, 90, 44, false, false},
        {"trust 1, the entrance 46 degrees right", 20, 30, "Main", nullptr, 90, 136, false, true},
        {"trust 3, the entrance 68 degrees left", 20, 30, "Main", "Main", 90, 22, false, true},
        {"trust 3, the entrance 72 degrees left", 20, 30, "Main", "Main", 90, 18, false, false},
        {"left-hand, trust 1, the entrance 46 degrees right", 20, 30, "Main", nullptr, 90, 136, true, false},
        {"left-hand, trust 1, the entrance 46 degrees left", 20, 30, "Main", nullptr, 90, 44, true, true},
        {"the same node", 30, 30, "Main", "Main", 90, 90, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAGBLinkInfo::list arms;
        arms.push_back(Arm(1, c.exitKey, false, c.exitHeading, c.exitName, c.left, {1000, 0}));
        arms.push_back(Arm(2, c.entranceKey, true, c.entranceHeading, c.entranceName, c.left, {1200, 100}));
        arms.push_back(Arm(3, 80, false, 0, nullptr, c.left));
        // The entry, of another class than the exit before it: no pair there.
        arms.push_back(Arm(4, 100, true, 180, nullptr, c.left));
        arms.back().m_attributes.m_eClass = IRDRouteLinkAttributes::EClass(0);
        double angle = 7.0;
        ASSERT_TRUE(m_builder.CollapseRoundaboutEntranceExitPairs(arms, arms[3], angle));
        EXPECT_EQ(angle, 0.0);
        const TAGBLinkInfo* exit = nullptr;
        const TAGBLinkInfo* entrance = nullptr;
        for (const TAGBLinkInfo& a : arms) {
            if (a.m_attributes.m_uuid == 1)
                exit = &a;
            if (a.m_attributes.m_uuid == 2)
                entrance = &a;
        }
        ASSERT_TRUE(exit && entrance);
        EXPECT_EQ(exit->m_bCollapsed, c.collapses);
        EXPECT_EQ(entrance->m_bCollapsed, c.collapses);
        EXPECT_EQ(entrance->m_bEntranceAbsorbed, c.collapses);
        EXPECT_FALSE(exit->m_bEntranceAbsorbed);
        const double mid = (c.exitKey + c.entranceKey) / 2.0;
        EXPECT_EQ(exit->m_dSortKey, c.collapses ? mid : c.exitKey);
        EXPECT_EQ(entrance->m_dSortKey, c.collapses ? mid : c.entranceKey);
        if (c.collapses) {
            // Both meet at the midpoint of their ends at the ring, headed between the two.
            for (const TAGBLinkInfo* a : {exit, entrance}) {
                EXPECT_EQ(a->m_collapsePoint.x, 1100);
                EXPECT_EQ(a->m_collapsePoint.y, 50);
                EXPECT_NEAR(a->m_dCollapseHeading, (c.exitHeading + c.entranceHeading) / 2.0, 1e-9);
            }
        }
        // The other arms stay as they were.
        EXPECT_FALSE(arms[2].m_bCollapsed || arms[3].m_bCollapsed);
    }
}

// Every arm joins where the ring starts (the last arm's key is 0): nothing collapses, and the
// pair test does not divide by that key.
TEST_F(RoundaboutArmsTest, NoCollapseWhenEveryArmJoinsAtTheStart)
{
    TAGBLinkInfo::list arms;
    arms.push_back(Arm(1, 0, false, 90, "Main"));
    arms.push_back(Arm(2, 0, true, 90, "Main"));
    arms.push_back(Arm(3, 0, true, 180));
    double angle = 0.0;
    ASSERT_TRUE(m_builder.CollapseRoundaboutEntranceExitPairs(arms, arms[2], angle));
    for (const TAGBLinkInfo& a : arms) {
        EXPECT_FALSE(a.m_bCollapsed);
        EXPECT_EQ(a.m_dSortKey, 0.0);
    }
    TAGBLinkInfo::list none;
    EXPECT_FALSE(m_builder.CollapseRoundaboutEntranceExitPairs(none, arms[0], angle));
    EXPECT_FALSE(m_builder.AssignRoundaboutSlots(none, arms[0], angle));
}

// The last entrance pairs: the collapse angle is the half difference of the pair's headings.
TEST_F(RoundaboutArmsTest, PairAtTheRingsEndGivesTheCollapseAngle)
{
    TAGBLinkInfo::list arms;
    arms.push_back(Arm(1, 30, false, 90));
    arms.push_back(Arm(2, 90, false, 170, "Main"));
    arms.push_back(Arm(3, 100, true, -170, "Main"));
    double angle = 0.0;
    ASSERT_TRUE(m_builder.CollapseRoundaboutEntranceExitPairs(arms, arms[2], angle));
    EXPECT_TRUE(arms[1].m_bCollapsed && arms[2].m_bCollapsed);
    EXPECT_NEAR(angle, 10.0, 1e-9);
    EXPECT_EQ(arms[1].m_dSortKey, 95.0);
    EXPECT_EQ(arms[2].m_dSortKey, 95.0);
    EXPECT_NEAR(arms[1].m_dCollapseHeading, 180.0, 1e-9);
    EXPECT_NEAR(arms[2].m_dCollapseHeading, -180.0, 1e-9);
}

// Closed flag-16 arms are dropped unless every arm is one.
TEST_F(RoundaboutArmsTest, ClosedFlag16ArmsGo)
{
    auto closed = [](TAGBLinkInfo a) {
        a.m_attributes.m_bLinkFlag16 = a.m_attributes.m_bRestrictedAccess = true;
        a.m_attributes.m_bFreeAccess = false;
        return a;
    };
    TAGBLinkInfo::list arms = {Arm(1, 30, false, 90), closed(Arm(2, 60, false, 0)), Arm(3, 100, true, 180)};
    double angle = 0.0;
    ASSERT_TRUE(m_builder.CollapseRoundaboutEntranceExitPairs(arms, arms[2], angle));
    ASSERT_EQ(arms.size(), 2u);
    EXPECT_EQ(arms[0].m_attributes.m_uuid, 1u);
    EXPECT_EQ(arms[1].m_attributes.m_uuid, 3u);
    EXPECT_EQ(arms[1].m_nSlot, 1);

    TAGBLinkInfo::list all = {closed(Arm(1, 30, false, 90)), closed(Arm(2, 60, false, 0))};
    ASSERT_TRUE(m_builder.CollapseRoundaboutEntranceExitPairs(all, all[0], angle));
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(RoundaboutArmsTest, SlotsAndSectors)
{
    // Entered northwards at (0, 0); arms placed round the island on the unit plane.
    struct Case {
        const char* what;
        double heading;
        int slot, sector;
    } cases[] = {
        {"right", 90, 3, 4},
        {"ahead", 0, 12, 16},
        {"just right of ahead (G 374)", 14, 12, 17},
        {"G 371.25 is sector 17, not 1", 11.25, 12, 17},
        {"G 371 is sector 16", 11, 12, 16},
        {"G 15 is slot 1", 15, 1, 1},
        {"left", -90, 9, 12},
        {"back", 180, 6, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAGBLinkInfo in = Arm(9, 100, false, 180, nullptr, false, {0, 0});
        in.m_attributes.m_dFarHeading = 0.0;
        in.m_attributes.m_dNearHeading = 0.0;
        in.m_attributes.m_dFarHeading = 0.0;
        TAGBLinkInfo::list arms = {Arm(1, 30, false, c.heading, nullptr, false, {5000, 5000})};
        arms[0].m_dCollapseHeading = c.heading;
        arms[0].m_collapsePoint = {5000, 5000};
        arms[0].m_attributes.m_dFarHeading = c.heading;
        ASSERT_TRUE(m_builder.AssignRoundaboutSlots(arms, in, 0.0));
        EXPECT_EQ(int(arms[0].m_nSlot), c.slot);
        EXPECT_EQ(int(arms[0].m_nFineSlot), c.sector);
    }
}

// Later arms never turn back past an earlier one: the minimum so far for right-hand traffic, the
// maximum for left-hand; an arm at the entry point sits at slot 6.
TEST_F(RoundaboutArmsTest, LaterArmsAreLimitedByTheEarlierOnes)
{
    struct Case {
        const char* what;
        bool left;
        std::vector<double> headings;
        std::vector<int> slots;
    } cases[] = {
        {"right-hand, in order", false, {90, 0, -90}, {3, 12, 9}},
        {"right-hand, a later arm to the right of an earlier one", false, {0, 60, -90}, {12, 12, 9}},
        {"left-hand, in order", true, {-90, 0, 90}, {9, 12, 3}},
        {"left-hand, a later arm to the left of an earlier one", true, {0, -60, 90}, {12, 12, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAGBLinkInfo in = Arm(9, 100, true, 180, nullptr, c.left, {0, 0});
        in.m_attributes.m_dFarHeading = in.m_attributes.m_dNearHeading = 0.0;
        TAGBLinkInfo::list arms;
        for (size_t k = 0; k < c.headings.size(); ++k) {
            arms.push_back(Arm(k + 1, 30.0 * double(k + 1), false, c.headings[k], nullptr, c.left,
                               {int(1000 * (k + 1)), 3000}));
            arms.back().m_dCollapseHeading = c.headings[k];
            arms.back().m_collapsePoint = arms.back().m_attributes.m_nearPoint;
            arms.back().m_attributes.m_dFarHeading = c.headings[k];
        }
        // The entry itself, last in ring order, where the route came in.
        arms.push_back(in);
        arms.back().m_dCollapseHeading = 180.0;
        arms.back().m_collapsePoint = {0, 0};
        ASSERT_TRUE(m_builder.AssignRoundaboutSlots(arms, in, 0.0));
        for (size_t k = 0; k < c.slots.size(); ++k)
            EXPECT_EQ(int(arms[k].m_nSlot), c.slots[k]) << k;
        EXPECT_EQ(arms.back().m_nSlot, 6);
        EXPECT_EQ(arms.back().m_nFineSlot, 8);
    }
}

} // namespace RouteAbstractGeometryBuilderRoundabouts_test
} // namespace
