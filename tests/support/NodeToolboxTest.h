#pragma once
// A fixture for the toolbox's node queries: a node map (nodes stored at levels 12, 10 and 8) read
// by a toolbox with a tile access, and the detailed tiles around one column and row.
#include <DBTools/DBTools.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CustomizationToolbox.h"
#include "support/NodeReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace qortest {

class NodeToolboxTest : public PlatformTest {
protected:
    static constexpr uint32 kNodeColumn = 2000, kNodeRow = 1500;

    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pMap.reset(new NodeTileReader(eNodesPlain));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pReader = m_pMap->Reader().weak_from_this().lock();
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
    }
    void TearDown() override
    {
        m_pTools.reset();
        m_Toolbox.Close();
        m_pReader.reset();
        m_pMap.reset();
        PlatformTest::TearDown();
    }
    // Stores the tile's record without its last bytes, as in a file that ends inside the tile, and
    // opens a fresh toolbox, whose tile access has not cached the whole record.
    void CutTile(uint32 tileId, size_t bytes)
    {
        std::vector<uint8_t> record = m_pMap->EncodedRecord(tileId);
        ASSERT_GT(record.size(), bytes);
        record.resize(record.size() - bytes);
        m_pMap->Storage().Put(tileId, record);
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
    }
    // The farthest point from position in the direction angle (degrees from east, in map units)
    // that lies below metres away, or at most metres with atMost: a point on the edge of the
    // radius of a query.
    static pz::Vec2<int> FarthestWithin(const pz::Vec2<int>& position, double angle, uint32 metres, bool atMost)
    {
        const double r = angle * 0.017453292519943295, cx = std::cos(r), cy = std::sin(r);
        const auto at = [&](int64 t) {
            return pz::Vec2<int>(int(position.x + std::llround(double(t) * cx)), int(position.y + std::llround(double(t) * cy)));
        };
        const auto inside = [&](int64 t) {
            const uint32 d = CWGS84Utils::GetDistMFromWGS84(position, at(t));
            return atMost ? d <= metres : d < metres;
        };
        int64 lo = 0, hi = 1;
        while (inside(hi))
            hi *= 2;
        while (hi - lo > 1) {
            const int64 mid = (lo + hi) / 2;
            (inside(mid) ? lo : hi) = mid;
        }
        return at(lo);
    }
    // The detailed tile dc columns and dr rows from the fixture's one.
    static uint32 Tile(int dc, int dr)
    {
        return qttools::TTileIdOps::BuildID(uint32(int(kNodeColumn) + dc), uint32(int(kNodeRow) + dr), 12);
    }
    pz::Envelope<int> Envelope(uint32 tileId) const
    {
        pz::Envelope<int> e;
        m_pReader->MapBaseValues()->GetTileEnvelope(tileId, e);
        return e;
    }
    // Offsets of a detailed tile in map units from fractions of its side.
    uint32 Side(double fraction) const
    {
        const pz::Envelope<int> e = Envelope(Tile(0, 0));
        return uint32(fraction * double(int64(e.right) - e.left));
    }
    // The point of a detailed tile at offsets (map units from its left and bottom edges), where
    // the node decoder places a node stored there.
    pz::Vec2<int> At(uint32 tileId, uint32 x, uint32 y) const
    {
        const pz::Envelope<int> e = Envelope(tileId);
        return pz::Vec2<int>(int(int64(e.left) + x), int(int64(e.bottom) - y));
    }
    // The east-west side of the fixture's tile in metres.
    uint32 SideMeters() const
    {
        const pz::Envelope<int> e = Envelope(Tile(0, 0));
        return CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top));
    }

    std::unique_ptr<NodeTileReader> m_pMap;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
};

} // namespace qortest
