#include <DBReader/DrawLink.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/TerrainProfileWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Platform/Math/Math.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/ChunkedBits.h"
#include "support/DBReaderTestSupport.h"
#include "support/DetailedLinksTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_Terrain_test {

using DBReader::kLinkNoElevation;
using DBReader::TLinkCommons;
using DBReader::TLinkRoutingData;
using mapwriter::TDetailedLinkDesc;
using mapwriter::TTerrainProfileDesc;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using Bytes = std::vector<uint8_t>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

constexpr uint32 kUnpaved = 1u << 24;

// The map with elevation data (scale 10, step 100 m), bit coded.
TRouteMapOptions ElevationMap(uint32_t shapePoints = 100)
{
    TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    o.speedGroups = 1;
    o.linkMaxShapePoints = shapePoints;
    return o;
}

TTerrainProfileDesc Samples(uint32_t count, int32_t first, std::vector<mapwriter::TElvDeltaDesc> deltas, uint32_t flags = 8)
{
    TTerrainProfileDesc d;
    d.flags = flags;
    d.count = count;
    d.first = first;
    d.deltas = std::move(deltas);
    return d;
}

// The block's length in bits as written.
uint32 BlockBits(const TTerrainProfileDesc& d)
{
    mapwriter::CBitWriter out;
    mapwriter::WriteTerrainProfile(out, d, qortest::RouteCodeParams());
    return out.BitCount();
}

class TerrainProfileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        Make(ElevationMap());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(const TRouteMapOptions& o)
    {
        m_pMap.reset(new LinkRouteMap(o));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    // A routing record's fields as the routing block left them, and a sample buffer with room for
    // the map's shape points and a guard after it.
    std::unique_ptr<TLinkRoutingData> Out(uint8 drawType = 0, uint32 attributes = 0, bool buffer = true)
    {
        auto out = qortest::FilledRouting();
        out->nbLinkDrawType = drawType;
        out->unAttributes = attributes;
        m_Samples.assign(m_pMap->Reader().MapBaseValues()->LINK_MAX_SHAPE_POINTS + 4, 777.0f);
        out->pElvSamples = buffer ? m_Samples.data() : nullptr;
        return out;
    }
    bool Pointer(Bytes bytes, TLinkRoutingData* out, bool noBuffer, uint32& pos)
    {
        m_Bytes = std::move(bytes);
        uint8* record = m_Bytes.data();
        pos = 0;
        return m_pMap->Reader().ReadTerrainProfile(out, record, pos, noBuffer, uint32(m_Bytes.size()));
    }
    bool Chunked(const Bytes& bytes, TLinkRoutingData* out, bool noBuffer, uint32& counter)
    {
        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        counter = 0;
        return m_pMap->Reader().ReadTerrainProfile(accumulator, refill, out, counter, noBuffer);
    }
    Bytes Encode(const TTerrainProfileDesc& d) const { return mapwriter::EncodeTerrainProfile(d, qortest::RouteCodeParams()); }

    std::unique_ptr<LinkRouteMap> m_pMap;
    std::vector<float> m_Samples;
    Bytes m_Bytes;
};

// Scale 10: n = 3, f = 1000, a set bit with d = 25, then a clear bit (25 again). Bytes: F 8 as one
// byte group (0x10), n 3 (0x06), f 2000 as two groups (0xA1 0x1E); then bit 1, d 50 as the class
// code 110 + 6 bits of 2, bit 0.
TEST_F(TerrainProfileTest, SamplesBothWaysInBothForms)
{
    const Bytes golden = {0x10, 0x06, 0xA1, 0x1E, 0x27, 0x00};
    const TTerrainProfileDesc desc = Samples(3, 1000, {{false, 25}, {true, 0}});
    ASSERT_EQ(Encode(desc), golden);
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        auto out = Out();
        uint32 pos = 0;
        ASSERT_TRUE(chunked ? Chunked(golden, out.get(), false, pos) : Pointer(golden, out.get(), false, pos));
        EXPECT_EQ(pos, 43u);
        ASSERT_EQ(out->unElvSampleCount, 3);
        EXPECT_EQ(m_Samples[0], 100.0f);
        EXPECT_EQ(m_Samples[1], 102.5f);
        EXPECT_EQ(m_Samples[2], 105.0f);
        EXPECT_EQ(m_Samples[3], 777.0f);
        EXPECT_EQ(out->unSurfaceType, 255u);
        EXPECT_EQ(out->unTerrainValue1, 255u);
        EXPECT_EQ(out->unTerrainValue4, 255u);
    }
}

