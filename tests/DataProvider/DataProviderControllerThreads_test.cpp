#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>

#include "support/DataProviderTestSupport.h"
#include "support/Eventually.h"
#include "support/FakeDataProviderSdk.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace DataProviderControllerThreads_test {

// Bounds a hang only; every wait ends as soon as its condition holds.
constexpr std::chrono::seconds kDeadline(10);

class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bOpen = true;
        m_Changed.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Changed.wait_for(lock, kDeadline, [this] { return m_bOpen; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bOpen = false;
};

// The storage's lock, taken with a deadline that bounds a deadlock.
class StorageLock {
public:
    bool Lock()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Changed.wait_for(lock, kDeadline, [this] { return !m_bHeld; }))
            return false;
        m_bHeld = true;
        return true;
    }
    void Unlock()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bHeld = false;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bHeld = false;
};

// Runs a procedure when its provider drops its tiles.
class FlushListener : public dp::CDataProvider::IListener {
public:
    explicit FlushListener(std::function<void()> flush) : m_Flush(std::move(flush)) {}
    void OnNewTileData(dp::TTileId, bool, bool) override {}
    void OnNewZoneData(const pz::Envelope<int>&, bool, bool) override {}
    void OnDatasetReady(bool) override {}
    void CheckDataValidity() override {}
    void CleanAllDataset() override { m_Flush(); }
    std::function<void()> m_Flush;
};

// Runs a procedure when the controller cancels its requests.
class CancelProvider : public qortest::RecordingProvider {
public:
    void CancelAllRequests() override { m_Cancel(); }
    std::function<void()> m_Cancel = [] {};
};

// Runs f on a thread of its own and tells whether it finished.
class Runner {
public:
    explicit Runner(std::function<void()> f)
        : m_Thread([this, f] {
              m_bStarted = true;
              f();
              m_bDone = true;
          })
    {
    }
    ~Runner() { m_Thread.join(); }
    bool Started() const { return m_bStarted; }
    bool Done() const { return m_bDone; }

private:
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bDone{false};
    std::thread m_Thread;
};

class DataProviderControllerThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Online providers keep their caches in the locator's temporary folder.
        m_pLocator = std::make_unique<qortest::ScopedFakeLocator>();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
    }
    void TearDown() override
    {
        m_pController.reset();
        m_pLocator.reset();
        PlatformTest::TearDown();
    }
    qortest::ScopedFakeMapCache m_MapCache;
    std::unique_ptr<qortest::ScopedFakeLocator> m_pLocator;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

// A provider that reads tiles takes the storage lock while it flushes; the storage's holder tells
// the controller that map data changed. Walks are readers of the registry: neither waits for the
// other.
TEST_F(DataProviderControllerThreadsTest, AProviderMayWaitForTheStorageWhoseHolderCallsTheController)
{
    StorageLock storage;
    Gate storageHeld, walkEntered;
    bool gotStorage = false;
    // The first flush is the walk's: the holder's own walk starts only once that one is in.
    std::atomic<int> flushes{0};
    FlushListener reader([&] {
        if (flushes++ != 0)
            return;
        walkEntered.Open();
        gotStorage = storage.Lock();
        if (gotStorage)
            storage.Unlock();
    });
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(1, 3);
    provider->AddListener(&reader);

    std::thread holder([&] {
        if (!storage.Lock())
            return;
        storageHeld.Open();
        if (walkEntered.Wait())
            m_pController->MapDataUpdated();
        storage.Unlock();
    });
    EXPECT_TRUE(storageHeld.Wait());
    std::thread walk([&] { m_pController->MapDataUpdated(); });
    walk.join();
    holder.join();
    EXPECT_TRUE(gotStorage) << "the walk kept the registry from the storage's holder";
}

// The last owner lets its provider go while a walk calls it: the walk's reference is the last,
// and the destructor's unregistration must run after the walk left the lock.
TEST_F(DataProviderControllerThreadsTest, AWalkHoldingTheLastReferenceDropsItAfterTheLock)
{
    Gate inWalk, released;
    pz::shared_ptr<CancelProvider> provider = pz::make_shared<CancelProvider>();
    provider->Init(2, 1);
    pz::weak_ptr<CancelProvider> watch = provider;
    provider->m_Cancel = [&] {
        inWalk.Open();
        released.Wait();
    };
    std::atomic<bool> done{false};
    std::thread walk([&] {
        m_pController->CancelAllRequests(2);
        done = true;
    });
    ASSERT_TRUE(inWalk.Wait());
    provider.reset();
    EXPECT_FALSE(watch.expired()) << "the walk holds it";
    released.Open();
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done) {
        ADD_FAILURE() << "the walk deadlocked on its own lock";
        walk.detach();
        return;
    }
    walk.join();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(m_pController->GetDataProvider(2, 1));
}

