#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace LinkRouteThreads_test {

using DBReader::CDBReader;
using DBReader::TReaderCustomization;
using qttools::TTileIdOps;

const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
const uint32 kNear = TTileIdOps::BuildID(1234, 2345, 12), kWide = TTileIdOps::BuildID(617, 1172, 11);

using qortest::StartGate;

class LinkRouteThreads : public qortest::PlatformTest {
protected:
    // The reader goes before the platform does.
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::LinkRouteMap());
        ASSERT_TRUE(m_pMap->IsValid());
        m_pMap->Storage().m_bKeepReads = false;
        for (uint32 tile : {kNear, kWide})
            m_pMap->PutTile(tile, m_pMap->Encode(qortest::PlainRoute()));
    }
    // The representative point of PlainRoute (0x80, 0x40) in the tile.
    static pz::Vec2<int> Point(uint32 tileId)
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(tileId, e);
        const double f = (double(e.right) - double(e.left)) / 255.0;
        return pz::Vec2<int>(e.left + int(0x80 * f), e.top + int(0x40 * f));
    }
    std::unique_ptr<qortest::LinkRouteMap> m_pMap;
};

// Routing on one thread and drawing on another read through one reader: each thread's found
// flag answers for its own last read, and the point of each read is its own tile's, whatever the
// other thread's tile width.
TEST_F(LinkRouteThreads, FoundFlagAndPointsPerThread)
{
    CDBReader& reader = m_pMap->Reader();
    const uint32 absent = TTileIdOps::BuildID(5, 5, 12);
    StartGate gate(2);
    std::atomic<int> wrongFlag{0}, wrongPoint{0}, failed{0};
    auto run = [&](uint32 tile) {
        const pz::Vec2<int> expected = Point(tile);
        std::unique_ptr<DBReader::TLinkRoutingData> out(new DBReader::TLinkRoutingData);
        gate.Arrive();
        for (int i = 0; i < 2000; ++i) {
            const bool present = i % 3 != 2;
            if (!reader.ReadLinkRoute(present ? tile : absent, 0, nullptr, out.get(), 0x100, kPlain, 0))
                ++failed;
            if (reader.IsTileFound() != present)
                ++wrongFlag;
            if (present && (out->ptStart.x != expected.x || out->ptStart.y != expected.y))
                ++wrongPoint;
        }
    };
    std::thread near(run, kNear), wide(run, kWide);
    near.join();
    wide.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrongFlag.load(), 0);
    EXPECT_EQ(wrongPoint.load(), 0);
}

} // namespace LinkRouteThreads_test
} // namespace