// The terrain bytes come in the order F bit 1 (surface), bit 2, bit 0; without a surface the draw
// type and the unpaved bit imply one.
TEST_F(TerrainProfileTest, SurfaceAndTerrainValues)
{
    TTerrainProfileDesc all;
    all.flags = 7;
    all.surface = 5;
    all.value4 = 6;
    all.value1 = 9;
    ASSERT_EQ(Encode(all), (Bytes{0x0E, 0x05, 0x06, 0x09}));
    TTerrainProfileDesc none, paved, gravel;
    paved.flags = gravel.flags = 2;
    paved.surface = 2;
    gravel.surface = 3;
    struct Case {
        const char* name;
        TTerrainProfileDesc desc;
        uint8 drawType;
        uint32 attributesIn;
        uint32 surface, value4, value1;
        bool unpaved;
        uint32 bits;
    };
    const Case cases[] = {
        {"F 0", none, 0, 0, 255, 255, 255, false, 8},
        {"F 0, draw type 24", none, 24, kUnpaved, 3, 255, 255, true, 8},
        {"F 0, other unpaved", none, 15, kUnpaved, 4, 255, 255, true, 8},
        {"u 3", gravel, 0, 0, 3, 255, 255, true, 16},
        {"u 2 clears draw type 15", paved, 15, kUnpaved, 2, 255, 255, false, 16},
        {"all three", all, 0, 0, 5, 6, 9, true, 32},
    };
    for (const Case& c : cases) {
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (chunked ? " chunked" : " pointer"));
            auto out = Out(c.drawType, c.attributesIn | 0x10);
            uint32 pos = 0;
            const Bytes bytes = Encode(c.desc);
            ASSERT_TRUE(chunked ? Chunked(bytes, out.get(), false, pos) : Pointer(bytes, out.get(), false, pos));
            EXPECT_EQ(pos, c.bits);
            EXPECT_EQ(out->unSurfaceType, c.surface);
            EXPECT_EQ(out->unTerrainValue4, c.value4);
            EXPECT_EQ(out->unTerrainValue1, c.value1);
            EXPECT_EQ(out->unAttributes, (c.unpaved ? kUnpaved : 0u) | 0x10);
            EXPECT_EQ(out->unElvSampleCount, 0);
        }
    }
}

// n = 2 takes one delta without a bit; n = 1 and 0 only the first value. Typed for n = 2: F 8
// (0x10), n 2 (0x04), f 100 (0xC8), then d 21 at once as the class code 10 with 5 bits of 5 (1 0
// 1 0 0 from bit 0): 0x15, 31 bits.
TEST_F(TerrainProfileTest, ShortSampleCounts)
{
    struct Case {
        TTerrainProfileDesc desc;
        std::vector<float> samples;
        Bytes golden;
        uint32 bits;
    };
    const Case cases[] = {
        {Samples(2, 50, {{false, -10}}), {5.0f, 4.0f}, {0x10, 0x04, 0xC8, 0x15}, 31},
        {Samples(1, -30, {}), {-3.0f}, {}, 0},
        {Samples(0, 70, {}), {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desc.count);
        if (!c.golden.empty()) {
            ASSERT_EQ(Encode(c.desc), c.golden);
        }
        for (const bool chunked : {false, true}) {
            auto out = Out();
            uint32 pos = 0;
            const Bytes bytes = c.golden.empty() ? Encode(c.desc) : c.golden;
            ASSERT_TRUE(chunked ? Chunked(bytes, out.get(), false, pos) : Pointer(bytes, out.get(), false, pos));
            EXPECT_EQ(pos, c.golden.empty() ? BlockBits(c.desc) : c.bits);
            ASSERT_EQ(out->unElvSampleCount, c.samples.size());
            EXPECT_EQ(std::vector<float>(m_Samples.begin(), m_Samples.begin() + long(c.samples.size())), c.samples);
        }
    }
}

// Without a sample buffer and with bNoBuffer only F and the surface are read: the pointer form
// updates the unpaved bit alone, the chunked form the surface too. Without bNoBuffer, or with no
// output at all, the block is walked whole and nothing stored.
TEST_F(TerrainProfileTest, SurfaceOnlyAndWalks)
{
    TTerrainProfileDesc d = Samples(3, 1000, {{false, 25}, {true, 0}}, 0x0F);
    d.surface = 3;
    const Bytes bytes = Encode(d);
    const uint32 whole = BlockBits(d);
    uint32 pos = 0;
    auto out = Out(0, 0, false);
    ASSERT_TRUE(Pointer(bytes, out.get(), true, pos));
    EXPECT_EQ(pos, 16u);
    EXPECT_EQ(out->unAttributes, kUnpaved);
    EXPECT_EQ(out->unSurfaceType, 0xA5A5A5A5u);
    EXPECT_EQ(out->unTerrainValue4, 0xA5A5A5A5u);

    out = Out(0, 0, false);
    ASSERT_TRUE(Chunked(bytes, out.get(), true, pos));
    EXPECT_EQ(pos, 16u);
    EXPECT_EQ(out->unAttributes, kUnpaved);
    EXPECT_EQ(out->unSurfaceType, 3u);
    EXPECT_EQ(out->unTerrainValue4, 0xA5A5A5A5u);
    // The chunked form stops there with a buffer as well; without F bit 1 the surface is implied.
    out = Out(24);
    ASSERT_TRUE(Chunked(Encode(Samples(3, 1000, {{false, 25}, {true, 0}})), out.get(), true, pos));
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(out->unSurfaceType, 3u);
    EXPECT_EQ(out->unElvSampleCount, 0xA5A5);

    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        out = Out(0, 0, false);
        ASSERT_TRUE(chunked ? Chunked(bytes, out.get(), false, pos) : Pointer(bytes, out.get(), false, pos));
        EXPECT_EQ(pos, whole);
        EXPECT_EQ(out->unAttributes, 0u);
        EXPECT_EQ(out->unSurfaceType, 0xA5A5A5A5u);
        ASSERT_TRUE(chunked ? Chunked(bytes, nullptr, true, pos) : Pointer(bytes, nullptr, true, pos));
        EXPECT_EQ(pos, whole);
    }
}

