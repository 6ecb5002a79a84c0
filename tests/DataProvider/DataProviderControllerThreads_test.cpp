#include <DataProvider/DataProviderController.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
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

class FlushProvider : public dp::CDataProvider {
public:
    explicit FlushProvider(std::function<void()> flush) : dp::CDataProvider(1, 3), m_Flush(std::move(flush)) {}
    void FlushData() override { m_Flush(); }
    std::function<void()> m_Flush;
};

class DataProviderControllerThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
    }
    void TearDown() override
    {
        m_pController.reset();
        PlatformTest::TearDown();
    }
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

// A provider that reads tiles takes the storage lock while it flushes; the storage's holder tells
// the controller that map data changed. Neither may wait for the other.
TEST_F(DataProviderControllerThreadsTest, AProviderMayWaitForTheStorageWhoseHolderCallsTheController)
{
    StorageLock storage;
    Gate storageHeld, walkEntered;
    bool gotStorage = false;
    // The first flush is the walk's: the holder's own walk starts only once that one is in.
    std::atomic<int> flushes{0};
    FlushProvider reader([&] {
        if (flushes++ != 0)
            return;
        walkEntered.Open();
        gotStorage = storage.Lock();
        if (gotStorage)
            storage.Unlock();
    });
    ASSERT_TRUE(m_pController->RegisterDataProvider(&reader));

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
    EXPECT_TRUE(gotStorage) << "the walk kept the registry locked while its provider waited for the storage";
    m_pController->UnregisterDataProvider(&reader);
}

// A provider that unregisters itself and a later one while it flushes: the walk goes on without
// waiting for itself and does not call the one taken out.
TEST_F(DataProviderControllerThreadsTest, AProviderUnregisteredDuringAWalkIsNotCalled)
{
    std::vector<std::string> calls;
    FlushProvider first([] {});
    FlushProvider second([&] { calls.push_back("second"); });
    FlushProvider third([&] { calls.push_back("third"); });
    first.m_Flush = [&] {
        calls.push_back("first");
        m_pController->UnregisterDataProvider(&first);
        m_pController->UnregisterDataProvider(&second);
    };
    for (FlushProvider* p : {&first, &second, &third})
        ASSERT_TRUE(m_pController->RegisterDataProvider(p));
    m_pController->MapDataUpdated();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    m_pController->MapDataUpdated();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third", "third"}));
    m_pController->UnregisterDataProvider(&third);
}

} // namespace DataProviderControllerThreads_test
} // namespace
