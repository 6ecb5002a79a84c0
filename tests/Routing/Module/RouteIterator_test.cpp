// The description's walks over two segments, a, b | c || d | e, f (links 1..6 by id): the forward
// and reverse route link and route element walks, the bounds, anchored comparisons, finds,
// distances and indices; the resolution of an index; the shape check; and the steps that are
// outside what callers may ask, which must stay inside the description.
#include <Routing/Module/RouteIterator.h>

#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteIterator_test {

using B = IRDIteratorBase;

// Ids a..f = 1..6; element 0 of each segment is its departure.
const char* const kTwoSegments = R"(
    S
    E 22
    E 10
    L 1
    L 2
    E 10
    L 3
    S
    E 23
    E 10
    L 4
    E 25
    L 5
    L 6
)";

// (segment, element, link) with -1 for a level left unset.
constexpr auto At = qortest::IndexAt;

std::string Name(uint64 id) { return id >= 1 && id <= 6 ? std::string(1, char('a' + id - 1)) : "?"; }

// (segment, element[, link]) of an index, with '-' for a level without its flag.
std::string Text(const IRTIndex& i)
{
    auto level = [&](IRTIndex::ERTIValid flag, unsigned n) { return i.IsValid(flag) ? std::to_string(n) : "-"; };
    return "(" + level(IRTIndex::ERTISegment, i.GetSegment()) + "," + level(IRTIndex::ERTIRouteElement, i.GetRouteElement()) +
           "," + level(IRTIndex::ERTIRouteLink, i.GetRouteLink()) + ")";
}

class DescriptionWalk : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_text = qortest::DescriptionFromText(kTwoSegments);
        ASSERT_EQ(m_text.error, "");
        ASSERT_TRUE(Route().CheckShape());
    }
    // The tree goes back to the platform's heap before the platform stops.
    void TearDown() override
    {
        m_text.description.reset();
        m_text.waypoints.clear();
        qortest::PlatformTest::TearDown();
    }
    const CRouteDescription& Route() const { return *m_text.description; }
    IRDIterRL Link(int segment, int element, int link) const { return Route().findRL(At(segment, element, link), B::EIBRoute); }

    // Reads while unequal to end, stepping with ++.
    template <class It, class End> std::string Walk(It it, const End& end, int limit = 20) const
    {
        std::string out;
        for (; it != end && limit-- > 0; ++it)
            out += Name(it->GetUUID());
        return out;
    }
    template <class It, class End> std::string WalkElements(It it, const End& end, int limit = 20) const
    {
        std::string out;
        for (; it != end && limit-- > 0; ++it)
            out += Text(it.ToIndex());
        return out;
    }

    qortest::DescribedText m_text;
};

TEST_F(DescriptionWalk, ForwardAndReverseWalks)
{
    const CRouteDescription& r = Route();
    EXPECT_EQ(Walk(r.beginRL(B::EIBRoute), r.endRL(B::EIBRoute)), "abcdef");
    EXPECT_EQ(r.endRL(B::EIBRoute) - r.beginRL(B::EIBRoute), 6ul);
    EXPECT_EQ(Walk(r.rbeginRL(B::EIBRoute), r.rendRL(B::EIBRoute)), "fedcba");
    // Reverse distances run the other way.
    EXPECT_EQ(r.rendRL(B::EIBRoute) - r.rbeginRL(B::EIBRoute), ~0ul - 5);

    EXPECT_EQ(Walk(r.beginRL(B::EIBSegment), r.endRL(B::EIBSegment)), "abc");
    EXPECT_EQ(Walk(r.findRL(At(1, 1, 0), B::EIBSegment), r.endRL(B::EIBSegment)), "def");
    // Each element of the route: an element-bound walk from the start of each stops at its end.
    EXPECT_EQ(Walk(r.findRL(At(0, 1, 0), B::EIBRouteElement), r.endRL(B::EIBRouteElement)), "ab");
    EXPECT_EQ(Walk(r.findRL(At(1, 2, 0), B::EIBRouteElement), r.endRL(B::EIBRouteElement)), "ef");

    // Route elements, departures included.
    EXPECT_EQ(WalkElements(r.beginRE(B::EIBRoute), r.endRE(B::EIBRoute)), "(0,0,-)(0,1,-)(0,2,-)(1,0,-)(1,1,-)(1,2,-)");
    EXPECT_EQ(r.endRE(B::EIBRoute) - r.beginRE(B::EIBRoute), 6ul);
    EXPECT_EQ(WalkElements(r.rbeginRE(B::EIBRoute), r.rendRE(B::EIBRoute)), "(1,2,-)(1,1,-)(1,0,-)(0,2,-)(0,1,-)(0,0,-)");
    EXPECT_EQ(WalkElements(r.findRE(At(1, 0, -1), B::EIBSegment), r.endRE(B::EIBSegment)), "(1,0,-)(1,1,-)(1,2,-)");
    // A reverse element walk inside a segment is supported: it leaves the segment end unread.
    EXPECT_EQ(WalkElements(r.rbeginRE(B::EIBSegment), r.rendRE(B::EIBSegment)), "(1,2,-)(1,1,-)(1,0,-)");
}

