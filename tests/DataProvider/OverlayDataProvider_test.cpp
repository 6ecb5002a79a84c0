/*
 * Takes the overlay provider through its life: made by the controller, decoding the overlay info,
 * processing tile bytes into items, handing out icons and symbols, and calling its listeners. The
 * create callback gives the provider a fake cache whose info bytes a test can swap; new bytes
 * count only from the next decoding. Init decodes at once, so whatever it should see has to be in
 * the cache before Make. Tile bytes are built with the payload writer, at times damaged on
 * purpose, and the outcome is read from the tile, the log or a listener's journal.
 */
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <QTreeTools/QTreeDef.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/OverlayTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OverlayDataProvider_test {

using qortest::FakeOverlayCache;
using qortest::FakeOverlayListener;
using Provider = dp::COverlayDataProvider;

constexpr dp::TTileId kTile = 0x80;

// The placeholder "$k" reads "Key" in English and "Schluessel" in German.
qortest::OverlayInfoContent Info(float version, uint32 id = 42)
{
    qortest::OverlayInfoContent c;
    c.version = version;
    c.id = id;
    c.maxTilesLvl = 14;
    c.layerIconId = 5;
    c.icons = {{1, "one"}, {5, "five"}, {7, "\x89PNG seven"}};
    c.placeholder = "$";
    c.placeholders = {"$k"};
    c.languages = {{"eng", {"Key"}}, {"deu", {"Schluessel"}}};
    return c;
}

// The position is a step from the tile's corner: (10, 20) ends up at left + 10, top + 20. Points
// that a caller appends are steps from the point before.
payloadwriter::OverlayFeature Point(uint64_t id, int32_t x, int32_t y)
{
    payloadwriter::OverlayFeature f;
    f.id = id;
    f.hasGeometryType = true;
    f.points.push_back({x, y, false, 0});
    return f;
}

// The cache key of an icon is the hash of both ids as text, "42_1" for overlay 42 and icon 1. It
// has to match the key the provider builds for its layer icon.
uint32 Key(uint32 overlayId, uint32 iconId)
{
    return pz::StringA::FormatString("%u_%u", overlayId, iconId).HashCode();
}

class OverlayDataProviderTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pCache = pz::make_shared<FakeOverlayCache>();
        SetInfo(Info(2.0f));
        pz::shared_ptr<FakeOverlayCache> cache = m_pCache;
        // The callback holds its own reference to the cache, not to the fixture, and so is removed
        // in TearDown before m_pCache lets go. It has to be in place before a provider is made.
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [cache](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(cache); });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
    }
    void TearDown() override
    {
        // Null when a test never called Make or has already let its provider go.
        if (m_pProvider)
            m_pProvider->SetListener(nullptr);
        m_pProvider.reset();
        m_pController.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        // Platform memory goes back before the platform stops.
        m_pCache.reset();
        ApiThreadTest::TearDown();
    }
    // What the next decodings read.
    void SetInfo(const qortest::OverlayInfoContent& content) { m_pCache->customInfo = qortest::OverlayInfoBytes(content); }
    // The controller's provider of (6, 1): made and initialised by the controller.
    Provider& Make()
    {
        pz::shared_ptr<dp::CDataProvider> made = m_pController->GetDataProvider(6, 1);
        // Shares ownership with the controller's pointer while pointing at the derived type, so
        // this member is what keeps the provider alive during a test.
        m_pProvider = pz::shared_ptr<Provider>(made, dynamic_cast<Provider*>(made.get()));
        EXPECT_TRUE(m_pProvider);
        return *m_pProvider;
    }
    dp::COverlayTile& TileOf(const dp::TTilePtr& tile) { return *dynamic_cast<dp::COverlayTile*>(tile.get()); }
    // Counts only the slots that hold an item. Tests that expect an untouched tile check the size
    // of the list instead, where even an empty slot would show.
    size_t ItemsOf(const dp::TTilePtr& tile)
    {
        size_t n = 0;
        for (const auto& item : TileOf(tile).GetSerialFeats())
            n += item ? 1 : 0;
        return n;
    }
    static pz::BinMem Bytes(const std::string& s)
    {
        pz::BinMem m;
        m.Write(s.data(), s.size());
        // Rewound so that Process starts reading at the first byte.
        m.SeekStart();
        return m;
    }

    // Declared first and so destroyed last, after the cache, controller and provider pointers.
    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<FakeOverlayCache> m_pCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<Provider> m_pProvider;
};