// More samples than the holder's buffer (the map's shape point limit) or than 1000: the first
// ones stored, the rest read and dropped, the count saying what was stored; above 1000 the
// assertion is raised as well.
TEST_F(TerrainProfileTest, SamplesBeyondTheBufferAreDropped)
{
    struct Case {
        uint32_t shapePoints, n, stored;
        bool asserts;
    };
    const Case cases[] = {{4, 7, 4, false}, {1200, 1001, 1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Make(ElevationMap(c.shapePoints));
        std::vector<mapwriter::TElvDeltaDesc> deltas(c.n - 1, {false, 10});
        const TTerrainProfileDesc d = Samples(c.n, 0, deltas);
        for (const bool chunked : {false, true}) {
            auto out = Out();
            uint32 pos = 0;
            qortest::ScopedCaptureLog log;
            const Bytes bytes = Encode(d);
            ASSERT_TRUE(chunked ? Chunked(bytes, out.get(), false, pos) : Pointer(bytes, out.get(), false, pos));
            EXPECT_EQ(pos, BlockBits(d));
            ASSERT_EQ(out->unElvSampleCount, c.stored);
            EXPECT_EQ(m_Samples[c.stored - 1], float(c.stored - 1));
            EXPECT_EQ(m_Samples[c.shapePoints], 777.0f);
            const std::vector<std::string> asserted = qortest::AssertionLines(log);
            if (c.asserts)
                EXPECT_EQ(asserted, std::vector<std::string>{"DBReader::CDBReader::ReadTerrainProfile|pLink->unElvSampleCount <= 1000"});
            else
                EXPECT_TRUE(asserted.empty());
        }
    }
}

// A map without an elevation scale: the block is read whole and the samples dropped; the terrain
// values stay.
TEST_F(TerrainProfileTest, NoScaleStoresNoSamples)
{
    TRouteMapOptions o = ElevationMap();
    o.elevationScale = 0;
    Make(o);
    TTerrainProfileDesc d = Samples(3, 1000, {{false, 25}, {true, 0}}, 0x0A);
    d.surface = 3;
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        auto out = Out();
        uint32 pos = 0;
        const Bytes bytes = Encode(d);
        ASSERT_TRUE(chunked ? Chunked(bytes, out.get(), false, pos) : Pointer(bytes, out.get(), false, pos));
        EXPECT_EQ(pos, BlockBits(d));
        EXPECT_EQ(out->unElvSampleCount, 0);
        EXPECT_EQ(m_Samples[0], 777.0f);
        EXPECT_EQ(out->unSurfaceType, 3u);
    }
}