// Readers holding only the interface reach the same links and positions as the class.
TEST_F(DescriptionWalk, InterfaceWalksMatchTheClass)
{
    const IRouteDescription& i = Route();
    EXPECT_EQ(Walk(i.beginRL(B::EIBRoute), i.endRL(B::EIBRoute)), "abcdef");
    EXPECT_EQ(Walk(i.rbeginRL(B::EIBRoute), i.rendRL(B::EIBRoute)), "fedcba");
    EXPECT_EQ(Walk(i.findRL(At(1, 1, 0), B::EIBSegment), i.endRL(B::EIBSegment)), "def");
    EXPECT_EQ(WalkElements(i.beginRE(B::EIBRoute), i.endRE(B::EIBRoute)), "(0,0,-)(0,1,-)(0,2,-)(1,0,-)(1,1,-)(1,2,-)");
    EXPECT_EQ(WalkElements(i.rbeginRE(B::EIBSegment), i.rendRE(B::EIBSegment)), "(1,2,-)(1,1,-)(1,0,-)");
    EXPECT_EQ(Text(i.findRE(At(1, 0, -1), B::EIBRoute).ToIndex()), "(1,0,-)");
    EXPECT_EQ(Walk(i.beginRLEx(0, 1, 0), i.endRLEx(IRouteDescription::kRLExWholeRoute)), "abcdef");
    EXPECT_EQ(i.GetRouteLinksCount(), 6u);
    EXPECT_EQ(i.GetRouteLinksCount(At(1, 2, 1), At(0, 1, 0)), 5u);
    EXPECT_EQ(i.GetRouteLink(At(1, 1, 0)).GetUUID(), 4u);
    EXPECT_EQ(&i.GetRouteElement(At(0, 2, -1)), &Route().GetRouteElement(At(0, 2, -1)));
}

