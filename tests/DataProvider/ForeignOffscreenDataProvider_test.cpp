#include <DataProvider/ForeignOffscreenDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeDef_Slippy.h>
#include <QTreeTools/QTreeDef_WGS2x1.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/ForeignOffscreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace ForeignOffscreenDataProvider_test {

using dp::CForeignOffscreenDataProvider;
using qttools::TTileIdOps64;
using Tile = dp::COffscreenDataProvider::COffscreenTile;
using Grid = CForeignOffscreenDataProvider::TGridEnvelope;
using Clip = CForeignOffscreenDataProvider::TDataClip;

// Set on an engine id it gives the key of a composed tile, and masking it off gives the engine id
// back. The packing leaves the bit free: the levels beyond 12 are counted from bit 60, and level
// 17 stores 5 there, which ends at bit 62.
constexpr uint64 kBit63 = 0x8000000000000000ull;
// These are the parameters a provider is requested with. The last one has the same grid as the
// first but no high resolution.
constexpr uint32 kMercator = 1, kWgs = 2, kEngine = 3, kMercatorLowRes = 4;

// The result is in engine units, 3,200,000 to a degree. Latitude grows from top to bottom, so top
// is the southern edge.
pz::Envelope<int> EngineEnvelope(uint64 id)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    return e;
}

// What a load must give, computed here in doubles from the grids of the tile-id library.
struct Expected {
    // When set, the other fields keep their defaults and say nothing about the tile.
    bool empty = false;
    Clip clip;
    pz::Envelope<double> covered;
    qttools::TSchemeGridRange grid;
    // Height in pixels of the white strip that stands for the part of the engine tile outside the
    // grid's area.
    int band = 0;
    // Left, top, right, bottom as shares of the image; the default is the whole image.
    double tex[4] = {0, 0, 1, 1};
};

// Any qtree other than kMercator is computed on the WGS grid. Callers must therefore not ask for
// kEngine, and pass kMercatorLowRes as kMercator with highRes false.
Expected Expect(uint32 qtree, uint64 engineId, bool highRes = true)
{
    const double pi = 3.14159265358979323846, r = 6378137.0;
    const pz::Envelope<int> e = EngineEnvelope(engineId);
    const double l = e.left / 3.2e6, t = e.top / 3.2e6, rt = e.right / 3.2e6, b = e.bottom / 3.2e6;
    const pz::Envelope<double> area =
        qtree == kMercator ? qttools::CQTOps_Slippy::GetWgsMapRect() : qttools::CQTOps_WGS2x1::GetWgsMapRect();
    const double cl = std::max(l, area.left), ct = std::max(t, area.top), cr = std::min(rt, area.right),
                 cb = std::min(b, area.bottom);
    Expected out;
    // A tile that merely touches the area's edge has no extent inside it and counts as empty too.
    if (cr <= cl || cb <= ct) {
        out.empty = true;
        return out;
    }
    // The share is taken from heights in degrees, before any projection. For an uncut tile both
    // differences are the same numbers, so the ratio is exactly 1.0, which the comparison further
    // down relies on.
    out.clip.ratio = (cb - ct) / (b - t);
    // Bottom is the northern side here. The exact comparison works because a cut edge is copied
    // from the area by std::min.
    out.clip.atBottom = cb == area.bottom;
    // Forward mercator projection of a latitude, giving 0 at the equator. It grows without limit
    // towards the poles, so it is applied only to latitudes already cut to the area.
    auto y = [&](double lat) { return std::log(std::tan(lat * pi / 360.0 + pi / 4.0)) * r; };
    pz::Envelope<double> c;
    if (qtree == kMercator) {
        out.covered = pz::Envelope<double>(cl * pi / 180.0 * r, y(ct), cr * pi / 180.0 * r, y(cb), false);
        out.grid = qttools::CQTOps_Slippy::GetGridEnvelope(out.covered, highRes);
        // Foreign rows count from the north and the range ends are exclusive. The southwest corner
        // of the block thus comes from the tile at left and bottom - 1, the northeast corner from
        // the one at right - 1 and top.
        const pz::Envelope<double> a = qttools::CQTOps_Slippy::GetTileEnvelope(uint32(out.grid.range.left), uint32(out.grid.range.bottom - 1), out.grid.level);
        const pz::Envelope<double> z = qttools::CQTOps_Slippy::GetTileEnvelope(uint32(out.grid.range.right - 1), uint32(out.grid.range.top), out.grid.level);
        c = pz::Envelope<double>(a.left, a.top, z.right, z.bottom, false);
    } else {
        // On this grid the covered part stays in degrees; only the mercator grid is measured in
        // metres.
        out.covered = pz::Envelope<double>(cl, ct, cr, cb, false);
        out.grid = qttools::CQTOps_WGS2x1::GetGridEnvelope(out.covered);
        const pz::Envelope<double> a = qttools::CQTOps_WGS2x1::GetTileEnvelope(uint32(out.grid.range.left), uint32(out.grid.range.bottom - 1), out.grid.level);
        const pz::Envelope<double> z = qttools::CQTOps_WGS2x1::GetTileEnvelope(uint32(out.grid.range.right - 1), uint32(out.grid.range.top), out.grid.level);
        c = pz::Envelope<double>(a.left, a.top, z.right, z.bottom, false);
    }
    const int rows = out.grid.range.bottom - out.grid.range.top;
    // The band takes the uncovered share of the mosaic's height. A ratio of 0.3 over 2 rows gives
    // 0.7 * 512 = 358.4, which rounds to 358 pixels.
    const double raw = (1.0 - out.clip.ratio) * rows * 256;
    out.band = int(raw + 0.5); // positive: half away from zero
    pz::Envelope<double> tt = out.covered;
    // Extends both the block of foreign tiles and the covered part by the same length on the cut
    // side. Afterwards c stands for the image with its band and tt for the full engine tile inside
    // it.
    if (out.clip.ratio != 1.0) {
        const double d = (1.0 - out.clip.ratio) * (tt.bottom - tt.top);
        if (out.clip.atBottom) {
            c.bottom += d;
            tt.bottom += d;
        } else {
            c.top -= d;
            tt.top -= d;
        }
    }
    const double w = c.right - c.left, h = c.bottom - c.top;
    out.tex[0] = (tt.left - c.left) / w;
    // Image rows run from north to south while map y grows northwards, so vertical shares are
    // measured down from c.bottom. With c from 0 to 100 and tt from 10 to 90 the result is 0.1
    // here and 0.9 for the other edge.
    out.tex[1] = (c.bottom - tt.bottom) / h;
    out.tex[2] = (tt.right - c.left) / w;
    out.tex[3] = (c.bottom - tt.top) / h;
    return out;
}

