// Threads taking the process-wide map scheme resource while its last strong reference goes: a
// taken object is alive and loaded until the taker lets go, and once it is gone nobody gets it.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include <support/MapSchemeFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapSchemeInstanceThreads_test {

using mapcustomization::CMapSchemeResource;

class MapSchemeInstanceThreadsTest : public qortest::MapSchemeFixture {};

TEST_F(MapSchemeInstanceThreadsTest, TakersNeverGetADyingInstance)
{
    mapschemewriter::TMapScheme m;
    m.schemes.emplace_back();
    m.schemes.back().id = std::string("d");
    const std::string bytes = mapschemewriter::WriteMapScheme(m);
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        pz::shared_ptr<CMapSchemeResource> owner = LoadInstance(bytes);
        ASSERT_TRUE(owner);
        std::atomic<int> started{0};
        std::atomic<int> bad{0};
        std::vector<std::thread> takers;
        for (int t = 0; t < kThreads; ++t) {
            takers.emplace_back([&]() {
                bool counted = false;
                // Ends once the instance is gone: nothing makes a new one.
                for (;;) {
                    const pz::shared_ptr<CMapSchemeResource> taken = CMapSchemeResource::Instance(nullptr);
                    if (!taken)
                        break;
                    if (!taken->GetData() || taken->GetSchemeCount() != 1 ||
                        taken->GetDefScheme().GetId().Compare("d") != 0)
                        ++bad;
                    if (!counted) {
                        counted = true;
                        ++started;
                    }
                }
                if (!counted)
                    ++started;
            });
        }
        // Let the first takers in before the owner lets go; a bounded spin, not a timing guess.
        while (started.load() < kThreads / 2)
            std::this_thread::yield();
        owner.reset();
        for (std::thread& t : takers)
            t.join();
        EXPECT_EQ(bad.load(), 0);
        EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    }
}

// Render, worker and API threads at first use: one of them runs the create callback, the others
// wait for its load and get that object.
TEST_F(MapSchemeInstanceThreadsTest, FirstUseFromManyThreadsLoadsOnce)
{
    mapschemewriter::TMapScheme m;
    m.schemes.emplace_back();
    m.schemes.back().id = std::string("d");
    const std::u16string path = SchemeFile(mapschemewriter::WriteMapScheme(m));
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        // The SDK's callback: load through Instance with the path, keep the strong reference.
        std::mutex heldMutex;
        pz::shared_ptr<CMapSchemeResource> held;
        std::atomic<int> calls{0};
        CMapSchemeResource::SetCreateCallback([&]() {
            ++calls;
            std::lock_guard<std::mutex> lock(heldMutex);
            if (!held)
                held = CMapSchemeResource::Instance(path.c_str());
            return held;
        });
        qortest::StartGate gate(kThreads);
        std::vector<pz::shared_ptr<CMapSchemeResource>> taken(kThreads);
        std::vector<std::thread> takers;
        for (int t = 0; t < kThreads; ++t) {
            takers.emplace_back([&, t]() {
                gate.Arrive();
                taken[size_t(t)] = CMapSchemeResource::Instance(nullptr);
            });
        }
        for (std::thread& t : takers)
            t.join();
        EXPECT_EQ(calls.load(), 1) << "round " << round;
        ASSERT_TRUE(held);
        for (const pz::shared_ptr<CMapSchemeResource>& r : taken)
            EXPECT_EQ(r, held);
        taken.clear();
        held.reset();
        ClearMapSchemeStatics();
    }
}

// Render, worker and API threads read icons through the one open file at once: each read gets
// its own blob's bytes, never a mix.
TEST_F(MapSchemeInstanceThreadsTest, IconReadsOnTheSharedFileDoNotMix)
{
    constexpr int kThreads = 8;
    mapschemewriter::TMapScheme m;
    m.schemes.emplace_back();
    mapschemewriter::TScheme& scheme = m.schemes.back();
    scheme.id = std::string("d");
    std::vector<std::string> blobs;
    for (int k = 0; k < kThreads; ++k)
        blobs.push_back(std::string(3000 + 7 * k, char('a' + k)));
    for (int k = 0; k < kThreads; ++k) {
        mapschemewriter::TChain chain;
        chain.id = uint32_t(k);
        chain.icon = mapschemewriter::BlobReference(blobs, size_t(k));
        scheme.chains.push_back(chain);
    }
    m.blobs = blobs;
    const pz::shared_ptr<CMapSchemeResource> owner = LoadInstance(mapschemewriter::WriteMapScheme(m));
    ASSERT_TRUE(owner);
    const CMapSchemeResource::TData& data = *owner->GetData();
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < kThreads; ++k) {
        readers.emplace_back([&, k]() {
            const CMapSchemeResource::TData::TIconBlobDataSource source(data.m_Schemes[0].m_ChainInfos[size_t(k)].m_IconRef,
                                                                         data.m_file);
            for (int n = 0; n < 200; ++n) {
                const pz::shared_ptr<pz::BlobData> blob = source.GetData();
                if (!blob || std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize()) != blobs[size_t(k)])
                    ++bad;
            }
        });
    }
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
}

} // namespace MapSchemeInstanceThreads_test
} // namespace
