/*
 * Records engine callbacks for a test to inspect and sets up the surroundings an engine needs.
 * Callbacks arrive on the transfer thread and append short texts such as "status 200" under a
 * mutex; the test thread reads copies or blocks on the condition variable until a result is there.
 * The fixture starts the platform, then the host, then the log capture, and ends them in reverse.
 * Its Get ties both together: it starts a request, waits for the observer's result and then for
 * the engine to become idle.
 */
#pragma once
// What the engine tests share: a listener that records every call in order and can be waited
// on, and a fixture with a running platform, the test host and a log capture.
#include "../../../../Src/Platform/Src/Internet/Impl/CurlHttpEngine.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HttpHostHooks.h"
#include "support/HttpTestServer.h"
#include "support/PlatformFixture.h"
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

// Goes through c_str(), so a string with an embedded zero byte is cut there.
inline pz::StringA A(const std::string& s) { return pz::StringA(s.c_str()); }

// The mutex guards the private members. The public ones are read without it, so settings must not
// change during a transfer and the counters are to be read after it.
class RecordingObserver : public pz::HttpEngineObserver {
public:
    // Marks "no result yet", so it must differ from every result a test expects.
    static constexpr int32 kNoResult = 12345;

    void StatusCodeReceived(long status) override { Note("status " + std::to_string(status)); }
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back("header " + std::to_string(header.GetStatusCode()));
        m_HeaderLocation = header.GetFieldValue("LOCATION").GetString();
    }
    int32 HttpDataReceived(const signed char* data, uint32 count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Consecutive pieces count as one event: "hel" and "lo" give a single "data" and the body
        // "hello". Expected event lists therefore do not depend on how the body is split.
        if (m_Events.empty() || m_Events.back() != "data")
            m_Events.push_back("data");
        m_Body.append(reinterpret_cast<const char*>(data), count);
        return m_nDataResult;
    }
    void HttpRequestCompleted(int32 result) override
    {
        // The hook is copied under the lock but called outside it. It may call back into this
        // observer, and locking the same std::mutex twice on one thread would deadlock.
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Events.push_back("completed " + std::to_string(result));
            // Visible before the hook has run, so WaitResult can return while the hook is still
            // working. Get covers this by also waiting for the idle engine.
            m_nResult = result;
            hook = m_OnCompleted;
        }
        if (hook)
            hook();
        m_Cv.notify_all();
    }
    void HttpFinished(int32 result, bool, const char*) override
    {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Events.push_back("finished " + std::to_string(result));
            hook = m_OnFinished;
        }
        if (hook)
            hook();
        m_Cv.notify_all();
    }
    pz::THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message) override
    {
        // The base call comes first; the returned flags carry m_bFinish, which a test sets when it
        // expects HttpFinished.
        HttpEngineObserver::_HttpRequestCompletedEx(result, message);
        return pz::THttpFinishFlags(m_bFinish, false);
    }
    void TransferStatistics(uint32 up, uint32 down, uint32, uint32, float, int32 code) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nUp = up;
        m_nDown = down;
        m_Events.push_back("statistics " + std::to_string(code));
    }
    uint32 SentHeaderCount() const override { return static_cast<uint32>(m_SentHeaders.size()); }
    // The index is not checked; it has to stay below SentHeaderCount().
    pz::StringA SentHeader(uint32 i) const override { return pz::StringA(m_SentHeaders[i].c_str()); }
    bool Verbose() const override { return m_bVerbose; }

    // The result once HttpRequestCompleted came (kNoResult when it did not within ms).
    int32 WaitResult(int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The predicate covers a completion that came before the wait as well as spurious
        // wake-ups.
        m_Cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_nResult != kNoResult; });
        return m_nResult;
    }
    // Waits until an event equal to what was recorded.
    bool WaitEvent(const std::string& what, int ms = 20000)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // The condition variable is notified by HttpRequestCompleted and HttpFinished, so an event
        // from another callback may be noticed only at one of those or at the timeout.
        return m_Cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (const std::string& e : m_Events)
                if (e == what)
                    return true;
            return false;
        });
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Body;
    }
    int32 Result() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nResult;
    }
    // Needed before an observer is reused with WaitResult, which otherwise returns the previous
    // result at once. Settings, hooks and counters stay as they are.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.clear();
        m_Body.clear();
        m_nResult = kNoResult;
    }
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(what);
    }

    // Set before the request starts.
    int32 m_nDataResult = 0;
    bool m_bFinish = false;
    bool m_bVerbose = false;
    std::vector<std::string> m_SentHeaders;
    std::function<void()> m_OnCompleted;
    std::function<void()> m_OnFinished;
    // Read after completion.
    std::string m_HeaderLocation;
    uint32 m_nUp = 0;
    uint32 m_nDown = 0;

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::vector<std::string> m_Events;
    std::string m_Body;
    int32 m_nResult = kNoResult;
};

// A running platform with the test host and a log capture; engines are made in the tests and
// must be gone before TearDown.
class HttpEngineFixture : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pHost.reset(new ScopedHttpHost);
        m_pLog.reset(new ScopedCaptureLog(0));
    }
    void TearDown() override
    {
        // This setting is static and would otherwise carry over from one test into the next.
        pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(nullptr);
        m_pLog.reset();
        m_pHost.reset();
        PlatformTest::TearDown();
    }
    HttpHostHooks& Host() { return m_pHost->Get(); }
    ScopedCaptureLog& Logs() { return *m_pLog; }
    // Lines containing needle, taken while no transfer runs.
    size_t CountLogs(const std::string& needle) const { return m_pLog->Matching(needle).size(); }
    bool AnyLogContains(const std::string& needle) const { return !m_pLog->Matching(needle).empty(); }

    // One GET to completion; waits until the engine is free again.
    int32 Get(pz::HttpEngine& engine, const std::string& url, RecordingObserver& observer, long range = 0)
    {
        int32 r = engine.GetRequest(pz::StringA(url.c_str()), observer, range);
        // A refused request brings no completion, so waiting here would last the full 20 seconds.
        if (r != 0)
            return r;
        r = observer.WaitResult();
        // The result is recorded while the engine is still busy; without this wait an immediate
        // next request could be refused with -10.
        Eventually([&] { return !engine.IsBusy(); });
        return r;
    }

    std::unique_ptr<ScopedHttpHost> m_pHost;
    std::unique_ptr<ScopedCaptureLog> m_pLog;
};

} // namespace qortest