TEST_F(DescriptionWalk, SingleSteps)
{
    const CRouteDescription& r = Route();
    const struct {
        const char* what;
        IRDIterRL from;
        bool forward;
        const char* reads;
    } cases[] = {
        {"b++", Link(0, 1, 1), true, "c"},
        {"c++ crosses into segment 1 past its departure", Link(0, 2, 0), true, "d"},
        {"d-- crosses back", Link(1, 1, 0), false, "c"},
        {"e-- into the previous element", Link(1, 2, 0), false, "d"},
        {"-- at a stays", r.beginRL(B::EIBRoute), false, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IRDIterRL it = c.from;
        c.forward ? ++it : --it;
        EXPECT_EQ(Name(it->GetUUID()), c.reads);
    }
    // ++ at the route end changes nothing.
    IRDIterRL end = r.endRL(B::EIBRoute);
    ++end;
    EXPECT_TRUE(end == r.endRL(B::EIBRoute));
    --end;
    EXPECT_EQ(Name(end->GetUUID()), "f");
    // Element steps: the departure of segment 1 follows the last element of segment 0.
    IRDIterRE e = r.findRE(At(0, 2, -1), B::EIBRoute);
    ++e;
    EXPECT_EQ(Text(e.ToIndex()), "(1,0,-)");
    --e;
    --e;
    EXPECT_EQ(Text(e.ToIndex()), "(0,1,-)");
    IRDIterRE first = r.beginRE(B::EIBRoute);
    --first;
    EXPECT_EQ(Text(first.ToIndex()), "(0,0,-)");
    // n steps, with the surplus at the front ignored.
    IRDIterRL a = r.beginRL(B::EIBRoute);
    a += 4;
    EXPECT_EQ(Name(a->GetUUID()), "e");
    a -= 9;
    EXPECT_EQ(Name(a->GetUUID()), "a");
    EXPECT_EQ(r.beginRL(B::EIBRoute) + 2 - r.beginRL(B::EIBRoute), 2ul);
}

TEST_F(DescriptionWalk, FrontAndBackOfEachBound)
{
    const CRouteDescription& r = Route();
    std::string front, backRoute, backSegment, backElement, frontElement;
    for (IRDIterRL it = r.beginRL(B::EIBRoute); it != r.endRL(B::EIBRoute); ++it) {
        const std::string n = Name(it->GetUUID());
        front += it.AtFront(B::EIBRoute) ? n : "";
        frontElement += it.AtFront(B::EIBRouteElement) ? n : "";
        backRoute += it.AtBack(B::EIBRoute) ? n : "";
        backSegment += it.AtBack(B::EIBSegment) ? n : "";
        backElement += it.AtBack(B::EIBRouteElement) ? n : "";
        EXPECT_FALSE(it.AtBack(B::EIteratorBound(7)));
    }
    EXPECT_EQ(front, "a");
    EXPECT_EQ(frontElement, "acde");
    EXPECT_EQ(backRoute, "f");
    EXPECT_EQ(backSegment, "cf");
    EXPECT_EQ(backElement, "bcdf");
    // Not on an end position, and for a reverse iterator on the link it refers to.
    EXPECT_FALSE(r.endRL(B::EIBRoute).AtBack(B::EIBRoute));
    EXPECT_TRUE(r.rbeginRL(B::EIBRoute).AtBack(B::EIBRoute));
    IRDRevIterRL onA(r.beginRL(B::EIBRoute));
    EXPECT_TRUE(onA.AtFront(B::EIBRoute));
    // Route element iterators: the departure is the first walked element.
    EXPECT_TRUE(r.beginRE(B::EIBRoute).AtFront(B::EIBRoute));
    EXPECT_TRUE(r.findRE(At(1, 0, -1), B::EIBRoute).AtFront(B::EIBSegment));
    EXPECT_FALSE(r.findRE(At(1, 0, -1), B::EIBRoute).AtFront(B::EIBRoute));
    EXPECT_TRUE(r.findRE(At(0, 2, -1), B::EIBRoute).AtBack(B::EIBSegment));
    EXPECT_TRUE(r.findRE(At(0, 1, -1), B::EIBRoute).AtBack(B::EIBRouteElement));
}

TEST_F(DescriptionWalk, ReverseIteratorsKeepThePositionOneStepAhead)
{
    const CRouteDescription& r = Route();
    const IRDIterRL d = Link(1, 1, 0);
    const IRDRevIterRL fromD(d);
    EXPECT_EQ(Name(fromD->GetUUID()), "d");
    EXPECT_EQ(Name((*fromD).GetUUID()), "d");
    // The stored position is e, the fifth link.
    EXPECT_EQ(fromD - r.rendRL(B::EIBRoute), 4ul);
    EXPECT_TRUE(fromD.base() == d);
    EXPECT_EQ(Walk(IRDRevIterRL(d), r.rendRL(B::EIBRoute)), "dcba");
    // Made from f, the reverse iterator stores the route end and equals rbegin.
    EXPECT_TRUE(IRDRevIterRL(Link(1, 2, 1)) == r.rbeginRL(B::EIBRoute));
    // rend reads a: the step back from the first link changes nothing.
    EXPECT_EQ(Name(r.rendRL(B::EIBRoute)->GetUUID()), "a");
    // ToIndex names the link referred to, not the one stored.
    EXPECT_EQ(Text(fromD.ToIndex()), "(1,1,0)");
    // Element reverse iterators in the same way.
    const IRDIterRE e = r.findRE(At(1, 0, -1), B::EIBRoute);
    const IRDRevIterRE fromE(e);
    EXPECT_EQ(Text(fromE.ToIndex()), "(1,0,-)");
    EXPECT_EQ(&*fromE, &*e);
    EXPECT_TRUE(fromE.base() == e);
    // Assigning replaces the whole state.
    CRDRevIterRL attached(&r);
    attached = Link(0, 1, 1);
    EXPECT_EQ(Name(attached->GetUUID()), "b");
}

// A deque node holds 32 shared pointers: with 70 links in one element and 70 elements in one
// segment, the backward steps and the reverse reads cross node boundaries inside an element and
// inside a segment, and must meet every link and element the forward walk meets.
class DescriptionWalkAcrossNodes : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_text.description.reset();
        m_text.waypoints.clear();
        qortest::PlatformTest::TearDown();
    }
    qortest::DescribedText m_text;
};

