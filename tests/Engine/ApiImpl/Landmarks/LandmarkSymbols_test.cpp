// A store's map symbols: the tile level rule, the tiles built from the storage's cached tiles and
// kept across refreshes, and the selection of a symbol.
#include "LandmarkStoreSupport.h"

#include "support/CaptureLog.h"
#include "support/LayerRecordingMapView.h"

#include <Engine/ApiImpl/LandmarkSymbolsDataProvider.h>
#include <QTreeTools/QTreeIdOps.h>

#include <gtest/gtest.h>

using namespace qorImpl;
using TProvider = CLandmarkStore::CLmkSymbolsDataProvider;

namespace qortest {
namespace {

class LandmarkSymbols : public LandmarkStoreTest {
protected:
    // The store's provider, made as a map view would make it.
    TProvider& Provider(CLandmarkStore& store)
    {
        store.InitDataProvider();
        return *store.GetDataProvider();
    }
    // The tile made and processed; held by m_Tiles.
    TProvider::TTile* Processed(TProvider& provider, uint32 tileId)
    {
        m_Tiles.push_back(provider.CreateTile(dp::TTileId(tileId)));
        provider.Process(m_Tiles.back(), pz::BinMem());
        return static_cast<TProvider::TTile*>(m_Tiles.back().get());
    }
    void Reprocessed(TProvider& provider, TProvider::TTile* tile)
    {
        for (const dp::TTilePtr& held : m_Tiles) {
            if (held.get() == tile) {
                provider.Process(held, pz::BinMem());
            }
        }
    }
    void TearDown() override
    {
        m_Tiles.clear();
        LandmarkStoreTest::TearDown();
    }
    std::vector<dp::TTilePtr> m_Tiles;
    static std::vector<std::string> Names(const TProvider::TTile& tile)
    {
        std::vector<std::string> names;
        for (const auto& s : tile.m_Symbols)
            names.push_back(pz::StringA(pz::StringW(s->GetText())).GetString());
        return names;
    }
    int Add(CLandmarkStore& store, const char* name, double lat, double lon)
    {
        CLandmark l = Landmark(name, lat, lon);
        EXPECT_EQ(store.AddLandmark(l, -1), 0);
        return l.GetLandmarkId();
    }
};

TEST_F(LandmarkSymbols, ProviderIdentityAndTileLevelRule)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    TProvider& provider = Provider(*store);
    EXPECT_EQ(provider.GetSourceId(), 8u);
    EXPECT_EQ(provider.GetParamId(), 5u);
    EXPECT_EQ(std::string(provider.GetType().GetString()), "lmk_store");
    EXPECT_EQ(provider.GetDataType(), 4);
    EXPECT_FALSE(provider.DiscardDataOnTileUpdate());
    EXPECT_EQ(provider.GetReduceLevel(), 5);
    EXPECT_EQ(provider.GetDataProvider().get(), &provider);
    // A second call keeps the one provider.
    store->InitDataProvider();
    EXPECT_EQ(store->GetDataProvider().get(), &provider);