std::vector<float> Tex(const Tile& tile)
{
    // The order matches Expected::tex, so the two can be compared index by index.
    const pz::Envelope<float>& t = tile.GetTexCoords();
    return {t.left, t.top, t.right, t.bottom};
}

// Whether square (c, r) of a mosaic, rows shifted down by offset, holds the top-left 256 x 256
// pixels of source where source reaches, and 0xFF bytes everywhere else.
::testing::AssertionResult SquareIsImageOnWhite(const pz::Offscreen& mosaic, int c, int r, int offset,
                                                 const pz::Offscreen& source)
{
    // Rounds up to whole bytes, 2 for a depth of 16. Raw pixel bytes are compared, so the source
    // has to be decoded to the mosaic's own depth and color type.
    const int bpp = (int(mosaic.GetColorDepth()) + 7) / 8;
    // An invalid source gets size 0, which demands a square that is white throughout. A source of
    // 300 pixels is looked at only up to 256.
    const int w = source.IsValid() ? std::min(256, source.GetWidth()) : 0;
    const int h = source.IsValid() ? std::min(256, source.GetHeight()) : 0;
    const std::string white(size_t(bpp), '\xFF');
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const std::string want = x < w && y < h ? qortest::RasterPixel(source, x, y) : white;
            if (qortest::RasterPixel(mosaic, c * 256 + x, r * 256 + offset + y) != want)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " of square " << c << "," << r;
        }
    return ::testing::AssertionSuccess();
}

class ForeignOffscreenTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // Comes after the base fixture's SetUp, and TearDown undoes the two in reverse.
        ASSERT_TRUE(m_Scope.Start());
    }
    void TearDown() override
    {
        m_Scope.Stop();
        ApiThreadTest::TearDown();
    }
    // Loads on this thread; the callback's answer, -1 when it was not called.
    int Load(CForeignOffscreenDataProvider& provider, const dp::TTilePtr& tile)
    {
        // Three outcomes stay apart: -1 for no callback, 0 for a load that failed, 1 for one that
        // succeeded. The lambda refers to this local, so the callback has to run before
        // SyncLoadTile returns.
        int heard = -1;
        provider.SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback([&heard](dp::TTilePtr, bool ok) { heard = ok; }));
        return heard;
    }
    // Stores a marked image for every foreign tile of the engine tile.
    void StoreAll(const CForeignOffscreenDataProvider& provider, uint64 engineId)
    {
        // Takes the range from the provider under test, so the images are stored under the very
        // ids a load will look for. An empty range stores nothing.
        const Grid g = provider.GetGridEnvelope(EngineEnvelope(engineId), nullptr, nullptr);
        for (int y = g.range.top; y < g.range.bottom; ++y)
            for (int x = g.range.left; x < g.range.right; ++x) {
                const uint64 id = CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), g.level);
                // The image depends on the id alone, so a test can make it again later and tell
                // which foreign tile landed in which square.
                m_Scope.Store(id, qortest::ScopedForeignOffscreen::TileImage(id));
            }
    }
    qortest::ScopedForeignOffscreen m_Scope;
};