TEST_F(OverlayDataProviderTest, TheControllerMakesTheOverlayProviderOfSourceSix)
{
    Provider& p = Make();
    EXPECT_EQ(p.GetSourceId(), 6u);
    EXPECT_EQ(p.GetParamId(), 1u);
    EXPECT_EQ(p.GetCache().get(), m_pCache.get()) << "Init takes the base's cache";
    EXPECT_EQ(m_pController->GetDataProvider(6, 1).get(), &p) << "registered";
    const pz::weak_ptr<Provider> watch = m_pProvider;
    // The fixture held the last owning reference, so the controller's register does not keep a
    // provider alive. The next request has to make a new one.
    m_pProvider.reset();
    EXPECT_TRUE(watch.expired());
    // Another param id of source 6 gives the same kind of provider.
    pz::shared_ptr<dp::CDataProvider> again = m_pController->GetDataProvider(6, 10);
    EXPECT_TRUE(dynamic_cast<Provider*>(again.get()));
}

TEST_F(OverlayDataProviderTest, CustomizationsNameTheirLayerKinds)
{
    Provider& p = Make();
    struct Case {
        ILayerCustomization* customization;
        const char* type;
        int dataType;
    } cases[] = {{p.GetSymbolLayerCustomization(), "overlay_symbol", 4},
                 {p.GetPolylineLayerCustomization(), "overlay_polyline", 2},
                 {p.GetPolygonLayerCustomization(), "overlay_polygon", 3}};
    // The data types belong to the layer kinds and do not follow the order of the getters: symbols
    // are 4, polylines 2, polygons 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(c.customization);
        EXPECT_STREQ(c.customization->GetType().GetPtr(), c.type);
        EXPECT_EQ(c.customization->GetDataType(), c.dataType);
        EXPECT_EQ(c.customization->GetDataProvider().get(), &p);
    }
    EXPECT_FALSE(p.HasTileStamps());
    EXPECT_TRUE(p.DiscardDataOnTileUpdate());
    // The 14 is maxTilesLvl from Info, so the level comes from the decoded info.
    EXPECT_EQ(p.GetReduceLevel(), 14) << "the overlay's deepest tile level";
}

// Of the three UpdateProperties calls one reaches the listener: the first comes before it is set,
// and the polyline customization does not ask it.
TEST_F(OverlayDataProviderTest, SymbolCustomizationAsksTheListenerForTheLabel)
{
    Provider& p = Make();
    FakeOverlayListener listener;
    TSymbolProperties properties;
    properties.m_defaultText = u"expr";
    const dp::ITileObject item;
    p.GetSymbolLayerCustomization()->UpdateProperties(item, 3, properties);
    EXPECT_TRUE(listener.Journal().empty()) << "no listener, no call";
    p.SetListener(&listener);
    p.GetSymbolLayerCustomization()->UpdateProperties(item, 3, properties);
    p.GetPolylineLayerCustomization()->UpdateProperties(item, 3, properties);
    EXPECT_EQ(listener.Journal(), std::vector<std::string>{"label expr"});
}

