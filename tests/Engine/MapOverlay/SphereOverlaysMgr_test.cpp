/*
 * Drives CSphereOverlaysMgr from production to release against a provider and a fake tile cache
 * that the tests control. A test first sets what the cache answers, then replaces m_pProvider if
 * needed, and calls Make, which builds the manager from it and keeps it in m_pManager. Overlay
 * info passes through the provider's decode into the manager's description, while a map rectangle
 * is turned into grid cells and then into best tile ids from the cache. A finished data set only
 * posts its work, so its effect shows after Tick. Tests that lend local services or views release
 * the manager before those locals go.
 */
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include "support/CaptureLog.h"
#include "support/FakeSdkServices.h"
#include "support/SphereOverlaysMgrTestSupport.h"
#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SphereOverlaysMgr_test {

using qortest::spheremgr::SphereOverlaysMgrTest;
using TTiles = pz::vector<pz::shared_ptr<COverlayQuadtreeTile>>;

// The map rectangle of a tile grid cell at a level, shrunk by one unit on each side.
pz::Envelope<int> CellRect(uint32 column, uint32 row, uint32 level)
{
    // Column 3 at level 2 spans map.left + 3 * side + 1 to map.left + 4 * side - 1. Without the
    // margin the right edge would be the first unit of column 4, and a walk over the rectangle
    // could touch a second cell.
    const qttools::CQTDef& defs = qttools::CQTOps::m_QTDefs;
    const pz::Envelope<int> map = defs.GetMapRect();
    const int side = int(defs.GetTileSide(level));
    const int left = map.left + int(column) * side, top = map.top + int(row) * side;
    return pz::Envelope<int>(left + 1, top + 1, left + side - 1, top + side - 1, false);
}

// Switches the grabber of the listed overlays on and counts the availability checks.
class GrabberService : public qorImpl::COverlayService {
public:
    bool IsOverlayOfflineDataGrabberEnabled(int overlayUid) const override { return grabbing.count(overlayUid) != 0; }
    void CheckOverlaysInfoAvailability() const override { ++checks; }
    std::set<int> grabbing;
    // Mutable because the override that counts is const.
    mutable int checks = 0;
};

// The grabber is on as soon as Make returns, with no call to EnableOfflineDataGrabber, so the
// service has to be lent before the manager is made.
TEST_F(SphereOverlaysMgrTest, ServiceGrabberWishIsAppliedAtCreationAndDatasetsAreReported)
{
    qortest::ScopedRegistry registry;
    GrabberService service;
    service.grabbing = {2};
    registry.Lend(registry.m_pOverlayService, &service);
    EXPECT_FALSE(Make().IsOfflineDataGrabberEnabled()) << "overlay 1 is not grabbing";
    m_pProvider = ProviderOf(2);
    CSphereOverlaysMgr& grabbing = Make();
    EXPECT_TRUE(grabbing.IsOfflineDataGrabberEnabled());
    m_pProvider->OnDatasetReady(true);
    // OnDatasetReady returns without having asked the service; the check runs only when Tick works
    // off what was posted.
    EXPECT_EQ(service.checks, 0);
    Tick();
    EXPECT_EQ(service.checks, 1);
    // The service and the registry are locals and die before the fixture's members, so the manager
    // has to go while both still exist.
    m_pManager.reset();
}

