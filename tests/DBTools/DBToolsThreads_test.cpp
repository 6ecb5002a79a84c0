#include <DBTools/DBTools.h>

#include <DBReader/LinkRoutingData.h>

#include "support/RoutingToolboxFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace DBToolsThreads_test {

using DBReader::TLinkRoutingData;

typedef qortest::RoutingToolboxTest ToolboxThreads;

// Two toolboxes on two threads read and verify unified links of a tile in two parts (and one of
// a single part) at once: the part cursors of one thread's walks never move the other's.
TEST_F(ToolboxThreads, UnifiedReadsAndVerificationsOnTwoThreads)
{
    const pz::shared_ptr<CDBTools> tools[2] = {CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader()),
                                               CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader())};
    ASSERT_TRUE(tools[0] && tools[1]);
    const uint64 v = Id("V"), u1 = Id("U1");
    // The unified tables are built before the threads start, as a first read does.
    ASSERT_EQ(Route("V")->ullLinkId >> 32, v >> 32);
    qortest::StartGate gate(2);
    std::atomic<int> faults{0};
    auto work = [&](int t) {
        CDBTools& box = *tools[t];
        std::unique_ptr<TLinkRoutingData> record(new TLinkRoutingData);
        gate.Arrive();
        for (int i = 0; i < 2000 && faults.load() < 10; ++i) {
            const uint64 id = (t == 1 && i % 2) ? u1 : v;
            const bool read = box.ReadLinkRouteData(record.get(), int64(id)) && record->ullLinkId >> 32 == id >> 32 &&
                              record->unRecordOffset == uint32(id);
            // V continues into its second part, where it is verified; U1 is usable as it is.
            const int expected = id == v ? 2 : 0;
            if (!read || box.VerifyUFLink(record.get(), int64(id)) != expected)
                ++faults;
        }
    };
    std::thread one(work, 0), other(work, 1);
    one.join();
    other.join();
    EXPECT_EQ(faults.load(), 0);
}

} // namespace DBToolsThreads_test
} // namespace