// Every walk of a description against the items read straight from its deques: the forward and
// reverse walks, -- from the end of a forward walk, -- from the end of a reverse one.
void ExpectWalksMeetTheTree(const CRouteDescription& r)
{
    std::vector<uint64> links;
    std::vector<const IRDRouteElement*> elements;
    for (const pz::shared_ptr<IRDSegment>& segment : r.GetSegments())
        for (const pz::shared_ptr<IRDRouteElement>& element : segment->GetRouteElements()) {
            elements.push_back(element.get());
            for (const pz::shared_ptr<IRDRouteLink>& link : element->GetRouteLinks())
                links.push_back(link->GetUUID());
        }
    const std::vector<uint64> backward(links.rbegin(), links.rend());
    const std::vector<const IRDRouteElement*> backwardElements(elements.rbegin(), elements.rend());

    std::vector<uint64> forward, reverse, stepped, reverseStepped;
    for (IRDIterRL it = r.beginRL(B::EIBRoute); it != r.endRL(B::EIBRoute); ++it)
        forward.push_back(it->GetUUID());
    for (IRDRevIterRL it = r.rbeginRL(B::EIBRoute); it != r.rendRL(B::EIBRoute); ++it)
        reverse.push_back(it->GetUUID());
    for (IRDIterRL it = r.endRL(B::EIBRoute); it != r.beginRL(B::EIBRoute);)
        stepped.push_back((--it, it->GetUUID()));
    for (IRDRevIterRL it = r.rendRL(B::EIBRoute); it != r.rbeginRL(B::EIBRoute);)
        reverseStepped.push_back((--it, it->GetUUID()));
    EXPECT_EQ(forward, links);
    EXPECT_EQ(reverse, backward);
    EXPECT_EQ(stepped, backward);
    EXPECT_EQ(reverseStepped, links);

    std::vector<const IRDRouteElement*> forwardElements, reverseElements, steppedElements, reverseSteppedElements;
    for (IRDIterRE it = r.beginRE(B::EIBRoute); it != r.endRE(B::EIBRoute); ++it)
        forwardElements.push_back(&*it);
    for (IRDRevIterRE it = r.rbeginRE(B::EIBRoute); it != r.rendRE(B::EIBRoute); ++it)
        reverseElements.push_back(&*it);
    for (IRDIterRE it = r.endRE(B::EIBRoute); it != r.beginRE(B::EIBRoute);)
        steppedElements.push_back((--it, &*it));
    for (IRDRevIterRE it = r.rendRE(B::EIBRoute); it != r.rbeginRE(B::EIBRoute);)
        reverseSteppedElements.push_back((--it, &*it));
    EXPECT_EQ(forwardElements, elements);
    EXPECT_EQ(reverseElements, backwardElements);
    EXPECT_EQ(steppedElements, backwardElements);
    EXPECT_EQ(reverseSteppedElements, elements);
}

TEST_F(DescriptionWalkAcrossNodes, BackwardWalksMeetTheForwardOnesReversed)
{
    std::string text = "S\nE 22\nE 10\n";
    uint64 id = 1;
    for (int l = 0; l < 70; ++l)
        text += "L " + std::to_string(id++) + "\n";
    for (int e = 0; e < 69; ++e)
        text += "E 10\nL " + std::to_string(id++) + "\n";
    text += "S\nE 23\nE 10\n";
    for (int l = 0; l < 40; ++l)
        text += "L " + std::to_string(id++) + "\n";
    m_text = qortest::DescriptionFromText(text);
    ASSERT_EQ(m_text.error, "");
    const CRouteDescription& r = *m_text.description;
    ASSERT_TRUE(r.CheckShape());
    ASSERT_EQ(r.GetRouteLinksCount(), id - 1);
    ASSERT_EQ(r.GetSegments()[0]->GetRouteElements().size() + r.GetSegments()[1]->GetRouteElements().size(), 73u);
    ExpectWalksMeetTheTree(r);
}

// Puts added after the first item and leaves the deque starting in the last slot of a node of
// its own, as insertions at the front leave one: the first item there, the next in the next node.
template <class T, class U> void StartInsideANode(pz::deque<pz::shared_ptr<T>>& items, const pz::shared_ptr<U>& added)
{
    const pz::shared_ptr<T> first = items.front();
    items.erase(items.begin());
    items.insert(items.begin(), added);
    items.insert(items.begin(), first);
}

