#include <DBTools/DBTools.h>
#include <DBTools/UFUtils.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/UnifiedTiles.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/RoutingToolboxFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace DBToolsLinks_test {

using DBReader::TLinkRoutingData;
using qttools::TTileIdOps;

constexpr uint64 kNotAvailable = 0xFFFFFFFF7FFFFFFFull;

typedef qortest::RoutingToolboxTest LinkRecordsTest;

// Fills the stack below the caller, so that what a callee called next leaves uninitialised
// holds fill.
__attribute__((noinline)) void PaintStack(uint8 fill)
{
    volatile uint8 area[256 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = fill;
}

// Link records by id

// The writer's record of b, after a's in its tile and one z-level group (0x08: two links):
// long header (one connection at each end, kind 3: a master whose connections carry their
// levels), attribute byte, w1 0x800 (a unified reference), class 3, reference 0 (U1's index),
// length 80 with both groups in the cross-tile form, a (same tile, level 0) and c (one tile
// east), speed 50, no turn costs (groups of one), the point (0, 255) (the chord's middle, 255ths
// of the tile from its west and south edges: the north-west corner); then the master value, no
// further points, the shape (0, 0), (+100, -100) and the country reference of none.
TEST_F(LinkRecordsTest, WriterRecordGoldenBothWays)
{
    const std::vector<uint8> golden = {0x43, 0xC0, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x00, 0xC3,
                                       0x02, 0x00, 0x08, 0x32, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
                                       0xC8, 0x01, 0xC7, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F};
    const uint64 b = Id("b");
    std::vector<uint8> lead(1), bytes(golden.size());
    EXPECT_EQ(m_pTools->ReadMapData(lead.data(), 0, 1, DBReader::eMapDataLinks, uint32(b >> 32)), 0u);
    EXPECT_EQ(lead[0], 0x08);
    EXPECT_EQ(m_pTools->ReadMapData(bytes.data(), 1 + uint32(b), uint32(bytes.size()), DBReader::eMapDataLinks,
                                    uint32(b >> 32)),
              0u);
    EXPECT_EQ(bytes, golden);
    // The reader's values of those bytes.
    auto r = Route("b");
    EXPECT_EQ(r->unLength, 80u);
    EXPECT_EQ(r->nbRoadClass, 0);
    EXPECT_EQ(r->nbLinkDrawType, 3);
    EXPECT_EQ(r->unUFLinkRef, 1u);
    ASSERT_EQ(r->nbConnStartCount + r->nbConnEndCount, 2);
    EXPECT_EQ(r->arrConnections[0].unTileId, uint32(b >> 32));
    EXPECT_EQ(r->arrConnections[0].unOffset, 0u);
    EXPECT_EQ(r->arrConnections[1].unTileId, TTileIdOps::BuildID(4001, 2000, 12));
    EXPECT_EQ(r->arrConnections[1].unOffset, 0u);
    // The point, read for both nodes, lies within a 255th of the tile of the drawn chord's middle
    // (the shape runs from the west and north edges 100 units east and south).
    pz::Envelope<int> e;
    Reader().MapBaseValues()->GetTileEnvelope(uint32(b >> 32), e);
    const double cell = (double(e.right) - double(e.left)) / 255.0;
    EXPECT_NEAR(r->ptStart.x, e.left + 50, cell);
    EXPECT_NEAR(r->ptStart.y, e.bottom - 50, cell);
    EXPECT_EQ(r->ptEnd.x, r->ptStart.x);
    EXPECT_EQ(r->ptEnd.y, r->ptStart.y);
}

// U1's slot opens its part (at the record offset of its header in section 3) and its component
// list follows the part's seven slots. The slot: the list's address 2055, the long header (01;
// no connections, kind 0: neither verified nor continued), w1 0, length 295 (1180 = 295 << 2),
// speed 90, the two zero points, then zeros to 64 bytes. The list: three (dx, dy, offset)
// entries from the unified tile's first detailed tile: a (0, 0, 0), b (0, 0, 29), c (1, 0, 0).
TEST_F(LinkRecordsTest, UnifiedSlotAndComponentListGoldenBothWays)
{
    auto u1 = Route("U1");
    const uint32 tile = uint32(Id("U1") >> 32);
    DBReader::TUFHeaderRec header;
    ASSERT_TRUE(Reader().GetUnifiedTileOffset(1, tile, header));
    EXPECT_EQ(header.m_TileId, tile);
    EXPECT_EQ(header.m_RecordOffset, 1607u);
    std::vector<uint8> slot(mapwriter::kRecordSlot, 0);
    const std::vector<uint8> record = {0x87, 0x10, 0x01, 0x00, 0x00, 0x00, 0x9C, 0x09, 0x5A};
    std::copy(record.begin(), record.end(), slot.begin());
    const std::vector<uint8> components = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1D, 0x01, 0x00, 0x00};
    const std::vector<uint8>& region = m_Map.Tree().files[1].second;
    ASSERT_GE(region.size(), 2055 + components.size());
    const auto at = [&region](size_t offset, size_t size) {
        return std::vector<uint8>(region.begin() + long(offset), region.begin() + long(offset + size));
    };
    EXPECT_EQ(at(1607, slot.size()), slot);
    EXPECT_EQ(at(2055, components.size()), components);

    // The reader's values of those bytes.
    EXPECT_EQ(u1->ullLinkId, uint64(tile) << 32 | 2055);
    EXPECT_EQ(u1->unLength, 295u);
    EXPECT_EQ(u1->nbUFHeaderBit0, 0);
    EXPECT_EQ(u1->nbUFHeaderBit1, 0);
    EXPECT_EQ(u1->nbSpeed, 90);
    EXPECT_EQ(u1->nbConnStartCount + u1->nbConnEndCount, 0);
    int64 ids[8] = {};
    ASSERT_EQ(Reader().ReadUFComposedData(2055, tile, 1, ids, m_pTools->GetCustomization(), nullptr), 3u);
    EXPECT_EQ(std::vector<uint64>(ids, ids + 3), (std::vector<uint64>{Id("a"), Id("b"), Id("c")}));
    EXPECT_EQ(uint32(Id("b")), 29u);
}