// use may wait for a thread that looks a provider up: it runs after the walk left the registry's
// lock, so the lookup does not wait for use.
TEST_F(DataProviderControllerThreadsTest, WithDataProviderUsesTheProviderOutsideTheRegistryLock)
{
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(6, 1);
    Gate lookedUp;
    std::atomic<bool> sameProvider{false};
    std::thread lookup;
    const bool found = m_pController->WithDataProvider(
        pz::function<bool, const dp::CDataProvider&>(
            [](const dp::CDataProvider& p) { return p.GetSourceId() == 6 && p.GetParamId() == 1; }),
        pz::function<void, dp::CDataProvider&>([&](dp::CDataProvider& used) {
            EXPECT_EQ(&used, provider.get());
            lookup = std::thread([&] {
                sameProvider = m_pController->GetDataProvider(6, 1).get() == provider.get();
                lookedUp.Open();
            });
            EXPECT_TRUE(lookedUp.Wait()) << "the lookup waited for the lock use was called under";
        }));
    lookup.join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(sameProvider);
}

// The locked form keeps the registry read-locked while use runs: a provider registering meanwhile
// waits until use returns.
TEST_F(DataProviderControllerThreadsTest, WithDataProviderLockedUsesTheProviderUnderTheRegistryLock)
{
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(6, 1);
    pz::shared_ptr<qortest::RecordingProvider> registered;
    std::atomic<bool> registrationEnded{false};
    bool endedDuringUse = true;
    std::thread registrar;
    const bool found = m_pController->WithDataProviderLocked(
        pz::function<bool, const dp::CDataProvider&>(
            [](const dp::CDataProvider& p) { return p.GetSourceId() == 6 && p.GetParamId() == 1; }),
        pz::function<void, dp::CDataProvider&>([&](dp::CDataProvider& used) {
            EXPECT_EQ(&used, provider.get());
            registrar = std::thread([&] {
                registered = qortest::RecordingProvider::Make(6, 2);
                registrationEnded = true;
            });
            // An unhindered registration ends well within this.
            endedDuringUse = qortest::Eventually([&] { return registrationEnded.load(); }, 200);
        }));
    registrar.join();
    EXPECT_TRUE(found);
    EXPECT_FALSE(endedDuringUse) << "a provider registered while use ran";
    EXPECT_TRUE(registered);
}

// The storage's clean-up trims through the map cache, whose zone check looks the map provider up
// again. A provider that registers meanwhile waits for the write lock and holds back new readers:
// the cache is called outside the registry's lock, so the registration ends and the inner lookup
// does not wait for it.
TEST_F(DataProviderControllerThreadsTest, ATrimCallsItsCacheOutsideTheRegistryLock)
{
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(1, 3);
    pz::shared_ptr<qortest::RecordingProvider> registered;
    std::atomic<bool> once{false};
    bool registrationEnded = false, lookedUp = false;
    Gate done;
    std::thread registrar;
    m_MapCache.State().trims[u"/x"] = {1, 9};
    m_MapCache.State().onTrim = [&] {
        if (once.exchange(true))
            return;
        registrar = std::thread([&] {
            registered = qortest::RecordingProvider::Make(1, 2);
            done.Open();
        });
        registrationEnded = done.Wait();
        // Looked up only once the writer is through: behind a waiting writer it would hang.
        if (registrationEnded)
            lookedUp = m_pController->WithDataProvider(
                pz::function<bool, const dp::CDataProvider&>(
                    [](const dp::CDataProvider& p) { return p.GetSourceId() == 1; }),
                pz::function<void, dp::CDataProvider&>([](dp::CDataProvider&) {}));
    };
    const pz::pair<uint64, uint64> trimmed = m_pController->TrimOnlineCache(u"/x", 0.5, 50);
    registrar.join();
    m_MapCache.State().onTrim = nullptr;
    EXPECT_TRUE(registrationEnded) << "the trim held the registry's lock while it called the cache";
    EXPECT_TRUE(lookedUp);
    EXPECT_EQ(trimmed.first, 1u);
    EXPECT_EQ(trimmed.second, 9u);
    EXPECT_TRUE(registered);
}

