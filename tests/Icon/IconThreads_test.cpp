// Icon handles released from other threads: the API count and the container's holder count
// change atomically (this program also runs under ThreadSanitizer).
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <Icon/IconContainer.h>
#include <Icon/IconImpl.h>

#include <atomic>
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

class IconThreadsTest : public qortest::PlatformTest {};

TEST_F(IconThreadsTest, ReferencesDroppedOnManyThreadsFreeTheIconOnce)
{
    qortest::ScopedFakeSdk sdk;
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
    EXPECT_EQ(sdk->m_Released, 1);
}

TEST_F(IconThreadsTest, ContainerClonesReleasedOnManyThreadsReleaseTheIconOnce)
{
    qortest::ScopedFakeSdk sdk;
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
}

} // namespace IconThreads_test
} // namespace