    using Ops = qttools::TTileIdOps64;
    const uint64 level5 = Ops::BuildID64(9, 21, 5);
    const struct {
        uint64 id;
        uint64 cache;
        bool cached;
    } cases[] = {
        {Ops::BuildID64(9 * 8 + 3, 21 * 8 + 7, 8), level5, false},
        {level5, level5, true},
        {Ops::BuildID64(2, 5, 3), 0, false},
        // Deeper than level 12: the level is in the top four bits.
        {Ops::BuildID64((9u << 11) + 100, (21u << 11) + 5, 16), level5, false},
    };
    for (const auto& c : cases) {
        dp::TTileId cache = 12345;
        EXPECT_EQ(provider.IsTileCached(c.id, cache), c.cached) << std::hex << c.id;
        EXPECT_EQ(cache, c.cache) << std::hex << c.id;
    }
}

TEST_F(LandmarkSymbols, SymbolsComeFromTheEntriesInOrderAndSurviveRefreshes)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    TProvider& provider = Provider(*store);
    const int a = Add(*store, "a", 40.5, 20.5);
    Add(*store, "b", 40.51, 20.51);
    const int c = Add(*store, "c", 40.52, 20.52);
    const uint32 tileId = qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.5, 20.5).GetPosition(), 5);
    ASSERT_EQ(tileId, qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.52, 20.52).GetPosition(), 5));

    TProvider::TTile* tile = Processed(provider, tileId);
    ASSERT_EQ(Names(*tile), (std::vector<std::string>{"a", "b", "c"}));
    const auto& first = *tile->m_Symbols[0];
    EXPECT_EQ(first.GetPos(), Landmark("", 40.5, 20.5).GetPosition());
    EXPECT_EQ(first.m_nLandmarkId, uint32(a));
    EXPECT_EQ(first.m_nStoreId, uint32(store->GetLandmarkStoreId()));
    EXPECT_TRUE(first.IsSelectable());
    EXPECT_FALSE(first.AllowTSOLFilter());
    EXPECT_EQ(first.GetLabelPriority(), 3);
    EXPECT_EQ(tile->GetItemsCount(7), 3u);
    EXPECT_EQ(tile->GetItemAt(3, 0), nullptr);

    // A refresh keeps the objects of the landmarks that stay, removes the gone one, appends the new.
    const auto kept0 = tile->m_Symbols[0];
    const auto kept2 = tile->m_Symbols[2];
    // Added before the removal: ids come from the clock's ticks, so one added a tick after it could
    // take the removed id, and its symbol would rightly stay in that place.
    Add(*store, "d", 40.53, 20.53);
    ASSERT_EQ(store->RemoveLandmark(tile->m_Symbols[1]->m_nLandmarkId), 0);
    Reprocessed(provider, tile);
    ASSERT_EQ(Names(*tile), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(tile->m_Symbols[0], kept0);
    EXPECT_EQ(tile->m_Symbols[1], kept2);

    // Removing every landmark leaves no symbol.
    for (int id : {a, c, int(tile->m_Symbols[2]->m_nLandmarkId)}) {
        ASSERT_EQ(store->RemoveLandmark(id), 0);
    }
    Reprocessed(provider, tile);
    EXPECT_TRUE(tile->m_Symbols.empty());
    EXPECT_EQ(tile->GetItemsCount(0), 0u);
}

// A tile load queued on a pool thread holds the provider, not the store: one that runs after the
// store went must find no store rather than the freed one.
TEST_F(LandmarkSymbols, ATileProcessedAfterItsStoreWentFindsNoStore)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    Provider(*store);
    const pz::shared_ptr<TProvider> provider = store->GetDataProvider();
    Add(*store, "a", 40.5, 20.5);
    Processed(*provider, qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.5, 20.5).GetPosition(), 5));
    TProvider::TTile* tile = static_cast<TProvider::TTile*>(m_Tiles.back().get());
    ASSERT_EQ(Names(*tile), (std::vector<std::string>{"a"}));

    m_Stores.clear();
    Reprocessed(*provider, tile);
    EXPECT_TRUE(tile->m_Symbols.empty());
    EXPECT_EQ(provider->GetStore(), nullptr);
}

TEST_F(LandmarkSymbols, ATileWithoutLandmarksHasNoSymbol)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    TProvider& provider = Provider(*store);
    Add(*store, "a", 40.5, 20.5);
    const uint32 elsewhere = qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", -30.0, -60.0).GetPosition(), 5);
    EXPECT_TRUE(Processed(provider, elsewhere)->m_Symbols.empty());
}