TEST_F(ForeignOffscreenTest, TheControllerMakesItWithTheGridOfTheSource)
{
    const struct {
        dp::TParamId param;
        dp::TForeignQtree qtree;
        pz::Envelope<double> area;
        bool highRes;
    } cases[] = {{kMercator, dp::eForeignQtreeWebMercator, qttools::CQTOps_Slippy::GetWgsMapRect(), true},
                 {kWgs, dp::eForeignQtreeWgs2x1, qttools::CQTOps_WGS2x1::GetWgsMapRect(), true},
                 {kEngine, dp::eForeignQtreeNone, pz::Envelope<double>(), true},
                 {kMercatorLowRes, dp::eForeignQtreeWebMercator, qttools::CQTOps_Slippy::GetWgsMapRect(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        // Leaves only this provider's entry in the record, which is compared as a whole at the end
        // of the loop.
        m_Scope.State().made.clear();
        pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(c.param);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->GetQtree(), c.qtree);
        EXPECT_EQ(p->IsHighRes(), c.highRes);
        EXPECT_EQ(p->GetTileSize(), 256u);
        EXPECT_EQ(p->GetColorDepth(), 16);
        EXPECT_EQ(p->GetColorType(), 1);
        EXPECT_EQ(std::vector<double>({p->GetMapRect().left, p->GetMapRect().top, p->GetMapRect().right, p->GetMapRect().bottom}),
                  std::vector<double>({c.area.left, c.area.top, c.area.right, c.area.bottom}));
        EXPECT_EQ(m_Scope.State().made, std::vector<std::string>{"persistent 11," + std::to_string(c.param) + " min 11"});
    }
}

// The engine's packing applied to the foreign tile's own column, row and level, typed from the
// layout: 32-bit up to level 12, split beyond.
TEST_F(ForeignOffscreenTest, ForeignIdsUseTheEnginePacking)
{
    // At level n up to 12 the row starts at bit 4 + n and the marker bit is 7 + 2n, so column 5,
    // row 3 at level 2 is 0x800 | 0xC0 | 5 = 0x8C5. Deeper ids keep the level-12 ancestor in the
    // low half. For level 17, column 0x12345 splits into 0x91A and remainder 5, row 0xABCD into
    // 0x55E and remainder 13, and 17 - 12 = 5 goes to bit 60.
    const struct {
        uint32 x, y, level;
        uint64 id;
    } cases[] = {{0, 0, 0, 0x80},
                 {1, 0, 0, 0x81},
                 {5, 3, 2, 0x800u | 3u << 6 | 5u},
                 {4095, 2047, 12, 0x80000000u | 2047u << 16 | 4095u},
                 {8191, 4095, 13, (uint64(1) << 28 | uint64(1) << 14 | 1u) << 32 | (0x80000000u | 2047u << 16 | 4095u)},
                 {0x12345, 0x0ABCD, 17, (uint64(5) << 60 | uint64(0x12345 & 31) << 46 | uint64(0x0ABCD & 31) << 32) |
                                            (0x80000000u | (0x0ABCDu >> 5) << 16 | (0x12345u >> 5))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(CForeignOffscreenDataProvider::GetForeignTileId(c.x, c.y, c.level), c.id) << std::hex << c.id;
        // 99 is no level of the grid, so a level left unwritten would show up in the comparison.
        uint32 x = 0, y = 0, level = 99;
        ASSERT_TRUE(TTileIdOps64::UnbuildID64(c.id, x, y, level));
        EXPECT_EQ(std::vector<uint32>({x, y, level}), std::vector<uint32>({c.x, c.y, c.level}));
    }
}

TEST_F(ForeignOffscreenTest, GridEnvelopesOfTheThreeGrids)
{
    // Engine ids are built from column, row and level, with rows counted from the south. The grid
    // has 3 rows at level 0 and twice as many at each further level, so row 23 is the northernmost
    // at level 3 and row 95 at level 5.
    const struct {
        uint32 qtree;
        uint64 engineId;
        const char* what;
    } cases[] = {{kWgs, TTileIdOps64::BuildID64(20, 14, 3), "wgs inside"},
                 {kWgs, TTileIdOps64::BuildID64(20, 23, 3), "wgs top row, cut at 90 north"},
                 {kMercator, TTileIdOps64::BuildID64(20, 14, 3), "mercator inside"},
                 {kMercator, TTileIdOps64::BuildID64(20, 23, 3), "mercator top row"},
                 {kMercator, TTileIdOps64::BuildID64(20, 0, 3), "mercator bottom row"},
                 {kWgs, TTileIdOps64::BuildID64(786400, 65536, 17), "wgs beyond 180 east"},
                 {kMercator, TTileIdOps64::BuildID64(3, 95, 5), "mercator above 85 north"},
                 {kMercatorLowRes, TTileIdOps64::BuildID64(100, 60, 5), "mercator without high resolution"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(c.qtree);
        ASSERT_TRUE(p);
        const Expected x =
            c.qtree == kMercatorLowRes ? Expect(kMercator, c.engineId, false) : Expect(c.qtree, c.engineId);
        // The odd start values make a write visible: an empty result must leave both the covered
        // envelope and the clip as they were.
        pz::Envelope<double> covered(-7.0);
        Clip clip;
        clip.ratio = 7.0;
        clip.atBottom = true;
        const Grid g = p->GetGridEnvelope(EngineEnvelope(c.engineId), &covered, &clip);
        if (x.empty) {
            EXPECT_EQ(std::vector<int>({g.range.left, g.range.top, g.range.right, g.range.bottom, int(g.level)}),
                      std::vector<int>({0, 0, 0, 0, 0}));
            EXPECT_EQ(covered.left, -7.0) << "untouched";
            EXPECT_EQ(covered.bottom, -7.0);
            EXPECT_EQ(clip.ratio, 7.0);
            EXPECT_TRUE(clip.atBottom);
            // The comparisons below need a grid and a covered part, which Expect does not fill in
            // for an empty tile.
            continue;
        }
        EXPECT_EQ(g.level, x.grid.level);
        EXPECT_EQ(std::vector<int>({g.range.left, g.range.top, g.range.right, g.range.bottom}),
                  std::vector<int>({x.grid.range.left, x.grid.range.top, x.grid.range.right, x.grid.range.bottom}));
        EXPECT_DOUBLE_EQ(clip.ratio, x.clip.ratio);
        EXPECT_EQ(clip.atBottom, x.clip.atBottom);
        // The tolerance is relative because mercator values reach about 20 million metres, where
        // it allows 20 metres. The small absolute term keeps it above zero for an edge at 0.
        EXPECT_NEAR(covered.left, x.covered.left, 1e-6 * std::fabs(x.covered.left) + 1e-9);
        EXPECT_NEAR(covered.top, x.covered.top, 1e-6 * std::fabs(x.covered.top) + 1e-9);
        EXPECT_NEAR(covered.right, x.covered.right, 1e-6 * std::fabs(x.covered.right) + 1e-9);
        EXPECT_NEAR(covered.bottom, x.covered.bottom, 1e-6 * std::fabs(x.covered.bottom) + 1e-9);
    }
    // A north-cut mercator tile is partly covered, the band on the north side; a south-cut one
    // has it on the south side.
    EXPECT_LT(Expect(kMercator, TTileIdOps64::BuildID64(20, 23, 3)).clip.ratio, 0.5);
    // This is the northern cut, since latitude grows towards bottom.
    EXPECT_TRUE(Expect(kMercator, TTileIdOps64::BuildID64(20, 23, 3)).clip.atBottom);
    EXPECT_FALSE(Expect(kMercator, TTileIdOps64::BuildID64(20, 0, 3)).clip.atBottom);
    // Without high resolution the same tile takes foreign tiles one level coarser.
    EXPECT_EQ(Expect(kMercator, TTileIdOps64::BuildID64(100, 60, 5), false).grid.level + 1,
              Expect(kMercator, TTileIdOps64::BuildID64(100, 60, 5)).grid.level);
}

// The engine grid: the first level whose tile is not larger than the smaller side (17 when none
// is), the envelope in degrees, and full coverage with the clip left alone.
TEST_F(ForeignOffscreenTest, TheEngineGridPicksTheLevelOfTheSmallerSide)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kEngine);
    ASSERT_TRUE(p);
    const uint32 side4 = qttools::CQTOps::m_QTDefs.GetTileSide(4);
    // The second envelope is as narrow as a level-4 tile and three times as high, so its width
    // decides and the level is 4. One unit less on the smaller side makes the level-4 tile too
    // large, which gives 5. For 10 by 10 units no level is small enough, so the deepest, 17, is
    // taken.
    const struct {
        pz::Envelope<int> envelope;
        uint32 level;
    } cases[] = {{EngineEnvelope(TTileIdOps64::BuildID64(7, 5, 4)), 4},
                 {pz::Envelope<int>(0, 0, int(side4), int(side4) * 3, false), 4},
                 {pz::Envelope<int>(0, 0, int(side4) * 3, int(side4) - 1, false), 5},
                 {pz::Envelope<int>(0, 0, 10, 10, false), 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        pz::Envelope<double> covered;
        Clip clip;
        // A value that full coverage would not give, to show that the clip is not written on this
        // grid.
        clip.ratio = 0.25;
        const Grid g = p->GetGridEnvelope(c.envelope, &covered, &clip);
        EXPECT_EQ(g.level, c.level);
        pz::Envelope<int> range;
        qttools::CQTOps::m_QTDefs.GetGridEnvelope(c.envelope, c.level, range);
        EXPECT_EQ(std::vector<int>({g.range.left, g.range.top, g.range.right, g.range.bottom}),
                  std::vector<int>({range.left, range.top, range.right, range.bottom}));
        EXPECT_DOUBLE_EQ(covered.left, c.envelope.left / 3200000.0);
        EXPECT_DOUBLE_EQ(covered.bottom, c.envelope.bottom / 3200000.0);
        EXPECT_EQ(clip.ratio, 0.25);
    }
    // The range ends are exclusive: a tile's own envelope yields columns 7 to 8 and rows 5 to 6,
    // that is one tile, and the neighbours sharing its edges stay out.
    const Grid own = p->GetGridEnvelope(EngineEnvelope(TTileIdOps64::BuildID64(7, 5, 4)), nullptr, nullptr);
    EXPECT_EQ(std::vector<int>({own.range.left, own.range.top, own.range.right, own.range.bottom}),
              std::vector<int>({7, 5, 8, 6}));
    const pz::Envelope<double> e = p->GetTileEnvelope(7, 5, 4);
    EXPECT_DOUBLE_EQ(e.left, EngineEnvelope(TTileIdOps64::BuildID64(7, 5, 4)).left / 3200000.0);
}

// The mosaic of the foreign tiles: each at its square, the white band on the uncovered side, the
// texture coordinates cutting the engine tile out; checked on both grids.
TEST_F(ForeignOffscreenTest, MosaicsOfTheForeignTiles)
{
    const struct {
        uint32 qtree;
        uint64 engineId;
        const char* what;
    } cases[] = {{kWgs, TTileIdOps64::BuildID64(20, 14, 3), "wgs inside"},
                 {kWgs, TTileIdOps64::BuildID64(60, 47, 4), "wgs top row"},
                 {kMercator, TTileIdOps64::BuildID64(20, 14, 3), "mercator inside"},
                 {kMercator, TTileIdOps64::BuildID64(20, 23, 3), "mercator cut in the north"},
                 {kMercator, TTileIdOps64::BuildID64(20, 0, 3), "mercator cut in the south"},
                 {kEngine, TTileIdOps64::BuildID64(20, 14, 3), "engine grid"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(c.qtree);
        ASSERT_TRUE(p);
        // Has to precede the load, since a foreign tile missing from the cache would leave its
        // square white.
        StoreAll(*p, c.engineId);
        dp::TTilePtr made = p->CreateTile(c.engineId);
        ASSERT_EQ(Load(*p, made), 1);
        const Tile& tile = *static_cast<Tile*>(made.get());
        const pz::Offscreen& image = tile.GetOffscreen();
        // Taken from the provider rather than from Expect, which has no answer for the engine
        // grid.
        const Grid g = p->GetGridEnvelope(EngineEnvelope(c.engineId), nullptr, nullptr);
        const int rows = g.range.bottom - g.range.top, cols = g.range.right - g.range.left;
        // For the engine grid this keeps its defaults: no band, and the whole image as texture.
        Expected x;
        if (c.qtree != kEngine) {
            x = Expect(c.qtree, c.engineId);
            ASSERT_EQ(g.level, x.grid.level);
        }
        EXPECT_EQ(image.GetWidth(), cols * 256);
        ASSERT_EQ(image.GetHeight(), x.band + rows * 256);
        // A band in the north lies at the top of the image and pushes the squares down by its
        // height. One in the south lies below them and moves nothing.
        const int offset = x.clip.atBottom ? x.band : 0;
        if (x.band) {
            const int from = x.clip.atBottom ? 0 : rows * 256;
            EXPECT_TRUE(qortest::RasterRowsAllFF(image, from, from + x.band));
            // The first row of the squares must show some color, otherwise a band that ran too far
            // into them would go unnoticed.
            EXPECT_FALSE(qortest::RasterRowsAllFF(image, x.clip.atBottom ? x.band : 0, (x.clip.atBottom ? x.band : 0) + 1));
        }
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                const uint64 id = CForeignOffscreenDataProvider::GetForeignTileId(uint32(g.range.left + col),
                                                                                 uint32(g.range.top + r), g.level);
                EXPECT_TRUE(qortest::MosaicSquareHolds(image, col, r, offset, qortest::ScopedForeignOffscreen::TileImage(id)))
                    << "square " << col << "," << r;
            }
        // The engine grid's one tile is the engine tile itself: (0, 0, 1, 1).
        const std::vector<float> tex = Tex(tile);
        // Texture coordinates are kept as floats and the expected ones as doubles, hence the
        // tolerance.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(tex[size_t(i)], x.tex[i], 1e-6) << i;
        if (c.qtree == kEngine) {
            EXPECT_EQ(std::vector<int>({rows, cols}), std::vector<int>({1, 1}));
        }
    }
    // The cases mean what they say.
    EXPECT_GT(Expect(kMercator, TTileIdOps64::BuildID64(20, 23, 3)).band, 256);
    // A band higher than one square means that squares pasted without regard to it would be off by
    // more than a full row, so a mix-up of the two sides cannot slip through.
    EXPECT_GT(Expect(kMercator, TTileIdOps64::BuildID64(20, 0, 3)).band, 256);
    EXPECT_GT(Expect(kWgs, TTileIdOps64::BuildID64(60, 47, 4)).band, 0);
}

// Outside the grid's area, on every grid and at every level: a blank white tile, and neither the
// load nor the best-tile question asks for a composed tile there (a polar mercator tile's empty
// range reports level 0, which is no coarse level).
TEST_F(ForeignOffscreenTest, ATileOutsideTheAreaIsBlankWhite)
{
    const struct {
        uint32 qtree;
        uint64 engineId;
        const char* what;
    } cases[] = {{kWgs, TTileIdOps64::BuildID64(786400, 65536, 17), "wgs beyond 180 east"},
                 {kMercator, TTileIdOps64::BuildID64(3, 95, 5), "mercator above 85 north"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(c.qtree);
        ASSERT_TRUE(p);
        // Confirms by the separate calculation that the chosen tile really has no part inside the
        // area.
        ASSERT_TRUE(Expect(c.qtree, c.engineId).empty);
        dp::TTilePtr made = p->CreateTile(c.engineId);
        // Nothing was stored for this tile, yet the load succeeds, because the blank image needs
        // no data.
        EXPECT_EQ(Load(*p, made), 1);
        const Tile& tile = *static_cast<Tile*>(made.get());
        EXPECT_EQ(std::vector<int>({tile.GetOffscreen().GetWidth(), tile.GetOffscreen().GetHeight()}), std::vector<int>({256, 256}));
        EXPECT_TRUE(qortest::RasterRowsAllFF(tile.GetOffscreen(), 0, 256));
        EXPECT_EQ(Tex(tile), std::vector<float>({0.f, 0.f, 1.f, 1.f}));
        EXPECT_EQ(m_Scope.State().Gets(c.engineId | kBit63), 0);
        // Rules out reads under any other id as well, foreign ids included.
        EXPECT_EQ(m_Scope.State().AllGets(), 0);

        {
            // The inner scope gives the mutex back before IsTileCached runs, as its questions are
            // recorded in this same state.
            std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
            m_Scope.State().asks.clear();
        }
        dp::TTileId best = 1;
        EXPECT_FALSE(p->IsTileCached(c.engineId, best));
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        // Questions about composed tiles are allowed as long as the engine tile behind them, found
        // by clearing bit 63, reaches into the area.
        for (const auto& a : m_Scope.State().asks)
            if (a.id & kBit63) {
                EXPECT_FALSE(p->GetGridEnvelope(EngineEnvelope(a.id & ~kBit63), nullptr, nullptr).IsEmpty())
                    << "a composed tile outside the area: " << std::hex << a.id;
            }
    }
}

// Squares without an image are white: a tile the cache lacks, bytes that are no image (logged),
// a cut image; the others are pasted, a smaller image at its own size on white.
TEST_F(ForeignOffscreenTest, SquaresWithoutAnImageAreWhite)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kWgs);
    ASSERT_TRUE(p);
    const uint64 engineId = TTileIdOps64::BuildID64(20, 14, 3);
    StoreAll(*p, engineId);
    const Grid g = p->GetGridEnvelope(EngineEnvelope(engineId), nullptr, nullptr);
    // The test uses squares up to column 2, so a smaller mosaic would not hold them all.
    ASSERT_GE(g.range.right - g.range.left, 3);
    ASSERT_GE(g.range.bottom - g.range.top, 3);
    const auto idAt = [&](int c, int r) {
        return CForeignOffscreenDataProvider::GetForeignTileId(uint32(g.range.left + c), uint32(g.range.top + r), g.level);
    };
    // A first composition leaves its pixels in the tile's image, which the next one of the same
    // size reuses uncleared.
    dp::TTilePtr made = p->CreateTile(engineId);
    // Gives all squares color first. Without this load, white squares later on could simply be
    // untouched memory.
    ASSERT_EQ(Load(*p, made), 1);
    p->CleanupExpiredData();
    {
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        m_Scope.State().tiles.erase(idAt(0, 0));
        m_Scope.State().tiles[idAt(1, 0)] = "these bytes are no image";
        const std::string png = qortest::ScopedForeignOffscreen::TileImage(idAt(1, 1));
        // The first third of a PNG still begins like a valid file but ends before its pixels do,
        // which is a different failure from bytes that never were an image.
        m_Scope.State().tiles[idAt(0, 1)] = png.substr(0, png.size() / 3);
        m_Scope.State().tiles[idAt(2, 0)] = qortest::RasterImageBytes("PNG", 100, 60, qRgb(40, 90, 160));
    }
    // Starts after the first load, so that the count of lines below covers the second load only.
    qortest::ScopedCaptureLog log;
    // Squares that cannot be filled do not make the load fail; the consumer still gets the mosaic.
    ASSERT_EQ(Load(*p, made), 1);
    const pz::Offscreen& image = static_cast<Tile*>(made.get())->GetOffscreen();
    EXPECT_TRUE(qortest::MosaicSquareIsWhite(image, 0, 0, 0));
    EXPECT_TRUE(qortest::MosaicSquareIsWhite(image, 1, 0, 0));
    // Decodes what is stored now to the depth and color type of the provider, 16 and 1, so that
    // raw pixels can be compared.
    const auto decoded = [&](int c, int r) {
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        return qortest::DecodeRaster(m_Scope.State().tiles[idAt(c, r)], 16, 1);
    };
    EXPECT_TRUE(qortest::MosaicSquareHolds(image, 1, 1, 0, qortest::ScopedForeignOffscreen::TileImage(idAt(1, 1))));
    // The 100 x 60 image sits in the top left corner. The rest of the square has to be white
    // although the first load had painted it.
    EXPECT_TRUE(SquareIsImageOnWhite(image, 2, 0, 0, decoded(2, 0))) << "smaller";
    EXPECT_TRUE(qortest::MosaicSquareHolds(image, 2, 1, 0, qortest::ScopedForeignOffscreen::TileImage(idAt(2, 1))));
    // The cut PNG is no image to the loader: white and logged like the bytes that are none.
    ASSERT_FALSE(decoded(0, 1).IsValid());
    EXPECT_TRUE(qortest::MosaicSquareIsWhite(image, 0, 1, 0));
    const std::vector<qortest::LogLine> lines = log.Matching("Error loading data for slippy tile");
    // One line for the bytes that are no image and one for the cut PNG. The tile missing from the
    // cache is not logged.
    EXPECT_EQ(lines.size(), 2u);
    // Pairs are column and row within the mosaic, while the message gives positions in the foreign
    // grid, row before column. The lines are searched by text, so their order does not matter.
    for (const auto& at : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
        const std::string line =
            "<DataProvider><dp::CForeignOffscreenDataProvider::SyncLoadTile> Error loading data for slippy tile: lev " +
            std::to_string(g.level) + ", y " + std::to_string(g.range.top + at.second) + ", x " +
            std::to_string(g.range.left + at.first);
        const auto logged = std::find_if(lines.begin(), lines.end(),
                                         [&](const qortest::LogLine& l) { return qortest::LoggedMessage(l) == line; });
        ASSERT_NE(logged, lines.end()) << line;
        EXPECT_EQ(logged->level, int(pz::Log::eError));
    }
}

// A foreign image larger than the tile size is cut to its square: in the last row above a band
// (a tile cut in the south), where no later square would paint over a spill.
TEST_F(ForeignOffscreenTest, ALargerForeignImageIsCutToItsSquare)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kMercator);
    ASSERT_TRUE(p);
    const uint64 engineId = TTileIdOps64::BuildID64(20, 0, 3);
    StoreAll(*p, engineId);
    const Grid g = p->GetGridEnvelope(EngineEnvelope(engineId), nullptr, nullptr);
    const Expected x = Expect(kMercator, engineId);
    ASSERT_FALSE(x.clip.atBottom);
    // An uncut image would spill 300 - 256 = 44 pixels past its square. The band has to be higher
    // than that for the spill to fall entirely on rows that must be white.
    ASSERT_GT(x.band, 300 - 256);
    const int rows = g.range.bottom - g.range.top;
    ASSERT_GE(g.range.right - g.range.left, 2);
    const std::string larger = qortest::RasterImageBytes("PNG", 300, 300, qRgb(160, 40, 90));
    // Replaces the image StoreAll put there, so it has to come after it. The tile is the southwest
    // corner of the block: the band lies below it and another square to its right.
    m_Scope.Store(CForeignOffscreenDataProvider::GetForeignTileId(uint32(g.range.left), uint32(g.range.bottom - 1), g.level),
                  larger);
    dp::TTilePtr made = p->CreateTile(engineId);
    ASSERT_EQ(Load(*p, made), 1);
    const pz::Offscreen& image = static_cast<Tile*>(made.get())->GetOffscreen();
    // Only the top left 256 x 256 pixels of the larger image are expected, and the offset is 0
    // because the band is below.
    EXPECT_TRUE(SquareIsImageOnWhite(image, 0, rows - 1, 0, qortest::DecodeRaster(larger, 16, 1)));
    EXPECT_TRUE(qortest::RasterRowsAllFF(image, rows * 256, rows * 256 + x.band)) << "the band below";
    // The square to the right must hold its own image, with nothing of the larger one left in its
    // first 44 columns.
    EXPECT_TRUE(qortest::MosaicSquareHolds(
        image, 1, rows - 1, 0,
        qortest::ScopedForeignOffscreen::TileImage(CForeignOffscreenDataProvider::GetForeignTileId(
            uint32(g.range.left + 1), uint32(g.range.bottom - 1), g.level))));
}