TEST_F(OverlayDataProviderTest, ExceptionsAreAskedForKindsWithALowBit)
{
    Provider& p = Make();
    FakeOverlayListener listener;
    const dp::ITileObject item;
    pz::Size<int> size;
    EXPECT_FALSE(p.ApplyDataProcessExceptions(item, 1, &size)) << "no listener";
    p.SetListener(&listener);
    for (uint32 kind : {0u, 1u, 2u, 3u, 4u, 8u}) {
        SCOPED_TRACE(kind);
        const size_t before = listener.Journal().size();
        // Either of the two lowest bits is enough: 1, 2 and 3 are asked, while 0, 4 and 8 have
        // both bits clear and are answered false without a call to the listener.
        const bool asked = (kind & 3u) != 0;
        EXPECT_EQ(p.ApplyDataProcessExceptions(item, kind, &size), asked);
        EXPECT_EQ(listener.Journal().size(), before + (asked ? 1 : 0));
    }
    // The width was filled in by the fake listener, so the caller's size object is handed through
    // to it.
    EXPECT_EQ(size.width, 7);
}

TEST_F(OverlayDataProviderTest, InfoIsDecodedOnceUnlessForced)
{
    Provider& p = Make();
    EXPECT_EQ(m_pCache->customInfoReads, 1) << "Init decodes at once";
    EXPECT_EQ(p.GetInfo().GetId(), 42u);
    pz::StringA out;
    ASSERT_TRUE(p.GetInfo().TranslatePlaceholder("$k", out));
    EXPECT_STREQ(out.GetPtr(), "Key") << "in the interface language, " << pz::System::GetInterfaceLanguage().ToString().GetPtr();
    EXPECT_EQ(p.DecodeOverlayInfo(false), Provider::eDecoded);
    EXPECT_EQ(m_pCache->customInfoReads, 1) << "the cache is not asked again";
    // This only swaps the bytes in the fake cache. The provider goes on with what it has decoded
    // until a decoding is forced.
    SetInfo(Info(2.0f, 77));
    EXPECT_EQ(p.DecodeOverlayInfo(true), Provider::eDecoded);
    EXPECT_EQ(m_pCache->customInfoReads, 2);
    EXPECT_EQ(p.GetInfo().GetId(), 77u);
    EXPECT_TRUE(p.IsOverlayInfoAvailable());
}

TEST_F(OverlayDataProviderTest, AFailedDecodingIsLoggedAndAnswersTwo)
{
    // Set before Make, so that the decoding in Init already fails.
    m_pCache->customInfo = "broken";
    qortest::ScopedCaptureLog log;
    Provider& p = Make();
    // Not forced, yet the cache is read again: only a successful decoding is kept, so a failed one
    // is retried and logged each time.
    EXPECT_EQ(p.DecodeOverlayInfo(false), Provider::eDecodeFailed);
    const auto lines = log.Matching("could not decode overlay info");
    ASSERT_EQ(lines.size(), 2u) << "Init's and this one";
    EXPECT_EQ(lines[1].level, pz::Log::eError);
    EXPECT_NE(lines[1].text.find("<DataProvider><dp::COverlayDataProvider::DecodeOverlayInfo> error, could not decode overlay info"),
              std::string::npos)
        << lines[1].text;
    EXPECT_EQ(p.LanguageChanged("deu"), Provider::eDecodeFailed);
}

TEST_F(OverlayDataProviderTest, WithoutCustomInformationNothingIsAvailable)
{
    Provider& p = Make();
    // The first pass has a cache without custom information, the second no cache at all. Callers
    // get the same answers for both, and the good info that Make decoded does not keep the overlay
    // available.
    for (const bool noCache : {false, true}) {
        SCOPED_TRACE(noCache);
        m_pCache->hasCustomInfo = false;
        if (noCache)
            p.SetCache(pz::shared_ptr<dp::cache::ICache>());
        EXPECT_EQ(p.DecodeOverlayInfo(true), Provider::eNotAvailable);
        EXPECT_EQ(p.LanguageChanged("deu"), Provider::eNotAvailable);
        EXPECT_FALSE(p.IsOverlayInfoAvailable());
    }
}