TEST_F(TerrainProfileTest, NeedsTheBitDecoderAndTheWholeBlock)
{
    const Bytes golden = Encode(Samples(3, 1000, {{false, 25}, {true, 0}}));
    auto out = Out();
    uint32 pos = 0;
    EXPECT_FALSE(Pointer(Bytes(golden.begin(), golden.begin() + 4), out.get(), false, pos));
    TRouteMapOptions bytesForm = ElevationMap();
    bytesForm.bitForm = false;
    Make(bytesForm);
    out = Out();
    EXPECT_FALSE(Pointer(golden, out.get(), false, pos));
    EXPECT_FALSE(Chunked(golden, out.get(), false, pos));
}

// ---- The profile inside the records of the routing, draw and detailed-link readers ----

const Points kThree = {{0, 0}, {100, 0}, {200, 0}};

mapwriter::TLinkRouteDesc ElevationRoute(const TTerrainProfileDesc& terrain, uint32_t length = 60)
{
    mapwriter::TLinkRouteDesc r = qortest::PlainRoute();
    r.length = length;
    r.cost.speedBlock = true;
    r.cost.speedMask = 1;
    r.cost.speedValues = {60};
    r.cost.condGroups = {{}};
    r.hasTerrain = true;
    r.terrain = terrain;
    return r;
}

TDetailedLinkDesc ElevationMaster(const Points& points, const TTerrainProfileDesc& terrain, uint32_t length = 60)
{
    TDetailedLinkDesc d;
    d.route = ElevationRoute(terrain, length);
    d.route.kind = 2;
    d.points = points;
    d.speedGroupsStored = true;
    d.speedGroups.condGroups = {{}};
    return d;
}

TTerrainProfileDesc Gravel(const TTerrainProfileDesc& samples)
{
    TTerrainProfileDesc d = samples;
    d.flags |= 2;
    d.surface = 3;
    return d;
}

TEST_F(TerrainProfileTest, RoutingRecordsEndWithTheProfile)
{
    const TTerrainProfileDesc terrain = Gravel(Samples(2, 500, {{false, 30}}));
    const Bytes record = m_pMap->Encode(ElevationRoute(terrain));
    TLinkCommons commons;
    TDetailedLinkDesc none;
    auto out = Out();
    uint32 pos = 0;
    m_Bytes = record;
    const DBReader::TTileData tile = DBReader::TTileData();
    ASSERT_TRUE(m_pMap->Reader().ParseLinkRut(m_Bytes.data(), pos, out.get(), commons, tile, 0, uint32(m_Bytes.size())));
    EXPECT_EQ((pos + 7) / 8, record.size());
    EXPECT_EQ(out->nbSpeed, 60);
    EXPECT_EQ(out->unSurfaceType, 3u);
    EXPECT_TRUE(out->unAttributes & kUnpaved);
    ASSERT_EQ(out->unElvSampleCount, 2);
    EXPECT_EQ(m_Samples[0], 50.0f);
    EXPECT_EQ(m_Samples[1], 53.0f);

    // Read from the tile by offset (bNoBuffer) into a record without a sample buffer: the surface.
    const uint32 tileId = qttools::TTileIdOps::BuildID(1234, 2345, 12);
    m_pMap->PutTile(tileId, record);
    out = Out(0, 0, false);
    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    ASSERT_TRUE(m_pMap->Reader().ReadLinkRoute(tileId, 0, nullptr, out.get(), 0, plain, 0));
    EXPECT_TRUE(m_pMap->Reader().IsTileFound());
    EXPECT_TRUE(out->unAttributes & kUnpaved);
    EXPECT_EQ(out->unLength, 60u);
}

