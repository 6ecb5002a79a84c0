// The header links of a route's path links: golden bytes, and the ranges that give none.
#include "support/BetterRouteParent.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace RouteSysHeaderLinks_test {

using Bytes = std::vector<unsigned char>;

class RouteSysHeaderLinks : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_route.reset();
        qortest::PlatformTest::TearDown();
    }
    Bytes Encoded(unsigned end, unsigned start) const
    {
        pz::BinMem stream = m_route->EncodeRouteHeaderLinks(end, start);
        return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
    }
    pz::shared_ptr<qortest::DescribedRouteSys> m_route;
};

TEST_F(RouteSysHeaderLinks, FromStartUpToEndInDrivingOrder)
{
    m_route = qortest::BetterRouteParent();
    ASSERT_EQ(m_route->m_pathLinks.size(), 3u);
    // Path links count from the destination: 2 is the first link, 0 the last.
    const Bytes first = {0x82, 0x80, 0x80, 0x80, 0x10, 0x00};
    const Bytes second = {0xE9, 0xC8, 0x80, 0x80, 0x50, 0xAC, 0x02};
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    const struct {
        unsigned end, start;
        Bytes bytes;
    } cases[] = {
        {1, 2, first},
        {0, 2, both},
        {0, 1, second},
        {1, 1, {}},
        {2, 0, {}},  // start after end
        {9, 2, {}},  // an end beyond the path is its first link
        {0, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encoded(c.end, c.start), c.bytes) << c.end << " " << c.start;
}

TEST_F(RouteSysHeaderLinks, NoneWithoutAPath)
{
    m_route = pz::make_shared<qortest::DescribedRouteSys>();
    EXPECT_TRUE(Encoded(0, 2).empty());
}

} // namespace RouteSysHeaderLinks_test
} // namespace
