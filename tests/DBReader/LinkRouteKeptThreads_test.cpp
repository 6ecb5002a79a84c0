// Threads reading links of one reader over the storage client, each keeping its own tiles, while
// another thread keeps changing the storage's stamp: every read gives its own link's record.
#include <DBReader/DBStorage.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkRouteKeptMap.h"
#include "support/RoutingMapTestSupport.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace LinkRouteKeptThreads_test {

using DBReader::CDBReader;

class LinkRouteKeptThreads : public qortest::ApiThreadTest {};

TEST_F(LinkRouteKeptThreads, ReadsBesideStampChanges)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.OpenJson(qortest::KeptTilesJson(120))) << map.Error();
    CDBReader& reader = *map.Reader();
    const uint64 a = map.Id("a"), c = map.Id("c");
    qortest::StartGate gate(3);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    auto read = [&](uint64 first, uint32 firstLength, uint64 second, uint32 secondLength) {
        std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData);
        const DBReader::TReaderCustomization custom = reader.GetCustomRead(DBReader::eDBAccessRouting);
        gate.Arrive();
        for (int i = 0; i < 3000; ++i) {
            const bool one = i % 2 == 0;
            const uint64 id = one ? first : second;
            if (!reader.ReadLinkRoute(uint32(id >> 32), uint32(id), nullptr, out.get(), 0x380, custom, 0) ||
                out->unLength != (one ? firstLength : secondLength))
                ++wrong;
        }
    };
    // A report of a tile that no zone file holds discards nothing but takes a new stamp.
    std::thread change([&] {
        gate.Arrive();
        while (!done.load())
            reader.GetStorage()->ReportCorruptTileData(uint32(c >> 32) + 1);
    });
    std::thread one(read, a, 120u, c, 90u), two(read, c, 90u, a, 120u);
    one.join();
    two.join();
    done = true;
    change.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace LinkRouteKeptThreads_test
} // namespace
