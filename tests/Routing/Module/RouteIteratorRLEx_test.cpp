// The route-link value walk: the order over elements and segments (departure elements never
// visited), the factories' positions, reverse walks, copies against shared states, the
// waypoint flag, the index, and the distance and time to the destination read from the records
// rather than summed over the rest of the route.
#include <Routing/Module/RouteIteratorRLEx.h>

#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/DescribedTextTest.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteIteratorRLEx_test {

constexpr size_t kWhole = IRouteDescription::kRLExWholeRoute;

// Ids a..d = 1..4 in one segment; element 2 arrives at the destination.
const char* const kOneSegment = R"(
    S
    E 22
    E 10
    L 1
    L 2
    E 25
    L 3
    L 4
)";

// a, b | c || d | e, f; segment 0 arrives at an intermediate waypoint.
const char* const kTwoSegments = R"(
    S
    E 22
    E 10
    L 1
    L 2
    E 24
    L 3
    S
    E 23
    E 10
    L 4
    E 25
    L 5
    L 6
)";

std::string Name(const IRDRouteLink& link)
{
    const uint64 id = link.GetUUID();
    return id >= 1 && id <= 26 ? std::string(1, char('a' + id - 1)) : "?";
}

class LinkWalk : public qortest::DescribedTextTest {
protected:
    CRouteDescription& Load(const std::string& text)
    {
        CRouteDescription& d = DescribedTextTest::Load(text);
        EXPECT_TRUE(d.CheckShape());
        return d;
    }
    static std::string Forward(IRDIterRLEx it, const IRDIterRLEx& end, int limit = 30)
    {
        std::string out;
        for (; it != end && limit-- > 0; ++it)
            out += Name(*it);
        return out;
    }
    // Step back, then read, as reverse walks do.
    static std::string Backward(IRDRevIterRLEx it, const IRDRevIterRLEx& rend, int limit = 30)
    {
        std::string out;
        while (it != rend && limit-- > 0)
            out += Name(*--it);
        return out;
    }
};

TEST_F(LinkWalk, OneSegmentWalksBothWaysAndCountsItsLinks)
{
    const CRouteDescription& d = Load(kOneSegment);
    const IRDIterRLEx begin = d.beginRLEx(0, 1, 0);
    IRDIterRLEx it = begin;
    std::string seen;
    for (int i = 0; i < 4; ++i, ++it)
        seen += Name(*it);
    EXPECT_EQ(seen, "abcd");
    EXPECT_TRUE(it == d.endRLEx(kWhole));
    EXPECT_TRUE(it == d.endRLEx(0)) << "the last segment's end is the route's";
    EXPECT_EQ(d.endRLEx(kWhole) - begin, 4u);
    EXPECT_EQ(d.endRLEx(kWhole) - begin, size_t(d.GetRouteLinksCount()));

    EXPECT_TRUE(d.rbeginRLEx(kWhole) == d.endRLEx(kWhole));
    EXPECT_TRUE(d.rendRLEx(0) == begin);
    EXPECT_EQ(Backward(d.rbeginRLEx(kWhole), d.rendRLEx(0)), "dcba");
}

TEST_F(LinkWalk, CrossingASegmentSkipsItsDepartureAndEndsTheSegmentBefore)
{
    const CRouteDescription& d = Load(kTwoSegments);
    EXPECT_EQ(Forward(d.beginRLEx(0, 1, 0), d.endRLEx(kWhole)), "abcdef");
    EXPECT_EQ(Forward(d.beginRLEx(0, 1, 0), d.endRLEx(0)), "abc");
    EXPECT_EQ(Forward(d.endRLEx(0), d.endRLEx(1)), "def") << "the last segment's index ends the route";
    EXPECT_EQ(Backward(d.rbeginRLEx(kWhole), d.rendRLEx(0)), "fedcba");
    EXPECT_EQ(Backward(d.rbeginRLEx(0), d.rendRLEx(0)), "cba");

    IRDIterRLEx it = d.beginRLEx(0, 2, 0); // c, segment 0's last link
    ++it;
    EXPECT_TRUE(it == d.endRLEx(0));
    EXPECT_EQ(Name(*it), "d");
    EXPECT_EQ(it->GetUUID(), 4u);
    EXPECT_EQ(&it.parent(), &Element(1, 1));
    --it;
    EXPECT_EQ(Name(*it), "c");
    EXPECT_EQ(d.endRLEx(kWhole) - d.beginRLEx(0, 1, 0), 6u);
    EXPECT_EQ(d.endRLEx(kWhole) - d.endRLEx(0), 3u);

    IRDIterRLEx jump = d.beginRLEx(0, 1, 0);
    jump += 4;
    EXPECT_EQ(Name(*jump), "e");
    jump -= 3;
    EXPECT_EQ(Name(*jump), "b");
    EXPECT_EQ(jump.ptr().get(), &Link(0, 1, 1));
}

