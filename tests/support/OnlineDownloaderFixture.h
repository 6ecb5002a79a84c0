#pragma once
// For the downloaders of online provider data against the loopback server: a running platform
// with the test HTTP host (whose authorization line a test sets), the data provider controller
// with its data location, a fake services locator and the server. The pool's requests are
// cancelled, and waited for, before the rest goes.
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"
#include "support/HttpHostHooks.h"
#include "support/HttpTestServer.h"
#include "support/PlatformFixture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

// The bytes of a reported stream from its position to its end.
inline std::string StreamRest(const pz::BinMem& m)
{
    pz::BinMem& mem = const_cast<pz::BinMem&>(m);
    const long at = mem.Tell();
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()) + at, size_t(mem.GetSize() - at));
}
// The whole content of a request body.
inline std::string StreamBytes(const pz::shared_ptr<pz::BinMem>& m)
{
    return std::string(reinterpret_cast<const char*>(m->GetBuffer()), size_t(m->GetSize()));
}

// Counts the requests the pool announces to a transfer hook and keeps their request details.
class CountingTransfer : public pz::HTTPConnectionPool::ITransfer {
public:
    void NewRequest() override { ++m_nRequests; }
    void NewRequestData(uint32) override {}
    void NewResponseData(uint32) override {}
    void NewRequestInfo(size_t, uint32, size_t, const char*, const char* details) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Details.push_back(details ? details : "");
    }
    void NewResponseInfo(size_t, uint32, size_t, size_t, size_t, const char*, uint32, const char*) override {}
    std::vector<std::string> Details() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Details;
    }
    std::atomic<int> m_nRequests{0};

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Details;
};

class OnlineDownloaderTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pHost = std::make_unique<ScopedHttpHost>();
        m_pLocator = std::make_unique<ScopedFakeLocator>();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        ASSERT_EQ(dp::CDataProviderController::GetInstance(), m_pController.get());
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override
    {
        EndRequests();
        m_pController.reset();
        m_pLocator.reset();
        m_pHost.reset();
        dp::CDataLocation::SetForeignDatabaseAddress(pz::StringA());
        PlatformTest::TearDown();
    }
    // Stops the server and cancels every request of the pool, waiting for the running ones.
    void EndRequests()
    {
        m_Server.Stop();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
    }
    FakeLocator& Locator() { return m_pLocator->Locator(); }
    HttpHostHooks& Host() { return m_pHost->Get(); }
    dp::CDataProviderController::IDataLocation& Location() { return *m_pController->GetDataLocation(); }
    void Register(uint32 requestType) { pz::HTTPConnectionPool::Instance()->RegisterRequestType(requestType); }
    // An external service entry for the pair, both URLs under the server.
    void RegisterExternal(uint32 type, uint32 param, const std::string& first, const std::string& second = "")
    {
        Location().AddExternalServiceUrl(type, param, pz::StringW(first.c_str()), pz::StringW(second.c_str()),
                                         dp::eForeignQtreeNone, true);
    }

    ScopedFakeMapCache m_MapCache;
    std::unique_ptr<ScopedHttpHost> m_pHost;
    std::unique_ptr<ScopedFakeLocator> m_pLocator;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    HttpTestServer m_Server;
};

} // namespace qortest
