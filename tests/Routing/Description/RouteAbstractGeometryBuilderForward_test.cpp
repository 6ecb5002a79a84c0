// The forward walk of a manoeuvre over small junctions written by the routing map writer: the
// out link, the connected links, the returned position and the walked length.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGBuilderMapFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderForward_test {

constexpr int kOneWayBits = 0x1800; // the drawing attributes' one-way bits
const std::string kOneWay = "\"oneWay\": 1, \"masterValue\": " + std::to_string(kOneWayBits) + ", ";

class ForwardTest : public qortest::TAGBuilderMapTest<> {
protected:
    struct TResult {
        bool ok = false;
        uint32 distance = 0;
        int64 position = -1;
        TManoeuvreDescriptor descriptor;
        double angle = 0.0;
    };
    // Walks from the route link at index entry.
    TResult Walk(size_t entry = 0)
    {
        TResult r;
        r.distance = 50;
        CAGBuilder::TLinkIter it = m_route->GetRCData()->m_links.begin() + int64(entry);
        r.ok = m_builder->ProcessForwardManoeuvre(r.angle, r.distance, it, r.descriptor);
        r.position = int64(it - m_route->GetRCData()->m_links.begin());
        return r;
    }
    std::vector<std::string> Connected(const TResult& r) const
    {
        std::vector<std::string> names;
        for (const TAGBLinkInfo& e : r.descriptor.connectedLinks)
            for (const char* n : {"a", "b", "c", "e", "w", "n", "s", "ramp", "other"})
                if (m_map->Id(n) == e.m_attributes.m_uuid)
                    names.push_back(n);
        return names;
    }
};

TEST_F(ForwardTest, ATurnAtAPlainJunctionLeavesByTheNextLinkAndListsTheOtherStreet)
{
    // a northwards, then b eastwards; c carries straight on.
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"b", "c"}, ""},
          {"b", {{0, 0}, {100, 0}}, {"a", "c"}, {}, ""},
          {"c", {{0, 0}, {0, 100}}, {"a", "b"}, {}, ""}});
    AddLink("a");
    AddLink("b");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("b"));
    EXPECT_NEAR(r.descriptor.outLink.m_dTurnAngle, 90.0, 1.0);
    EXPECT_EQ(Connected(r), std::vector<std::string>{"c"});
    EXPECT_EQ(r.position, 0); // nothing absorbed: back at the entry link
    EXPECT_EQ(r.distance, 0u);
}

TEST_F(ForwardTest, ConnectedLinksOfAnotherAccessFlag23ThanTheOutLinkAreDropped)
{
    // A crossing: the route turns right into b; c (straight on) has access flag 23, w not.
    const std::string flag23 = "\"secondAttributes\": 128, ";
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"b", "c", "w"}, ""},
          {"b", {{0, 0}, {100, 0}}, {"a", "c", "w"}, {}, ""},
          {"c", {{0, 0}, {0, 100}}, {"a", "b", "w"}, {}, flag23},
          {"w", {{0, 0}, {-100, 0}}, {"a", "b", "c"}, {}, ""}});
    AddLink("a");
    AddLink("b");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("b"));
    EXPECT_EQ(Connected(r), std::vector<std::string>{"w"});
}

TEST_F(ForwardTest, TheLastRouteLinkHasNoOutLink)
{
    Open({{"a", {{0, -100}, {0, 0}}, {}, {}, ""}});
    AddLink("a");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.descriptor.outLink.m_attributes.IsValid());
    EXPECT_TRUE(r.descriptor.connectedLinks.empty());
    EXPECT_EQ(r.distance, 0u);
}

TEST_F(ForwardTest, AnInvalidEntryLinkFailsTheRead)
{
    Open({{"a", {{0, -100}, {0, 0}}, {}, {}, ""}});
    AddLink("");
    AddLink("a");
    EXPECT_FALSE(Walk().ok);
}

TEST_F(ForwardTest, FromAOneWayLinkAmongOneWayAlternativesTheTwoWayExitIsARamp)
{
    // The one-way a ends where the one-way "other" leaves north-west; the route takes the
    // two-way "ramp" north-east.
    Open({{"a", {{0, -100}, {0, 0}}, {}, {"ramp", "other"}, kOneWay},
          {"ramp", {{0, 0}, {70, 70}}, {"a", "other"}, {}, ""},
          {"other", {{0, 0}, {-70, 70}}, {"a", "ramp"}, {}, kOneWay}});
    AddLink("a");
    AddLink("ramp");
    const TResult r = Walk();
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("ramp"));
    EXPECT_TRUE(r.descriptor.outLink.m_attributes.m_bRamp);
    EXPECT_EQ(Connected(r), std::vector<std::string>{"other"});
}

// A short link s straight on after a junction with one side street e, then a junction with a
// side street w: the overlap rule absorbs s only when it is shorter than the overlap distance.
TEST_F(ForwardTest, AShortStepLinkIsAbsorbedWithinTheOverlapDistance)
{
    struct TCase {
        const char* what;
        int mode;
        double length;
        uint32 walked;
    } const cases[] = {
        {"car, 4 m", 0, 4, 4},
        {"car, 14 m", 0, 14, 0},
        {"pedestrian, 14 m", 2, 14, 14},
        {"pedestrian, 20 m", 2, 20, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const double l = c.length;
        Open({{"a", {{0, -100}, {0, 0}}, {}, {"s", "e"}, ""},
              {"e", {{0, 0}, {100, 0}}, {"a", "s"}, {}, ""},
              {"s", {{0, 0}, {0, l}}, {"a", "e"}, {"n", "w"}, ""},
              {"w", {{0, l}, {-100, l}}, {"s", "n"}, {}, ""},
              {"n", {{0, l}, {0, l + 100}}, {"s", "w"}, {}, ""}});
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        AddLink("a");
        AddLink("s");
        AddLink("n");
        const TResult r = Walk();
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.distance, c.walked);
        EXPECT_EQ(r.descriptor.outLink.m_attributes.m_uuid, Id("s"));
        // The rejected walk keeps only the first junction's alternatives.
        EXPECT_EQ(Connected(r), std::vector<std::string>{"e"});
        EXPECT_EQ(r.position, 0);
        Close();
    }
}

} // namespace RouteAbstractGeometryBuilderForward_test
} // namespace
