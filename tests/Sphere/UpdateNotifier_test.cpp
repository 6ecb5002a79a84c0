// Change notices: listeners by type in registration order, removal of the first occurrence, and
// the render-update callback after every notice.
#include <Sphere/UpdateNotifier.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace UpdateNotifier_test {

// The lists live on the platform's heap.
using UpdateNotifierTest = qortest::PlatformTest;

TEST_F(UpdateNotifierTest, ListenersInRegistrationOrderThenTheCallback)
{
    struct Ordered : UpdateListener {
        Ordered(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
        void StateChanged(Type type, unsigned long value, long detail) override
        {
            log.push_back(std::string(name) + ":" + std::to_string(type) + "," + std::to_string(value) + "," + std::to_string(detail));
        }
        std::vector<std::string>& log;
        const char* name;
    };
    std::vector<std::string> log;
    Ordered a(log, "a"), b(log, "b");
    UpdateNotifier notifier;
    notifier.RegisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&b, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&b, UpdateListener::eRedrawScene);
    notifier.SetRenderUpdateCallback(pz::function<void>([&log]() { log.push_back("callback"); }));
    notifier.NotifyListeners(UpdateListener::eUpdateData, 3, 4);
    EXPECT_EQ(log, std::vector<std::string>({"a:2,3,4", "b:2,3,4", "a:2,3,4", "callback"}));

    log.clear();
    notifier.UnregisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.UnregisterUpdateListener(&a, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateData, 0, -1);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, -1);
    EXPECT_EQ(log, std::vector<std::string>({"b:2,0,-1", "a:2,0,-1", "callback", "callback"}));
}

TEST_F(UpdateNotifierTest, AListenerRegisteredDuringANoticeWaitsForTheNextOne)
{
    struct Counting : UpdateListener {
        void StateChanged(Type, unsigned long, long) override { ++calls; }
        int calls = 0;
    };
    // Registers the late listener from inside its first notice, against the rule.
    struct Recruiter : Counting {
        Recruiter(UpdateNotifier& notifier, UpdateListener& late) : notifier(notifier), late(late) {}
        void StateChanged(Type type, unsigned long value, long detail) override
        {
            Counting::StateChanged(type, value, detail);
            if (calls == 1)
                notifier.RegisterUpdateListener(&late, type);
        }
        UpdateNotifier& notifier;
        UpdateListener& late;
    };
    UpdateNotifier notifier;
    Counting late;
    Recruiter recruiter(notifier, late);
    notifier.RegisterUpdateListener(&recruiter, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    EXPECT_EQ(recruiter.calls, 1);
    EXPECT_EQ(late.calls, 0);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    EXPECT_EQ(recruiter.calls, 2);
    EXPECT_EQ(late.calls, 1);
}

} // namespace UpdateNotifier_test
} // namespace
