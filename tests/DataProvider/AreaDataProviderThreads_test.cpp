#include <DataProvider/AreaDataProvider.h>

#include "support/AreaProviderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace AreaDataProviderThreads_test {

using CAreaTile = dp::CAreaDataProvider::CAreaTile;

class AreaThreadsTest : public qortest::AreaMapTest {};

// Label collectors ask one tile's area names on their threads: each name is read once, from the
// reader's buffer of the shared slot, and both threads see the same text.
TEST_F(AreaThreadsTest, TwoThreadsAskOneTilesNames)
{
    std::vector<std::u16string> names;
    mapwriter::TAreasSectionDesc section;
    for (int32_t i = 0; i < 100; ++i) {
        names.push_back(u"Area " + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'0' + i % 10)));
        section.polygons.push_back(qortest::AreaRecord(3, {{i, 0}, {i + 1, 0}, {i + 1, 1}}, int32_t(m_pMap->Name(names.back()))));
    }
    ASSERT_TRUE(m_pMap->Serve(m_Cache, section));
    pz::shared_ptr<CAreaTile> tile = Load(qortest::kAreaTile);
    ASSERT_EQ(tile->GetAreas().size(), 100u);
    std::atomic<int> ready{0};
    std::vector<std::string> failures[2];
    auto read = [&](int who) {
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        for (uint32 k = 0; k < 100; ++k) {
            // One thread from the front, the other from the back: they meet halfway.
            const uint32 i = who == 0 ? k : 99 - k;
            if (std::u16string(tile->GetAreaAt(int(i)).GetName().GetString()) != names[i])
                failures[who].push_back("area " + std::to_string(i));
        }
    };
    std::thread a(read, 0), b(read, 1);
    a.join();
    b.join();
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
}

} // namespace AreaDataProviderThreads_test
} // namespace
