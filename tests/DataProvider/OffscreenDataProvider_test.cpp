/*
 * Checks how COffscreenDataProvider turns a source and parameter pair into a colour format and a
 * cache, and how it turns stored bytes into a tile's image. Providers come from the controller,
 * except where a test calls Init itself with a pair that has no raster format. The loading tests
 * put bytes into the fake cache under a tile id, create a tile with that id, load it on the
 * calling thread and compare the image with a direct decode of the same bytes. The fake's tile
 * table is shared state and is filled under its mutex, before the load.
 */
#include <DataProvider/DataProviderController.h>
#include <DataProvider/OffscreenDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/RasterTileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace OffscreenDataProvider_test {

using dp::COffscreenDataProvider;
using Tile = COffscreenDataProvider::COffscreenTile;

class OffscreenDataProviderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
    }
    // The controller goes while the API thread fixture is still up. The fake caches are members,
    // so they are destroyed only after this and outlast it.
    void TearDown() override
    {
        m_pController.reset();
        ApiThreadTest::TearDown();
    }
    // The answer shares ownership with the provider the controller made but points to the cast
    // result. It is null when there is no provider and also when the provider is of another type,
    // so one ASSERT_TRUE covers both.
    pz::shared_ptr<COffscreenDataProvider> Provider(dp::TSourceId source, dp::TParamId param)
    {
        pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(source, param);
        return pz::shared_ptr<COffscreenDataProvider>(made, dynamic_cast<COffscreenDataProvider*>(made.get()));
    }
    // Loads the tile on this thread; the load callback's answer, -1 when it was not called.
    int Load(COffscreenDataProvider& provider, const dp::TTilePtr& tile)
    {
        // Three outcomes stay apart: -1 for no call, 0 for a call with false, 1 for a call with
        // true. The lambda holds a reference to this local, which works because the load finishes
        // before Load returns.
        int heard = -1;
        provider.SyncLoadTile(tile, dp::CDataProvider::LoadFinishCallback([&heard](dp::TTilePtr, bool ok) { heard = ok; }));
        return heard;
    }
    qortest::ScopedFakeMapCache m_MapCache;
    qortest::ScopedRasterCaches m_Caches;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

// Each row pairs a format with the one cache it must create. The coverage level is 11 in every
// row, also for the volatile caches, whose own minimum is 0.
TEST_F(OffscreenDataProviderTest, PairsDecodeInTheirFormatOnTheirCache)
{
    const struct {
        dp::TSourceId source;
        dp::TParamId param;
        int depth;
        int colorType;
        const char* cache;
    } cases[] = {{2, 33, 32, 0, "persistent 2,33 min 11"}, {2, 35, 32, 0, "persistent 2,35 min 11"},
                 {2, 37, 32, 0, "persistent 2,37 min 11"}, {3, 1, 16, 1, "persistent 3,1 min 11"},
                 {4, 1, 24, 1, "volatile 4,1 min 0"},      {5, 2, 24, 1, "volatile 5,2 min 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + "," + std::to_string(c.param));
        // Emptied for each pair, so the comparison below sees just the caches this provider
        // created and fails on a second one.
        m_Caches.State().made.clear();
        // Opened before the provider is made, so an assertion raised during its creation is caught
        // too.
        qortest::ScopedCaptureLog log;
        pz::shared_ptr<COffscreenDataProvider> provider = Provider(c.source, c.param);
        ASSERT_TRUE(provider);
        EXPECT_EQ(provider->GetColorDepth(), c.depth);
        EXPECT_EQ(provider->GetColorType(), c.colorType);
        EXPECT_EQ(provider->GetFullDataCoverageMinLevel(), 11u);
        EXPECT_EQ(m_Caches.State().made, std::vector<std::string>{c.cache});
        EXPECT_TRUE(qortest::AssertionLines(log).empty());
    }
    EXPECT_FALSE(m_pController->GetDataProvider(2, 32)) << "only 33 to 37 are raster layers";
    EXPECT_FALSE(m_pController->GetDataProvider(2, 38));
}

// The provider is made directly, without the controller, so that Init can be given the pair 2, 3.
// The depth stays 0 and the failure shows up as an assertion in the log, not as a return value
// checked here.
TEST_F(OffscreenDataProviderTest, AnInternalFormatOutsideOneToThreeLeavesDepthZero)
{
    // The elevation pair has no raster format.
    pz::shared_ptr<COffscreenDataProvider> provider = pz::make_shared<COffscreenDataProvider>();
    qortest::ScopedCaptureLog log;
    provider->Init(2, 3);
    EXPECT_EQ(provider->GetColorDepth(), 0);
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_FALSE(asserted.empty());
    // Looks at the last assertion only; earlier ones may be present without failing the test.
    EXPECT_NE(asserted.back().find("COffscreenDataProvider::Init|false"), std::string::npos) << asserted.back();
}

TEST_F(OffscreenDataProviderTest, ANewTileHasTheWholeImageAndNoPixels)
{
    pz::shared_ptr<COffscreenDataProvider> provider = Provider(3, 1);
    ASSERT_TRUE(provider);
    // Creating a tile does not load it: it has its id and texture coordinates that span the full
    // image, 0 to 1 both ways, while the image itself is still invalid.
    dp::TTilePtr made = provider->CreateTile(0x80);
    auto* tile = dynamic_cast<Tile*>(made.get());
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->m_id, 0x80u);
    const pz::Envelope<float>& t = tile->GetTexCoords();
    EXPECT_EQ(std::vector<float>({t.left, t.top, t.right, t.bottom}), std::vector<float>({0.f, 0.f, 1.f, 1.f}));
    EXPECT_FALSE(tile->GetOffscreen().IsValid());
    EXPECT_EQ(tile->GetOffscreen().GetWidth(), 0);
}