TEST_F(OverlayDataProviderTest, LanguageChangeDecodesOnlyTheTranslations)
{
    Provider& p = Make();
    pz::StringA out;
    ASSERT_TRUE(p.GetInfo().TranslatePlaceholder("$k", out));
    EXPECT_STREQ(out.GetPtr(), "Key");
    // The other id is bait: a full decoding would turn GetId to 77, while one of the translations
    // alone leaves it at 42.
    SetInfo(Info(2.0f, 77));
    EXPECT_EQ(p.LanguageChanged("deu"), Provider::eDecoded);
    EXPECT_EQ(p.GetInfo().GetId(), 42u) << "everything but the translations stays";
    ASSERT_TRUE(p.GetInfo().TranslatePlaceholder("$k", out));
    EXPECT_STREQ(out.GetPtr(), "Schluessel");
}

TEST_F(OverlayDataProviderTest, DatasetReadyRunsTheBaseThenDecodesThenTellsTheListener)
{
    Provider& p = Make();
    // Each side notes what it sees when it is called, so that the order shows.
    struct BaseListener : qortest::JournalListener {
        using JournalListener::JournalListener;
        void OnDatasetReady(bool ready) override
        {
            JournalListener::OnDatasetReady(ready);
            // Samples the read counter during the call. A value equal to the count before
            // OnDatasetReady means that the decoding had not started yet.
            readsWhenReady = *reads;
        }
        const std::atomic<int>* reads = nullptr;
        // Differs from any real count, so a call that never came cannot pass for a correct order.
        int readsWhenReady = -1;
    };
    struct OverlayListener : FakeOverlayListener {
        void OnNewDatasetFinish() override
        {
            FakeOverlayListener::OnNewDatasetFinish();
            // Taken during the call, since reading the id afterwards would not show whether the
            // decoding came first.
            idWhenFinished = provider->GetInfo().GetId();
        }
        Provider* provider = nullptr;
        uint32 idWhenFinished = 0;
    };
    std::vector<std::string> journal;
    BaseListener base("base", &journal);
    base.reads = &m_pCache->customInfoReads;
    OverlayListener listener;
    listener.provider = &p;
    p.AddListener(&base);
    p.SetListener(&listener);
    SetInfo(Info(2.0f, 9));
    // Init has already read once, so the test compares with this count and not with zero.
    const int reads = m_pCache->customInfoReads;
    p.OnDatasetReady(true);
    EXPECT_EQ(journal, std::vector<std::string>{"base: ready 1"});
    EXPECT_EQ(base.readsWhenReady, reads) << "the base runs before the decoding";
    EXPECT_EQ(m_pCache->customInfoReads, reads + 1) << "forced, though the info was decoded";
    EXPECT_EQ(p.GetInfo().GetId(), 9u);
    EXPECT_EQ(listener.Journal(), std::vector<std::string>{"finish"});
    EXPECT_EQ(listener.idWhenFinished, 9u) << "the listener hears of the new info once it is decoded";
    // The provider lives until TearDown, which clears only the overlay listener, so this local has
    // to leave the listener list here.
    p.RemoveListener(&base);
}