TEST_F(TerrainProfileTest, DrawAndDetailedLinkReadersWalkTheProfile)
{
    const TDetailedLinkDesc first = ElevationMaster(kThree, Gravel(Samples(3, 1000, {{false, 25}, {true, 0}})));
    const TDetailedLinkDesc second = ElevationMaster({{5, 5}, {9, 9}}, TTerrainProfileDesc());
    const Bytes a = mapwriter::EncodeDetailedLink(first, m_pMap->Params());
    const Bytes b = mapwriter::EncodeDetailedLink(second, m_pMap->Params());
    qortest::DetailedLinksTile tile(*m_pMap);
    ASSERT_TRUE(tile.Put(qortest::DetailedLinksSection({{2, false}}, {a, b})));
    qortest::VectorLinksProvider links;
    ASSERT_TRUE(tile.Load(links));
    ASSERT_EQ(links.m_Links.size(), 2u);
    EXPECT_EQ(links.m_Links[0].m_uiNumPoints, 3);
    EXPECT_EQ(links.m_Links[1].m_uiOffset, a.size());
    EXPECT_EQ(links.m_Links[1].m_uiNumPoints, 2);

    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked);
        DBReader::TLinkAllData data;
        std::vector<pz::Vec2<int>> points(16);
        data.m_pPoints = points.data();
        if (chunked) {
            ASSERT_TRUE(m_pMap->Reader().ReadLinkDraw_ChunkRead(qortest::DetailedLinksTile::Tile(), uint32(a.size()), &data,
                                                                0x0002, tile.Custom(), 0));
        } else {
            ASSERT_EQ(m_pMap->Reader().ReadLinkDraw(qortest::DetailedLinksTile::Tile(), 0, nullptr, &data, 0x0002, nullptr,
                                                    tile.Custom(), 0),
                      int(a.size()));
        }
        EXPECT_EQ(data.m_nNumPoints, chunked ? 2 : 3);
        data.m_pPoints = nullptr;
    }
}

// ---- Elevation at a point of a link ----

class LinkElevationTest : public TerrainProfileTest {
protected:
    // The polyline's points at the equator, x metres east of longitude 0: 3,200,000 units a degree.
    static pz::Vec2<int> East(double metres) { return pz::Vec2<int>(int(std::lround(metres / 111319.49 * 3200000.0)), 0); }
    static double Along(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
    {
        double d = 0;
        pz::Math<double>::GetDistWGS84(a.y / 3200000.0, a.x / 3200000.0, b.y / 3200000.0, b.x / 3200000.0, d);
        return d;
    }
    float At(const pz::Vec2<int>& p, const std::vector<pz::Vec2<int>>& line, uint32 length, const std::vector<float>& s)
    {
        return m_pMap->Reader().InterpolateLinkElevation(p, line.data(), uint16(line.size()), length, s.data(), uint16(s.size()));
    }
};

TEST_F(LinkElevationTest, InterpolatesAlongThePolyline)
{
    const std::vector<pz::Vec2<int>> line = {East(0), East(300)};
    const pz::Vec2<int> middle((line[0].x + line[1].x) / 2, 0);
    ASSERT_NEAR(Along(line[0], middle), 150.0, 0.5);
    const std::vector<float> five = {100, 110, 130, 160, 200};
    // Step 100: m = 150 lies between samples 1 and 2.
    EXPECT_NEAR(At(middle, line, 400, five), 120.0f, 0.05f);
    // Two samples over a 300 m link: their mean halfway.
    EXPECT_FLOAT_EQ(At(middle, line, 300, {100, 200}), 150.0f);
    // Past the last whole step: between the last two samples over what is left of the link.
    const pz::Vec2<int> late((line[0].x + 5 * line[1].x) / 6, 0);
    EXPECT_NEAR(At(late, line, 300, {100, 110, 140}), 110.0f + 30.0f * (std::round(Along(line[0], late)) - 100) / 200, 0.01f);
    // A link that ends at the last whole step: a point just past it rounds to the end of the link,
    // where the last span has no length; the last sample, not 0 / 0.
    const pz::Vec2<int> past = East(100.3);
    ASSERT_GT(Along(line[0], past), 100.0);
    ASSERT_LT(Along(line[0], past), 100.5);
    EXPECT_EQ(At(past, line, 100, {100, 110, 140}), 140.0f);
    // The ends of the polyline give the first and last samples.
    EXPECT_EQ(At(line[0], line, 400, five), 100.0f);
    EXPECT_EQ(At(line[1], line, 400, five), 200.0f);
    // Off the polyline, or with nothing to interpolate.
    EXPECT_EQ(At(pz::Vec2<int>(middle.x, 40), line, 400, five), kLinkNoElevation);
    EXPECT_EQ(At(pz::Vec2<int>(line[1].x + 50, 0), line, 400, five), kLinkNoElevation);
    EXPECT_EQ(At(middle, line, 0, five), kLinkNoElevation);
    EXPECT_EQ(At(middle, line, 300, {}), kLinkNoElevation);
    EXPECT_EQ(At(middle, {line[0]}, 300, five), kLinkNoElevation);
}

// A single sample answers for the whole link, and nothing before the array is read.
TEST_F(LinkElevationTest, ASingleSampleHoldsForTheLink)
{
    const std::vector<pz::Vec2<int>> line = {East(0), East(300)};
    const pz::Vec2<int> middle((line[0].x + line[1].x) / 2, 0);
    const float guarded[2] = {999.0f, 42.0f};
    EXPECT_EQ(m_pMap->Reader().InterpolateLinkElevation(middle, line.data(), 2, 300, guarded + 1, 1), 42.0f);
}

class LinkElevationLookup : public LinkElevationTest {
protected:
    // Two masters: the first without samples, the second with 50 m and 80 m over its two points.
    void SetUp() override
    {
        LinkElevationTest::SetUp();
        m_First = mapwriter::EncodeDetailedLink(ElevationMaster({{0, 0}, {40, 0}}, TTerrainProfileDesc()), m_pMap->Params());
        m_Second = mapwriter::EncodeDetailedLink(
            ElevationMaster({{0, 10}, {4000, 10}, {8000, 10}}, Samples(2, 500, {{false, 300}}), kSecondLength), m_pMap->Params());
        m_pTile.reset(new qortest::DetailedLinksTile(*m_pMap));
        ASSERT_TRUE(m_pTile->Put(qortest::DetailedLinksSection({{2, false}}, {m_First, m_Second})));
        const pz::Envelope<int>& e = m_pTile->Data().m_Envelope;
        for (int x : {0, 4000, 8000})
            m_Points.push_back(pz::Vec2<int>(e.left + x, e.bottom - 10));
    }
    void TearDown() override
    {
        m_pTile.reset();
        LinkElevationTest::TearDown();
    }
    static uint32 Tile() { return qortest::DetailedLinksTile::Tile(); }
    static constexpr uint32_t kSecondLength = 300;