// Segments and elements whose items start inside a deque node: a step back or a reverse read
// must stop at the sequence's first slot rather than the node's, and cross into the next node
// from there.
TEST_F(DescriptionWalkAcrossNodes, SequencesStartingInsideANode)
{
    std::string text;
    uint64 id = 1;
    for (int s = 0; s < 3; ++s) {
        text += "S\nE 22\n";
        for (int e = 0; e < 40; ++e, id += 2)
            text += "E 10\nL " + std::to_string(id) + "\nL " + std::to_string(id + 1) + "\n";
    }
    m_text = qortest::DescriptionFromText(text);
    ASSERT_EQ(m_text.error, "");
    auto link = [&id] {
        pz::shared_ptr<CRDRouteLink> l = pz::make_shared<CRDRouteLink>();
        l->m_uuid = id++;
        return l;
    };
    for (const pz::shared_ptr<IRDSegment>& s : m_text.description->m_segments) {
        B::Elements& elements = static_cast<CRDSegment&>(*s).m_routeElements;
        pz::shared_ptr<CRDRouteElement> added = pz::make_shared<CRDRouteElement>();
        added->m_routeLinks.push_back(link());
        StartInsideANode(elements, added);
        ASSERT_EQ(elements.begin().cur + 1, elements.begin().last);
        for (std::size_t e = 2; e < elements.size(); e += 3) {
            B::Links& links = static_cast<CRDRouteElement&>(*elements[e]).m_routeLinks;
            StartInsideANode(links, link());
            ASSERT_EQ(links.begin().cur + 1, links.begin().last);
        }
    }
    const CRouteDescription& r = *m_text.description;
    ASSERT_TRUE(r.CheckShape());
    ExpectWalksMeetTheTree(r);
}

TEST_F(DescriptionWalk, FindsAndIndices)
{
    const CRouteDescription& r = Route();
    const IRDIterRL f = r.findRL(At(1, 2, 1), B::EIBRoute);
    EXPECT_EQ(Name(f->GetUUID()), "f");
    EXPECT_EQ(Text(f.ToIndex()), "(1,2,1)");
    EXPECT_TRUE(f.ToIndex().IsValid(IRTIndex::ERTIValid(7)) && f.ToIndex().IsValid());

    const struct {
        const char* what;
        IRTIndex index;
    } misses[] = {
        {"link past the element", At(1, 2, 2)},
        {"the departure has no links", At(1, 0, 0)},
        {"no link flag", At(1, 2, -1)},
        {"no segment flag", At(-1, 1, 0)},
        {"segment past the route", At(2, 1, 0)},
        {"element past the segment", At(0, 3, 0)},
    };
    for (const auto& c : misses) {
        SCOPED_TRACE(c.what);
        const IRDIterRL miss = r.findRL(c.index, B::EIBSegment);
        EXPECT_TRUE(miss == r.endRL(B::EIBRoute));
        // The bound went back to the whole route: stepping back crosses into segment 0.
        IRDIterRL back = miss;
        back -= 4;
        EXPECT_EQ(Name(back->GetUUID()), "c");
        EXPECT_FALSE(miss.AtBack(B::EIBRoute));
    }
    const IRDIterRE departure = r.findRE(At(1, 0, -1), B::EIBRoute);
    EXPECT_EQ(Text(departure.ToIndex()), "(1,0,-)");
    EXPECT_EQ(&*departure, &r.GetRouteElement(At(1, 0, -1)));
    EXPECT_TRUE(r.findRE(At(1, 3, -1), B::EIBRoute) == r.endRE(B::EIBRoute));
    EXPECT_TRUE(r.findRE(At(1, -1, -1), B::EIBRoute) == r.endRE(B::EIBRoute));
    // End positions report the counts of their sequences.
    EXPECT_EQ(Text(r.endRL(B::EIBRoute).ToIndex()), "(1,2,2)");
    EXPECT_EQ(Text(r.endRE(B::EIBRoute).ToIndex()), "(1,3,-)");
    // Every link's index finds it again.
    for (IRDIterRL it = r.beginRL(B::EIBRoute); it != r.endRL(B::EIBRoute); ++it)
        EXPECT_TRUE(r.findRL(it.ToIndex(), B::EIBRoute) == it) << Text(it.ToIndex());
}