// Web-mercator tiles of the coarse levels are composed tiles stored whole under the engine id
// with bit 63: the image as stored, the whole image as texture. Foreign level 5 is the deepest
// coarse one.
TEST_F(ForeignOffscreenTest, CoarseMercatorTilesAreStoredWhole)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kMercator);
    ASSERT_TRUE(p);
    // Both sides of the coarse range are covered: 0x81, column 1 at level 0, maps to foreign level
    // 3, and column 5, row 2 at level 2 maps to foreign level 5.
    const struct {
        uint64 engineId;
        uint32 foreignLevel;
    } cases[] = {{0x81, 3}, {TTileIdOps64::BuildID64(5, 2, 2), 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.foreignLevel);
        ASSERT_EQ(p->GetGridEnvelope(EngineEnvelope(c.engineId), nullptr, nullptr).level, c.foreignLevel);
        // A mosaic would have sides that are multiples of 256, so 300 x 200 shows that the stored
        // image was taken as it is.
        const std::string png = qortest::RasterImageBytes("PNG", 300, 200, qRgb(10, 200, 30));
        m_Scope.Store(c.engineId | kBit63, png);
        dp::TTilePtr made = p->CreateTile(c.engineId);
        EXPECT_EQ(Load(*p, made), 1);
        const Tile& tile = *static_cast<Tile*>(made.get());
        EXPECT_EQ(std::vector<int>({tile.GetOffscreen().GetWidth(), tile.GetOffscreen().GetHeight()}), std::vector<int>({300, 200}));
        const pz::Offscreen whole = qortest::DecodeRaster(png, 16, 1);
        EXPECT_EQ(qortest::RasterPixel(tile.GetOffscreen(), 299, 0), qortest::RasterPixel(whole, 299, 0));
        EXPECT_EQ(Tex(tile), std::vector<float>({0.f, 0.f, 1.f, 1.f}));
        // One read under the composed key is enough; the image is not fetched a second time.
        EXPECT_EQ(m_Scope.State().Gets(c.engineId | kBit63), 1);
    }

    // Bytes that are no image: processed, the image left empty.
    m_Scope.Store(0x83 | kBit63, "not an image");
    dp::TTilePtr bad = p->CreateTile(0x83);
    EXPECT_EQ(Load(*p, bad), 1);
    EXPECT_FALSE(static_cast<Tile*>(bad.get())->GetOffscreen().IsValid());
    EXPECT_EQ(Tex(*static_cast<Tile*>(bad.get())), std::vector<float>({0.f, 0.f, 1.f, 1.f}));

    // Differs from the tile before: there something was stored and the load counts as done, here
    // nothing was and the callback hears false. The image stays empty in both.
    dp::TTilePtr missing = p->CreateTile(0x82);
    EXPECT_EQ(Load(*p, missing), 0) << "the consumer hears that no image came";
    EXPECT_FALSE(static_cast<Tile*>(missing.get())->GetOffscreen().IsValid());
}

