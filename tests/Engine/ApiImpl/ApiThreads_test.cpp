#include "support/FakeSdk.h"
#include "support/ApiThreadFixture.h"
#include "support/PlatformFixture.h"
#include <API/String.h>
#include <Engine/ApiImpl/SafeProgressListener.h>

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

} // namespace

// The host hooks' libcurl share asked for by eight transfer threads at once.
#include <Engine/ApiImpl/SDKHooks.h>

namespace {

class HooksThreadsTest : public qortest::PlatformTest {
};

TEST_F(HooksThreadsTest, EightThreadsAskingForTheCurlShareGetOneObject)
{
    for (int round = 0; round < 20; ++round) {
        sdk_internal::CExternalFunctions hooks {qor::Listener<qor::ITimerService>()};
        std::vector<pz::shared_ptr<pz::CurlShareData>> got(8);
        std::vector<std::thread> threads;
        for (auto& slot : got)
            threads.emplace_back([&hooks, &slot]() { slot = hooks.GetCurlShareData(); });
        for (std::thread& t : threads)
            t.join();
        ASSERT_TRUE(got[0]);
        for (const auto& share : got)
            EXPECT_EQ(share.get(), got[0].get());
    }
}

} // namespace