TEST_F(DescriptionWalk, OrderAndDistance)
{
    const CRouteDescription& r = Route();
    const IRDIterRL b = Link(0, 1, 1), d = Link(1, 1, 0), e = Link(1, 2, 0);
    EXPECT_TRUE(b < d && d < e && !(e < d) && !(d < d));
    EXPECT_TRUE(e > b && d <= d && d >= d && !(b >= d));
    EXPECT_EQ(e - b, 3ul);
    EXPECT_EQ(b - e, ~0ul - 2);
    EXPECT_EQ(r.findRE(At(1, 2, -1), B::EIBRoute) - r.beginRE(B::EIBRoute), 5ul);
    // Within a segment bound only the element and link levels count: c and f differ by segment only.
    const IRDIterRL cSeg = r.findRL(At(0, 2, 0), B::EIBSegment);
    const IRDIterRL fSeg = r.findRL(At(1, 2, 1), B::EIBSegment);
    EXPECT_TRUE(Link(1, 2, 0) < fSeg);
    EXPECT_FALSE(Link(0, 2, 0) == fSeg);
    EXPECT_TRUE(Link(1, 2, 1) > cSeg);
    // Within a route element bound only the link level counts: b is after d's place in its element.
    EXPECT_TRUE(b > r.findRL(At(1, 1, 0), B::EIBRouteElement));
}

TEST_F(DescriptionWalk, AnchoredOperandsAreResolvedAroundTheLeftOne)
{
    const CRouteDescription& r = Route();
    IRDIterRL segment0End = r.findRL(At(0, 2, 0), B::EIBSegment), segment1End = r.findRL(At(1, 2, 1), B::EIBSegment);
    ++segment0End;
    ++segment1End;
    {
        // A whole-route iterator against a segment end: the bounds differ, and the end stands for
        // the end of the left-hand operand's own segment, which a whole-route walk never reaches.
        qortest::ScopedCaptureLog log;
        const IRDIterRL segmentEnd = r.endRL(B::EIBSegment);
        EXPECT_FALSE(Link(0, 2, 0) == segmentEnd);
        EXPECT_TRUE(segmentEnd == segment0End);
        EXPECT_TRUE(Link(1, 1, 0) != segmentEnd);
        EXPECT_TRUE(segmentEnd == segment1End);
        EXPECT_FALSE(segmentEnd == segment0End);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("|m_eIteratorBound == classRef.m_eIteratorBound"), std::string::npos) << line;
    }
    {
        // The anchored right operand is moved in place and resolved again next time; as the left
        // operand it is compared as stored.
        qortest::ScopedCaptureLog log;
        IRDIterRL inSegment0 = r.findRL(At(0, 2, 0), B::EIBSegment), inSegment1 = r.findRL(At(1, 1, 0), B::EIBSegment);
        const IRDIterRL segmentEnd = r.endRL(B::EIBSegment);
        ++inSegment0;
        EXPECT_TRUE(inSegment0 == segmentEnd);
        EXPECT_TRUE(segmentEnd == segment0End);
        EXPECT_FALSE(inSegment1 == segmentEnd);
        EXPECT_TRUE(segmentEnd == segment1End);
        inSegment1 += 3;
        EXPECT_TRUE(inSegment1 == segmentEnd);
        EXPECT_FALSE(segmentEnd == inSegment0);
        EXPECT_TRUE(inSegment0 <= segmentEnd && inSegment0 >= segmentEnd);
        EXPECT_TRUE(r.findRL(At(0, 2, 0), B::EIBRouteElement) < r.endRL(B::EIBRouteElement));
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
    {
        // A reverse walk bound to its route element stops when its stored position reaches the
        // element's first link.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Walk(IRDRevIterRL(r.findRL(At(1, 2, 1), B::EIBRouteElement)), r.rendRL(B::EIBRouteElement)), "fe");
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
    {
        qortest::ScopedCaptureLog log;
        const IRDIterRL forward = r.beginRL(B::EIBRoute);
        const IRDRevIterRL reverse = r.rendRL(B::EIBRoute);
        (void)(forward == reverse);
        (void)(forward < reverse);
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("|m_bReverse == classRef.m_bReverse"), std::string::npos) << line;
    }
}

// Pokes the state the way no factory does.
class Poked : public IRDIterRE {
public:
    explicit Poked(const IRDIterRE& from) : IRDIterRE(from) {}
    void SetType(uint32 type) { m_state.m_eType = EIteratorType(type); }
};