// The stored bytes reach the image loader as they are; what is no image leaves the image empty
// and still counts as processed.
TEST_F(OffscreenDataProviderTest, LoadsDecodeTheStoredImage)
{
    // Both pictures are wider than they are high and differ in size, so swapped dimensions or a
    // leftover from the previous case would show.
    const std::string png = qortest::RasterImageBytes("PNG", 64, 32, qRgb(200, 100, 50));
    const std::string jpg = qortest::RasterImageBytes("JPG", 48, 16, qRgb(200, 100, 50));
    // The sizes also steer the checks: 0 expects an empty image and skips the pixels, -1 expects
    // only that the load reports success. The PNG is cut to half its bytes, the JPEG to its first
    // 40.
    const struct {
        const char* name;
        std::string bytes;
        int width;
        int height;
    } cases[] = {{"png", png, 64, 32}, {"jpeg", jpg, 48, 16}, {"no image", "not an image at all", 0, 0},
                 {"empty", "", 0, 0}, {"cut png", png.substr(0, png.size() / 2), -1, -1},
                 {"cut jpeg", jpg.substr(0, 40), -1, -1}};
    // The three sources cover 32, 16 and 24 bit formats and both kinds of cache. Source 2 uses
    // parameter 36, a layer the table of pairs above leaves out.
    for (const dp::TSourceId source : {2u, 3u, 4u}) {
        pz::shared_ptr<COffscreenDataProvider> provider = Provider(source, source == 2 ? 36 : 1);
        ASSERT_TRUE(provider);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " source " + std::to_string(source));
            // The id is the same for all cases, so each one overwrites the bytes of the one
            // before; a new tile is created each time to start without an image.
            const dp::TTileId id = qttools::TTileIdOps64::BuildID64(1, 2, 5);
            {
                std::lock_guard<std::mutex> lock(m_Caches.State().mutex);
                m_Caches.State().tiles[id] = c.bytes;
            }
            dp::TTilePtr tile = provider->CreateTile(id);
            qortest::ScopedCaptureLog log;
            EXPECT_EQ(Load(*provider, tile), 1);
            const pz::Offscreen& image = static_cast<Tile*>(tile.get())->GetOffscreen();
            if (c.width < 0)
                continue; // a cut image: whatever the loader salvaged, the load is done
            EXPECT_EQ(image.GetWidth(), c.width);
            EXPECT_EQ(image.GetHeight(), c.height);
            if (c.width == 0)
                continue;
            EXPECT_EQ(int(image.GetColorDepth()), provider->GetColorDepth());
            // Decoded from the same bytes at the same depth and colour type. JPEG loss and the
            // rounding to 16 bits thus affect both sides equally, which a comparison with the
            // drawn colour would not allow.
            const pz::Offscreen expected = qortest::DecodeRaster(c.bytes, provider->GetColorDepth(), provider->GetColorType());
            // Three corners and the middle; for the 64 by 32 picture these are 0,0 then 63,0 then
            // 0,31 and 32,16.
            for (const auto& at : {std::make_pair(0, 0), std::make_pair(c.width - 1, 0), std::make_pair(0, c.height - 1),
                                   std::make_pair(c.width / 2, c.height / 2)})
                EXPECT_EQ(qortest::RasterPixel(image, at.first, at.second), qortest::RasterPixel(expected, at.first, at.second));
        }
    }
}

// Colour type 0 and 1 of one picture differ in channel order: the pair's type reaches the loader.
TEST_F(OffscreenDataProviderTest, TheColourTypeOfThePairReachesTheLoader)
{
    // Red, green and blue all differ, so a changed channel order changes the pixel. With a grey
    // picture the last check would fail.
    const std::string png = qortest::RasterImageBytes("PNG", 32, 32, qRgb(200, 100, 50));
    const dp::TTileId id = 0x80;
    {
        std::lock_guard<std::mutex> lock(m_Caches.State().mutex);
        m_Caches.State().tiles[id] = png;
    }
    pz::shared_ptr<COffscreenDataProvider> layer = Provider(2, 34);
    ASSERT_TRUE(layer);
    dp::TTilePtr tile = layer->CreateTile(id);
    ASSERT_EQ(Load(*layer, tile), 1);
    const pz::Offscreen& image = static_cast<Tile*>(tile.get())->GetOffscreen();
    EXPECT_EQ(qortest::RasterPixel(image, 16, 16), qortest::RasterPixel(qortest::DecodeRaster(png, 32, 0), 16, 16));
    // Shows that the equality above means something: the same bytes decoded with the other colour
    // type give a different pixel.
    EXPECT_NE(qortest::RasterPixel(image, 16, 16), qortest::RasterPixel(qortest::DecodeRaster(png, 32, 1), 16, 16));
}

// The load callback is still called, with false: 0, not the -1 of a callback that never came.
// Bytes that are no image count as processed, a missing tile does not.
TEST_F(OffscreenDataProviderTest, ATileTheCacheDoesNotHoldIsNotProcessed)
{
    pz::shared_ptr<COffscreenDataProvider> provider = Provider(3, 1);
    ASSERT_TRUE(provider);
    dp::TTilePtr tile = provider->CreateTile(0x81);
    EXPECT_EQ(Load(*provider, tile), 0);
    EXPECT_FALSE(static_cast<Tile*>(tile.get())->GetOffscreen().IsValid());
}

} // namespace OffscreenDataProvider_test
} // namespace
