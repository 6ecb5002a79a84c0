// The GPU object manager's listener set under threads: listeners register and unregister on
// whichever thread builds or destroys them.
#include <Renderer/RenderingListener.h>
#include <Renderer/TextureManager.h>
#include <support/PlatformFixture.h>
#include <support/RecordingBackEnd.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
namespace TextureManagerLocking_test {

using namespace renderer;

class CountingListener : public IRenderingListener {
public:
    void ContextReset() override { ++resets; }
    int resets = 0;
};

class TextureManagerLocking : public qortest::PlatformTest {};

// Each thread registers its own listeners and unregisters every other one of them again: with
// an unguarded set, concurrent inserts and erases lose nodes or corrupt the tree.
TEST_F(TextureManagerLocking, RegistrationFromTwoThreadsLosesNothing)
{
    qortest::RecordingBackEnd backEnd;
    CGPUObjectManager mgr(&backEnd);
    constexpr int kPerThread = 2000;
    std::vector<CountingListener> listeners(2 * kPerThread);
    qortest::StartGate gate(2);
    auto work = [&](int first) {
        gate.Arrive();
        for (int i = first; i < first + kPerThread; ++i) {
            mgr.RegisterObserver(&listeners[i]);
            if (i % 2 == 1)
                mgr.UnregisterObserver(&listeners[i - 1]);
        }
    };
    std::thread a(work, 0), b(work, kPerThread);
    a.join();
    b.join();
    mgr.NotifyObservers();
    for (int i = 0; i < 2 * kPerThread; ++i)
        ASSERT_EQ(listeners[i].resets, i % 2) << i;
    for (CountingListener& listener : listeners)
        mgr.UnregisterObserver(&listener);
}

} // namespace TextureManagerLocking_test
} // namespace
