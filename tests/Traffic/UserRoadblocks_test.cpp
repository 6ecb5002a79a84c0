// The user's roadblocks as route calculations read them.
#include "support/PlatformFixture.h"
#include <Traffic/UserRoadblocks.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace UserRoadblocks_test {

using qortest::PlatformTest;

class FiledRoadblocks : public CUserRoadblocks {
public:
    bool Add(uint32 id, uint32 mode, bool active, std::vector<uint64> links)
    {
        TRoadblock r;
        r.m_id = id;
        r.m_transportMode = mode;
        r.m_active = active;
        for (uint64 l : links)
            r.m_links.push_back(l);
        return File(r);
    }
};

using UserRoadblocks = PlatformTest;

TEST_F(UserRoadblocks, AffectedLinksWalkActiveRoadblocksOfTheModeAndStopWhenAsked)
{
    FiledRoadblocks roadblocks;
    ASSERT_TRUE(roadblocks.Add(1, 0, true, {10, 11}));
    ASSERT_TRUE(roadblocks.Add(2, 1, true, {20}));
    ASSERT_TRUE(roadblocks.Add(3, 0, false, {30}));
    ASSERT_TRUE(roadblocks.Add(4, 0, true, {40}));
    EXPECT_FALSE(roadblocks.Add(4, 0, true, {41})) << "the id is taken";

    std::vector<std::string> walk;
    auto onEvent = [&walk](uint32 id) { return walk.push_back("e" + std::to_string(id)), true; };
    auto onLink = [&walk](uint64 key, uint32 id) {
        return walk.push_back(std::to_string(key) + "/" + std::to_string(id)), true;
    };
    EXPECT_TRUE(roadblocks.GetAffectedLinks(onEvent, onLink, 0));
    EXPECT_EQ(walk, (std::vector<std::string>{"e1", "10/1", "11/1", "e4", "40/4"}));

    walk.clear();
    auto stopAtFirstLink = [&walk](uint64 key, uint32) { return walk.push_back(std::to_string(key)), false; };
    EXPECT_FALSE(roadblocks.GetAffectedLinks(onEvent, stopAtFirstLink, 0));
    EXPECT_EQ(walk, (std::vector<std::string>{"e1", "10"}));

    EXPECT_TRUE(roadblocks.HasRoadblocks(1));
    EXPECT_FALSE(roadblocks.HasRoadblocks(3));
}

} // namespace UserRoadblocks_test
} // namespace
