// The description tree: each record's defaults, the destination remainders cached on first ask,
// the junction model's intermediate turns taken from a route link, a route link's reset and
// making, the index walk over the tree's links, and the text fixture with its shape check.
#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteDescriptionImpl_test {

using DescriptionTree = qortest::PlatformTest;
using DescriptionRouteLink = qortest::PlatformTest;

// Empty means all four edges at zero, which is what a new or reset record holds. A box of no size
// elsewhere does not count.
bool Empty(const pz::Envelope<int>& e) { return e.left == 0 && e.top == 0 && e.right == 0 && e.bottom == 0; }

// All values are widened to uint64 so that one table can hold flags, enums, colours and ids. A
// flag becomes 0 or 1, and the arrow indices go through int64 first so that -1 is compared with
// all its bits.
TEST_F(DescriptionTree, Defaults)
{
    const CRouteDescription description;
    const CRDSegment segment;
    // The two remainders are checked through their fields, not with GetNextDestinationTD(true) or
    // its final counterpart, because asking for a remainder fills the cache and would hide the
    // default.
    const CRDRouteElement element;
    const CRDRouteLink link;
    const CRDGuidance guidance;

    const struct {
        const char* what;
        uint64 value, expected;
    } cases[] = {
        {"description: provider", description.GetMapProvider(), 15},
        {"description: map UUID", description.GetMapUUID(), ~uint64(0)},
        {"description: valid", description.IsValid(), false},
        {"description: terrain profile", description.GetTerrainProfile() != nullptr, false},
        {"description: total valid", description.GetTimeDistance().IsValid(), false},
        {"description: costs", description.GetIncursCosts(), false},
        {"description: max coordinates", description.GetRouteLinkMaxNumberOfCoordinates(), 0},
        {"description: links", description.GetRouteLinksCount(), 0},
        {"description: box empty", Empty(description.GetEnvelopeIN()), true},
        {"segment: type", uint64(segment.GetSegmentType()), 5},
        {"segment: significant", segment.GetIsSignificant(), true},
        {"segment: costs", segment.GetIncursCosts(), false},
        {"segment: departure", segment.GetDeparture() != nullptr, false},
        {"segment: total valid", segment.GetTimeDistance().IsValid(), false},
        {"element: valid", element.IsValid(), false},
        {"element: direction", element.m_guidance.GetGuidanceDirection().GetDirection(), 26},
        {"element: type", uint64(element.GetElementType()), 5},
        {"element: total valid", element.GetTimeDistance().IsValid(), false},
        {"element: next destination valid", element.GetNextDestinationTD(false).IsValid(), false},
        {"element: next remainder valid", element.m_nextDestinationRemainder.IsValid(), false},
        {"element: final destination valid", element.GetFinalDestinationTD(false).IsValid(), false},
        {"element: final remainder valid", element.m_finalDestinationRemainder.IsValid(), false},
        {"link: UUID", link.GetUUID(), ~uint64(0)},
        {"link: type", uint64(link.GetLinkType()), 6},
        {"link: recalculation allowed", link.GetRecalculationAllowed(), true},
        {"link: inverse", link.GetInverse(), false},
        {"link: arrow start", uint64(int64(link.m_arrowStartIndex)), uint64(int64(-1))},
        {"link: arrow end", uint64(int64(link.m_arrowEndIndex)), uint64(int64(-1))},
        {"link: fill colour", link.GetCustomFillColor(), 0xFFFFFFFFu},
        {"link: outline colour", link.GetCustomOutlineColor(), 0xFF000000u},
        {"link: turn cost", uint64(link.GetTurnCost()), 0},
        {"link: intermediate", link.GetIntermediate(), 0},
        {"link: traffic impact", link.GetTrafficImpact(), 0},
        {"link: total valid", link.GetTimeDistance().IsValid(), false},
        {"link: next element valid", link.GetNextRouteElementTD().IsValid(), false},
        {"link: attributes reset (class)", link.GetAttributes().GetClass(), 30},
        {"guidance: motorway access", guidance.GetMotorwayAccess(), 3},
        {"guidance: direction", guidance.GetGuidanceDirection().GetDirection(), 26},
        {"guidance: extension", guidance.GetGuidanceDirection().GetExtension(), 19},
        {"guidance: exit", guidance.GetGuidanceDirection().GetRoundaboutExit(), 0},
        {"guidance: valid", guidance.IsValid(), false},
        {"guidance: signs", guidance.HasSigns(), false},
        {"guidance: attributes reset (drive side)", guidance.GetAttributes().GetDriveSide(), 2},
        {"guidance: coordinate valid", guidance.m_coordinate.IsValid(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    // The heading is a double and is compared outside the table, where a cast to uint64 would cut
    // off a fraction.
    EXPECT_EQ(guidance.GetHeading(), 0.0);
    EXPECT_TRUE(link.GetGeometryRaw().empty());
    EXPECT_TRUE(Empty(link.GetEnvelopeIN()));
}

// Time comes first, in seconds, then distance in metres. Both arguments have the same type, so
// swapping them would compile.
void Set(CRDTimeDistance& td, uint32 timeS, uint32 distanceM) { td.Assign(timeS, distanceM); }

// The remainder is the stored distance to the destination minus the element's own: 600 - 100 = 500
// s and 9000 - 1000 = 8000 m. It is computed at the first call with true and kept, so the fields
// have to be final before anyone asks.
TEST_F(DescriptionTree, DestinationRemaindersAreCachedOnFirstAsk)
{
    CRDRouteElement element;
    Set(element.m_nextDestinationTD, 600, 9000);
    Set(element.m_finalDestinationTD, 900, 15000);
    Set(element.m_timeDistance, 100, 1000);

    const struct {
        const char* what;
        // A pointer to the member function lets both getters run through the same checks.
        const IRDTimeDistance& (CRDRouteElement::*get)(bool) const;
        uint32 storedS, storedM, restS, restM;
    } cases[] = {
        {"next destination", &CRDRouteElement::GetNextDestinationTD, 600, 9000, 500, 8000},
        {"final destination", &CRDRouteElement::GetFinalDestinationTD, 900, 15000, 800, 14000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const IRDTimeDistance& stored = (element.*c.get)(false);
        EXPECT_EQ(stored.GetTimeS(IRDTimeDistance::ETDTAll), c.storedS);
        EXPECT_EQ(stored.GetDistanceM(IRDTimeDistance::ETDTAll), c.storedM);
        const IRDTimeDistance& rest = (element.*c.get)(true);
        EXPECT_TRUE(rest.IsValid());
        EXPECT_EQ(rest.GetTimeS(IRDTimeDistance::ETDTAll), c.restS);
        EXPECT_EQ(rest.GetDistanceM(IRDTimeDistance::ETDTAll), c.restM);
    }
    // Nothing refreshes the caches: later changes show only in the stored forms.
    Set(element.m_nextDestinationTD, 50, 60);
    Set(element.m_finalDestinationTD, 70, 80);
    Set(element.m_timeDistance, 1, 2);
    // Computed afresh, the time would now be 50 - 1 = 49 s. Getting 500 shows that the value comes
    // from the cache.
    EXPECT_EQ(element.GetNextDestinationTD(true).GetTimeS(IRDTimeDistance::ETDTAll), 500u);
    EXPECT_EQ(element.GetNextDestinationTD(true).GetDistanceM(IRDTimeDistance::ETDTAll), 8000u);
    EXPECT_EQ(element.GetFinalDestinationTD(true).GetTimeS(IRDTimeDistance::ETDTAll), 800u);
    EXPECT_EQ(element.GetNextDestinationTD(false).GetTimeS(IRDTimeDistance::ETDTAll), 50u);
    EXPECT_EQ(element.GetFinalDestinationTD(false).GetDistanceM(IRDTimeDistance::ETDTAll), 80u);
}

// The element's own unrestricted part is never set, so 300 s and 3000 m pass through unchanged.
// The restricted end gives 40 - 10 = 30 s and 400 - 100 = 300 m. Subtracting totals alone could
// not show which part had shrunk.
TEST_F(DescriptionTree, RemainderKeepsThePartsApart)
{
    // The restricted parts are subtracted part by part, and the split flag comes along.
    CRDRouteElement element;
    element.m_nextDestinationTD = CRDTimeDistance(false);
    element.m_nextDestinationTD.SetTimeS(300, CRDTimeDistance::ETDSUnrestricted);
    element.m_nextDestinationTD.SetDistanceM(3000, CRDTimeDistance::ETDSUnrestricted);
    element.m_nextDestinationTD.SetTimeS(40, CRDTimeDistance::ETDSRestrictedEnd);
    element.m_nextDestinationTD.SetDistanceM(400, CRDTimeDistance::ETDSRestrictedEnd);
    element.m_nextDestinationTD.m_bSplit = false;
    element.m_timeDistance.SetTimeS(10, CRDTimeDistance::ETDSRestrictedEnd);
    element.m_timeDistance.SetDistanceM(100, CRDTimeDistance::ETDSRestrictedEnd);
    // The parts are read as fields of the concrete record, so the interface reference the getter
    // returns is cast down.
    const CRDTimeDistance& rest = static_cast<const CRDTimeDistance&>(element.GetNextDestinationTD(true));
    EXPECT_EQ(rest.m_nUnrestrictedTimeS, 300u);
    EXPECT_EQ(rest.m_nUnrestrictedDistanceM, 3000u);
    EXPECT_EQ(rest.m_nRestrictedEndTimeS, 30u);
    EXPECT_EQ(rest.m_nRestrictedEndDistanceM, 300u);
    EXPECT_FALSE(rest.m_bSplit);
}

// A junction model whose route arm leaves at the given slot (3 right, 9 left, 12 ahead).
void RouteArm(CRDAbstractGeometry& model, uint8 endSlot)
{
    // The arm is appended to the model, so a model that is to have one route arm needs a fresh
    // guidance for each call.
    CRDAbstractGeometryItem* arm = new CRDAbstractGeometryItem;
    arm->m_shapeType = 0;
    arm->m_beginSlot = 6;
    arm->m_endSlot = endSlot;
    model.m_items.push_back(arm);
}

// The arm's slot decides first: 3 writes the link's count to the right and 9 to the left, whatever
// the guidance direction says. Only for an arm going ahead does an exit direction choose the side,
// and straight ahead writes neither.
TEST_F(DescriptionTree, JunctionModelTakesTheLinksIntermediateTurns)
{
    CRDRouteLink link;
    link.m_intermediate = 2;
    const struct {
        const char* what;
        uint8 slot;
        IRDGuidanceDirection::EDirection direction;
        bool withLink;
        uint8 left, right;
    } cases[] = {
        {"no link clears both", 3, IRDGuidanceDirection::EDRight, false, 0, 0},
        {"basic direction right", 3, IRDGuidanceDirection::EDRight, true, 7, 2},
        {"basic direction left", 9, IRDGuidanceDirection::EDLeft, true, 2, 7},
        {"basic direction left wins over an exit right", 9, IRDGuidanceDirection::EDExitRight, true, 2, 7},
        {"ahead, exit right", 12, IRDGuidanceDirection::EDExitRight, true, 7, 2},
        {"ahead, exit left", 12, IRDGuidanceDirection::EDExitLeft, true, 2, 7},
        {"ahead, straight", 12, IRDGuidanceDirection::EDStraight, true, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The guidance is made anew for each row, because the counts are written into its own
        // model and would carry over to the next.
        CRDGuidance guidance;
        RouteArm(guidance.m_abstractGeometry, c.slot);
        guidance.m_guidanceDirection.m_eDirection = c.direction;
        // 7 marks a count as untouched. The link holds 2 and a missing link writes 0, so a 7
        // afterwards means that this side was not written.
        guidance.m_abstractGeometry.m_leftIntermediateTurns = 7;
        guidance.m_abstractGeometry.m_rightIntermediateTurns = 7;
        const IRDAbstractGeometry& model = guidance.GetAbstractGeometry(c.withLink ? &link : nullptr);
        // The getter hands back the guidance's own model and not a copy, so the counts it writes
        // stay there after the call.
        ASSERT_EQ(&model, &guidance.m_abstractGeometry);
        EXPECT_EQ(model.GetLeftIntermediateTurns(), c.left);
        EXPECT_EQ(model.GetRightIntermediateTurns(), c.right);
    }
}

TEST_F(DescriptionRouteLink, ResetFreesTheCoordinatesAndKeepsTheCapacity)
{
    CRDRouteLink link;
    for (int i = 0; i < 5; ++i) {
        // The coordinates are allocated singly and handed over as plain pointers. The test does
        // not delete them.
        CCoordinate* c = new CCoordinate;
        c->AssignN(pz::Vec2<int>(i * 100, i * 50));
        link.m_geometryRaw.push_back(c);
    }
    // Reset empties the list but must keep its storage, so that a link used again can take as many
    // points without a new allocation.
    const size_t capacity = link.m_geometryRaw.capacity();
    // From here each field gets a value other than its default, so a field that Reset leaves out
    // fails its check below.
    link.m_uuid = 42;
    link.m_recalculationAllowed = false;
    link.m_linkType = 0;
    link.m_inverse = true;
    link.m_turnCost = 9;
    link.m_arrowStartIndex = 2;
    link.m_customFillColor = 0x12345678u;
    link.SetTrafficImpact(4);
    link.m_timeDistance.Assign(10, 20);
    link.m_envelope = pz::Envelope<int>(1, 2, 3, 4, false);
    link.m_attributes.SetClassFromLegacy(8);
    // The coordinates are the link's: leaking or freeing one twice shows under AddressSanitizer.
    link.Reset();
    EXPECT_TRUE(link.GetGeometryRaw().empty());
    EXPECT_EQ(link.m_geometryRaw.capacity(), capacity);
    EXPECT_EQ(link.GetUUID(), ~uint64(0));
    EXPECT_TRUE(link.GetRecalculationAllowed());
    EXPECT_EQ(link.GetLinkType(), 6u);
    EXPECT_FALSE(link.GetInverse());
    EXPECT_EQ(link.GetTurnCost(), 0);
    EXPECT_EQ(link.m_arrowStartIndex, -1);
    EXPECT_EQ(link.GetCustomFillColor(), 0xFFFFFFFFu);
    EXPECT_EQ(link.GetTrafficImpact(), 0u);
    // The valid flag and the amount are checked apart, since clearing one does not show that the
    // other was cleared.
    EXPECT_FALSE(link.GetTimeDistance().IsValid());
    EXPECT_EQ(link.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), 0u);
    EXPECT_TRUE(Empty(link.GetEnvelopeIN()));
    EXPECT_EQ(link.GetAttributes().GetClass(), IRDRouteLinkAttributes::eClassNone);
    // A link dropped with coordinates frees them too.
    CRDRouteLink* held = new CRDRouteLink;
    held->m_geometryRaw.push_back(new CCoordinate);
    // No Reset is called before this, so freeing the coordinate is up to the destructor alone.
    delete held;
}

TEST_F(DescriptionRouteLink, ProduceIsOneAllocation)
{
    // Declared outside the counting block, so the link outlives it and can be inspected once
    // counting has stopped.
    pz::shared_ptr<IRDRouteLink> link;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        link = IRDRouteLink::Produce();
        // One request means that the link and its share count lie in the same block, as with
        // make_shared; a share made from a separate new would ask twice. It also means that a new
        // link's containers allocate nothing yet.
        EXPECT_EQ(counting.Requests(), 1u);
    }
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetUUID(), ~uint64(0));
    EXPECT_EQ(link->GetLinkType(), 6u);
}

// Links of a small tree by the index walk: element 0 of each segment has none, and the walk
// runs on into the next element and segment.
TEST_F(DescriptionTree, IndexWalkRunsThroughElementsAndSegments)
{
    CRouteDescription description;
    // The nesting is segment, element, link id. Ids run from 1 in route order, so the link at walk
    // index i must have id i + 1.
    const std::vector<std::vector<std::vector<uint64>>> legs = {{{}, {1, 2}, {3}}, {{}, {4}}};
    for (const auto& leg : legs) {
        // The concrete types are built here because the test fills their fields directly.
        pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
        for (const auto& ids : leg) {
            pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
            for (uint64 id : ids) {
                pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
                link->m_uuid = id;
                element->m_routeLinks.push_back(link);
            }
            segment->m_routeElements.push_back(element);
        }
        description.m_segments.push_back(segment);
    }
    EXPECT_TRUE(description.IsValid());
    ASSERT_EQ(description.GetRouteLinksCount(), 4u);
    for (uint32 i = 0; i < 4; ++i) {
        ASSERT_NE(description.GetRouteLink(i), nullptr);
        // Index 2 is link 3, alone in its element. Index 3 is link 4 in the next segment, reached
        // by passing over that segment's empty element 0.
        EXPECT_EQ(description.GetRouteLink(i)->GetUUID(), i + 1);
    }
    // One past the last link gives a null pointer, so a caller can walk until it gets one.
    EXPECT_EQ(description.GetRouteLink(4), nullptr);
    ASSERT_EQ(description.GetSegments().size(), 2u);
    ASSERT_EQ(description.GetSegments()[0]->GetRouteElements().size(), 3u);
    EXPECT_EQ(description.GetSegments()[0]->GetRouteElements()[1]->GetRouteLinks().size(), 2u);
    EXPECT_EQ(description.GetSegments()[1]->GetRouteElements()[1]->GetRouteLinks()[0]->GetUUID(), 4u);
}

// A reader holding a level's container sees what the builders append later, at every level: the
// containers are handed out themselves, not copies or views that go stale.
TEST_F(DescriptionTree, HeldContainersSeeLaterAppends)
{
    CRouteDescription description;
    pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
    pz::shared_ptr<CRDRouteElement> element = pz::make_shared<CRDRouteElement>();
    const IRouteDescription& d = description;
    // The three references are taken while the containers are still empty. A copy would stay at
    // size 0 through everything that follows.
    const pz::deque<pz::shared_ptr<IRDSegment>>& segments = d.GetSegments();
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& elements = segment->GetRouteElements();
    const pz::deque<pz::shared_ptr<IRDRouteLink>>& links = element->GetRouteLinks();
    EXPECT_FALSE(d.IsValid());
    // Forty links make the container grow repeatedly while the reference is held.
    for (uint64 id = 1; id <= 40; ++id) {
        pz::shared_ptr<CRDRouteLink> link = pz::make_shared<CRDRouteLink>();
        link->m_uuid = id;
        element->m_routeLinks.push_back(link);
    }
    // An element without links goes in first, in the departure's place, so the filled one is at
    // index 1.
    segment->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
    segment->m_routeElements.push_back(element);
    description.m_segments.push_back(segment);
    ASSERT_EQ(links.size(), 40u);
    EXPECT_EQ(links.back()->GetUUID(), 40u);
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[1].get(), element.get());
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].get(), segment.get());
    EXPECT_TRUE(d.IsValid());
    // The shares are the tree's own: a reader's copy keeps a link alive after the tree drops it.
    const pz::shared_ptr<IRDRouteLink> kept = links.front();
    element->m_routeLinks.clear();
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(kept->GetUUID(), 1u);
}