// Missing info and broken info differ: without info a manager is still made, with an empty name
// and priority 0, while info that does not decode gives no manager at all.
TEST_F(SphereOverlaysMgrTest, ProductionFollowsTheDecodeResult)
{
    struct Case {
        const char* what;
        bool hasInfo;
        std::string info;
        bool made;
        std::string name;
        unsigned priority;
    };
    const Case cases[] = {
        {"decoded", true, qortest::spheremgr::NamedInfo("Trails", 7, 2), true, "Trails", 7},
        {"no info yet", false, std::string(), true, "", 0},
        {"undecodable", true, std::string("ores\xff\xff\xff\x7f garbage"), false, "", 0},
    };
    // Counts up before use, so the cases get overlays 11, 12 and 13. The uid check below then
    // proves that the number comes from the provider and not from a default.
    uint32 param = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pCache->hasCustomInfo = c.hasInfo;
        m_pCache->customInfo = c.info;
        // Built after the cache holds the case's info, since a change made later shows only after
        // another decode.
        const pz::shared_ptr<dp::COverlayDataProvider> provider = ProviderOf(++param);
        ASSERT_TRUE(provider);
        const pz::shared_ptr<CSphereOverlaysMgr> manager = CSphereOverlaysMgr::Produce(provider);
        ASSERT_EQ(bool(manager), c.made);
        // The undecodable case ends here, as it has no description to read.
        if (!manager)
            continue;
        const qor::IOverlayInfo& info = *manager->GetOverlayInfo();
        EXPECT_EQ(info.GetUid(), int(param));
        EXPECT_EQ(Name(info), c.name);
        EXPECT_EQ(info.GetPriority(), c.priority);
    }
}

TEST_F(SphereOverlaysMgrTest, AManagerThatCannotBeMadeIsLogged)
{
    qortest::ScopedCaptureLog log;
    // Produce takes the maker as its second argument, so a failed creation can be forced without
    // exhausting memory.
    const auto none = [](pz::shared_ptr<dp::COverlayDataProvider>, qor::IOverlayInfo*) { return pz::shared_ptr<CSphereOverlaysMgr>(); };
    EXPECT_FALSE(CSphereOverlaysMgr::Produce(m_pProvider, none));
    const std::vector<qortest::LogLine> lines = log.Matching("Could not produce");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_EQ(qortest::LoggedMessage(lines[0]), "<SDK><Produce> Could not produce data source overlays manager, param id 1");
}

// Every allocation of the production refused in turn: a manager whose self cell could not be
// made is not handed out either (it could never pass its self to a finished data set), the
// failure is logged, and nothing crashes.
TEST_F(SphereOverlaysMgrTest, EveryRefusedAllocationOfTheProductionGivesAManagerOrNothing)
{
    // No maker is passed, so the allocations refused are those of the regular production path.
    const std::vector<qortest::LogLine> logged = qortest::spheremgr::LoggedFailuresUnderEachRefusal(
        [&] { return CSphereOverlaysMgr::Produce(m_pProvider); }, "Could not produce data source overlays manager");
    EXPECT_EQ(logged.size(), 2u) << "the manager's block and its self cell, once each";
}

// Category queries answer -4 and also clear the out pointer, so a caller that ignores the code
// finds null rather than a stale pointer.
TEST_F(SphereOverlaysMgrTest, DescriptionHasNoCategoriesAndNoImpactRadius)
{
    // The reference stays good because the fixture holds the manager; another Make or a reset of
    // m_pManager would end that.
    const qor::IOverlayInfo& info = *Make().GetOverlayInfo();
    // Both outs start pointing somewhere, so that clearing them is seen.
    int somewhere = 0;
    // Only compared with null afterwards. It must not be dereferenced, as there is an int behind
    // it and no list.
    auto* list = reinterpret_cast<qor::IList<qor::IOverlayCategory>*>(&somewhere);
    EXPECT_EQ(info.GetCategories(list, 0), -4);
    EXPECT_EQ(list, nullptr);
    auto* category = reinterpret_cast<qor::IOverlayCategory*>(&somewhere);
    EXPECT_EQ(info.GetCategory(category, 3), -4);
    EXPECT_EQ(category, nullptr);
    EXPECT_FALSE(info.HasCategories(0));
    EXPECT_EQ(info.GetImpactRadius(), 0u);
    // The overlay info names no layer icon.
    EXPECT_EQ(info.GetIcon(), nullptr);
}

