// The recorder under a log writer that reports its statuses on a thread of its own, as a writer
// with a camera recorder does: the listeners still hear every change on the API thread, and the
// record after a cut is started on the API thread, never on the writer's.
#include "support/RecorderFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {
namespace RecorderThreads_test {

using esm::datastorage::ELogWriterResponse;
using esm::datastorage::ELogWriterStatus;
using qor::ERecorderStatus;
using qorImpl::RecorderImpl;

// Each start and stop answers at once and reports its status later from a thread of its own.
class ThreadedWriter : public esm::datastorage::ILogWriter {
public:
    struct TJournal {
        std::mutex lock;
        std::vector<std::thread::id> starts; // the threads StartRecording ran on
        std::atomic<int> pushed{0};
        std::atomic<int> reporting{0}; // reports whose thread still runs
    };
    explicit ThreadedWriter(TJournal& journal) : m_journal(journal) {}
    ~ThreadedWriter() override
    {
        // The recorder goes on the thread that held it last, which may be a report's own.
        for (std::thread& thread : m_threads)
            if (thread.get_id() == std::this_thread::get_id())
                thread.detach();
            else
                thread.join();
    }
    bool PushData(pz::shared_ptr<esm::datatypes::IData>) override
    {
        ++m_journal.pushed;
        return true;
    }
    void SetAudioMuted(bool) override {}
    ELogWriterResponse StartRecording() override
    {
        {
            std::lock_guard<std::mutex> guard(m_journal.lock);
            m_journal.starts.push_back(std::this_thread::get_id());
        }
        ReportLater(ELogWriterStatus::Recording);
        return ELogWriterResponse::Success;
    }
    ELogWriterResponse PauseRecording() override { return ELogWriterResponse::Error; }
    ELogWriterResponse ResumeRecording() override { return ELogWriterResponse::Error; }
    ELogWriterResponse StopRecording() override
    {
        ReportLater(ELogWriterStatus::Stopped);
        return ELogWriterResponse::Success;
    }
    ELogWriterResponse AddListener(pz::weak_ptr<esm::datastorage::ILogWriterListener> listener) override
    {
        m_listener = listener;
        return ELogWriterResponse::Success;
    }
    ELogWriterResponse RemoveListener(esm::datastorage::ILogWriterListener*) override { return ELogWriterResponse::Success; }
    void AddUserMetadata(const pz::StringA&, const void*, long) override {}
    ELogWriterStatus GetStatus() override { return ELogWriterStatus::Unknown; }
    pz::StringW GetLogPath() override { return pz::StringW(u"/records/threaded.xq"); }

private:
    void ReportLater(ELogWriterStatus status)
    {
        const pz::weak_ptr<esm::datastorage::ILogWriterListener> listener = m_listener;
        std::atomic<int>& reporting = m_journal.reporting;
        ++reporting;
        m_threads.emplace_back([listener, status, &reporting] {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (const pz::shared_ptr<esm::datastorage::ILogWriterListener> strong = listener.lock())
                strong->OnLogWriterStatusChanged(status);
            --reporting;
        });
    }

    TJournal& m_journal;
    pz::weak_ptr<esm::datastorage::ILogWriterListener> m_listener;
    std::vector<std::thread> m_threads;
};

class RecorderThreadsTest : public qortest::RecorderTest {
protected:
    // Ticks and pushes until the recorder is in status, for at most ten seconds.
    bool TickUntil(qor::IRecorder& recorder, ERecorderStatus status)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (recorder.GetStatus() != status) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Tick();
            Push(1);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Ticks until the listener journal holds count events and no report runs, for at most ten
    // seconds: the writer's thread sets the status before it posts the status's notification, and
    // still holds the recorder for a moment after.
    std::vector<std::string> TickForEvents(size_t count)
    {
        std::vector<std::string> events;
        const auto drain = [&] {
            Tick();
            for (std::string& event : m_progress->Take())
                events.push_back(std::move(event));
        };
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((events.size() < count || m_journal.reporting.load() != 0) && std::chrono::steady_clock::now() < end) {
            drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        drain();
        return events;
    }
    ThreadedWriter::TJournal m_journal;
};

TEST_F(RecorderThreadsTest, StatusesFromTheWritersThreadReachTheListenersAndTheRestartOnTheApiThread)
{
    qorImpl::RecorderImpl::LogWriterSeam() = [this](const esm::datastorage::TLogWriterConfiguration&) {
        return pz::shared_ptr<esm::datastorage::ILogWriter>(pz::make_shared<ThreadedWriter>(m_journal));
    };
    auto config = Config();
    config->chunkDurationSeconds = 1;
    RecorderImpl& recorder = Make(config);
    // The listener journal is read on this thread only: the notifications must come here.
    ASSERT_EQ(recorder.StartRecording(), 0);
    ASSERT_TRUE(TickUntil(recorder, ERecorderStatus::Recording));
    m_nowMs += 1500;
    ASSERT_TRUE(Push());
    ASSERT_EQ(recorder.GetStatus(), ERecorderStatus::Restarting);
    ASSERT_TRUE(TickUntil(recorder, ERecorderStatus::Recording));
    recorder.StopRecording();
    ASSERT_TRUE(TickUntil(recorder, ERecorderStatus::Stopped));
    const std::vector<std::string> events = TickForEvents(9);
    EXPECT_EQ(m_journal.reporting.load(), 0);
    {
        std::lock_guard<std::mutex> guard(m_journal.lock);
        ASSERT_EQ(m_journal.starts.size(), 2u);
        for (const std::thread::id& id : m_journal.starts)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_GT(m_journal.pushed.load(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"status 2", "status 3", "status 4", "complete 0 /records/threaded.xq",
                                                "status 2", "status 3", "status 1", "complete 0 /records/threaded.xq",
                                                "status 0"}));
    ReleaseRecorder();
}

} // namespace RecorderThreads_test
} // namespace