    Bytes m_First, m_Second;
    std::unique_ptr<qortest::DetailedLinksTile> m_pTile;
    std::vector<pz::Vec2<int>> m_Points;
};

TEST_F(LinkElevationLookup, FollowingRecordsAdvanceByTheirLength)
{
    float elevation = 0;
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoint(0, Tile(), 0, m_Points[2], elevation));
    EXPECT_EQ(elevation, kLinkNoElevation);
    ASSERT_TRUE(m_pMap->Reader().GetElevationInLinkPoint(0, Tile(), 1, m_Points[2], elevation));
    EXPECT_EQ(elevation, 80.0f);
    ASSERT_TRUE(m_pMap->Reader().GetElevationInLinkPoint(uint32(m_First.size()), Tile(), 0, m_Points[0], elevation));
    EXPECT_EQ(elevation, 50.0f);

    pz::vector<float> all;
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoints(0, Tile(), 0, m_Points.data(), 3, all));
    ASSERT_EQ(all.size(), 3u);
    for (float e : all)
        EXPECT_EQ(e, kLinkNoElevation);
    ASSERT_TRUE(m_pMap->Reader().GetElevationInLinkPoints(0, Tile(), 1, m_Points.data(), 3, all));
    EXPECT_EQ(all[0], 50.0f);
    // The middle point: its distance along the link (rounded) of the link's length.
    EXPECT_FLOAT_EQ(all[1], 50.0f + 30.0f * float(std::round(Along(m_Points[0], m_Points[1]))) / kSecondLength);
    EXPECT_EQ(all[2], 80.0f);
    // An offset past the records, or a tile that is not there.
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoints(4000, Tile(), 1, m_Points.data(), 3, all));
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoint(0, Tile() + 1, 1, m_Points[2], elevation));
}

TEST_F(LinkElevationLookup, DrawnLinkForms)
{
    qortest::VectorLinksProvider links;
    ASSERT_TRUE(m_pTile->Load(links));
    ASSERT_EQ(links.m_Links.size(), 2u);
    const DBReader::TDrawLink& second = links.m_Links[1];
    pz::vector<float> all;
    ASSERT_TRUE(m_pMap->Reader().GetElevationInLinkPoints(second, all));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], 50.0f);
    EXPECT_EQ(all[2], 80.0f);
    float elevation = 0;
    ASSERT_TRUE(m_pMap->Reader().GetElevationInLinkPoint(second, uint16(2), elevation));
    EXPECT_EQ(elevation, 80.0f);
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoint(second, uint16(3), elevation));
    EXPECT_FALSE(m_pMap->Reader().GetElevationInLinkPoint(links.m_Links[0], m_Points[0], elevation));
}

} // namespace MapDBReader_Terrain_test
} // namespace
