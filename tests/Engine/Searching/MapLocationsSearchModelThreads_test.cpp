// The map datasets' end flags across threads: the offline model's results, written on the search
// worker, are read after the end flag; the online model's end may come from the transfer thread
// while the search object polls.
#include "Engine/Searching/SearchModelFixture.h"
#include "support/Eventually.h"
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>
#include <Engine/Searching/OnlineMapLocationsSearchModel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace MapLocationsSearchModelThreads_test {

using qortest::ScriptedEngine;

class MapModelThreads : public qortest::SearchModelTest {};

TEST_F(MapModelThreads, OfflineResultsAreReadAfterTheEndFlag)
{
    constexpr int kRecords = 200;
    ScriptedEngine::Script().run = [](ScriptedEngine& e) {
        for (int i = 0; i < kRecords; ++i)
            e.Results().m_locations.push_back(qortest::Record(u"Stop", i));
        e.Info().m_hint = 4098;
    };
    for (int round = 0; round < 20; ++round) {
        COfflineMapLocationsSearchModel model(m_Request);
        model.AsyncSearchText(nullptr);
        // The poll of the search object: nothing else is read before the flag.
        while (!model.IsSearchEnded())
            std::this_thread::yield();
        ASSERT_EQ(model.GetCount(), uint32(kRecords));
        TAlgHints hint = 0;
        model.GetHint(hint);
        EXPECT_EQ(hint, 4098u);
        qorImpl::CLandmark landmark;
        uint32 distance = 0;
        model.FillItem(kRecords - 1, landmark, 0xFF, distance);
        EXPECT_EQ(distance, uint32(kRecords - 1));
        ASSERT_TRUE(qortest::Eventually([&] { return model.IsSearchThreadClosed(); }));
    }
}

TEST_F(MapModelThreads, OfflineCancelWaitsForTheRunAndReportsAborted)
{
    std::atomic<bool> running{false}, finished{false};
    ScriptedEngine::Script().run = [&](ScriptedEngine& e) {
        running = true;
        while (!e.IsAborted())
            std::this_thread::yield();
        finished = true;
    };
    COfflineMapLocationsSearchModel model(m_Request);
    model.AsyncSearchText(nullptr);
    ASSERT_TRUE(qortest::Eventually([&] { return running.load(); }));
    EXPECT_FALSE(model.IsSearchThreadClosed());
    model.CancelSearch(17);
    EXPECT_TRUE(finished) << "the run has ended when the cancel returns";
    EXPECT_TRUE(model.IsSearchThreadClosed());
    TAlgErrors error = 0;
    model.GetError(error);
    EXPECT_EQ(error, 11u) << "aborted, whatever error was passed";
}

// All engines share one worker: a run queued behind another's is removed by the cancel and never
// runs, and the search must end all the same, or the search run would wait for it for ever.
TEST_F(MapModelThreads, OfflineCancelOfAQueuedRunEndsTheSearch)
{
    std::atomic<bool> running{false}, release{false};
    ScriptedEngine::Script().run = [&](ScriptedEngine&) {
        running = true;
        while (!release)
            std::this_thread::yield();
    };
    COfflineMapLocationsSearchModel busy(m_Request);
    busy.AsyncSearchText(nullptr);
    ASSERT_TRUE(qortest::Eventually([&] { return running.load(); }));
    ScriptedEngine::Script().run = nullptr;
    COfflineMapLocationsSearchModel queued(m_Request);
    queued.AsyncSearchText(nullptr);
    queued.CancelSearch(0);
    EXPECT_TRUE(queued.IsSearchEnded());
    EXPECT_TRUE(queued.IsSearchThreadClosed());
    TAlgErrors error = 0;
    queued.GetError(error);
    EXPECT_EQ(error, 11u);
    release = true;
    ASSERT_TRUE(qortest::Eventually([&] { return busy.IsSearchEnded(); }));
}

TEST_F(MapModelThreads, OnlineEndFromTheTransferThreadWhileTheOwnerPolls)
{
    CSDKHttpEngine::SetSearchSender([](const TSearchInput*, qorImpl::TOffboardDataTransferStatistics*) { return 0; });
    for (int round = 0; round < 20; ++round) {
        COnlineMapLocationsSearchModel model(nullptr, m_Request);
        ASSERT_TRUE(model.Initialize());
        model.AsyncSearchText(nullptr);
        std::thread transfer([&] { model.CancelWithError(3); });
        while (!model.IsSearchEnded())
            std::this_thread::yield();
        transfer.join();
    }
    CSDKHttpEngine::RemoveSenders();
}

} // namespace MapLocationsSearchModelThreads_test
} // namespace