TEST_F(LinkWalk, WaypointOnlyAtTheLastLinkOfAWaypointElement)
{
    const CRouteDescription& d = Load(kTwoSegments);
    std::string flags;
    for (IRDIterRLEx it = d.beginRLEx(0, 1, 0), end = d.endRLEx(kWhole); it != end; ++it)
        flags += it.hasWaypoint() ? Name(*it) : "-";
    // c ends the arrival at the intermediate waypoint (24), f the destination (25); e shares f's
    // element but is not its last link.
    EXPECT_EQ(flags, "--c--f");
}

TEST_F(LinkWalk, IndexHasAllThreeNumbersSet)
{
    const CRouteDescription& d = Load(kTwoSegments);
    // The index lives in the iterator's state: the iterator must outlive the reference.
    const IRDIterRLEx at = d.beginRLEx(0, 1, 0) + 4;
    const IRTIndex& index = at.ToIndex();
    EXPECT_TRUE(index.IsValid(IRTIndex::ERTISegment));
    EXPECT_TRUE(index.IsValid(IRTIndex::ERTIRouteElement));
    EXPECT_TRUE(index.IsValid(IRTIndex::ERTIRouteLink));
    EXPECT_EQ(index.GetSegment(), 1u);
    EXPECT_EQ(index.GetRouteElement(), 2u);
    EXPECT_EQ(index.GetRouteLink(), 0u);
}

TEST_F(LinkWalk, CopiesAreIndependentAndTheStateConstructorShares)
{
    const CRouteDescription& d = Load(kOneSegment);
    EXPECT_TRUE(IRDIterRLEx() == IRDIterRLEx());
    EXPECT_FALSE(IRDIterRLEx().isValid());
    EXPECT_FALSE(IRDIterRLEx() == d.beginRLEx(0, 1, 0));
    EXPECT_FALSE(d.beginRLEx(0, 1, 0) == IRDIterRLEx());
    EXPECT_TRUE(d.endRLEx(kWhole).isValid());

    const IRDIterRLEx source = d.beginRLEx(0, 1, 0);
    IRDIterRLEx copy(source);
    ++copy;
    IRDIterRLEx plus = source + 2;
    ++plus;
    IRDIterRLEx assigned;
    assigned = source;
    assigned += 2;
    EXPECT_EQ(Name(*source), "a");
    EXPECT_EQ(Name(*copy), "b");
    EXPECT_EQ(Name(*plus), "d");
    EXPECT_EQ(Name(*assigned), "c");
    EXPECT_EQ(Name(*(plus - 3)), "a");
    EXPECT_EQ(Name(*plus), "d");

    pz::shared_ptr<CRDIterRLEx> state = pz::make_shared<CRDIterRLEx>();
    IRDIterRLEx first(state);
    first = source; // into the shared state
    const IRDIterRLEx second(state);
    ++first;
    EXPECT_EQ(Name(*second), "b");
    EXPECT_TRUE(first == second);

    // A copy of an empty iterator stays empty, and an empty one assigned over a positioned
    // state empties that state.
    IRDIterRLEx emptied(state);
    emptied = IRDIterRLEx();
    EXPECT_FALSE(second.isValid());
}

