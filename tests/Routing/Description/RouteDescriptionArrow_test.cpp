// The coordinates an arrow over a manoeuvre follows, on a route whose points P0..P7 step east:
// links 1 (P0 P1 P2) | 2 (P2 P3 P4), 3 (P4 P5) | 4 (P5 P6 P7), each joint shared by two links.
#include <Routing/Description/RouteDescriptionImpl.h>

#include "support/PlatformFixture.h"
#include "support/RouteDescriptionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace RouteDescriptionArrow_test {

constexpr auto At = qortest::IndexAt;

const char* const kRoute = R"(
    S
    E 22
    E 10
    L 1 p=52.0,13.000 p=52.0,13.001 p=52.0,13.002
    E 11
    L 2 p=52.0,13.002 p=52.0,13.003 p=52.0,13.004
    L 3 p=52.0,13.004 p=52.0,13.005
    E 25
    L 4 p=52.0,13.005 p=52.0,13.006 p=52.0,13.007
)";

// The points as their numbers k of P0..P7.
std::string Points(const pz::vector<ICoordinate*>& coordinates)
{
    std::string out;
    for (const ICoordinate* c : coordinates)
        out += std::to_string(int(std::lround((c->GetLongitude() - 13.0) * 1000.0)));
    return out;
}

class ArrowGeometry : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_text = qortest::DescriptionFromText(kRoute);
        ASSERT_EQ(m_text.error, "");
    }
    void TearDown() override
    {
        m_text.description.reset();
        qortest::PlatformTest::TearDown();
    }
    CRDRouteLink& Link(uint64 id)
    {
        for (const auto& s : m_text.description->GetSegments())
            for (const auto& e : s->GetRouteElements())
                for (const auto& l : e->GetRouteLinks())
                    if (l->GetUUID() == id)
                        return static_cast<CRDRouteLink&>(*l);
        static CRDRouteLink none;
        ADD_FAILURE() << "no link " << id;
        return none;
    }
    qortest::DescribedText m_text;
};

TEST_F(ArrowGeometry, CollectsFromTheStartIndexToTheEndIndex)
{
    struct Arrow {
        uint64 link;
        int32 start, end;
    };
    struct Case {
        const char* name;
        std::vector<Arrow> arrows;
        IRTIndex index;
        bool result;
        const char* points;
    } cases[] = {
        {"no arrow indices", {}, At(0, 2, 0), false, ""},
        // Found two links back; the joints P2 and P4 are collected once.
        {"start two links back", {{1, 1, -1}, {3, -1, 0}}, At(0, 2, -1), true, "1234"},
        // An end on a link's last coordinate carries into the next link.
        {"end on a last coordinate", {{1, 1, -1}, {2, -1, 2}, {4, -1, 1}}, At(0, 2, 0), true, "123456"},
        // The walk back starts at the element's last link whatever link the index names.
        {"start on the element's last link", {{3, 0, -1}, {4, -1, 1}}, At(0, 2, 0), true, "456"},
        {"start past the element", {{4, 0, 1}}, At(0, 2, -1), false, ""},
        {"no end before the route's end", {{1, 0, -1}}, At(0, 2, -1), false, ""},
        {"end on the first link of the exit", {{1, 2, -1}, {2, -1, 1}}, At(0, 1, -1), true, "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint64 id = 1; id <= 4; ++id)
            Link(id).m_arrowStartIndex = Link(id).m_arrowEndIndex = -1;
        for (const Arrow& a : c.arrows) {
            Link(a.link).m_arrowStartIndex = a.start;
            Link(a.link).m_arrowEndIndex = a.end;
        }
        CCoordinate stale;
        pz::vector<ICoordinate*> out;
        out.push_back(&stale);
        const CRouteDescription& d = *m_text.description;
        EXPECT_EQ(d.GetGuidanceArrowGeometry(c.index, out), c.result);
        if (!c.result) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        // Appended behind what the caller had.
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0], &stale);
        out.erase(out.begin());
        EXPECT_EQ(Points(out), c.points);
        // The links' own coordinates, not copies.
        for (const ICoordinate* p : out) {
            bool owned = false;
            for (uint64 id = 1; id <= 4; ++id)
                for (const ICoordinate* q : Link(id).GetGeometryRaw())
                    owned = owned || p == q;
            EXPECT_TRUE(owned);
        }
    }
}

TEST_F(ArrowGeometry, WaypointAndFirstElementsLeaveTheOutputAlone)
{
    Link(1).m_arrowStartIndex = 0;
    Link(4).m_arrowEndIndex = 1;
    CCoordinate stale;
    const IRTIndex indices[] = {At(0, 0, -1), At(0, 3, -1), At(0, 3, 0)};
    for (const IRTIndex& index : indices) {
        pz::vector<ICoordinate*> out;
        out.push_back(&stale);
        EXPECT_FALSE(m_text.description->GetGuidanceArrowGeometry(index, out));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0], &stale);
    }
    // A first element without a waypoint direction is refused the same way.
    qortest::DescribedText first = qortest::DescriptionFromText("S\nE 10\nE 11\nL 1 p=52.0,13.0 p=52.0,13.001\n");
    static_cast<CRDRouteLink&>(*first.description->GetSegments()[0]->GetRouteElements()[1]->GetRouteLinks()[0])
        .m_arrowStartIndex = 0;
    pz::vector<ICoordinate*> out;
    out.push_back(&stale);
    EXPECT_FALSE(first.description->GetGuidanceArrowGeometry(At(0, 0, -1), out));
    EXPECT_EQ(out.size(), 1u);
}

} // namespace RouteDescriptionArrow_test
} // namespace