TEST_F(OverlayDataProviderTest, ProcessFillsBothLayouts)
{
    const std::string features = payloadwriter::WriteOverlayFeatures({Point(1, 10, 20), Point(2, 5, 5)});
    pz::Envelope<int> envelope;
    // The expected corner comes from the quadtree definitions and not from the tile, which makes
    // it an independent check of where the points land.
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(kTile, envelope);
    for (const float version : {1.1f, 2.0f}) {
        SCOPED_TRACE(version);
        SetInfo(Info(version));
        Provider& p = Make();
        p.DecodeOverlayInfo(true);
        std::vector<uint64_t> offsets;
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock({"name"}, &offsets);
        info.labelKeys = offsets;
        // Below 2.0 a tile is the bare feature stream; from 2.0 an info block goes in front of it.
        // The same two features therefore have to come out of both.
        const std::string bytes =
            version < 2.0f ? features : payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info), features);
        dp::TTilePtr tile = p.CreateTile(kTile);
        p.Process(tile, Bytes(bytes));
        EXPECT_EQ(ItemsOf(tile), 2u);
        // The points are placed in the tile that Process was given.
        const auto& items = TileOf(tile).GetSerialFeats();
        ASSERT_TRUE(!items.empty() && items[0] && items[0]->GetCoordinates());
        EXPECT_EQ(items[0]->GetCoordinates()[0].x, envelope.left + 10);
        EXPECT_EQ(items[0]->GetCoordinates()[0].y, envelope.top + 20);
        EXPECT_EQ(TileOf(tile).GetLabelKeyOffsets().size(), version < 2.0f ? 0u : 1u)
            << "the info block is read from 2.0 only";
        pz::StringA name;
        EXPECT_EQ(TileOf(tile).GetString(name, 0), version >= 2.0f);
        // While this provider lives the controller would hand it out again, so it is released to
        // let the next pass make one for the other version.
        m_pProvider.reset();
    }
}

// One tile goes through all four loads. The three refused ones leave it without even empty slots,
// and the last shows that a refusal does not stop a later load from filling it.
TEST_F(OverlayDataProviderTest, ProcessLeavesTheTileEmptyWhenItMustNotFill)
{
    Provider& p = Make();
    FakeOverlayListener listener;
    p.SetListener(&listener);
    const std::string bytes = payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo({}),
                                                              payloadwriter::WriteOverlayFeatures({Point(1, 1, 1)}));
    dp::TTilePtr tile = p.CreateTile(kTile);
    p.Process(tile, pz::BinMem());
    EXPECT_EQ(TileOf(tile).GetSerialFeats().size(), 0u) << "empty data";
    m_pCache->valid = false;
    p.Process(tile, Bytes(bytes));
    EXPECT_EQ(TileOf(tile).GetSerialFeats().size(), 0u) << "expired data";
    m_pCache->valid = true;
    // The cache is valid again, so the listener's answer is the only thing that holds this load
    // back.
    listener.enabled = false;
    p.Process(tile, Bytes(bytes));
    EXPECT_EQ(TileOf(tile).GetSerialFeats().size(), 0u) << "a disabled overlay";
    listener.enabled = true;
    p.Process(tile, Bytes(bytes));
    EXPECT_EQ(ItemsOf(tile), 1u) << "the next load fills it";
}

TEST_F(OverlayDataProviderTest, ABadFeatureStreamKeepsWhatDecoded)
{
    Provider& p = Make();
    qortest::ScopedCaptureLog log;
    std::string features = payloadwriter::WriteOverlayFeatures({Point(1, 1, 1), Point(2, 2, 2)});
    // Added before the tile is written, so the stream's size covers these bytes and the failure
    // comes from the record itself, not from a wrong size.
    features += "\x03\x08"; // a third record cut short
    dp::TTilePtr tile = p.CreateTile(kTile);
    p.Process(tile, Bytes(payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo({}), features)));
    // The two records decoded before the failure stay in the tile, although the error is logged.
    EXPECT_EQ(ItemsOf(tile), 2u);
    const auto lines = log.Matching("tile decoding failed");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<DataProvider><dp::COverlayDataProvider::Process> tile decoding failed"), std::string::npos);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