TEST_F(LandmarkSymbols, SelectionReadsTheLandmarkOfARegisteredStoreAndAddsNothingOtherwise)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    TProvider& provider = Provider(*store);
    Add(*store, "a", 40.5, 20.5);
    const uint32 tileId = qttools::CQTOps::m_QTDefs.GetTileId(Landmark("", 40.5, 20.5).GetPosition(), 5);
    TProvider::TTile* tile = Processed(provider, tileId);
    ASSERT_EQ(tile->m_Symbols.size(), 1u);

    CLandmarkStorage::TLandmarkList list;
    list.AppendItem();
    // Not registered with the manager: nothing can be read.
    EXPECT_FALSE(CLandmarkStore::AddLandmarkToSelection(list, tile->m_Symbols[0].get()));
    EXPECT_EQ(list.GetCount(), 1);
    // Not a landmark symbol.
    const dp::ITileObject other;
    EXPECT_FALSE(CLandmarkStore::AddLandmarkToSelection(list, &other));
    EXPECT_EQ(list.GetCount(), 1);

    // A manager of this test's own: the list of its stores goes before the platform does.
    NotedManager manager(&m_Journal);
    struct Lent {
        ScopedRegistry& registry;
        CLandmarkStoreMgr* back;
        ~Lent() { registry.Lend(registry.m_pLandmarkStoreMgr, back); }
    } lent{*m_Registry, &m_Manager};
    m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, static_cast<CLandmarkStoreMgr*>(&manager));
    ASSERT_EQ(manager.AddLandmarkStore(m_Stores.back()), 0);
    EXPECT_TRUE(CLandmarkStore::AddLandmarkToSelection(list, tile->m_Symbols[0].get()));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1)->GetLandmarkId(), int(tile->m_Symbols[0]->m_nLandmarkId));
    EXPECT_EQ(store->GetUseCount(), 0u);

    // A landmark gone since the tile was built: the appended item is taken back.
    ASSERT_EQ(store->RemoveLandmark(int(tile->m_Symbols[0]->m_nLandmarkId)), 0);
    EXPECT_FALSE(CLandmarkStore::AddLandmarkToSelection(list, tile->m_Symbols[0].get()));
    EXPECT_EQ(list.GetCount(), 2);
    manager.RemoveLandmarkStore(store->GetLandmarkStoreId());
}

TEST_F(LandmarkSymbols, OneLayerPerViewOverTheStoresOneProvider)
{
    CLandmarkStore* store = Store();
    ASSERT_NE(store, nullptr);
    LayerRecordingMapView first, second, never;
    second.m_failing = {1};
    ScopedCaptureLog log;

    store->AddToMapView(&first);
    store->AddToMapView(&first);
    ASSERT_EQ(first.m_created.size(), 1u);
    EXPECT_EQ(first.m_created[0].type, "lmk_store");
    EXPECT_EQ(first.m_created[0].anchor, -1);
    EXPECT_EQ(first.m_created[0].customization, store->GetDataProvider().get());
    EXPECT_TRUE(log.Matching("Fail to create lmk layer").empty());

    // The view's second creation fails (its first is made here, for an unrelated layer).
    second.CreateLayer(*store->GetDataProvider(), 0);
    store->AddToMapView(&second);
    ASSERT_EQ(second.m_created.size(), 2u);
    EXPECT_EQ(second.m_created[1].id, -1);
    const auto lines = log.Matching("Fail to create lmk layer");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<SDK><CLandmarkStore::AddToMapView>"), std::string::npos) << lines[0].text;

    // The records share the provider: it outlives the store's own reference.
    const pz::weak_ptr<TProvider> provider = store->GetDataProvider();
    store->RemoveFromMapView(&never);
    EXPECT_TRUE(never.m_removed.empty());
    store->RemoveFromMapView(&second);
    EXPECT_EQ(second.m_removed, (std::vector<long>{-1}));
    store->RemoveFromMapView(&first);
    store->RemoveFromMapView(&first);
    EXPECT_EQ(first.m_removed, (std::vector<long>{100}));
    EXPECT_FALSE(provider.expired());
}

} // namespace
} // namespace qortest