TEST_F(LinkRecordsTest, DetailedRouteRecordsByIdAndTheNotAvailableMarker)
{
    auto b = Route("b");
    EXPECT_EQ(b->ullLinkId, Id("b"));
    EXPECT_EQ(b->unLength, 80u);
    ASSERT_EQ(b->nbConnStartCount, 1);
    ASSERT_EQ(b->nbConnEndCount, 1);
    EXPECT_EQ(uint64(b->arrConnections[0].unTileId) << 32 | b->arrConnections[0].unOffset, Id("a"));
    // Across the tile border.
    EXPECT_EQ(uint64(b->arrConnections[1].unTileId) << 32 | b->arrConnections[1].unOffset, Id("c"));
    EXPECT_EQ(b->unUFLinkRef, uint32(Id("U1")));

    // A tile that no file holds: true, the marker as id.
    auto absent = qortest::FilledRouting();
    EXPECT_TRUE(m_pTools->ReadLinkRouteData(absent.get(), int64(uint64(TTileIdOps::BuildID(4003, 2003, 12)) << 32)));
    EXPECT_EQ(absent->ullLinkId, kNotAvailable);

    // An offset past the tile's records.
    qortest::ScopedCaptureLog log;
    const uint64 past = (Id("a") >> 32) << 32 | 5000;
    EXPECT_FALSE(m_pTools->ReadLinkRouteData(absent.get(), int64(past)));
    EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"Route record at index 5000 and tile " +
                                                    std::to_string(uint32(past >> 32)) + " could not be read!"});
}