// An iterator without a description, made empty or emptied by assignment, reads as a walk over
// an empty route: it stays where it is, its link has no id, length or time, and it meets no
// waypoint and names no position.
TEST_F(LinkWalk, AnIteratorWithoutADescriptionAnswersAsAnEmptyRoute)
{
    const CRouteDescription& d = Load(kOneSegment);
    IRDIterRLEx emptied = d.beginRLEx(0, 1, 0);
    emptied = IRDIterRLEx();
    const IRDIterRLEx made;
    for (const IRDIterRLEx* it : {&made, static_cast<const IRDIterRLEx*>(&emptied)}) {
        SCOPED_TRACE(it == &made ? "made empty" : "emptied");
        IRDIterRLEx walker(*it);
        ++walker;
        --walker;
        walker += 3;
        walker -= 2;
        EXPECT_TRUE(walker == *it);
        EXPECT_TRUE(*it + 2 == IRDIterRLEx());
        EXPECT_EQ(*it - IRDIterRLEx(), 0u);
        EXPECT_EQ((*it)->GetUUID(), ~uint64(0));
        EXPECT_EQ((**it).GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 0u);
        EXPECT_TRUE((*it)->GetGeometryRaw().empty());
        EXPECT_FALSE(it->ptr());
        EXPECT_FALSE(it->hasWaypoint());
        EXPECT_EQ(it->getDistanceToDest(), 0u);
        EXPECT_EQ(it->getTimeToDest(), 0u);
        const IRTIndex& index = it->ToIndex();
        EXPECT_FALSE(index.IsValid(IRTIndex::ERTISegment));
        EXPECT_FALSE(index.IsValid(IRTIndex::ERTIRouteElement));
        EXPECT_FALSE(index.IsValid(IRTIndex::ERTIRouteLink));
    }
}

// Link 100 m / 10 s, turn cost 3 s, 40 m / 4 s to its element's end; the element's own total
// 200 m / 20 s and its final-destination record 1,200 m / 110 s, so 1,000 m / 90 s lie beyond it.
TEST_F(LinkWalk, DestinationValuesAddTheLinkItsElementRestAndTheRouteBeyond)
{
    const CRouteDescription& d = Load(kOneSegment);
    CRDRouteLink& link = Link(0, 1, 0);
    link.m_timeDistance.Assign(10, 100);
    link.m_turnCost = 3;
    link.m_nextRouteElementTD.Assign(4, 40);
    CRDRouteElement& element = Element(0, 1);
    element.m_timeDistance.Assign(20, 200);
    element.m_finalDestinationTD.Assign(110, 1200);
    const IRDIterRLEx it = d.beginRLEx(0, 1, 0);
    EXPECT_EQ(it.getDistanceToDest(), 1140u);
    EXPECT_EQ(it.getTimeToDest(), 107u);
}

// After the post-processing every link answers the sum over itself and all links after it, and
// the answer comes from the records: changing a later link's record alone changes nothing.
TEST_F(LinkWalk, DestinationValuesMatchTheRestOfTheRouteAndWalkNothing)
{
    CRouteDescription& d = Load(R"(
        S
        E 22
        E 10
        L 1 t=10,0,0 d=100,0,0 cost=2
        L 2 t=20,1,0 d=200,0,5
        E 24
        L 3 t=30,0,0 d=300,0,0 cost=1
        S
        E 23
        E 25
        L 4 t=40,0,0 d=400,7,0 cost=5
    )");
    ASSERT_TRUE(d.PostProcess());
    std::vector<uint32> distances, times;
    for (IRDIterRLEx it = d.beginRLEx(0, 1, 0), end = d.endRLEx(kWhole); it != end; ++it) {
        distances.push_back(it.getDistanceToDest());
        times.push_back(it.getTimeToDest());
    }
    EXPECT_EQ(distances, (std::vector<uint32>{1012, 912, 707, 407}));
    EXPECT_EQ(times, (std::vector<uint32>{109, 97, 76, 45}));

    Link(1, 1, 0).m_timeDistance.Assign(1, 1);
    EXPECT_EQ(d.beginRLEx(0, 1, 0).getDistanceToDest(), 1012u);
}