TEST_F(DescriptionWalk, BrokenStateIsReportedAndHandled)
{
    const CRouteDescription& r = Route();
    {
        qortest::ScopedCaptureLog log;
        Poked it(r.beginRE(B::EIBRoute));
        it.SetType(5);
        ++it;
        ++it;
        // Stepped as a route element iterator: on element 2 of segment 0.
        EXPECT_EQ(&*it, &r.GetRouteElement(At(0, 2, -1)));
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NE(lines[0].find("|m_eType == IRDIteratorBase::EITRouteElement"), std::string::npos) << lines[0];
    }
    {
        qortest::ScopedCaptureLog log;
        const IRDIterRL empty;
        EXPECT_FALSE(empty.AtFront(B::EIBRoute));
        EXPECT_FALSE(empty.AtBack(B::EIBRoute));
        EXPECT_FALSE(empty.ToIndex().IsValid());
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 3u);
        for (const std::string& line : lines)
            EXPECT_NE(line.find("|m_pRoute != nullptr"), std::string::npos) << line;
        // Empty iterators still compare and copy.
        IRDIterRL copy;
        copy = empty;
        EXPECT_TRUE(copy == empty);
    }
}

TEST_F(DescriptionWalk, CopiesAreIndependentAndNothingAllocates)
{
    const CRouteDescription& r = Route();
    const IRDIterRL segmentEnd = r.endRL(B::EIBSegment);
    const IRDRevIterRL rend = r.rendRL(B::EIBRoute);
    IRDIterRL it = r.beginRL(B::EIBSegment);
    IRDIterRL copy(r.beginRL(B::EIBRoute));
    uint64 reads = 0, steps = 0;
    {
        // Counts every heap request, refusing none.
        pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(0);
        plan.skip = ~0ull;
        qortest::ScopedHeapFaults faults(plan);
        copy = it;
        ++copy;
        ++copy;
        for (IRDRevIterRL rev = r.rbeginRL(B::EIBRoute); rev != rend; ++rev)
            reads += rev->GetUUID() + rev.ToIndex().GetRouteLink();
        for (IRDIterRL walk = copy; walk != segmentEnd; ++walk)
            ++steps;
        steps += (r.endRL(B::EIBRoute) - it) + (it < Link(0, 2, 0));
        EXPECT_EQ(pz::MemMgr::GetRequestCount(), 0u);
    }
    EXPECT_EQ(Name(it->GetUUID()), "a");
    EXPECT_EQ(Name(copy->GetUUID()), "c");
    // 1..6 plus the links' places in their elements.
    EXPECT_EQ(reads, 21u + 2u);
    // The copy took the bound and the anchor: its walk stopped at its segment's end.
    EXPECT_EQ(steps, 1u + 6u + 1u);
}

TEST_F(DescriptionWalk, ResolutionNeverGivesNull)
{
    const CRouteDescription& r = Route();
    const IRDRouteLink& noLink = r.GetRouteLink(IRTIndex());
    const IRDRouteElement& noElement = r.GetRouteElement(IRTIndex());
    EXPECT_EQ(&noLink, &r.m_emptyRouteLink);
    EXPECT_EQ(&noElement, &r.m_emptyRouteElement);
    const struct {
        IRTIndex index;
        const char* element; // "departure", "empty" or the index's own
        uint64 link;         // 0 for the empty link
    } cases[] = {
        {At(1, -1, -1), "departure", 0},     {At(0, 1, 0), "own", 1},     {At(1, 2, 1), "own", 6},
        {At(2, 1, 0), "empty", 0},           {At(0, 3, 0), "empty", 0},   {At(0, 1, 2), "own", 0},
        {At(0, -1, 1), "empty", 0},          {At(-1, 1, 0), "empty", 0},  {At(1, 0, 0), "departure", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.index));
        const IRDRouteElement& e = r.GetRouteElement(c.index);
        const IRDRouteLink& l = r.GetRouteLink(c.index);
        if (std::string(c.element) == "empty")
            EXPECT_EQ(&e, &noElement);
        else {
            IRTIndex own = At(int(c.index.GetSegment()), int(c.index.GetRouteElement()), -1);
            EXPECT_EQ(&e, &*r.findRE(own, B::EIBRoute));
            EXPECT_EQ(std::string(c.element) == "departure", c.index.GetRouteElement() == 0);
        }
        if (c.link)
            EXPECT_EQ(l.GetUUID(), c.link);
        else
            EXPECT_EQ(&l, &noLink);
    }
}

