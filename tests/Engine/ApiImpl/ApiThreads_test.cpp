#include "support/FakeSdk.h"
#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include <API/String.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SafeOffboardListener.h>

#include <gtest/gtest.h>
#include <thread>
#include <memory>
#include <string>
#include <vector>

namespace {

using qortest::ScopedFakeSdk;

class ApiThreadsTest : public qortest::PlatformTest {
};

TEST_F(ApiThreadsTest, HandlesCopiedAndDroppedOnManyThreadsFreeTheObjectOnce)
{
    ScopedFakeSdk sdk;
    for (int round = 0; round < 20; ++round) {
        std::vector<qor::String> copies(8, qor::String(u"shared"));
        const int releasedBefore = sdk->m_Released;
        std::vector<std::thread> threads;
        for (qor::String& handle : copies)
            threads.emplace_back([h = std::move(handle)]() mutable {
                for (int i = 0; i < 200; ++i) {
                    qor::String copy(h);
                    (void)copy;
                }
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(sdk->m_Released, releasedBefore + 1);
    }
}

using Journal = std::vector<std::string>;

// Called on the API thread only; its interval is read by the reporting worker.
class JournalListener : public qor::IProgressListener {
public:
    explicit JournalListener(Journal* journal) : m_pJournal(journal) {}
    ~JournalListener() override { m_pJournal->push_back("gone"); }
    void notifyStart(bool) override { m_pJournal->push_back("start"); }
    void notifyProgress(int progress) override { m_pJournal->push_back("p" + std::to_string(progress)); }
    void notifyComplete(int result, qor::String hint) override
    {
        m_pJournal->push_back("done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }

private:
    Journal* m_pJournal;
};

using NotifierThreadsTest = qortest::ApiThreadTest;

TEST_F(NotifierThreadsTest, WorkerReportsArriveInOrderAtTheNextTick)
{
    Journal journal;
    JournalListener listener(&journal);
    const qorImpl::SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(&listener)};
    std::thread worker([copy = notifier]() mutable {
        copy.NotifyStart(true);
        copy.NotifyProgress(100);
        copy.NotifyComplete(0, qor::String(u"ok"));
    });
    worker.join();
    EXPECT_TRUE(journal.empty());
    Tick();
    EXPECT_EQ(journal, (Journal{"start", "p100", "done0:ok"}));
}

TEST_F(NotifierThreadsTest, WeakListenerDroppedBeforeTheTickIsNotCalled)
{
    Journal journal;
    auto app = std::make_shared<JournalListener>(&journal);
    const qorImpl::SafeProgressListener notifier{qor::Listener<qor::IProgressListener>(app)};
    std::thread worker([copy = notifier]() mutable { copy.NotifyStart(false); });
    worker.join();
    app.reset();
    Tick();
    EXPECT_EQ(journal, (Journal{"gone"}));
}

// The offboard relay raised on a worker: the synchronous forms on that worker, the others at the
// next tick on the API thread, in posting order.
class ThreadNotingOffboard : public qor::IOffboardListener {
public:
    explicit ThreadNotingOffboard(Journal* journal) : m_pJournal(journal) {}
    void onConnectionStatusUpdated(bool) override { Note("conn"); }
    void onConnectionStatusUpdated(qor::EServiceGroupType, bool) override { Note("group"); }
    void onWorldwideRoadMapSupportDisabled(EReason) override { Note("disabled"); }
    void onWorldwideRoadMapSupportStatus(EStatus) override { Note("status"); }
    void onAvailableContentUpdate(int contentType, EStatus) override { Note("content" + std::to_string(contentType)); }
    bool isResourcesUpdateAllowed() override { return Note("query"), false; }

private:
    void Note(const std::string& what)
    {
        m_pJournal->push_back(what + (qorImpl::IsApiThread() ? "@api" : "@worker"));
    }
    Journal* m_pJournal;
};

TEST_F(NotifierThreadsTest, OffboardRelayFromAWorker)
{
    Journal journal;
    ThreadNotingOffboard app(&journal);
    const qorImpl::OffboardListener relay{qor::Listener<qor::IOffboardListener>(&app)};
    bool allowed = true;
    std::thread worker([&relay, &allowed]() {
        relay.OnAvailableContentUpdate(1, qor::IOffboardListener::EUpToDate);
        relay.OnConnectionStatusUpdate(true);
        relay.OnAvailableContentUpdate(2, qor::IOffboardListener::EUpToDate);
        relay.OnConnectionStatusUpdate(qor::EMapDataService, true);
        relay.OnWorldwideRoadMapSupportDisabled(qor::IOffboardListener::ENoSubscription, false);
        relay.OnWorldwideRoadMapSupportStatus(qor::IOffboardListener::EUpToDate);
        allowed = relay.IsResourcesUpdateAllowed();
    });
    worker.join();
    EXPECT_FALSE(allowed);
    EXPECT_EQ(journal, (Journal{"conn@worker", "group@worker", "disabled@worker", "query@worker"}));
    Tick();
    EXPECT_EQ(journal, (Journal{"conn@worker", "group@worker", "disabled@worker", "query@worker", "content1@api",
                                "content2@api", "status@api"}));
}

} // namespace