TEST_F(LinkWalk, ALongRouteAnswersAtEitherEnd)
{
    std::string text = "S\nE 22\n";
    constexpr int kLinks = 100000;
    for (int e = 0; e < kLinks / 100; ++e) {
        text += "E 10\n";
        for (int l = 0; l < 100; ++l)
            text += "L 7 t=1,0,0 d=3,0,0\n";
    }
    CRouteDescription& d = Load(text);
    ASSERT_TRUE(d.PostProcess());
    const IRDIterRLEx begin = d.beginRLEx(0, 1, 0);
    EXPECT_EQ(begin.getDistanceToDest(), 3u * kLinks);
    EXPECT_EQ(begin.getTimeToDest(), 1u * kLinks);
    IRDRevIterRLEx last = d.rbeginRLEx(kWhole);
    --last;
    EXPECT_EQ(last.getDistanceToDest(), 3u);
    EXPECT_EQ(d.endRLEx(kWhole) - begin, size_t(kLinks));
}

TEST_F(LinkWalk, StepsAndReadsAllocateNothing)
{
    const CRouteDescription& d = Load(kTwoSegments);
    IRDIterRLEx it = d.beginRLEx(0, 1, 0);
    const IRDIterRLEx end = d.endRLEx(kWhole);
    uint64 sum = 0;
    qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
    for (; it != end; ++it)
        sum += it->GetUUID() + it.getDistanceToDest() + it.getTimeToDest() + (it.hasWaypoint() ? 1 : 0);
    for (int i = 0; i < 6; ++i)
        --it;
    EXPECT_EQ(counting.Requests(), 0u);
    EXPECT_EQ(sum, 21u + 2u);
    EXPECT_EQ(Name(*it), "a");
}

// Readers walk every description they are handed, drafts and trimmed ones too: where an element
// or a segment holds no link the walk passes over it instead of reading past a deque's end.
TEST_F(LinkWalk, GapsWithoutLinksArePassedOver)
{
    const struct {
        const char* name;
        const char* text;
        const char* forward;
    } cases[] = {
        {"no segment", "", ""},
        {"departure only", "S\nE 22\n", ""},
        {"segment without elements", "S\n", ""},
        {"empty leg between", "S\nE 22\nE 10\nL 1\nS\nS\nE 23\nE 25\nL 2\n", "ab"},
        {"empty last leg", "S\nE 22\nE 10\nL 1\nL 2\nS\n", "ab"},
        {"element without links", "S\nE 22\nE 10\nL 1\nE 10\nE 25\nL 2\n", "ab"},
        {"first leg a departure only", "S\nE 22\nS\nE 23\nE 25\nL 1\nL 2\n", "ab"},
    };
    for (const auto& c : cases) {
        m_text = qortest::DescriptionFromText(c.text);
        const CRouteDescription& d = *m_text.description;
        const std::string forward = c.forward;
        EXPECT_EQ(Forward(d.beginRLEx(0, 1, 0), d.endRLEx(kWhole)), forward) << c.name;
        EXPECT_EQ(Backward(d.rbeginRLEx(kWhole), d.rendRLEx(0)), std::string(forward.rbegin(), forward.rend())) << c.name;
        EXPECT_EQ(d.endRLEx(kWhole) - d.beginRLEx(0, 1, 0), forward.size()) << c.name;
    }
}

// A route of the given legs, each a list of route element sizes in links (0: an element without
// links); link i of the route is id i + 1 with its own time and distance, so that every position
// reads differently.
std::string Legs(const std::vector<std::vector<int>>& legs)
{
    std::string text;
    int id = 0;
    for (size_t s = 0; s < legs.size(); ++s) {
        text += "S\nE 22\n";
        for (size_t e = 0; e < legs[s].size(); ++e) {
            text += e + 1 == legs[s].size() ? (s + 1 == legs.size() ? "E 25\n" : "E 24\n") : "E 10\n";
            for (int l = 0; l < legs[s][e]; ++l) {
                ++id;
                text += "L " + std::to_string(id) + " t=" + std::to_string(id % 7 + 1) + ",0,0 d=" +
                        std::to_string(id * 3 % 11 + 1) + ",0,0 cost=" + std::to_string(id % 3) + "\n";
            }
        }
    }
    return text;
}