TEST_F(LinkRecordsTest, UnifiedRouteRecordsAddressTheirComponentList)
{
    const uint64 u1 = Id("U1");
    auto r = Route("U1");
    EXPECT_EQ(uint32(r->ullLinkId >> 32), uint32(u1 >> 32));
    EXPECT_EQ(r->unRecordOffset, uint32(u1));
    EXPECT_EQ(r->nbLinkDrawType, 255);
    EXPECT_EQ(r->nbRoadClass, 254);
    EXPECT_EQ(r->unLength, 295u);
    // The component list the id now addresses.
    int64 components[8] = {};
    ASSERT_EQ(Reader().ReadUFComposedData(uint32(r->ullLinkId), uint32(r->ullLinkId >> 32), 1, components,
                                          m_pTools->GetCustomization(), nullptr),
              3u);
    EXPECT_EQ(uint64(components[2]), Id("c"));

    // A unified tile without header.
    auto none = qortest::FilledRouting();
    const uint64 headerless = uint64(TTileIdOps::BuildID(1003, 500, 10)) << 32 | 1;
    EXPECT_TRUE(m_pTools->ReadLinkRouteData(none.get(), int64(headerless)));
    EXPECT_EQ(none->ullLinkId, kNotAvailable);

    // The part's records end before the second slot of Y's tile.
    qortest::ScopedCaptureLog log;
    const uint64 beyond = (Id("Y") >> 32) << 32 | (64u << 2 | 1);
    EXPECT_FALSE(m_pTools->ReadLinkRouteData(none.get(), int64(beyond)));
    EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"UF Route record at index 257 and tile " +
                                                    std::to_string(uint32(beyond >> 32)) + " could not be read!"});
}

// The town's records draw as well: b's shape, no country area.
TEST_F(LinkRecordsTest, DrawingRecordsOfTheTown)
{
    std::unique_ptr<DBReader::TLinkAllData> record(new DBReader::TLinkAllData);
    std::vector<pz::Vec2<int>> points(Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS + 2);
    record->m_pPoints = points.data();
    record->wszCountryISO3 = u"XXX";
    const uint64 b = Id("b");
    ASSERT_TRUE(m_pTools->GetLinkDrawData(uint32(b), record.get(), uint32(b >> 32), 0x2002));
    EXPECT_EQ(record->m_nNumPoints, 2);
    EXPECT_EQ(record->m_uiTileID, uint32(b >> 32));
    EXPECT_EQ(record->m_uiCountryRef, 0xFFFFFFFFu);
    EXPECT_TRUE(record->wszCountryISO3.IsEmpty());
    pz::Envelope<int> e;
    Reader().MapBaseValues()->GetTileEnvelope(uint32(b >> 32), e);
    EXPECT_EQ(points[0].x, e.left);
    EXPECT_EQ(points[0].y, e.bottom);
    EXPECT_EQ(points[1].x, e.left + 100);
    EXPECT_EQ(points[1].y, e.bottom - 100);
}

TEST_F(LinkRecordsTest, LinkDrawDataRefusesBadTilesBeforeReading)
{
    DBReader::TLinkAllData record;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pTools->GetLinkDrawData(0, &record, 0xFFFFFFFFu, 0x2));
        EXPECT_EQ(qortest::AssertionLines(log),
                  std::vector<std::string>{"CDBTools::GetLinkDrawData|false"});
        EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"uiTileID == PZ_UINT_MAX!"});
    }
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(m_pTools->GetLinkDrawData(0, &record, TTileIdOps::BuildID(1, 1, 0), 0x2));
    EXPECT_TRUE(log.lines().empty());
}

// The speed town's links carry a car and a truck speed (groups 0 and 1): the truck reads its
// own in every read, every other traveller the car's.
class OtherTestMaps : public qortest::ApiThreadTest {};

