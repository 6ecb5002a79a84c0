#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "support/OverlayTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OverlayComboTileThreads_test {

using Provider = dp::COverlayDataProvider;

constexpr dp::TTileId kTile = 0x80;

class FreshProvider : public Provider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

class OverlayComboTileThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pProvider = qortest::MakeDecodedOverlayProvider<FreshProvider>();
        ASSERT_TRUE(m_pProvider);
    }
    void TearDown() override
    {
        m_pTile.reset();
        m_pProvider.reset();
        PlatformTest::TearDown();
    }
    void Fill(uint32 count)
    {
        std::vector<payloadwriter::OverlayFeature> features(count);
        for (uint32 i = 0; i < count; ++i) {
            features[i].id = i;
            features[i].points.push_back({int32_t(1000 + i), 1000, false, 0});
        }
        m_pTile = Made(kTile, features);
        ASSERT_EQ(dynamic_cast<dp::COverlayTile&>(*m_pTile).GetSerialFeats().size(), count);
    }
    dp::TTilePtr Made(dp::TTileId id, const std::vector<payloadwriter::OverlayFeature>& features)
    {
        const std::string bytes = payloadwriter::WriteOverlayTile(
            payloadwriter::WriteOverlayTileInfo(payloadwriter::OverlayTileInfo()), payloadwriter::WriteOverlayFeatures(features));
        pz::BinMem data;
        data.Write(bytes.data(), bytes.size());
        data.SeekStart();
        dp::TTilePtr tile = m_pProvider->CreateTile(id);
        m_pProvider->Process(tile, data);
        return tile;
    }

    pz::shared_ptr<FreshProvider> m_pProvider;
    dp::TTilePtr m_pTile;
};

// Layers on the render thread prepare the symbol sub-tile while search workers ask the provider
// for the same list: it is filled once. The first maker waits (bounded) inside the listener for a
// second one, which only comes when the fillers do not share one lock.
TEST_F(OverlayComboTileThreadsTest, PreparationsAndSymbolQueriesOnFourThreadsMakeOneList)
{
    Fill(3);
    qortest::FakeOverlayListener listener;
    qortest::OverlapProbe probe;
    listener.onCreateSymbol = probe.Hook();
    m_pProvider->SetListener(&listener);
    auto& symbols = static_cast<dp::COverlayTile::COverlaySymbolTile&>(
        *dynamic_cast<dp::COverlayTile&>(*m_pTile).ToSymbolTile());
    qortest::StartGate gate(4);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            gate.Arrive();
            if (t % 2)
                symbols.PrepareItemsAccess(nullptr, nullptr, nullptr);
            else
                m_pProvider->GetTileSymbols(m_pTile);
        });
    for (std::thread& t : callers)
        t.join();
    m_pProvider->SetListener(nullptr);
    EXPECT_FALSE(probe.Overlapped()) << "two callers filled the list at once";
    EXPECT_EQ(listener.Journal(), (std::vector<std::string>{"symbol 0", "symbol 1", "symbol 2"}));
    EXPECT_EQ(symbols.GetItemsCount(0), 3u);
    EXPECT_EQ(symbols.m_items.size(), 3u);
}

// The layer filter's attribute map is the caller's own: two threads preparing different tiles for
// one layer each see, throughout the filter, the map of their own item. Each filter call waits
// (the deadline only bounds a hang) until the other thread is inside the filter as well.
TEST_F(OverlayComboTileThreadsTest, TwoTilesFilteredForOneLayerAtOnceKeepTheirOwnAttributes)
{
    qortest::FakeOverlayListener listener;
    m_pProvider->SetListener(&listener);
    const auto tileOf = [&](dp::TTileId id, int32_t type) {
        payloadwriter::OverlayFeature feature;
        feature.hasGeometryType = true;
        feature.geometryType = type;
        feature.points = {{1000, 1000, false, 0}, {1000, 1000, false, 0}};
        return Made(id, {feature});
    };
    const dp::TTilePtr tiles[] = {tileOf(0x81, 0), tileOf(0x82, 2)};
    const auto geometryOf = [](const TFilterAttributes& map) {
        auto it = map.find(pz::StringW(u"Geometry Type"));
        return it == map.end() ? std::u16string() : std::u16string(it->second.GetText().GetPtr());
    };
    std::mutex sync;
    std::condition_variable met;
    int inside = 0;
    std::atomic<int> changed{0};
    qortest::FakeOverlayLayer layer;
    layer.styles.push_back(reinterpret_cast<IStyleContainer*>(&layer));
    layer.onCheck = [&](const TFilterAttributes& map) {
        const std::u16string before = geometryOf(map);
        {
            std::unique_lock<std::mutex> lock(sync);
            ++inside;
            met.notify_all();
            met.wait_for(lock, std::chrono::seconds(5), [&] { return inside >= 2; });
        }
        if (geometryOf(map) != before)
            ++changed;
    };
    std::vector<std::thread> callers;
    for (const dp::TTilePtr& tile : tiles)
        callers.emplace_back([&layer, tile] {
            dynamic_cast<dp::COverlayTile&>(*tile).m_polylines.PrepareItemsAccess(nullptr, nullptr, &layer);
        });
    for (std::thread& t : callers)
        t.join();
    m_pProvider->SetListener(nullptr);
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(changed.load(), 0) << "one thread's attributes replaced the other's";
}

// The render thread copies a polygon's partial outline piece while a search worker reads the
// same item's coordinates, which refills its scratch array: the copy must not read that array
// (TSan).
TEST_F(OverlayComboTileThreadsTest, APieceIsCopiedWhileAnotherThreadReadsTheItemsCoordinates)
{
    qortest::FakeOverlayListener listener;
    m_pProvider->SetListener(&listener);
    const pz::Envelope<int> box = m_pProvider->CreateTile(kTile)->GetTileEnvelope();
    // A, B, C, D, A with A and D on the left border: one piece A, B, C, D, a copy.
    payloadwriter::OverlayFeature polygon;
    polygon.hasGeometryType = true;
    polygon.geometryType = 4;
    const int corners[][3] = {{0, 1000, 1}, {2000, 1000, 0}, {2000, 3000, 0}, {0, 3000, 1}, {0, 1000, 1}};
    int x = box.left, y = box.top;
    for (const auto& c : corners) {
        polygon.points.push_back({box.left + c[0] - x, box.top + c[1] - y, true, uint8_t(c[2])});
        x = box.left + c[0];
        y = box.top + c[1];
    }
    m_pTile = Made(kTile, {polygon});
    auto& tile = dynamic_cast<dp::COverlayTile&>(*m_pTile);
    ASSERT_EQ(tile.GetSerialFeats().size(), 1u);
    const pz::shared_ptr<dp::COverlayDataProvider::COverlayItemData> item = tile.GetSerialFeats()[0];
    qortest::StartGate gate(2);
    std::thread worker([&] {
        gate.Arrive();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(item->GetCoordinates());
    });
    gate.Arrive();
    tile.m_polylines.PrepareItemsAccess(nullptr, nullptr, nullptr);
    worker.join();
    m_pProvider->SetListener(nullptr);
    EXPECT_EQ(item->GetCoordinatesCount(), 5u);
}

} // namespace OverlayComboTileThreads_test
} // namespace
