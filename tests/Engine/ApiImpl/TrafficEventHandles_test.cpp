#include "support/FakeSdkFixture.h"
#include <API/TrafficEvent.h>

#include <gtest/gtest.h>

namespace {
namespace TrafficEventHandles_test {

namespace {

using qortest::FakeRouteTrafficEvent;

class TrafficEventHandlesTest : public qortest::FakeSdkTest {
};

const FakeRouteTrafficEvent* Held(const qor::RouteTrafficEvent& h)
{
    return dynamic_cast<const FakeRouteTrafficEvent*>(h.getConst());
}

TEST_F(TrafficEventHandlesTest, RouteEventsStayRouteEvents)
{
    FakeRouteTrafficEvent source;
    source.m_Delay = 120;
    source.m_Distance = 3400;
    qor::RouteTrafficEvent copy(source);
    ASSERT_NE(Held(copy), nullptr);
    EXPECT_NE(Held(copy), &source);
    EXPECT_EQ(Held(copy)->m_Delay, 120);
    EXPECT_EQ(Held(copy)->m_Distance, 3400) << "copied as a route event";
    EXPECT_FALSE(copy.isDefault());

    // A shared copy written through get() is copied as a route event as well.
    qor::RouteTrafficEvent shared(copy);
    EXPECT_EQ(shared.getConst(), copy.getConst());
    ASSERT_NE(shared.get(), nullptr);
    EXPECT_NE(shared.getConst(), copy.getConst());
    ASSERT_NE(Held(shared), nullptr);
    EXPECT_EQ(Held(shared)->m_Distance, 3400);

    const qor::RouteTrafficEvent empty;
    EXPECT_TRUE(empty.isDefault());
    EXPECT_NE(Held(empty), nullptr) << "the default route event";

    // An event that is no route event is not copied.
    class PlainEvent : public qor::ITrafficEvent {
        void Assign(const qor::ITrafficEvent&) override {}
    } plain;
    EXPECT_EQ(copy.factory(plain), nullptr);
}

TEST_F(TrafficEventHandlesTest, FailedCopyHoldsTheDefault)
{
    FakeRouteTrafficEvent source;
    const qor::RouteTrafficEvent empty;
    Sdk().m_bFail = true;
    Sdk().m_Result = -14;
    const qor::RouteTrafficEvent refused(source);
    EXPECT_TRUE(refused.isDefault());
    EXPECT_EQ(refused.getConst(), empty.getConst());
    Sdk().m_bFail = false;

    qor::ISdk* sdk = qor::SDKPtr;
    qor::SDKPtr = nullptr;
    {
        const qor::RouteTrafficEvent none(source);
        EXPECT_EQ(none.getConst(), nullptr) << "nothing without an SDK, though a default exists";
    }
    qor::SDKPtr = sdk;
}

} // namespace

} // namespace TrafficEventHandles_test
} // namespace
