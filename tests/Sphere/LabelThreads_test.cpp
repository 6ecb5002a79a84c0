// A component's labels asked whether they expired while another thread releases the component:
// once seen gone it stays gone, and the component is destroyed exactly once (run under
// ThreadSanitizer).
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Renderer/IRenderer.h>
#include <support/BareComponent.h>
#include <support/PlatformFixture.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace LabelThreads_test {

using LabelThreadsTest = qortest::PlatformTest;

// Races the release of a component against IsExpired on its labels, then has pool tasks fill an
// NCLabeller while the test thread waits in EndCollecting. CountedComponent reports its
// destruction through an atomic that the test owns, so the counter must outlive the last
// reference. A gate brings the two threads of the first test together. In the second test the
// collecting lock orders the tasks' writes, and the lists are read only after EndCollecting has
// returned.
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
    // One round gives the release a single chance to fall among the reads, so the race is repeated
    // with a fresh counter, component and label record each time.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        pz::shared_ptr<IGraphicComponent> component = pz::make_shared<CountedComponent>(&destroyed);
        ASSERT_TRUE(component);
        // The record is made while the component is alive. It must not keep the component alive
        // itself, or the expiry expected below would never come.
        TComponentLabels labels(component);
        qortest::StartGate gate(2);
        std::thread releaser([&] {
            // The move comes before the gate, so last holds the test's only owning reference when
            // the race starts. The test thread does not touch component again in this round.
            pz::shared_ptr<IGraphicComponent> last = std::move(component);
            gate.Arrive();
            // Gives the reading loop a chance to get going, so that the reset can land between two
            // reads.
            std::this_thread::yield();
            last.reset();
        });
        gate.Arrive();
        bool seenGone = false;
        for (int i = 0; i < 2000; ++i) {
            const bool expired = labels.IsExpired();
            // The answer may turn from false to true once and may not turn back. All 2000 reads
            // may also come before the release, which is no failure.
            if (seenGone) {
                ASSERT_TRUE(expired) << "round " << round << ": revived after it was gone";
            }
            seenGone = seenGone || expired;
        }
        // After the join the reset has completed, so expiry and a count of exactly one can be
        // demanded without regard to timing.
        releaser.join();
        EXPECT_TRUE(labels.IsExpired());
        EXPECT_EQ(1, destroyed.load()) << "round " << round;
    }
}

class StillLabel : public ILabelItem {
public:
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
};

// Five collection tasks on the platform pool search the label list and add their visible labels
// under the collection lock while the render thread waits for them in EndCollecting.
TEST_F(LabelThreadsTest, PoolTasksAddVisibleItemsDuringAFrame)
{
    constexpr int kTasks = 5, kLabelsPerTask = 200;
    NCLabeller labeller;
    std::vector<pz::shared_ptr<qortest::BareComponent>> components;
    // The labeller receives weak pointers only, so this vector has to keep the components alive
    // until the checks at the end.
    for (int t = 0; t < kTasks; ++t) {
        components.push_back(pz::make_shared<qortest::BareComponent>(nullptr, pz::Envelope<int>()));
        labeller.GetCollectedComponents().push_back(pz::weak_ptr<IGraphicComponent>(components.back()));
    }
    for (int t = 0; t < kTasks; ++t) {
        // The task captures this pointer and target by value because it can still be running after
        // the loop iteration has ended.
        pz::shared_ptr<IGraphicComponent> component(components[std::size_t(t)]);
        NCLabeller* target = &labeller;
        component->m_sessionLabels = pz::ThreadsPool::Instance()->Execute(pz::procedure<void>([target, component]() {
            auto* record = new TComponentLabels(component);
            for (int i = 0; i < kLabelsPerTask; ++i)
                record->m_labels.push_back(new StillLabel);
            {
                // The record is filled before locking, since no other thread can reach it yet. The
                // lock covers the shared lists, which all five tasks append to.
                pz::ThreadSyncLock lock(target->GetCollectSync());
                target->GetLabelsList().push_back(record);
                for (ILabelItem* label : record->m_labels)
                    target->AddVisibleItem(label, record);
            }
        }));
        ASSERT_TRUE(component->m_sessionLabels);
    }
    // Has to come before the counts, which are read without the lock. With 5 tasks of 200 labels
    // each, 5 records and 1000 visible labels are expected, and every m_sessionLabels must be
    // empty again.
    labeller.EndCollecting(nullptr, nullptr);
    EXPECT_EQ(labeller.GetLabelsList().size(), std::size_t(kTasks));
    EXPECT_EQ(labeller.GetVisibleLabels().size(), std::size_t(kTasks * kLabelsPerTask));
    for (const pz::shared_ptr<qortest::BareComponent>& c : components)
        EXPECT_FALSE(c->m_sessionLabels);
}

} // namespace LabelThreads_test
} // namespace