// The description shows the provider's layer icon (the other test has none).
TEST_F(SphereOverlaysMgrTest, DescriptionShowsTheLayerIcon)
{
    // The layer refers to its icon by id, so layerIconId has to match an entry in icons; here both
    // are 5.
    qortest::OverlayInfoContent content;
    content.layerIconId = 5;
    content.icons = {{5, "\x89PNG five"}};
    m_pCache->customInfo = qortest::OverlayInfoBytes(content);
    m_pProvider = ProviderOf(2);
    const dp::COverlayDataProvider::COverlayIcon* layer = m_pProvider->GetLayerIcon();
    ASSERT_TRUE(layer && layer->IsValid());
    // Compares addresses: the description hands out the provider's own icon object, not a copy of
    // it.
    EXPECT_EQ(Make().GetOverlayInfo()->GetIcon(), layer);
}

// The info stream of overlay "Trails" (tiles of level 2) whose translated name is the placeholder "eStrName", with
// its translations by language.
std::string TranslatedInfo(const std::vector<std::pair<std::string, std::string>>& names)
{
    using payloadwriter::OverlayInfoPath;
    // The layer carries two names, the plain "Trails" in field 2 and the placeholder in field 3.
    // The placeholder must be spelt the same in the translations, where its number 0 points to the
    // single text in each language's blob.
    payloadwriter::OverlayInfoBody body;
    body.hasVersion = true;
    body.version = 2.0f;
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Layer, 1, 1));
    body.fields.push_back(qortest::InfoText(OverlayInfoPath::Layer, 2, "Trails"));
    body.fields.push_back(qortest::InfoText(OverlayInfoPath::Layer, 3, "eStrName"));
    body.fields.push_back(qortest::InfoVarint(OverlayInfoPath::Tile, 3, 2));
    body.fields.push_back(qortest::InfoText(OverlayInfoPath::Transl, 1, "eStr"));
    payloadwriter::TranslationsBody transl;
    transl.placeholders.emplace_back("eStrName", 0);
    for (const auto& name : names)
        transl.languages.emplace_back(name.first, payloadwriter::WriteTextsBlob({name.second}));
    return payloadwriter::WriteInfoStream({{"ores", payloadwriter::WriteOverlayInfoBody(body)},
                                           {"tres", payloadwriter::WriteTranslationsBody(transl)}});
}

// The interface language here is "eng".
TEST_F(SphereOverlaysMgrTest, TheTranslatedNameComesFirst)
{
    struct Case {
        const char* what;
        std::string info;
        std::string name;
    };
    // With German alone the name falls back to the plain "Trails"; neither "Wanderwege" nor the
    // raw placeholder may show. The last case has no placeholder, so there is nothing to look up.
    const Case cases[] = {
        {"translated", TranslatedInfo({{"deu", "Wanderwege"}, {"eng", "Hiking trails"}}), "Hiking trails"},
        {"no translation in the interface language", TranslatedInfo({{"deu", "Wanderwege"}}), "Trails"},
        {"no translated name", qortest::spheremgr::NamedInfo("Trails", 7, 2), "Trails"},
    };
    uint32 param = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pCache->customInfo = c.info;
        // A new provider for each case, so that no info decoded for the case before is left in it.
        m_pProvider = ProviderOf(++param);
        EXPECT_EQ(Name(*Make().GetOverlayInfo()), c.name);
    }
}

// The provider's loaded tiles go and the translations are decoded again in the interface language.
TEST_F(SphereOverlaysMgrTest, LanguageChangeFlushesAndTranslatesAgain)
{
    m_pCache->customInfo = TranslatedInfo({{"eng", "Hiking trails"}});
    m_pProvider = ProviderOf(2);
    CSphereOverlaysMgr& manager = Make();
    ASSERT_EQ(Name(*manager.GetOverlayInfo()), "Hiking trails");
    // Maps the id asked for to the id of the tile that serves it. Equal ids mean that the cell is
    // served by its own tile.
    m_pCache->best[CacheId(0x843)] = CacheId(0x843);
    TTiles tiles;
    ASSERT_TRUE(manager.LoadTilesInRectangle(tiles, CellRect(3, 1, 2)));
    ASSERT_EQ(tiles.size(), 1u);
    // Proves that the tile is cached before the switch; otherwise the flush check below would pass
    // without a flush.
    ASSERT_TRUE(m_pProvider->GetCachedTile(0x843));
    // The English text differs from the first one, so "Footpaths" can come only from a second
    // decode and not from the texts already held.
    m_pCache->customInfo = TranslatedInfo({{"deu", "Wanderwege"}, {"eng", "Footpaths"}});
    manager.LanguageChanged();
    EXPECT_FALSE(m_pProvider->GetCachedTile(0x843)) << "flushed";
    EXPECT_EQ(Name(*manager.GetOverlayInfo()), "Footpaths");
}