TEST_F(OtherTestMaps, TransportTypeReachesEveryRead)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.Open("speed_town")) << map.Error();
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    const struct {
        qor::ERouteTransportMode mode;
        uint8 detailed, unified;
    } cases[] = {{qor::ERouteTransportMode_Car, 80, 100}, {qor::ERouteTransportMode_Truck, 60, 70},
                 {qor::ERouteTransportMode_Pedestrian, 80, 100}, {qor::ERouteTransportMode_Bike, 80, 100},
                 {qor::ERouteTransportMode_PublicTransport, 80, 100}};
    // U's slot and component list end the region file. The slot: the list's address 1046, the
    // long header without connections, w1 0, the routing flags 0, length 200 (800 = 200 << 2),
    // the speed block (mask 5: both groups forward, 100 and 70), two empty conditional groups and
    // the two zero points; the list: a and b of its block's first tile, at offsets 0 and 37.
    const std::vector<uint8> golden = {0x96, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x06, 0x05, 0x64,
                                       0x46, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::vector<uint8> components = {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x25};
    const std::vector<uint8>& region = map.Tree().files[1].second;
    ASSERT_GE(region.size(), mapwriter::kRecordSlot + components.size());
    const size_t slot = region.size() - components.size() - mapwriter::kRecordSlot;
    EXPECT_EQ(std::vector<uint8>(region.begin() + long(slot), region.begin() + long(slot + golden.size())), golden);
    EXPECT_EQ(std::vector<uint8>(region.end() - long(components.size()), region.end()), components);
    EXPECT_EQ(uint32(map.Id("b")), 37u);

    auto route = qortest::FilledRouting();
    std::unique_ptr<DBReader::TLinkAllData> draw(new DBReader::TLinkAllData);
    std::vector<pz::Vec2<int>> points(map.Reader()->MapBaseValues()->LINK_MAX_SHAPE_POINTS + 2);
    draw->m_pPoints = points.data();
    const uint64 a = map.Id("a");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        tools->SetRequestedTransportType(c.mode);
        ASSERT_TRUE(tools->ReadLinkRouteData(route.get(), int64(a)));
        EXPECT_EQ(route->ullLinkId, a);
        EXPECT_EQ(route->nbSpeed, c.detailed);
        EXPECT_EQ(route->nbSpeedReverse, c.detailed);
        ASSERT_TRUE(tools->ReadLinkRouteData(route.get(), int64(map.Id("U"))));
        EXPECT_EQ(route->unLength, 200u);
        EXPECT_EQ(route->nbSpeed, c.unified);
        ASSERT_TRUE(tools->GetLinkDrawData(uint32(a), draw.get(), uint32(a >> 32), 0x2));
        EXPECT_EQ(draw->m_ucSpeed0, c.detailed);
    }
    map.Close();
}

// Unified links

TEST_F(LinkRecordsTest, VerifyUFLinkByFlagsAndParts)
{
    // The reader builds its unified tables with the first unified read.
    auto v = Route("V");
    TLinkRoutingData flags = {};
    // Neither flag: usable without a read, even without a reader.
    CDBTools unbound;
    EXPECT_EQ(unbound.VerifyUFLink(&flags, int64(Id("V"))), 0);
    EXPECT_EQ(m_pTools->VerifyUFLink(&flags, int64(Id("V"))), 0);
    // Verification alone: the component test, when the tile has several parts.
    flags.nbUFHeaderBit1 = 2;
    EXPECT_EQ(m_pTools->VerifyUFLink(&flags, int64(Id("U2"))), 1);
    EXPECT_EQ(m_pTools->VerifyUFLink(&flags, int64(Id("V"))), 2);

    // V continues into its second part, where it ends verified.
    EXPECT_TRUE(v->nbUFHeaderBit0);
    EXPECT_EQ(m_pTools->VerifyUFLink(v.get(), int64(Id("V"))), 2);
    // The cursor is back on the first part: the next part is found again.
    DBReader::TUFHeaderRec header;
    const uint32 tile = uint32(Id("V") >> 32);
    EXPECT_TRUE(Reader().GetNextUnifiedTileOffset(1, tile, header));
    Reader().GetFirstUnifiedTileOffset(1);

    // Y's second part cannot be read: not usable, logged, the cursor rewound as well.
    auto y = Route("Y");
    ASSERT_TRUE(y->nbUFHeaderBit0);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_pTools->VerifyUFLink(y.get(), int64(Id("Y"))), 1);
    EXPECT_EQ(ToolErrors(log), std::vector<std::string>{"UF Route record at index 0 and tile " +
                                                    std::to_string(uint32(Id("Y") >> 32)) + " could not be read!"});
    EXPECT_TRUE(Reader().GetNextUnifiedTileOffset(1, uint32(Id("Y") >> 32), header));
    Reader().GetFirstUnifiedTileOffset(1);

    // X continues into its second part, which ends it neither continued nor verified: usable
    // as it is; the cursor rewound.
    auto x = Route("X");
    ASSERT_TRUE(x->nbUFHeaderBit0);
    EXPECT_EQ(m_pTools->VerifyUFLink(x.get(), int64(Id("X"))), 0);
    EXPECT_TRUE(Reader().GetNextUnifiedTileOffset(1, uint32(Id("X") >> 32), header));
    Reader().GetFirstUnifiedTileOffset(1);
    // A continuation where U2's tile has no further part: not usable, verified or not.
    Route("U2");
    flags.nbUFHeaderBit0 = 1;
    EXPECT_EQ(m_pTools->VerifyUFLink(&flags, int64(Id("U2"))), 1);
}

