// A component's labels asked whether they expired while another thread releases the component:
// once seen gone it stays gone, and the component is destroyed exactly once (run under
// ThreadSanitizer).
#include <Sphere/Labels/ILabelItem.h>
#include <support/BareComponent.h>
#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace LabelThreads_test {

using LabelThreadsTest = qortest::PlatformTest;

class CountedComponent : public qortest::BareComponent {
public:
    explicit CountedComponent(std::atomic<int>* destroyed)
        : BareComponent(nullptr, pz::Envelope<int>()), m_destroyed(destroyed)
    {
    }
    ~CountedComponent() override { m_destroyed->fetch_add(1); }

private:
    std::atomic<int>* m_destroyed;
};

TEST_F(LabelThreadsTest, AComponentReleasedElsewhereIsExpiredAndNeverRevived)
{
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        pz::shared_ptr<IGraphicComponent> component = pz::make_shared<CountedComponent>(&destroyed);
        ASSERT_TRUE(component);
        TComponentLabels labels(component);
        qortest::StartGate gate(2);
        std::thread releaser([&] {
            pz::shared_ptr<IGraphicComponent> last = std::move(component);
            gate.Arrive();
            std::this_thread::yield();
            last.reset();
        });
        gate.Arrive();
        bool seenGone = false;
        for (int i = 0; i < 2000; ++i) {
            const bool expired = labels.IsExpired();
            if (seenGone) {
                ASSERT_TRUE(expired) << "round " << round << ": revived after it was gone";
            }
            seenGone = seenGone || expired;
        }
        releaser.join();
        EXPECT_TRUE(labels.IsExpired());
        EXPECT_EQ(1, destroyed.load()) << "round " << round;
    }
}

} // namespace LabelThreads_test
} // namespace