// The cleanup walks under the read lock up to the first dead entry and under the write lock from
// there: a reader gets through beside the provider before it, not beside the one after it. A
// writer that waits for the upgrade (a registration before the walk's place, which also purges
// the dead entry) changes nothing of the walk: it goes on after its place, none skipped or
// repeated. The registry is a second controller's, so that the dead entries stay.
TEST_F(DataProviderControllerThreadsTest, CleanupUpgradesAtTheFirstDeadEntryAndFindsItsPlaceAgain)
{
    dp::CDataProviderController other(
        pz::unique_ptr<dp::CDataProviderController::IDataLocation>(new dp::CDataLocation()));
    std::vector<std::string> journal;
    pz::shared_ptr<qortest::FanOutProvider> a = qortest::FanOutProvider::Make(&journal, "a", 3, 1);
    pz::shared_ptr<qortest::FanOutProvider> c = qortest::FanOutProvider::Make(&journal, "c", 3, 3);
    pz::shared_ptr<qortest::FanOutProvider> d = qortest::FanOutProvider::Make(&journal, "d", 6, 1);
    for (auto* p : {&a, &c, &d})
        other.RegisterDataProvider(*p);
    const auto addDead = [&] {
        pz::shared_ptr<qortest::FanOutProvider> dead = qortest::FanOutProvider::Make(&journal, "dead", 3, 2);
        other.RegisterDataProvider(dead);
    };

    // Each thread is joined only after the walk, and started once: a walk that came back to a
    // provider may hold the lock the thread waits for.
    addDead();
    std::unique_ptr<Runner> reader, blockedReader;
    bool readerBesideA = false;
    a->m_OnCleanup = [&] {
        if (reader)
            return;
        reader.reset(new Runner([&] { other.GetDataAvailability(); }));
        readerBesideA = qortest::Eventually([&] { return reader->Done(); }, 10000);
    };
    bool readerBesideC = true;
    c->m_OnCleanup = [&] {
        if (blockedReader)
            return;
        blockedReader.reset(new Runner([&] { other.GetDataAvailability(); }));
        EXPECT_TRUE(qortest::Eventually([&] { return blockedReader->Started(); }, 10000));
        // Under the write lock it cannot finish before this returns; a read lock would let it
        // through at once.
        readerBesideC = qortest::Eventually([&] { return blockedReader->Done(); }, 200);
    };
    other.CleanupExpiredData();
    reader.reset();
    blockedReader.reset();
    EXPECT_TRUE(readerBesideA) << "only the read lock is held before the dead entry";
    EXPECT_FALSE(readerBesideC) << "the write lock is held after the dead entry";
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup a", "cleanup c", "cleanup d"}));

    addDead();
    journal.clear();
    c->m_OnCleanup = [] {};
    pz::shared_ptr<qortest::FanOutProvider> before = qortest::FanOutProvider::Make(&journal, "before", 3, 1);
    std::unique_ptr<Runner> writer;
    a->m_OnCleanup = [&] {
        if (writer)
            return;
        // Under index 1 of (3, 1): before the dead entry. It waits for the write lock.
        writer.reset(new Runner([&] { other.RegisterDataProvider(before); }));
        EXPECT_TRUE(qortest::Eventually([&] { return writer->Started(); }, 10000));
    };
    other.CleanupExpiredData();
    writer.reset();
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup a", "cleanup c", "cleanup d"}));
    journal.clear();
    a->m_OnCleanup = [] {};
    other.CleanupExpiredData();
    EXPECT_EQ(journal, (std::vector<std::string>{"cleanup a", "cleanup before", "cleanup c", "cleanup d"}));
}

// A provider whose last owner lets it go on another thread while the API thread lets the
// controller go: the provider holds the controller until it has left it.
TEST_F(DataProviderControllerThreadsTest, AProviderEndingElsewhereHoldsTheControllerUntilItLeft)
{
    pz::shared_ptr<qortest::RecordingProvider> provider = qortest::RecordingProvider::Make(1, 3);
    Gate inDestructor, release;
    m_MapCache.State().onCancel = [&] {
        inDestructor.Open();
        release.Wait();
    };
    const pz::weak_ptr<dp::CDataProviderController> watch = m_pController;
    std::thread last([&provider] { provider.reset(); });
    ASSERT_TRUE(inDestructor.Wait());
    m_pController.reset();
    EXPECT_FALSE(watch.expired()) << "the ending provider holds the controller";
    release.Open();
    last.join();
    EXPECT_TRUE(watch.expired()) << "let go with the provider";
    EXPECT_EQ(dp::CDataProviderController::GetInstance(), nullptr);
}

// Lookups, registrations and walks from several threads at once, for the thread sanitizer. (A
// lookup may miss a live provider here: while another walk holds the previous one, the new one
// registers under index 1, and lookups see index 0 only.)
TEST_F(DataProviderControllerThreadsTest, RegistrationsAndWalksFromManyThreads)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                pz::shared_ptr<qortest::RecordingProvider> p = qortest::RecordingProvider::Make(2, 10 + uint32(t));
                m_pController->CancelAllRequests(0);
                m_pController->CleanupExpiredData();
                m_pController->GetDataProvider(2, 10 + uint32(t));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(m_pController->GetDataProvider(2, 10));
}

} // namespace DataProviderControllerThreads_test
} // namespace