TEST_F(LinkRecordsTest, ComposedDataWithDirections)
{
    int64 out[8] = {};
    auto directed = [this](const char* name, uint32 bit) {
        const uint64 id = Id(name);
        return int64((id >> 32) << 32 | uint64(uint32(id)) << 1 | bit);
    };
    const struct {
        const char* name;
        int count;
        std::vector<int64> components;
    } cases[] = {
        {"U1", 3, {directed("a", 1), directed("b", 1), directed("c", 1)}},
        // Its direction byte has bit 1: the first component is not entered at its start.
        {"U2", 1, {directed("d", 0)}},
        {"U0", 0, {}},
        // d does not connect to a.
        {"W", -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Route(c.name);
        const int n = m_pTools->ReadUFComposedDataAndDirection(int64(Id(c.name)), int64(r->ullLinkId), uint32(Id(c.name)), out);
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(out[i], c.components[size_t(i)]) << i;
    }
    CDBTools unbound;
    EXPECT_EQ(unbound.ReadUFComposedDataAndDirection(int64(Id("U1")), 0, 1, out), -1);
    // A unified link whose tile has no header is no link, whatever list is named.
    const uint64 headerless = uint64(TTileIdOps::BuildID(1003, 500, 10)) << 32 | 1;
    EXPECT_EQ(m_pTools->ReadUFComposedDataAndDirection(int64(headerless), int64(Route("U1")->ullLinkId), 1, out), -1);
}

// U1 stores no direction byte (no unified reference): its first component is entered at its
// start whatever the stack held before.
TEST_F(LinkRecordsTest, ComposedDataWithoutDirectionByteOnADirtyStack)
{
    auto u1 = Route("U1");
    const int64 id = int64(Id("U1")), list = int64(u1->ullLinkId);
    CDBTools* tools = m_pTools.get();
    int64 out[8] = {};
    // Nothing but the call itself after the paint.
    PaintStack(0xFF);
    const int n = tools->ReadUFComposedDataAndDirection(id, list, 1, out);
    ASSERT_EQ(n, 3);
    const uint64 a = Id("a");
    EXPECT_EQ(uint64(out[0]), (a >> 32) << 32 | uint64(uint32(a)) << 1 | 1);
}

// The toolbox's own scratch records carry no sample pointer: on a map whose routing records end
// with elevation samples, its reads store none (a stale pointer would be written through).
class ElevationScratchTest : public qortest::PlatformTest {};

TEST_F(ElevationScratchTest, ScratchReadsStoreNoSamples)
{
    qortest::TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    o.speedGroups = 1;
    o.ufSelector = 2;
    o.ufMaxComposedSize = 8;
    qortest::LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    // Level 3 (no unified link), one speed, three samples.
    mapwriter::TLinkRouteDesc r = qortest::PlainRoute();
    r.classByte = 3 << 5;
    r.cost.speedBlock = true;
    r.cost.speedMask = 1;
    r.cost.speedValues = {60};
    r.cost.condGroups = {{}};
    r.hasTerrain = true;
    r.terrain.flags = 8;
    r.terrain.count = 3;
    r.terrain.first = 1000;
    r.terrain.deltas = {{false, 25}, {true, 0}};
    const uint32 tile = TTileIdOps::BuildID(1234, 2345, 12);
    map.PutTile(tile, map.Encode(r));
    pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, &map.Reader());
    ASSERT_TRUE(tools->GetReader());

    // A caller's record with a buffer gets the samples.
    std::vector<float> samples(map.Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS, 0.0f);
    auto route = qortest::FilledRouting();
    route->pElvSamples = samples.data();
    ASSERT_TRUE(tools->ReadLinkRouteData(route.get(), int64(uint64(tile) << 32)));
    ASSERT_EQ(route->unElvSampleCount, 3);
    EXPECT_EQ(samples[2], 105.0f);

    // The list's own record, on a stack of non-null pointers.
    pz::deque<unsigned long> path, unified;
    path.push_back(uint64(tile) << 32);
    CDBTools* raw = tools.get();
    PaintStack(0xA5);
    raw->GetUFList(path, unified);
    EXPECT_TRUE(unified.empty());

    // The relation helper's record as well.
    std::vector<uint8> storage(sizeof(CUFUtils), 0xA5);
    CUFUtils* relations = new (storage.data()) CUFUtils;
    EXPECT_EQ(relations->m_ufLinkData.pElvSamples, nullptr);
    EXPECT_EQ(relations->m_ufLinkData.nbUFRefLow, 0);
    relations->~CUFUtils();
}

