// Icon handles released from other threads: the API count and the container's holder count
// change atomically (this program also runs under ThreadSanitizer).
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Icon/IconContainer.h>
#include <Icon/IconImpl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace IconThreads_test {

constexpr int kThreads = 8;
constexpr int kRounds = 500;

class Gone : public icon::IconImpl {
public:
    explicit Gone(std::atomic<int>* gone) : IconImpl(0x28000005u), m_pGone(gone) {}
    ~Gone() override { m_pGone->fetch_add(1); }
    std::atomic<int>* m_pGone;
};

// The tests' SDK, taking back the objects released on the threads one at a time.
class LockedSdk : public qortest::FakeSdk {
public:
    void Release(qor::IShared* object) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        FakeSdk::Release(object);
    }
    int Released()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        return m_Released;
    }

private:
    // Recursive: freeing the last container releases its icon from inside Release.
    std::recursive_mutex m_Mutex;
};

class IconThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        qor::SDKPtr = &m_Sdk;
    }
    void TearDown() override
    {
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    LockedSdk m_Sdk;
};

TEST_F(IconThreadsTest, ReferencesDroppedOnManyThreadsFreeTheIconOnce)
{
    std::atomic<int> gone{0};
    auto* icon = new Gone(&gone);
    for (int i = 0; i < kThreads * kRounds; ++i)
        icon->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([icon] {
            for (int i = 0; i < kRounds; ++i)
                icon->Release();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(gone.load(), 0);
    EXPECT_EQ(icon->GetRefCount(), 1) << "the maker's reference is left";
    icon->Release();
    EXPECT_EQ(gone.load(), 1);
    EXPECT_EQ(m_Sdk.Released(), 1);
}

TEST_F(IconThreadsTest, ContainerClonesReleasedOnManyThreadsReleaseTheIconOnce)
{
    std::atomic<int> gone{0};
    auto* container = new icon::CIconContainer(new Gone(&gone));
    std::vector<std::vector<qor::IIcon*>> clones(kThreads);
    for (auto& mine : clones)
        for (int i = 0; i < kRounds; ++i)
            mine.push_back(container->Clone());
    std::vector<std::thread> threads;
    for (auto& mine : clones)
        threads.emplace_back([&mine] {
            for (qor::IIcon* clone : mine) {
                // Clones made here too share the same holder.
                qor::IIcon* more = clone->Clone();
                more->Release();
                clone->Release();
            }
        });
    container->Release();
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(gone.load(), 1);
    // Every container (the first, the clones and theirs) and the icon went back to the SDK.
    EXPECT_EQ(m_Sdk.Released(), 1 + 2 * kThreads * kRounds + 1);
}

} // namespace IconThreads_test
} // namespace
