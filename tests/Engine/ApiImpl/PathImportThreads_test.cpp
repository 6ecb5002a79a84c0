// The asynchronous path import: a worker of the platform pool reads the track, the API thread
// fills the path and hears every report.
#include "support/FakeSdkTimerFixture.h"
#include "support/Eventually.h"
#include "support/GeoCodecFakes.h"
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Platform/Threads/ThreadsPool.h>

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace PathImportThreads_test {

using qorImpl::CPath;

// Every report with whether it came on the API thread (the test's).
class Reports : public qor::IProgressListener {
public:
    // Reports are flattened to text so that a test can compare their whole order at once.
    void notifyStart(bool hasProgress) override { Add(hasProgress ? "start with progress" : "start"); }
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { Add("progress " + std::to_string(progress)); }
    void notifyComplete(int result, qor::String) override { Add("complete " + std::to_string(result)); }

    // Returns a copy made under the lock, so the caller can compare it even if a report arrives
    // meanwhile.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    bool Done()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // rfind with position 0 tests for the prefix. Only the last event is looked at, so a
        // report arriving after the completion would make this false again.
        return !m_events.empty() && m_events.back().rfind("complete", 0) == 0;
    }
    // Written under the lock and read without it, so tests look at it only once the job is over.
    bool m_offApiThread = false;

private:
    void Add(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(e);
        if (std::this_thread::get_id() != m_api)
            m_offApiThread = true;
    }
    std::mutex m_lock;
    std::vector<std::string> m_events;
    // Set when the object is built, so a Reports must be created on the test's own thread to tell
    // API thread calls from others.
    const std::thread::id m_api = std::this_thread::get_id();
};

class PathImportThreadsTest : public qortest::FakeSdkTimerTest {
protected:
    // Ticks the main timer until the listener heard the completion.
    bool RunUntilDone(Reports& reports)
    {
        // The test thread does nothing but tick here, so reports due on the API thread can only be
        // delivered from inside Tick.
        return qortest::Eventually([&] {
            Tick();
            return reports.Done();
        });
    }
};

// The call returns at once with an empty path; points, waypoints and name arrive only as the timer
// ticks.
TEST_F(PathImportThreadsTest, ThePathIsFilledOnTheApiThreadAfterTheReports)
{
    qortest::GeoCodecFakes codecs;
    // Each point is x, y, altitude and the percentage reached. The two points at 30 must give a
    // single progress report.
    codecs.m_File.trackPoints = {{3200000, 9600000, 12, 30}, {3200320, 9600640, 14, 30}, {3200640, 9601280, 0, 100}};
    Reports reports;
    const qorImpl::CDataBuffer* data = new qorImpl::CDataBuffer("<gpx/>", 6);
    CPath* path = nullptr;
    ASSERT_EQ(CPath::CreateFromTrack(*data, 0, qor::Listener<qor::IProgressListener>(&reports), path), 0);
    ASSERT_NE(path, nullptr);
    // Holds however fast the worker is, because no tick has run yet and the path is filled only on
    // the API thread.
    EXPECT_FALSE(path->IsValid());
    // The job keeps the buffer alive for itself.
    const_cast<qorImpl::CDataBuffer*>(data)->Release();
    ASSERT_TRUE(RunUntilDone(reports));
    EXPECT_EQ(reports.Events(),
              (std::vector<std::string>{"start with progress", "progress 30", "progress 100", "complete 0"}));
    EXPECT_FALSE(reports.m_offApiThread) << "every report reaches the listener on the API thread";
    ASSERT_TRUE(path->IsValid());
    EXPECT_EQ(path->GetCoordinates()->GetCount(), 3);
    EXPECT_NEAR(path->GetCoordinates()->GetItem(1)->GetAltitude(), 14.0, 1e-12);
    // The first and last points become the waypoints, here indexes 0 and 2 of three points.
    ASSERT_EQ(path->GetWayPoints().GetCount(), 2);
    EXPECT_EQ(*path->GetWayPoints().GetItem(0), 0);
    EXPECT_EQ(*path->GetWayPoints().GetItem(1), 2);
    EXPECT_EQ(std::string(path->GetName()->ConvertToString(0, -1)), "GPX Track");
    path->Release();
}

TEST_F(PathImportThreadsTest, AFailureCompletesWithItsResultAndLeavesThePathEmpty)
{
    // The first text fails on its second line, which has one token only. The second is well formed
    // and fails for its format number alone.
    const struct {
        const char* text;
        int format;
        int result;
    } cases[] = {{"48.5;2.25\n12.5\n", 4, -15}, {"48.5;2.25\n48.6;2.35\n", 6, -4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reports reports;
        const qorImpl::CDataBuffer data(c.text, std::char_traits<char>::length(c.text));
        CPath* path = nullptr;
        // Even an unknown format starts the job with 0 here; the failure is told only by the
        // completion.
        ASSERT_EQ(CPath::CreateFromTrack(data, c.format, qor::Listener<qor::IProgressListener>(&reports), path), 0);
        // The listener and the buffer live on the stack, so the completion has to be awaited
        // before the loop turns.
        ASSERT_TRUE(RunUntilDone(reports));
        EXPECT_EQ(reports.Events(),
                  (std::vector<std::string>{"start with progress", "complete " + std::to_string(c.result)}));
        EXPECT_FALSE(reports.m_offApiThread);
        EXPECT_FALSE(path->IsValid());
        // The path was handed out before the job failed, so the caller still has to release it.
        path->Release();
    }
}

TEST_F(PathImportThreadsTest, TheApplicationMayLetGoOfThePathWhileTheJobRuns)
{
    Reports reports;
    const qorImpl::CDataBuffer data("1;2\n3;4\n", 8);
    CPath* path = nullptr;
    ASSERT_EQ(CPath::CreateFromTrack(data, 5, qor::Listener<qor::IProgressListener>(&reports), path), 0);
    // Drops the caller's reference before any tick. The job has its own and must still finish and
    // report success.
    path->Release();
    ASSERT_TRUE(RunUntilDone(reports));
    EXPECT_EQ(reports.Events().back(), "complete 0");
}

TEST_F(PathImportThreadsTest, WithoutAPoolNothingIsKept)
{
    // With the pool gone the job has nowhere to run, so the import must fail at once instead of
    // through the listener.
    pz::ThreadsPool::Instance()->Release();
    Reports reports;
    const qorImpl::CDataBuffer data("1;2\n3;4\n", 8);
    // Preset to a non-null pattern to show that the failing call itself sets the path to null.
    CPath* path = reinterpret_cast<CPath*>(uintptr_t(0x1000));
    EXPECT_EQ(CPath::CreateFromTrack(data, 4, qor::Listener<qor::IProgressListener>(&reports), path), -1);
    EXPECT_EQ(path, nullptr);
    // A few ticks give a report left in the queue the chance to show itself.
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(reports.Events().empty());
    // The path and the job's hold on it are gone: LeakSanitizer sees to that.
}

} // namespace PathImportThreads_test
} // namespace