TEST_F(LinkRecordsTest, UnifiedTileOfADetailedTile)
{
    const struct {
        uint32 column, row;
    } cases[] = {{0, 0}, {3, 3}, {4, 4}, {6 * 4096 - 1, 3 * 4096 - 1}, {4001, 2003}, {12345, 6789}, {23, 9000}};
    for (const auto& c : cases) {
        int64 id = 0x1234;
        EXPECT_TRUE(m_pTools->ComputeUnifiedTileIdFromDetId(TTileIdOps::BuildID(c.column, c.row, 12), id));
        EXPECT_EQ(uint64(id), uint64(TTileIdOps::BuildID(c.column >> 2, c.row >> 2, 10)) << 32 | 0x1234)
            << c.column << "," << c.row;
    }
}

// The same as typed ids: level 12 holds the marker in bit 31, 16 column bits and the row above;
// level 10 the marker in bit 27, 14 column bits and the row above.
TEST_F(LinkRecordsTest, UnifiedTileIdsAsTypedIds)
{
    const struct {
        uint32 detailed, unified;
    } cases[] = {
        {0x80000000u, 0x08000000u}, // column 0, row 0
        {0x87D30FA1u, 0x087D03E8u}, // (4001, 2003) -> (1000, 500)
        {0xAFFF5FFFu, 0x0AFFD7FFu}, // the last tile (24575, 12287) -> (6143, 3071)
    };
    for (const auto& c : cases) {
        int64 id = 0x55;
        EXPECT_TRUE(m_pTools->ComputeUnifiedTileIdFromDetId(c.detailed, id));
        EXPECT_EQ(uint64(id), uint64(c.unified) << 32 | 0x55) << std::hex << c.detailed;
    }
}