TEST_F(DescriptionWalk, NotSupportedStepsStayInsideTheDescription)
{
    // Each of these is outside what callers may ask; they must neither read outside the deques
    // (ASan) nor change the description.
    const CRouteDescription& r = Route();
    IRDIterRL segmentEnd = r.findRL(At(0, 2, 0), B::EIBSegment);
    ++segmentEnd;
    ++segmentEnd;
    (void)segmentEnd.ToIndex();
    (void)(segmentEnd - r.beginRL(B::EIBRoute));
    (void)segmentEnd.AtFront(B::EIBRouteElement);
    (void)segmentEnd.AtBack(B::EIBRouteElement);
    --segmentEnd;
    EXPECT_EQ(Name(segmentEnd->GetUUID()), "c");
    std::string walked;
    int guard = 0;
    for (IRDRevIterRL it = r.rbeginRL(B::EIBSegment); it != r.rendRL(B::EIBSegment) && guard < 10; ++it, ++guard)
        walked += Name(it->GetUUID());
    EXPECT_LE(walked.size(), 6u);
    IRDIterRE elementEnd = r.endRE(B::EIBRouteElement);
    ++elementEnd;
    --elementEnd;
    (void)elementEnd.ToIndex();
    (void)(elementEnd == r.beginRE(B::EIBRouteElement));
    IRDRevIterRE rbegin = r.rbeginRE(B::EIBRouteElement);
    (void)rbegin.ToIndex();
    IRDIterRL elementBound = r.findRL(At(0, 1, 1), B::EIBRouteElement);
    ++elementBound;
    ++elementBound;
    (void)elementBound.ToIndex();
    EXPECT_TRUE(r.CheckShape());
    EXPECT_EQ(r.GetRouteLinksCount(), 6u);
}

using DescriptionShape = qortest::PlatformTest;

TEST_F(DescriptionShape, EveryBreakIsNamed)
{
    const struct {
        const char* text;
        bool draft;
        std::vector<std::string> broken;
    } cases[] = {
        {"", false, {"no segment"}},
        {"S\nE 22\nE 3\nL 1", false, {}},
        {"S\nE 22\nL 1\nE 3\nL 2", false, {"segment 0 element 0: the departure has route links"}},
        {"S", false, {"segment 0: no element after the departure"}},
        {"S\nE 22\nE 3", false, {"segment 0 element 1: no route link"}},
        // Drafts: legs without elements, or a raw-track departure and arrival without links.
        {"", true, {"no segment"}},
        {"S\nS", true, {}},
        {"S\nE 22 type=3\nE 25 type=3\nS", true, {}},
        {"S\nE 22", true, {"segment 0: neither no element nor a departure and an arrival"}},
        {"S\nE 22\nE 25\nL 1", true, {"segment 0 element 1: a draft element has route links"}},
        // A full description is no draft, nor a draft a full one.
        {"S\nE 22\nE 3\nL 1", true, {"segment 0 element 1: a draft element has route links"}},
        {"S\nE 22\nE 25", false, {"segment 0 element 1: no route link"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.draft ? " (draft)" : ""));
        const qortest::DescribedText built = qortest::DescriptionFromText(c.text);
        ASSERT_EQ(built.error, "");
        EXPECT_EQ(qortest::CheckShape(*built.description, c.draft), c.broken);
        EXPECT_EQ(c.draft ? built.description->CheckDraftShape() : built.description->CheckShape(), c.broken.empty());
    }
    // Null entries, which no text makes.
    CRouteDescription d;
    pz::shared_ptr<CRDSegment> s = pz::make_shared<CRDSegment>();
    s->m_routeElements.push_back(pz::make_shared<CRDRouteElement>());
    pz::shared_ptr<CRDRouteElement> e = pz::make_shared<CRDRouteElement>();
    e->m_routeLinks.push_back(pz::shared_ptr<IRDRouteLink>());
    s->m_routeElements.push_back(e);
    s->m_routeElements.push_back(pz::shared_ptr<IRDRouteElement>());
    d.m_segments.push_back(s);
    d.m_segments.push_back(pz::shared_ptr<IRDSegment>());
    EXPECT_EQ(qortest::CheckShape(d), (std::vector<std::string>{"segment 0 element 1 link 0: null", "segment 0 element 2: null",
                                                                "segment 1: null"}));
    // Resolution steps around null entries too.
    EXPECT_EQ(&d.GetRouteElement(At(1, 0, -1)), &d.m_emptyRouteElement);
    EXPECT_EQ(&d.GetRouteLink(At(0, 1, 0)), &d.m_emptyRouteLink);
    EXPECT_EQ(&d.GetRouteLink(At(0, 2, 0)), &d.m_emptyRouteLink);
}

} // namespace RouteIterator_test
} // namespace