TEST_F(ForeignOffscreenTest, BestTileIsTheNearestLevelWhoseForeignTilesAllLoad)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kWgs);
    ASSERT_TRUE(p);
    const uint64 id = TTileIdOps64::BuildID64(20, 14, 3);
    // Lists the foreign ids row by row in the order of the range, so own[0] is the tile at its
    // left top corner.
    const auto foreignOf = [&](uint64 engineId) {
        std::vector<uint64> ids;
        const Grid g = p->GetGridEnvelope(EngineEnvelope(engineId), nullptr, nullptr);
        for (int y = g.range.top; y < g.range.bottom; ++y)
            for (int x = g.range.left; x < g.range.right; ++x)
                ids.push_back(CForeignOffscreenDataProvider::GetForeignTileId(uint32(x), uint32(y), g.level));
        return ids;
    };
    const uint64 parent = TTileIdOps64::BuildParentId64(id, 2);
    const std::vector<uint64> own = foreignOf(id), up = foreignOf(parent);
    ASSERT_GE(own.size(), 2u);
    // The pairs are a foreign id and the info the cache reports for it. Info 0 is an entry that
    // exists but does not count as loadable, unlike an id that is absent altogether.
    const struct {
        const char* what;
        std::vector<std::pair<uint64, uint32>> loadable;
        bool answer;
        uint64 best;
    } cases[] = {
        {"all loadable", {{own[0], 1}, {own[1], 5}}, true, id},
        {"one missing", {{own[0], 1}}, false, parent},
        {"one with info 0", {{own[0], 1}, {own[1], 0}}, false, parent},
        {"none", {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
            m_Scope.State().loadable.clear();
            m_Scope.State().asks.clear();
            // The remaining foreign tiles of the engine tile are made loadable, so that the first
            // two alone decide the case.
            for (const uint64 f : own)
                if (f != own[0] && f != own[1])
                    m_Scope.State().loadable[f] = 1;
            for (const auto& l : c.loadable)
                m_Scope.State().loadable[l.first] = l.second;
            // The parent's tiles are loadable only where the parent is the expected answer. In the
            // last case no level qualifies and the result is 0.
            if (c.best == parent)
                for (const uint64 f : up)
                    m_Scope.State().loadable[f] = 2;
        }
        // Starts at a value no case expects, so the 0 of the last case must have been written by
        // the call.
        dp::TTileId best = 1;
        EXPECT_EQ(p->IsTileCached(id, best), c.answer);
        EXPECT_EQ(best, c.best);
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        // Goes through the questions in the order they were asked. Once an id is absent from
        // loadable, later questions may still ask whether a tile is there but must not request it.
        bool missed = false;
        for (const auto& a : m_Scope.State().asks) {
            EXPECT_FALSE(a.flag) << "the provider flag";
            if (missed) {
                EXPECT_FALSE(a.request) << "no download after a miss: " << std::hex << a.id;
            }
            // Looks for the entry and not its value, which is why a tile with info 0 does not
            // count as a miss.
            if (!m_Scope.State().loadable.count(a.id))
                missed = true;
        }
        if (std::string(c.what) == "one with info 0") {
            EXPECT_TRUE(m_Scope.State().asks.back().request) << "info 0 is no miss";
        }
    }
}

