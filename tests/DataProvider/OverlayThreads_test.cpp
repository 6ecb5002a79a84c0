#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/OverlayTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StartGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OverlayThreads_test {

using Provider = dp::COverlayDataProvider;

constexpr dp::TTileId kTile = 0x80;

class OverlayThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pProvider = pz::make_shared<Provider>();
        m_pProvider->SetCache(pz::make_shared<qortest::FakeOverlayCache>());
        ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), Provider::eDecoded);
    }
    void TearDown() override
    {
        m_pTile.reset();
        m_pProvider.reset();
        PlatformTest::TearDown();
    }
    // A tile of count features, feature i with key "k<i>" and value "v<i>".
    dp::COverlayTile& Fill(uint32 count)
    {
        std::vector<std::string> texts;
        for (uint32 i = 0; i < count; ++i) {
            texts.push_back("k" + std::to_string(i));
            texts.push_back("v" + std::to_string(i));
        }
        std::vector<uint64_t> offsets;
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock(texts, &offsets);
        std::vector<payloadwriter::OverlayFeature> features(count);
        for (uint32 i = 0; i < count; ++i) {
            features[i].id = i;
            features[i].points.push_back({int32_t(i), 1, false, 0});
            features[i].keys = {uint32_t(offsets[2 * i])};
            features[i].values = {uint32_t(offsets[2 * i + 1])};
        }
        const std::string bytes = payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info),
                                                                  payloadwriter::WriteOverlayFeatures(features));
        m_pTile = m_pProvider->CreateTile(kTile);
        // Filled as Process fills a tile (whose expiry check would need the base's cache).
        dp::COverlayTile& tile = *dynamic_cast<dp::COverlayTile*>(m_pTile.get());
        pz::BinMem block;
        block.Write(bytes.data() + 8, bytes.size() - 8);
        tile.GetTileInfo(block);
        tb::TGeoTileDec decoded;
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(decoded));
        const std::string records = payloadwriter::WriteOverlayFeatures(features);
        pz::BinMem in(const_cast<char*>(records.data()), records.size(), false);
        EXPECT_EQ(decoder->decode_all(in), pz::eDone);
        tile.GetFeatures(kTile, decoded);
        return tile;
    }

    pz::shared_ptr<Provider> m_pProvider;
    dp::TTilePtr m_pTile;
};

// No read position is shared: four threads read every text of one tile at once.
TEST_F(OverlayThreadsTest, OneTilesTextsReadOnFourThreadsAtOnce)
{
    constexpr uint32 kCount = 200;
    const dp::COverlayTile& tile = Fill(kCount);
    ASSERT_EQ(tile.GetSerialFeats().size(), kCount);
    qortest::StartGate gate(4);
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            gate.Arrive();
            for (int round = 0; round < 20; ++round)
                for (uint32 i = 0; i < kCount; ++i) {
                    pz::StringA key, value;
                    const auto& item = tile.GetSerialFeats()[i];
                    if (!item->GetKeyStringAtIdx(0, key) || !item->GetValStringAtIdx(0, value) ||
                        std::string(key.GetPtr()) != "k" + std::to_string(i) ||
                        std::string(value.GetPtr()) != "v" + std::to_string(i))
                        ++wrong;
                }
        });
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The render thread and search workers ask for one tile's symbols at once: the list is filled
// once. The first call inside the listener waits (bounded) for a second one, which only comes
// when the check for an empty list and its filling are not held together.
TEST_F(OverlayThreadsTest, OneTilesSymbolsAskedOnFourThreadsAtOnceAreMadeOnce)
{
    Fill(3);
    qortest::FakeOverlayListener listener;
    qortest::OverlapProbe probe;
    listener.onCreateSymbol = probe.Hook();
    m_pProvider->SetListener(&listener);
    qortest::StartGate gate(4);
    std::vector<const void*> lists(4);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&, t] {
            gate.Arrive();
            lists[t] = m_pProvider->GetTileSymbols(m_pTile);
        });
    for (std::thread& t : callers)
        t.join();
    m_pProvider->SetListener(nullptr);
    EXPECT_FALSE(probe.Overlapped()) << "two callers filled the list at once";
    EXPECT_EQ(listener.Journal(), (std::vector<std::string>{"symbol 0", "symbol 1", "symbol 2"}));
    const auto* symbols = m_pProvider->GetTileSymbols(m_pTile);
    ASSERT_TRUE(symbols);
    EXPECT_EQ(symbols->size(), 3u);
    for (const void* list : lists)
        EXPECT_EQ(list, symbols);
}

// Search workers call the listener while its owner goes: clearing it returns only after the
// calls in flight. The call below waits for the owner's release (bounded: with the wait in
// place the release only comes after the call, so the bound is what ends the call).
TEST_F(OverlayThreadsTest, ClearingTheListenerWaitsForCallsInFlight)
{
    Fill(1);
    auto listener = std::make_unique<qortest::FakeOverlayListener>();
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, released = false, usedAfterRelease = false;
    listener->onCreateSymbol = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(1), [&] { return released; });
        usedAfterRelease = released;
    };
    m_pProvider->SetListener(listener.get());
    std::thread worker([&] { m_pProvider->GetTileSymbols(m_pTile); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return entered; }));
    }
    m_pProvider->SetListener(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    worker.join();
    listener.reset();
    EXPECT_FALSE(usedAfterRelease) << "the listener was released while a call was inside it";
    EXPECT_TRUE(m_pProvider->GetTileSymbols(m_pTile)->size() == 1u);
}

// The owner may go from inside a listener call (the host removes the overlay when it hears that
// the dataset is ready): clearing the listener there returns, with an assertion, instead of
// waiting for the call it is part of. Run on a thread of its own only to bound a hang.
TEST_F(OverlayThreadsTest, ClearingTheListenerFromInsideAListenerCallReturns)
{
    Fill(1);
    struct LeavingListener : qortest::FakeOverlayListener {
        void OnNewDatasetFinish() override
        {
            FakeOverlayListener::OnNewDatasetFinish();
            provider->SetListener(nullptr);
        }
        Provider* provider = nullptr;
    };
    auto listener = std::make_unique<LeavingListener>();
    listener->provider = m_pProvider.get();
    m_pProvider->SetListener(listener.get());
    qortest::ScopedCaptureLog log;
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    std::thread api([&] {
        m_pProvider->OnDatasetReady(true);
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return returned; })) {
            // The thread waits for ever on the provider and the listener: both stay.
            new pz::shared_ptr<Provider>(m_pProvider);
            listener.release();
            api.detach();
            FAIL() << "SetListener waited for the call it was made from";
        }
    }
    api.join();
    EXPECT_EQ(qortest::AssertionLines(log),
              std::vector<std::string>{"dp::COverlayDataProvider::SetListener|!insideListenerCall"});
    EXPECT_FALSE(m_pProvider->GetTileSymbols(m_pTile)) << "cleared";
    EXPECT_EQ(listener->Journal(), std::vector<std::string>{"finish"});
}

} // namespace OverlayThreads_test
} // namespace
