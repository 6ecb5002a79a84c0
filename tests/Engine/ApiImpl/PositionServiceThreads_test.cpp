/*
 * Checks that the time taken from the matched position can be read on one thread while another
 * keeps replacing the active source. A reader thread polls the SDK hooks, which reach the service
 * lent to the registry, while the test sets a thousand short-lived TimedSource objects in turn.
 * The reader must be joined before the service and registry are taken down.
 */
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/PositionServiceDoubles.h"

#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKHooks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace PositionServiceThreads_test {

// A live source over a provider whose matched position carries a time stamp.
class TimedSource : public qortest::StackSource {
public:
    explicit TimedSource(int64_t timeMs) : StackSource(0, 1), m_provider(pz::make_shared<qortest::FakePositionProvider>())
    {
        m_provider->m_Position = qortest::FakeImprovedPosition(timeMs);
        m_positionProvider = m_provider;
    }
    // Shared with the base class's m_positionProvider, so the provider lives as long as its source
    // or anyone still reading from it.
    const pz::shared_ptr<qortest::FakePositionProvider> m_provider;
};

class PositionServiceThreads : public qortest::FakeSdkTimerTest {};

TEST_F(PositionServiceThreads, TheCurrentTimeIsReadOffTheApiThreadWhileTheActiveSourceChanges)
{
    auto registry = std::make_unique<qortest::ScopedRegistry>();
    auto service = std::make_unique<qorImpl::CPositionService>();
    registry->Lend(registry->m_pPositionService, service.get());
    sdk_internal::CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};

    std::atomic<bool> done{false};
    std::atomic<int> positionTimes{0};
    std::thread reader([&] {
        while (!done.load()) {
            const int64_t now = hooks.GetCurrentUTC(true).GetTime();
            if (now != 0)
                positionTimes.fetch_add(1);
            // Each source's own time stamp, never anything else.
            EXPECT_TRUE(now == 0 || (now >= 1000000 && now <= 1000000 + 1000 * 1000)) << now;
        }
    });
    // Each new source replaces the last one, whose provider then goes with it.
    for (int i = 0; i < 1000; ++i) {
        auto source = std::make_shared<TimedSource>(1000 + i);
        ASSERT_EQ(service->SetDataSource(source), 0);
    }
    ASSERT_EQ(service->SetDataSource(nullptr), 0);
    done = true;
    reader.join();
    // Without this the test could pass although the reader saw nothing but zeros.
    EXPECT_GT(positionTimes.load(), 0) << "the reader saw the sources' times";

    // The registry's pointer is withdrawn before the service it points to is destroyed.
    registry->Lend(registry->m_pPositionService, static_cast<qorImpl::CPositionService*>(nullptr));
    service.reset();
    registry.reset();
}

} // namespace PositionServiceThreads_test
} // namespace