// The items' triangles index their points: a list naming a point a polygon lacks, or not whole
// triangles, reaches the item empty; a good one as it came.
TEST_F(OverlayDataProviderTest, TrianglesOutsideTheirPolygonAreDropped)
{
    Provider& p = Make();
    std::vector<payloadwriter::OverlayFeature> polygons;
    // Each polygon has the points 0 to 2. The first list is good, the second names a point 3, and
    // the third has two indexes where a triangle needs three.
    const std::vector<std::vector<uint32_t>> lists = {{0, 1, 2}, {0, 1, 3}, {0, 1}};
    for (size_t i = 0; i < lists.size(); ++i) {
        payloadwriter::OverlayFeature f = Point(i + 1, 1, 1);
        f.geometryType = 4;
        f.points.push_back({2, 2, false, 0});
        f.points.push_back({3, 0, false, 0});
        f.triangles = lists[i];
        polygons.push_back(f);
    }
    dp::TTilePtr tile = p.CreateTile(kTile);
    p.Process(tile, Bytes(payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo({}),
                                                          payloadwriter::WriteOverlayFeatures(polygons))));
    const auto& items = TileOf(tile).GetSerialFeats();
    ASSERT_EQ(items.size(), 3u);
    // The bad lists are emptied as a whole, but their polygons remain as items.
    const uint32 expected[] = {3, 0, 0};
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(items[i]);
        EXPECT_EQ(items[i]->GetTriangleIdxsCount(), expected[i]) << "polygon " << i + 1;
    }
}

// The info size is outside input: a block said to be longer than the tile fails the tile.
TEST_F(OverlayDataProviderTest, AnInfoBlockLongerThanTheTileFailsTheDecoding)
{
    Provider& p = Make();
    qortest::ScopedCaptureLog log;
    const std::string info = payloadwriter::WriteOverlayTileInfo({});
    const std::string features = payloadwriter::WriteOverlayFeatures({Point(1, 1, 1)});
    // Nine bytes more than both blocks together, then a huge size, then the largest 64-bit value.
    // The last would wrap round if added to a position, as adding 1 to it gives 0, so it could
    // slip past a check done on the sum.
    for (const uint64_t declared : {uint64_t(info.size() + features.size() + 9), uint64_t(1) << 40, ~uint64_t(0)}) {
        SCOPED_TRACE(declared);
        log.Clear();
        dp::TTilePtr tile = p.CreateTile(kTile);
        // The declared value takes the place of the info size the writer would put in; the blocks
        // themselves are intact.
        p.Process(tile, Bytes(payloadwriter::WriteOverlayTile(info, features, &declared)));
        // Unlike a broken feature record, a wrong info size leaves nothing in the tile, since the
        // start of the features cannot be found.
        EXPECT_EQ(TileOf(tile).GetSerialFeats().size(), 0u);
        EXPECT_EQ(log.Matching("tile decoding failed").size(), 1u);
    }
}