// Mercator tiles of the coarse levels (foreign level 5 the deepest) ask for the composed tile.
TEST_F(ForeignOffscreenTest, CoarseMercatorBestTileAsksForTheComposedTile)
{
    pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(kMercator);
    ASSERT_TRUE(p);
    for (const uint64 id : {uint64(0x81), TTileIdOps64::BuildID64(5, 2, 2)}) {
        SCOPED_TRACE(id);
        {
            std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
            // Only the composed tile is loadable, so a true answer cannot come from the foreign
            // tiles.
            m_Scope.State().loadable[id | kBit63] = 1;
            m_Scope.State().asks.clear();
        }
        dp::TTileId best = 0;
        EXPECT_TRUE(p->IsTileCached(id, best));
        EXPECT_EQ(best, id);
        std::lock_guard<std::mutex> lock(m_Scope.State().mutex);
        // A single question settles it: neither the foreign tiles nor a coarser level is asked
        // about.
        ASSERT_EQ(m_Scope.State().asks.size(), 1u);
        EXPECT_EQ(m_Scope.State().asks[0].id, id | kBit63);
    }
    dp::TTileId best = 0;
    // Nothing was made loadable for this id, and it is already at level 0, so no coarser tile can
    // take its place.
    EXPECT_FALSE(p->IsTileCached(0x82, best));
    EXPECT_EQ(best, 0u);
}