// The first finished data set names an overlay made before its info came, on the API thread.
TEST_F(SphereOverlaysMgrTest, FinishedDatasetRefreshesTheDescriptionOnTheApiThread)
{
    // Has to be off before provider and manager are made, so that the description starts without a
    // name.
    m_pCache->hasCustomInfo = false;
    m_pProvider = ProviderOf(2);
    CSphereOverlaysMgr& manager = Make();
    ASSERT_EQ(Name(*manager.GetOverlayInfo()), "");
    m_pCache->hasCustomInfo = true;
    m_pProvider->OnDatasetReady(true);
    // The cache has the info by now, yet the name is still empty: the call only posts the refresh,
    // even when it comes from the test's own thread.
    EXPECT_EQ(Name(*manager.GetOverlayInfo()), "") << "refreshed on the provider's thread";
    Tick();
    EXPECT_EQ(Name(*manager.GetOverlayInfo()), "Trails");
    EXPECT_EQ(manager.GetOverlayInfo()->GetPriority(), 7u);
}

TEST_F(SphereOverlaysMgrTest, FinishedDatasetAfterTheManagerWentDoesNothing)
{
    // Posts the refresh straight through the listener; the manager then goes before Tick runs it.
    // The posted work must cope with a manager that no longer exists. Nothing is asserted, the
    // test passes if Tick returns normally.
    Make().m_providerListener->OnNewDatasetFinish();
    m_pManager.reset();
    Tick();
}

// The uid -1 means the whole overlay. Any other uid tried here is answered with -4 and leaves the
// active state as it was.
TEST_F(SphereOverlaysMgrTest, OnlyTheWholeOverlaySwitches)
{
    CSphereOverlaysMgr& manager = Make();
    EXPECT_EQ(manager.Enable(5), -4);
    EXPECT_FALSE(manager.IsEnabled(5));
    EXPECT_TRUE(manager.IsOverlayActive());
    EXPECT_EQ(manager.Disable(5), -4);
    EXPECT_TRUE(manager.IsOverlayActive());
    EXPECT_EQ(manager.Disable(-1), 0);
    EXPECT_FALSE(manager.IsOverlayActive());
    // The provider asks the listener, not the manager, so the switch has to be visible there too.
    EXPECT_FALSE(manager.m_providerListener->IsEnabled());
    EXPECT_EQ(manager.Enable(-1), 0);
    EXPECT_TRUE(manager.IsEnabled(-1));
}