// The feature size is outside input too: bytes after the M-byte feature stream are no features,
// and an M longer than what is left fails the tile.
TEST_F(OverlayDataProviderTest, TheFeatureStreamEndsWhereItsSizeSays)
{
    Provider& p = Make();
    qortest::ScopedCaptureLog log;
    const std::string info = payloadwriter::WriteOverlayTileInfo({});
    const std::string first = payloadwriter::WriteOverlayFeatures({Point(1, 1, 1)});
    const std::string second = payloadwriter::WriteOverlayFeatures({Point(2, 2, 2)});
    std::string cutShort = payloadwriter::WriteOverlayTile(info, first + second);
    // The stream's size was written for both records. Removing the second leaves it larger than
    // the bytes that follow.
    cutShort.resize(cutShort.size() - second.size());
    struct Case {
        const char* name;
        std::string bytes;
        size_t logged, items;
    } cases[] = {{"a record after the stream", payloadwriter::WriteOverlayTile(info, first) + second, 0, 1},
                 {"a stream longer than the tile", cutShort, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        dp::TTilePtr tile = p.CreateTile(kTile);
        p.Process(tile, Bytes(c.bytes));
        EXPECT_EQ(ItemsOf(tile), c.items);
        EXPECT_EQ(log.Matching("tile decoding failed").size(), c.logged);
        const auto& items = TileOf(tile).GetSerialFeats();
        // Where an item is expected it has to be the record inside the stream, not the one after
        // it.
        EXPECT_TRUE(c.items == 0 || (!items.empty() && items[0] && items[0]->GetFeatureId() == 1u));
    }
}

TEST_F(OverlayDataProviderTest, OneIconPerCacheKey)
{
    Provider& p = Make();
    const uint32 key = Key(42, 1);
    const Provider::COverlayIcon* one = p.GetIcon({1, key});
    ASSERT_TRUE(one);
    // Icon 7 exists in the info, but the entry already stored under the key is returned.
    EXPECT_EQ(p.GetIcon({7, key}), one) << "one key, one icon, whatever the id";
    EXPECT_EQ(one->GetUid(), 10 << 27) << "overlay icons are (10, 0, 0)";
    EXPECT_TRUE(one->IsValid());
    // The shift binds tighter than the bitwise or, so the 10 fills the top byte and the key the
    // low bits.
    EXPECT_EQ(one->GetIcon().GetUuid(), uint64(10) << 56 | key) << "the blob source: type 10, the key as uid";
    EXPECT_FALSE(p.GetIcon({99, Key(42, 99)})) << "an id the info lacks";
    // The failed lookup above left no entry behind, so a known id can still take that key.
    EXPECT_TRUE(p.GetIcon({5, Key(42, 99)})) << "nothing was cached under that key";
}

// The icon factory hands the cached icons out as API icons, which are cloned and assigned.
TEST_F(OverlayDataProviderTest, ACopiedOverlayIconKeepsItsImage)
{
    Provider& p = Make();
    const Provider::COverlayIcon* one = p.GetIcon({1, Key(42, 1)});
    ASSERT_TRUE(one && one->IsValid());
    // Clone hands over a new object that the caller has to delete.
    std::unique_ptr<qor::IIcon> clone(one->Clone());
    // The clone is looked at as the general protofile icon, the type through which its image is
    // reached.
    const auto* copy = dynamic_cast<const icon::CProtofileIcon*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsValid());
    EXPECT_EQ(copy->GetUid(), one->GetUid());
    EXPECT_EQ(copy->GetIcon().GetUuid(), one->GetIcon().GetUuid());
    icon::CProtofileIcon assigned;
    assigned.Assign(*one);
    EXPECT_TRUE(assigned.IsValid());
    EXPECT_EQ(assigned.GetIcon().GetUuid(), one->GetIcon().GetUuid());
    // The assigned icon had an image until now. It takes over the new uid and gives up the image,
    // so it cannot show one that belongs to another icon.
    assigned.Assign(icon::IconImpl(7));
    EXPECT_EQ(assigned.GetUid(), 7);
    EXPECT_FALSE(assigned.IsValid()) << "another kind of icon brings no image";
}

TEST_F(OverlayDataProviderTest, LayerIconFallsBackToTheSmallestCachedKey)
{
    qortest::OverlayInfoContent c = Info(2.0f);
    c.layerIconId = 3; // not among the icons
    SetInfo(c);
    Provider& p = Make();
    // Id 3 is not in the info and there is no cached icon to fall back on, so the answer is null.
    EXPECT_FALSE(p.GetLayerIcon()) << "nothing cached yet";
    const Provider::COverlayIcon* a = p.GetIcon({1, 500});
    // Made second and with the larger id, but its key 20 is below 500. Only a choice by key picks
    // it.
    const Provider::COverlayIcon* b = p.GetIcon({5, 20});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(p.GetLayerIcon(), b);
    // Icon 7 is in the info, so the layer icon is now found by its id and the fallback no longer
    // applies. The provider stores it under the key built from 42 and 7, where GetIcon finds the
    // same object.
    c.layerIconId = 7;
    SetInfo(c);
    p.DecodeOverlayInfo(true);
    const Provider::COverlayIcon* layer = p.GetLayerIcon();
    EXPECT_EQ(layer, p.GetIcon({7, Key(42, 7)}));
    EXPECT_NE(layer, b);
}