// What a reader of a position sees: where it is and, short of the end, what it reads there.
struct TPlace {
    bool end = false;
    uint64 id = 0;
    uint32 metres = 0, seconds = 0;
    bool operator==(const TPlace& o) const
    {
        return end == o.end && id == o.id && metres == o.metres && seconds == o.seconds;
    }
};

TPlace PlaceOf(const IRDIterRLEx& it, const IRDIterRLEx& end)
{
    TPlace p;
    p.end = it == end;
    if (!p.end) {
        p.id = it->GetUUID();
        p.metres = it.getDistanceToDest();
        p.seconds = it.getTimeToDest();
    }
    return p;
}

// A jump of n links lands where n single steps land, forwards and back, from every position of
// routes of many shapes: element starts, insides and ends, leg ends, the route's end, elements
// and legs without links, and elements longer than a deque node.
TEST_F(LinkWalk, JumpsLandWhereSingleStepsLand)
{
    const struct {
        const char* name;
        std::vector<std::vector<int>> legs;
    } cases[] = {
        {"one link", {{1}}},
        {"one element", {{9}}},
        {"elements of one link", {{1, 1, 1, 1, 1}}},
        {"elements of many sizes", {{3, 1, 4, 1, 5, 9, 2, 6}}},
        {"elements longer than a deque node", {{70, 1, 130}}},
        {"legs", {{2, 3}, {1}, {4, 1, 2}}},
        {"elements without links", {{2, 0, 3, 0}, {0, 1}}},
        {"a leg without links between", {{3}, {0}, {2, 2}}},
        {"a leg without links last", {{2, 2}, {0}}},
    };
    for (const auto& c : cases) {
        m_text = qortest::DescriptionFromText(Legs(c.legs));
        ASSERT_EQ(m_text.error, "") << c.name;
        CRouteDescription& d = *m_text.description;
        // Drafts with gaps are walked without their derived records.
        if (d.CheckShape()) {
            ASSERT_TRUE(d.PostProcess()) << c.name;
        }
        const IRDIterRLEx begin = d.beginRLEx(0, 1, 0), end = d.endRLEx(kWhole);
        // The positions one step at a time, the end last.
        std::vector<IRDIterRLEx> at;
        for (IRDIterRLEx it = begin; at.size() < 1000; ++it) {
            at.push_back(it);
            if (it == end)
                break;
        }
        const size_t links = at.size() - 1;
        ASSERT_EQ(links, d.GetRouteLinksCount()) << c.name;
        for (size_t i = 0; i <= links; ++i)
            for (size_t n = 0; i + n <= links; ++n) {
                IRDIterRLEx forward = at[i];
                forward += n;
                EXPECT_TRUE(forward == at[i + n]) << c.name << ": " << i << " + " << n;
                EXPECT_EQ(PlaceOf(at[i] + n, end), PlaceOf(at[i + n], end)) << c.name << ": " << i << " + " << n;
                IRDIterRLEx back = at[i + n];
                back -= n;
                EXPECT_TRUE(back == at[i]) << c.name << ": " << i + n << " - " << n;
                EXPECT_EQ(PlaceOf(at[i + n] - n, end), PlaceOf(at[i], end)) << c.name << ": " << i + n << " - " << n;
            }
        // The walk from the route's end back to its start sees the same links in reverse.
        IRDRevIterRLEx reverse = d.rbeginRLEx(kWhole);
        reverse -= links;
        EXPECT_TRUE(reverse == d.rendRLEx(0)) << c.name;
    }
}

// An empty route: a jump of none leaves begin at the end it already is.
TEST_F(LinkWalk, AJumpOfNoneOnAnEmptyRouteStays)
{
    for (const char* text : {"", "S\n", "S\nE 22\n"}) {
        m_text = qortest::DescriptionFromText(text);
        const CRouteDescription& d = *m_text.description;
        IRDIterRLEx it = d.beginRLEx(0, 1, 0);
        it += 0;
        EXPECT_TRUE(it == d.endRLEx(kWhole)) << text;
        it -= 0;
        EXPECT_TRUE(it == d.endRLEx(kWhole)) << text;
    }
}

} // namespace RouteIteratorRLEx_test
} // namespace
