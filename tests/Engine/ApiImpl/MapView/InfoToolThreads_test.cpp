// The info tool's cancel of its pending online landmark lookup, over a loopback search service
// that never answers: the next Select ends the lookup before it gathers anything.
#include "support/ApiThreadFixture.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpTestServer.h"
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace qorImpl {
// Marks the tool as having a lookup in flight, as starting one does.
class CInfoToolProbe {
public:
    static void SetRequestPending(CInfoTool& tool, bool pending) { tool.m_requestPending = pending; }
    static bool RequestPending(const CInfoTool& tool) { return tool.m_requestPending; }
};
} // namespace qorImpl

namespace {
namespace InfoToolThreads_test {

using qorImpl::CInfoTool;
using qorImpl::CInfoToolProbe;

class InfoToolLookup : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        qortest::FakeOnlineServices* online = m_registry->UseOnlineServices();
        ASSERT_NE(online, nullptr);
        m_host = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_server.Start());
        m_server.Silent("/s/search_maps7");
        online->m_Urls[pz::eOnlineSearch] = m_server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
    }
    void TearDown() override
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_server.Stop();
        m_host.reset();
        m_registry.reset();
        ApiThreadTest::TearDown();
    }
    // A search-service lookup under tag, held by the silent server; its result cell.
    pz::shared_ptr<int32> Lookup(unsigned long tag)
    {
        auto result = pz::make_shared<int32>(1);
        const CSDKHttpEngine::TOperationObserver observer(pz::procedure<void>(), pz::procedure<void>(), result);
        EXPECT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(
            1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true, pz::TLanguageCode(), pz::TLanguageCode(),
            pz::shared_ptr<qorImpl::CLandmark>(), tag, nullptr, observer));
        return result;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::ScopedHttpHost> m_host;
    qortest::HttpTestServer m_server;
};

// Only a pending lookup is cancelled, and only the tool's own: another tag's lookup runs on.
TEST_F(InfoToolLookup, SelectCancelsThePendingLookupOfItsOwnTool)
{
    const pz::shared_ptr<CInfoTool> tool = pz::make_shared<CInfoTool>(nullptr);
    const unsigned long own = reinterpret_cast<unsigned long>(tool.get());
    const pz::shared_ptr<int32> mine = Lookup(own);
    const pz::shared_ptr<int32> other = Lookup(own + 1);

    // Not pending: the lookup is left alone.
    tool->Select();
    EXPECT_EQ(*mine, 1);

    CInfoToolProbe::SetRequestPending(*tool, true);
    tool->Select();
    EXPECT_EQ(*mine, -3) << "ended before Select returned";
    EXPECT_EQ(*other, 1);
    EXPECT_FALSE(CInfoToolProbe::RequestPending(*tool));
}

} // namespace InfoToolThreads_test
} // namespace