TEST_F(OverlayDataProviderTest, TileSymbolsAreMadeOnceThroughTheListener)
{
    Provider& p = Make();
    dp::TTilePtr tile = p.CreateTile(kTile);
    p.Process(tile, Bytes(payloadwriter::WriteOverlayTile(
                        payloadwriter::WriteOverlayTileInfo({}),
                        payloadwriter::WriteOverlayFeatures({Point(1, 1, 1), Point(2, 2, 2), Point(3, 3, 3)}))));
    ASSERT_EQ(ItemsOf(tile), 3u);
    // A list that may still grow on another thread is not handed out.
    EXPECT_FALSE(p.GetTileSymbols(tile)) << "no listener";
    FakeOverlayListener listener;
    listener.refused = {1, 2, 3};
    p.SetListener(&listener);
    // A pass that made no symbol does not count as filled, so the next call asks the listener for
    // all three again.
    EXPECT_FALSE(p.GetTileSymbols(tile)) << "every symbol refused";
    listener.refused = {2};
    auto* symbols = p.GetTileSymbols(tile);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols, &dynamic_cast<dp::COverlayTile&>(*tile).m_symbols.m_items);
    // The refused symbol leaves no gap: the list holds just the two that were made.
    EXPECT_EQ(symbols->size(), 2u);
    EXPECT_EQ(listener.Journal(), (std::vector<std::string>{"symbol 1", "symbol 2", "symbol 3", "symbol 1",
                                                            "symbol 2", "symbol 3"}));
    // Once the list has an entry the listener is not asked again, not even for the symbol it
    // refused.
    EXPECT_EQ(p.GetTileSymbols(tile), symbols);
    EXPECT_EQ(listener.Journal().size(), 6u) << "a filled list is returned untouched";
    EXPECT_FALSE(p.GetTileSymbols(pz::make_shared<qortest::RecordingTile>(kTile))) << "not an overlay tile";
}

TEST_F(OverlayDataProviderTest, StyleSettingsComeFromTheFirstListenerThatGivesThem)
{
    Provider& p = Make();
    struct StyleListener : qortest::JournalListener {
        using JournalListener::JournalListener;
        // Answers for level 14 only, so the test also fixes the level the provider asks with, the
        // maxTilesLvl of Info.
        pz::StringW GetItemStringExpresion(uint32 level) override { return level == 14 ? expression : pz::StringW(); }
        pz::shared_ptr<icon::CProtofileIcon> GetItemStyleIcon(uint32) override { return icon; }
        pz::StringW expression;
        pz::shared_ptr<icon::CProtofileIcon> icon;
    };
    std::vector<std::string> journal;
    StyleListener a("a", &journal), b("b", &journal);
    b.expression = u"[\"get\",\"name\"]";
    a.icon = pz::make_shared<icon::CProtofileIcon>(); // no image: not valid
    const Provider::COverlayIcon* cached = p.GetIcon({1, 1});
    ASSERT_TRUE(cached);
    // Copied from a cached icon because that one has an image, which makes it valid.
    b.icon = pz::make_shared<icon::CProtofileIcon>(*cached);
    EXPECT_FALSE(p.GetOverlayStyleIcon());
    EXPECT_TRUE(p.GetOverlayItemLabelExpression().IsEmpty());
    p.AddListener(&a);
    p.AddListener(&b);
    // The first listener's icon is not null but has no image, and its expression is empty. Both
    // are passed over, so the second listener supplies icon and expression.
    EXPECT_EQ(p.GetOverlayStyleIcon().get(), b.icon.get());
    EXPECT_EQ(qortest::OverlayUtf8(p.GetOverlayItemLabelExpression().GetPtr()), "[\"get\",\"name\"]");
    // Both listeners are locals and the provider outlives them, so they are taken out before the
    // test returns.
    p.RemoveListener(&a);
    p.RemoveListener(&b);
}

} // namespace OverlayDataProvider_test
} // namespace