// The text exercises each kind of record once: waypoints, a trailing remark, an element type, a
// link with every attribute, one with points only and one with none.
TEST_F(DescriptionTree, BuiltFromTextWithItsShapeChecked)
{
    const qortest::DescribedText built = qortest::DescriptionFromText(R"(
        W 52.0 13.0
        W 52.01 13.02
        S 0 1
        E 22            # the departure
        E 10 type=0
        L 0x500000003 inv t=10,2,3 d=100,20,30 cost=5 class=8 name=High_Street p=52.0,13.0 p=52.001,13.0
        L 7 p=52.001,13.0 p=52.002,13.01 p=52.003,13.02
        E 25
        L 8
    )");
    // This has to be fatal, because the description is dereferenced on the next line.
    ASSERT_EQ(built.error, "");
    const CRouteDescription& d = *built.description;
    EXPECT_TRUE(qortest::CheckShape(d).empty());
    ASSERT_EQ(d.m_segments.size(), 1u);
    // The tree stores interface pointers. The casts hold because the fixture builds these concrete
    // types, whose fields are checked below.
    const CRDSegment& segment = static_cast<const CRDSegment&>(*d.m_segments[0]);
    EXPECT_EQ(segment.GetDeparture().get(), built.waypoints[0].get());
    EXPECT_EQ(segment.GetDestination().get(), built.waypoints[1].get());
    ASSERT_EQ(segment.m_routeElements.size(), 3u);
    const CRDRouteElement& turn = static_cast<const CRDRouteElement&>(*segment.m_routeElements[1]);
    EXPECT_EQ(turn.m_guidance.GetGuidanceDirection().GetDirection(), IRDGuidanceDirection::EDRight);
    EXPECT_EQ(turn.GetElementType(), 0u);
    ASSERT_EQ(turn.m_routeLinks.size(), 2u);
    const IRDRouteLink& first = *turn.m_routeLinks[0];
    // The id needs more than 32 bits, so a reader that cut it short would give 3.
    EXPECT_EQ(first.GetUUID(), 0x500000003ull);
    EXPECT_TRUE(first.GetInverse());
    // All three parts count here: 10 + 2 + 3 = 15 s. The restricted distance leaves out the first
    // part: 20 + 30 = 50 m.
    EXPECT_EQ(first.GetTimeDistance().GetTimeS(IRDTimeDistance::ETDTAll), 15u);
    EXPECT_EQ(first.GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTRestricted), 50u);
    EXPECT_EQ(first.GetTurnCost(), 5);
    EXPECT_EQ(first.GetAttributes().GetClass(), IRDRouteLinkAttributes::EClass(8));
    ASSERT_EQ(first.GetAttributes().GetNames().size(), 1u);
    // Wrapping the name in u16string compares the text and not the pointers. The underscore in the
    // description stands for a blank, since a blank ends a field.
    EXPECT_EQ(std::u16string(first.GetAttributes().GetNames()[0].m_strName.GetString()), u"High Street");
    ASSERT_EQ(first.GetGeometryRaw().size(), 2u);
    // The text gives latitude first, but the integer pair has longitude first. Both are in units
    // of 1/3200000 degree: 13.0 gives 41600000 and 52.001 gives 166403200.
    EXPECT_EQ(first.GetGeometryRaw()[1]->Vec2iN(), pz::Vec2<int>(41600000, 166403200));
    EXPECT_EQ(turn.m_routeLinks[1]->GetGeometryRaw().size(), 3u);
    // Two links in the turn and one in the arrival; the departure adds none.
    EXPECT_EQ(d.GetRouteLinksCount(), 3u);
}