// A switch of the whole overlay drops the provider's loaded tiles, so that they are drawn again.
TEST_F(SphereOverlaysMgrTest, SwitchingTheOverlayFlushesItsTiles)
{
    CSphereOverlaysMgr& manager = Make();
    m_pCache->best[CacheId(0x843)] = CacheId(0x843);
    // Loads the tile again when a flush has dropped it, so it has to run before each switch. It
    // also has to succeed while the overlay is off, as it does ahead of the "on" case.
    const auto loaded = [&] {
        TTiles tiles;
        return manager.LoadTilesInRectangle(tiles, CellRect(3, 1, 2)) && m_pProvider->GetCachedTile(0x843);
    };
    // The order matters: a new manager is active, so "off" followed by "on" are two real changes
    // of state. The category call comes last and is refused, so the tile must survive it.
    const struct {
        const char* what;
        int (CSphereOverlaysMgr::*apply)(int);
        int uid;
        bool flushed;
    } cases[] = {
        {"off", &CSphereOverlaysMgr::Disable, -1, true},
        {"on", &CSphereOverlaysMgr::Enable, -1, true},
        {"a category", &CSphereOverlaysMgr::Enable, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(loaded());
        (manager.*c.apply)(c.uid);
        EXPECT_EQ(!m_pProvider->GetCachedTile(0x843), c.flushed);
    }
}

TEST_F(SphereOverlaysMgrTest, OfflineGrabberNeedsAProvider)
{
    CSphereOverlaysMgr& manager = Make();
    EXPECT_EQ(manager.EnableOfflineDataGrabber(true), 0);
    EXPECT_TRUE(manager.IsOfflineDataGrabberEnabled());
    EXPECT_EQ(manager.EnableOfflineDataGrabber(false), 0);
    EXPECT_FALSE(manager.IsOfflineDataGrabberEnabled());
    // Made without a provider, which Produce would not do here. Enabling then answers -2 instead
    // of 0 and the flag stays off.
    CSphereOverlaysMgr bare;
    EXPECT_EQ(bare.EnableOfflineDataGrabber(true), -2);
    EXPECT_FALSE(bare.IsOfflineDataGrabberEnabled());
}

// Cell (3, 1) of level 2 has the grid id 0x843. The cache has no best tile for it and answers 0,
// which still counts as a successful walk, only one without tiles.
TEST_F(SphereOverlaysMgrTest, TileWalkAsksForTheGridIdOfEachCell)
{
    CSphereOverlaysMgr& manager = Make();
    TTiles tiles;
    EXPECT_TRUE(manager.LoadTilesInRectangle(tiles, CellRect(3, 1, 2)));
    EXPECT_EQ(m_pCache->Asked(), std::vector<dp::TTileId>{CacheId(0x843)});
    EXPECT_TRUE(tiles.empty()) << "a best tile 0 is skipped";
}

TEST_F(SphereOverlaysMgrTest, CellsSharingABestTileGiveOneItemTile)
{
    CSphereOverlaysMgr& manager = Make();
    // Cells (2, 1) and (3, 1) are both served by their level 1 parent, cell (4, 1) by itself.
    m_pCache->best[CacheId(0x842)] = m_pCache->best[CacheId(0x843)] = CacheId(0x211);
    m_pCache->best[CacheId(0x844)] = CacheId(0x844);
    // Starts as cell (2, 1) and takes over the right edge of cell (4, 1), so it covers three cells
    // of one row.
    pz::Envelope<int> rect = CellRect(2, 1, 2);
    rect.right = CellRect(4, 1, 2).right;
    TTiles tiles;
    ASSERT_TRUE(manager.LoadTilesInRectangle(tiles, rect));
    // One question for each cell, but two tiles in the result: the duplicates are merged by best
    // tile id, after the cache has answered.
    EXPECT_EQ(m_pCache->Asked().size(), 3u);
    std::vector<uint32> ids;
    for (const auto& tile : tiles)
        ids.push_back(tile->m_tileId);
    EXPECT_EQ(ids, (std::vector<uint32>{0x211, 0x844}));
}

// The provider refusing to make any tile: no load of it can start.
class TilelessProvider : public dp::COverlayDataProvider {
public:
    // An empty pointer is the provider's way to say that it has no tile to load into.
    dp::TTilePtr CreateTile(dp::TTileId) override { return dp::TTilePtr(); }
};

TEST_F(SphereOverlaysMgrTest, ATileTheProviderCannotStartLoadingIsLeftOut)
{
    m_pCache->best[CacheId(0x843)] = CacheId(0x843);
    const pz::shared_ptr<TilelessProvider> tileless = pz::make_shared<TilelessProvider>();
    // Made by hand instead of by ProviderOf, so it has to be initialised here before a manager
    // uses it.
    tileless->Init(6, 3);
    // The first case is the control: the same rectangle and cache answer do give tile 0x843 when
    // the provider can load.
    const struct {
        const char* what;
        pz::shared_ptr<dp::COverlayDataProvider> provider;
        std::vector<uint32> tiles;
    } cases[] = {
        {"a provider that loads", m_pProvider, {0x843}},
        {"a provider that cannot start", tileless, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record of questions grows across cases, so it is emptied to leave only those of the
        // next walk.
        m_pCache->asked.clear();
        m_pProvider = c.provider;
        CSphereOverlaysMgr& manager = Make();
        TTiles tiles;
        EXPECT_TRUE(manager.LoadTilesInRectangle(tiles, CellRect(3, 1, 2)));
        // Holds for both providers, which shows that the tile is dropped after the cache lookup
        // and not because the cell was missed.
        EXPECT_EQ(m_pCache->Asked(), std::vector<dp::TTileId>{CacheId(0x843)});
        std::vector<uint32> ids;
        for (const auto& tile : tiles)
            ids.push_back(tile->m_tileId);
        EXPECT_EQ(ids, c.tiles);
    }
}

// The level is server data; the enumeration must neither shift negatively nor wrap its range.
TEST_F(SphereOverlaysMgrTest, TileWalkRefusesLevelsAndRectanglesItCannotCover)
{
    // Only an unusable level makes the walk fail. A rectangle that lies wholly off the map is a
    // valid request with nothing in it, so the result is true with no tiles.
    struct Case {
        const char* what;
        uint32 level;
        pz::Envelope<int> rect;
        bool result;
    };
    const pz::Envelope<int> map = qttools::CQTOps::m_QTDefs.GetMapRect();
    const Case cases[] = {
        {"level beyond the grid id", 13, CellRect(3, 1, 2), false},
        {"west of the map", 2, pz::Envelope<int>(map.left - 2000, map.top + 10, map.left - 1000, map.top + 20, false), true},
        {"north of the map", 2, pz::Envelope<int>(map.left + 10, map.bottom + 10, map.left + 20, map.bottom + 20, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pCache->customInfo = qortest::spheremgr::NamedInfo("Trails", 7, c.level);
        // The provider is kept from case to case, so the new level takes effect only through this
        // forced decode, which must come before Make.
        ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), dp::COverlayDataProvider::eDecoded);
        m_pCache->asked.clear();
        CSphereOverlaysMgr& manager = Make();
        TTiles tiles;
        EXPECT_EQ(manager.LoadTilesInRectangle(tiles, c.rect), c.result);
        EXPECT_TRUE(tiles.empty());
        // Nothing may reach the cache, so the level and the rectangle are checked before any id is
        // built.
        EXPECT_TRUE(m_pCache->Asked().empty());
    }
}

// Overlay 1's data is online when the overlays' service (generic online tiles, 11) is, whatever
// the service that shares the overlay's number.
TEST_F(SphereOverlaysMgrTest, DataCanBeRequestedWhenTheOverlaysServiceIsOnline)
{
    qortest::ScopedRegistry registry;
    qortest::FakeOnlineServices* online = registry.UseOnlineServices(true);
    ASSERT_NE(online, nullptr);
    CSphereOverlaysMgr& manager = Make();
    // The set replaces the previous one, so just the listed service is online at each check.
    online->m_Online = {11};
    EXPECT_TRUE(manager.CanRequestData());
    online->m_Online = {1};
    EXPECT_FALSE(manager.CanRequestData());
    m_pManager.reset();
}

// A default-constructed manager has no provider, and each of these queries must answer false
// instead of reaching for one.
TEST_F(SphereOverlaysMgrTest, WithoutProviderNoTilesAndNoRequests)
{
    CSphereOverlaysMgr bare;
    TTiles tiles;
    EXPECT_FALSE(bare.LoadTilesInRectangle(tiles, CellRect(3, 1, 2)));
    EXPECT_FALSE(bare.CanRequestData());
    EXPECT_FALSE(bare.IsOverlayInfoAvailable());
}

TEST_F(SphereOverlaysMgrTest, FailedLoadYieldsNoIcons)
{
    CSphereOverlaysMgr& manager = Make();
    CSphereOverlayItemTile tile(0x843, m_pManager);
    // The tile is attached without a load being started, so it holds no items. LoadTileData still
    // returns true and leaves both lists empty.
    tile.m_dpTile = m_pProvider->CreateTile(0x843);
    TOverlayGeometryList geometries;
    TOverlayItemIconList icons;
    EXPECT_TRUE(manager.LoadTileData(geometries, icons, &tile, true));
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(geometries.empty());
}

TEST_F(SphereOverlaysMgrTest, ApplicationDrawsNothingWithoutRenderSettings)
{
    CSphereOverlaysMgr& manager = Make();
    auto symbol = manager.m_providerListener->CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData>());
    // In and out value: it keeps 7 x 8 unless the application answers with a size of its own.
    pz::Size<int> size(7, 8);
    EXPECT_FALSE(manager.m_providerListener->OverlayDataProcessExceptions(*symbol, size));
    EXPECT_EQ(size.width, 7);
    EXPECT_EQ(size.height, 8);
    EXPECT_EQ(manager.m_providerListener->m_renderView.load(), nullptr) << "nothing cached";
}

// Answers 12 x 9 pixels to every drawing request and counts them.
class DrawingApp : public qor::IMapViewListener {
public:
    uint64_t onOverlayItemRender(const qor::OverlayItemCustomRenderData&) override
    {
        ++asked;
        // The height goes into the upper 32 bits and the width into the lower ones, giving width
        // 12 and height 9. The cast comes first because shifting a 32-bit int by 32 is undefined.
        return uint64_t(9) << 32 | 12;
    }
    int asked = 0;
};

// The settings cached for the current view hold until the current view is switched explicitly;
// silent switches (attachment, validity checks) leave them.
TEST_F(SphereOverlaysMgrTest, CachedRenderSettingsAreReadAgainOnlyAfterAnExplicitSwitch)
{
    qortest::ScopedRegistry registry;
    DrawingApp app;
    // Declared after app, so the view is destroyed first and never holds a listener that is
    // already gone.
    qorImpl::CMapView first{qor::Listener<qor::IMapViewListener>(&app)};
    qorImpl::CMapView second;
    CSphereOverlaysMgr& manager = Make();
    CSphereOverlaysMgr::COverlayDataProviderListener& listener = *manager.m_providerListener;
    const auto symbol = listener.CreateSymbol(pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData>());
    qorImpl::SDK::SetCurrentMapView(&first, false);
    // As read for the first view, with drawing by the application on.
    listener.m_renderView = &first;
    listener.m_customRender = true;
    // The explicit switch has to come last, because it drops the cached settings that the silent
    // step relies on.
    const struct {
        const char* what;
        bool notify;
        bool drawn;
    } steps[] = {
        {"silently away and back", false, true},
        {"explicitly away and back", true, false},
    };
    // Running total of expected requests: 1 after the silent step and still 1 after the explicit
    // one, which must not reach the application.
    int asked = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        qorImpl::SDK::SetCurrentMapView(&second, step.notify);
        qorImpl::SDK::SetCurrentMapView(&first, step.notify);
        pz::Size<int> size(7, 8);
        EXPECT_EQ(listener.OverlayDataProcessExceptions(*symbol, size), step.drawn);
        asked += step.drawn ? 1 : 0;
        EXPECT_EQ(app.asked, asked);
        EXPECT_EQ(size.width, step.drawn ? 12 : 7);
        EXPECT_EQ(size.height, step.drawn ? 9 : 8);
    }
    // Read again: the view's collection has no settings for the overlay, so nothing is cached.
    EXPECT_EQ(listener.m_renderView.load(), nullptr);
    // Both views are locals, so the current view must not keep pointing at one of them after the
    // test.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    m_pManager.reset();
}

} // namespace SphereOverlaysMgr_test
} // namespace