TEST_F(ForeignOffscreenTest, DefaultDataByGrid)
{
    std::vector<uint64> mercator;
    for (uint64 row = 0; row < 3; ++row)
        for (uint64 column = 0; column < 6; ++column)
            mercator.push_back((0x80 | row << 4 | column) | kBit63);
    // Index 6 is the first tile of the second row: 0x80 with row 1 at bit 4 is 0x90, plus bit 63.
    // This pins the formula above to a value written out by hand.
    EXPECT_EQ(mercator[6], 0x8000000000000090ull);
    std::vector<uint64> wgs;
    // The whole of level 2 in a grid of 2 by 1 tiles at level 0, 8 columns by 4 rows, as plain
    // foreign ids without bit 63.
    for (uint32 row = 0; row < 4; ++row)
        for (uint32 column = 0; column < 8; ++column)
            wgs.push_back(TTileIdOps64::BuildID64(column, row, 2));
    const struct {
        uint32 param;
        std::vector<uint64> ids;
    } cases[] = {{kMercator, mercator}, {kWgs, wgs}, {kEngine, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param);
        pz::shared_ptr<CForeignOffscreenDataProvider> p = m_Scope.Provider(c.param);
        ASSERT_TRUE(p);
        pz::vector<dp::TTileId> ids;
        p->GetDefaultData(ids);
        // The vectors are compared in order, so the ids must come row by row. The engine grid has
        // no default data at all.
        EXPECT_EQ(std::vector<uint64>(ids.begin(), ids.end()), c.ids);
    }
}

} // namespace ForeignOffscreenDataProvider_test
} // namespace