// A whole segment has an element 0 without links, at least one element after it, and a link in
// each of those. Directions are not part of the shape: the first row passes although its first
// segment does not end with 25. A segment with no elements gets the same message as one with only
// a departure.
TEST_F(DescriptionTree, ShapeCheckNamesEveryBreak)
{
    const struct {
        const char* text;
        std::vector<std::string> broken;
    } cases[] = {
        {"S\nE 22\nE 3\nL 1\nS\nE 22\nE 25\nL 2", {}},
        {"S\nE 22\nL 1\nE 3\nL 2", {"segment 0 element 0: the departure has route links"}},
        {"S\nE 22", {"segment 0: no element after the departure"}},
        {"S\nE 22\nE 3\nL 1\nE 25", {"segment 0 element 2: no route link"}},
        {"S\nE 22\nE 3\nL 1\nS", {"segment 1: no element after the departure"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qortest::DescribedText built = qortest::DescriptionFromText(c.text);
        // Reading and shape are judged apart: these texts are read without error even where the
        // tree they describe is broken.
        ASSERT_EQ(built.error, "");
        EXPECT_EQ(qortest::CheckShape(*built.description), c.broken);
    }
    // A text the fixture cannot read says where.
    EXPECT_EQ(qortest::DescriptionFromText("S\nL 1").error, "line 2: a link outside an element");
    EXPECT_EQ(qortest::DescriptionFromText("S 0 1").error, "line 1: no such waypoint");
}

} // namespace RouteDescriptionImpl_test
} // namespace