TEST_F(LinkRecordsTest, UnifiedListOfAPath)
{
    auto list = [this](std::vector<uint64> path) {
        pz::deque<unsigned long> in, out;
        for (uint64 a : path)
            in.push_back(a);
        out.push_back(42);
        m_pTools->GetUFList(in, out);
        std::vector<uint64> got;
        for (size_t i = 1; i < out.size(); ++i)
            got.push_back(out[i]);
        EXPECT_EQ(out[0], 42ul);
        return got;
    };
    const uint64 u1 = Id("U1");
    // Entered at its first component: (tile << 32) | (low << 1) | 0.
    const uint64 intoU1 = (u1 >> 32) << 32 | uint64(uint32(u1)) << 1;
    const uint64 absent = uint64(TTileIdOps::BuildID(4003, 2003, 12)) << 32 | 2;
    EXPECT_EQ(list({m_Map.Directed("a", true), m_Map.Directed("b", true), m_Map.Directed("c", true)}),
              std::vector<uint64>{intoU1});
    // From its middle the search walks back to the first component.
    EXPECT_EQ(list({m_Map.Directed("b", true), m_Map.Directed("c", true)}), std::vector<uint64>{intoU1});
    // Levels 3..253 are not part of unified links.
    EXPECT_EQ(list({m_Map.Directed("m", true)}), std::vector<uint64>{});
    // An element whose tile is not available adds nothing; one that cannot be read is skipped.
    EXPECT_EQ(list({m_Map.Directed("a", true), absent}), std::vector<uint64>{intoU1});
    const uint64 unreadable = (Id("a") >> 32) << 32 | 5000u << 1;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(list({unreadable, m_Map.Directed("a", true)}), std::vector<uint64>{intoU1});
    }
    // The backward search takes at most M - 1 = 7 steps: h0 (H's first component) is found from
    // h7, not from h8.
    const uint64 h = Id("H");
    EXPECT_EQ(list({m_Map.Directed("h7", true)}), std::vector<uint64>{(h >> 32) << 32 | uint64(uint32(h)) << 1});
    EXPECT_EQ(list({m_Map.Directed("h8", true)}), std::vector<uint64>{});
    // A link of a tile that is not available is no link: the record of the link before it
    // (g1, whose neighbour y joins ga and enters YJ) does not stand in for it.
    EXPECT_EQ(list({m_Map.Directed("g1", true), m_Map.Directed("ga", false)}), std::vector<uint64>{});
    // Nor where the backward search meets it: from the loop q (both ends at one node with ga) the
    // search reaches ga and ends without a unified link, so that b's own search finds U1.
    EXPECT_EQ(list({m_Map.Directed("q", true), m_Map.Directed("b", true)}), std::vector<uint64>{intoU1});
    // The backward search follows the first connection of levels 0-2 (or unified): from r it
    // passes the level-3 m3 and finds r0, the single component of RJ.
    const uint64 rj = Id("RJ");
    EXPECT_EQ(list({m_Map.Directed("r", true)}), std::vector<uint64>{(rj >> 32) << 32 | uint64(uint32(rj)) << 1});
    // A single component is entered whichever way it is travelled: isFirst is the direction.
    const uint64 s = Id("S");
    EXPECT_EQ(list({m_Map.Directed("s", false)}), std::vector<uint64>{(s >> 32) << 32 | uint64(uint32(s)) << 1 | 1});
}

// The ring's largest component count is all ones (outside input): no component buffer is
// asked for past what its logged size can state, and the backward search round the ring ends
// once it comes round. The deadline only bounds a walk that does not end.
TEST_F(OtherTestMaps, ComponentCountOfTheFileBoundsNothing)
{
    qortest::RoutingMapTree map;
    ASSERT_TRUE(map.Open("single_connection_ring")) << map.Error();
    ASSERT_EQ(map.Reader()->MapBaseValues()->UF_MAX_COMPOSED_SIZE, 0xFFFFFFFFu);
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, map.Reader());
    {
        qortest::ScopedCaptureLog log;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1ul << 31));
        CUFUtils relations;
        EXPECT_FALSE(relations.SetInfo(tools.get()));
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
                  std::vector<std::string>{"Failed to allocate 2147483647 bytes for storing UF Components"});
    }
    pz::deque<unsigned long> path, unified;
    path.push_back(map.Directed("r0", true));
    std::atomic<bool> done(false);
    std::thread walk([&] {
        tools->GetUFList(path, unified);
        done = true;
    });
    if (!qortest::Eventually([&] { return done.load(); }, 60000)) {
        std::fprintf(stderr, "GetUFList does not end on the ring\n");
        std::_Exit(1);
    }
    walk.join();
    EXPECT_TRUE(unified.empty());
    map.Close();
}

} // namespace DBToolsLinks_test
} // namespace
