#include "support/PlatformFixture.h"
#include <Platform/STL/shared_ptr.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace SharedPtrStress_test {

namespace {

struct Payload {
    explicit Payload(std::atomic<int>* gone) : m_pGone(gone) {}
    ~Payload() { m_pGone->fetch_add(1); }
    std::atomic<int>* m_pGone;
    int m_Value = 42;
};

class SharedPtrStress : public qortest::PlatformTest {};

} // namespace

// Eight threads copy, lock and release pointers to shared objects while the main owner lets go;
// each object must be destroyed exactly once, by whichever thread is last, and every block freed.
TEST_F(SharedPtrStress, ConcurrentCopiesAndReleasesDestroyOnce)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    const long base = Mem()->GetCurrentAllocSize();
    std::atomic<int> gone{0};
    std::atomic<int> badReads{0};
    for (int round = 0; round < kRounds; ++round) {
        pz::shared_ptr<Payload> owner = pz::make_shared<Payload>(&gone);
        ASSERT_TRUE(owner);
        pz::weak_ptr<Payload> watch = owner;
        std::atomic<int> started{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Each thread gets its own copy: a single pointer variable is not shared across threads.
            threads.emplace_back([mine = owner, weak = watch, &started, &badReads]() mutable {
                started.fetch_add(1);
                while (started.load() < kThreads)
                    std::this_thread::yield();
                for (int i = 0; i < 250; ++i) {
                    pz::shared_ptr<Payload> copy = mine;
                    pz::weak_ptr<Payload> w = copy;
                    if (pz::shared_ptr<Payload> locked = weak.lock())
                        if (locked->m_Value != 42)
                            badReads.fetch_add(1);
                    copy.reset();
                }
                mine.reset();
                if (pz::shared_ptr<Payload> late = weak.lock())
                    if (late->m_Value != 42)
                        badReads.fetch_add(1);
            });
        }
        owner.reset();
        for (std::thread& th : threads)
            th.join();
        EXPECT_TRUE(watch.expired());
        EXPECT_FALSE(watch.lock());
    }
    EXPECT_EQ(gone.load(), kRounds);
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

// The last owner lets go while a weak holder on another thread keeps locking: a lock either fails
// or holds a live object, the object is destroyed once, and the block is freed once, by whichever
// side comes last.
TEST_F(SharedPtrStress, LastOwnerRacesLocksOfAWeakHolder)
{
    struct Watched {
        explicit Watched(std::atomic<int>* gone) : m_pGone(gone) {}
        ~Watched()
        {
            m_Alive.store(false);
            m_pGone->fetch_add(1);
        }
        std::atomic<int>* m_pGone;
        std::atomic<bool> m_Alive{true};
    };
    constexpr int kRounds = 2000;
    const long base = Mem()->GetCurrentAllocSize();
    std::atomic<int> gone{0};
    std::atomic<int> deadLocks{0};
    for (int round = 0; round < kRounds; ++round) {
        pz::shared_ptr<Watched> owner = pz::make_shared<Watched>(&gone);
        ASSERT_TRUE(owner);
        pz::weak_ptr<Watched> watch = owner;
        std::atomic<bool> started{false};
        std::thread weakSide([&watch, &started, &deadLocks] {
            started.store(true);
            // Until the object is gone for good; each lock holds it for a moment.
            while (pz::shared_ptr<Watched> locked = watch.lock())
                if (!locked->m_Alive.load())
                    deadLocks.fetch_add(1);
            watch.reset();
        });
        while (!started.load()) {
        }
        owner.reset();
        weakSide.join();
    }
    EXPECT_EQ(deadLocks.load(), 0) << "a lock held an object already destroyed";
    EXPECT_EQ(gone.load(), kRounds);
    EXPECT_EQ(Mem()->GetCurrentAllocSize(), base);
}

} // namespace SharedPtrStress_test
} // namespace
