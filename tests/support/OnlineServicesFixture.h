#pragma once
// A running platform on a clock the test moves, with one online services controller whose
// services endpoint and relay are a loopback server (the list path silent unless a test scripts
// it), and journals of what the application and the SDK settings hear.
#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include <API/OffboardListener.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qortest {

using OnlineJournal = std::vector<std::string>;

// The application's offboard listener: connection and token events into a journal; at each
// connection report it also runs m_OnConnection.
class JournalOffboardListener : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool connected) override
    {
        m_Journal.push_back(std::string("conn") + (connected ? "1" : "0"));
        if (m_OnConnection)
            m_OnConnection();
    }
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    void onApiTokenUpdated() override { m_Journal.push_back("token"); }
    void onApiTokenRejected() override { m_Journal.push_back("rejected"); }

    OnlineJournal m_Journal;
    std::function<void()> m_OnConnection;
};

// The SDK settings' side: each change of a service's availability as "id:0" or "id:1";
// at each it also runs m_OnChange.
class JournalRestrictionListener : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs id, bool available) override
    {
        m_Journal.push_back(std::to_string(id) + (available ? ":1" : ":0"));
        if (m_OnChange)
            m_OnChange();
    }
    OnlineJournal m_Journal;
    std::function<void()> m_OnChange;
};

// A request's end: its result, 1 until it completes.
struct EndingHttpObserver : pz::HttpEngineObserver {
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32 result) override { m_Result = result; }
    std::atomic<int> m_Result{1};
};

class OnlineServicesFixture : public ApiThreadTest {
protected:
    void SetUp() override
    {
        Now() = 1000000000000;
        pz::MultiTimer::SetNowFunc(&Clock);
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_ListServer.Start());
        m_ListServer.Silent("/services_list");
        m_Endpoints.emplace(COnlineServicesController::GetEndpoints());
        COnlineServicesController::TEndpoints loopback;
        loopback.m_servicesUrl = m_ListServer.Url("").c_str();
        loopback.m_relayUrl = m_ListServer.Url("/relay/").c_str();
        COnlineServicesController::SetEndpoints(loopback);
        m_Made = Make();
        m_pOnline = static_cast<COnlineServicesController*>(m_Made.get());
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_App));
    }
    void TearDown() override
    {
        m_Made.reset();
        m_ListServer.Stop();
        COnlineServicesController::SetEndpoints(*m_Endpoints);
        // Its texts live on the platform's heap, which goes below.
        m_Endpoints.reset();
        ApiThreadTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    // The controller the fixture holds; a test may make one of its own kind.
    virtual pz::shared_ptr<IOnlineServicesController> Make() { return IOnlineServicesController::Instance(m_Settings); }
    void Advance(int ms)
    {
        Now() += static_cast<int64_t>(ms) * 1000;
        Tick();
    }
    static size_t Count(const ScopedCaptureLog& log, const std::string& text) { return log.Matching(text).size(); }
    // Index of the first captured line containing text; -1 when none does.
    static int IndexOf(const ScopedCaptureLog& log, const std::string& text)
    {
        const std::vector<LogLine> lines = log.Snapshot();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].text.find(text) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }

    static int64_t& Now()
    {
        static int64_t now = 0;
        return now;
    }
    static int64_t Clock() { return Now(); }

    HttpTestServer m_ListServer;
    // The process's endpoints before the test.
    std::optional<COnlineServicesController::TEndpoints> m_Endpoints;
    JournalRestrictionListener m_Settings;
    JournalOffboardListener m_App;
    pz::shared_ptr<IOnlineServicesController> m_Made;
    COnlineServicesController* m_pOnline = nullptr;
};

} // namespace qortest
