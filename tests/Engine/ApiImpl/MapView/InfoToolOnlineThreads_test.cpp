// The info tool's online lookups over the loopback server: the SDK HTTP engine's real requests
// and completions, posted back from the pool's transfer thread, reach the selection and the hover
// listener.
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/InfoToolLabelsFixture.h"
#include "support/SDKHttpRecorders.h"

#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/OnlineServicesController.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace InfoToolOnlineThreads_test {

using qortest::Heard;

class InfoToolOnline : public qortest::InfoToolLabelsTest {
protected:
    void SetUp() override
    {
        InfoToolLabelsTest::SetUp();
        // The real requests, to the search URL of the loopback server.
        CSDKHttpEngine::RemoveSenders();
        sdk_internal::TCollection* registry = sdk_internal::TCollection::Get();
        ASSERT_NE(registry, nullptr);
        IOnlineServicesController::SetCreateCallback([](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) {
            return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<qortest::FakeOnlineServices>());
        });
        registry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        auto* online = static_cast<qortest::FakeOnlineServices*>(registry->m_pSettings->GetOnlineServices());
        ASSERT_NE(online, nullptr);
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_server.Start());
        online->m_Urls[pz::eOnlineSearch] = m_server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
        m_node = std::make_unique<dp::CNodeDataProvider::CNodeTile>(dp::TTileId(qortest::LandmarkTileReader::Tile()));
    }
    void TearDown() override
    {
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        EXPECT_TRUE(qortest::Eventually(
            [] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; }));
        m_gate.Open();
        m_server.Stop();
        if (m_realView)
            m_tool->Swap(m_realView);
        m_realView.reset();
        m_tool.reset();
        m_labelItems.clear();
        m_data.reset();
        m_country.reset();
        m_node.reset();
        m_pHost.reset();
        InfoToolLabelsTest::TearDown();
    }
    // Ticks until the journal holds n entries (or gives up).
    bool HeardAtLeast(size_t n)
    {
        return qortest::Eventually([&] {
            Tick();
            return m_heard.size() >= n;
        });
    }

    qortest::Gate m_gate; // outlives the server's handlers
    qortest::HttpTestServer m_server;
    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    std::unique_ptr<dp::CNodeDataProvider::CNodeTile> m_node;
    std::unique_ptr<dp::CNodeDataProvider::CNodeTile::CNodeData> m_data;
    std::unique_ptr<dp::CCountryDataProvider::CCountryData> m_country;
    std::vector<std::unique_ptr<ILabelItem>> m_labelItems;
};

// A point of interest the open map does not hold in detail: asked of the search service, it
// arrives with a second pair of notices.
TEST_F(InfoToolOnline, ASelectedNodeArrivesFromTheSearchService)
{
    qortest::LabelsView& view = Attach();
    m_server.Reply("/s/search_maps7", 200, qortest::SDKNamedReply("Museum"), {}, "application/octet-stream");
    m_data = std::make_unique<dp::CNodeDataProvider::CNodeTile::CNodeData>(m_node.get());
    m_data->m_drawNode = m_map->Node(11, {int32(m_map->AddName(u"Hut"))});
    m_data->m_drawNode.m_bDetailed = false;
    m_data->m_drawNode.m_Pos = pz::Vec2<int>(-5, -5); // outside the written tile
    m_labelItems.push_back(std::make_unique<qortest::TestLabel>(u"Hut", pz::Vec2<int>(1, 2), m_data.get()));
    view.labels = {{m_labelItems.back().get(), 1, 3}};
    Tool().Select();
    EXPECT_EQ(m_heard, Heard{"selection"});
    EXPECT_EQ(Tool().GetLmkSelection().GetCount(), 0);
    m_heard.clear();
    ASSERT_TRUE(HeardAtLeast(2));
    EXPECT_EQ(m_heard, (Heard{"selection", "landmarks Museum"}));
    EXPECT_EQ(m_server.RequestCount(), 1);
}

// A hovered country the open map does not know: the listener hears the search service's answer.
TEST_F(InfoToolOnline, AHoveredCountryArrivesFromTheSearchService)
{
    qortest::LabelsView& view = Attach();
    m_server.Reply("/s/search_maps7", 200, qortest::SDKNamedReply("Austria"), {}, "application/octet-stream");
    m_country = std::make_unique<dp::CCountryDataProvider::CCountryData>();
    m_labelItems.push_back(std::make_unique<qortest::TestLabel>(u"Osterreich", pz::Vec2<int>(1, 2), m_country.get()));
    view.labels = {{m_labelItems.back().get(), 1, 8}};
    EXPECT_EQ(Tool().HighlightHoveredMapLabel(400, 300, true), 0);
    EXPECT_EQ(m_heard, Heard{"on Osterreich"});
    m_heard.clear();
    ASSERT_TRUE(HeardAtLeast(1));
    EXPECT_EQ(m_heard, Heard{"hovered landmark Austria"});
}

// A hover without notice only forgets that a lookup is pending: the next Select cancels nothing
// and the lookup still tells. Forgotten by no one, the Select cancels it and nothing is told.
TEST_F(InfoToolOnline, OnlyAPendingLookupIsCancelledByTheNextSelect)
{
    qortest::LabelsView& view = Attach();
    // Each answer waits for the test: a lookup cannot be over before the Select that follows it,
    // however slow the machine is between the two.
    m_server.Handle("/s/search_maps7", [this](const httplib::Request&, httplib::Response& res) {
        m_gate.Pass();
        res.set_content(qortest::SDKNamedReply("Austria"), "application/octet-stream");
    });
    m_country = std::make_unique<dp::CCountryDataProvider::CCountryData>();
    m_labelItems.push_back(std::make_unique<qortest::TestLabel>(u"Osterreich", pz::Vec2<int>(1, 2), m_country.get()));
    for (bool forget : {true, false}) {
        SCOPED_TRACE(forget);
        view.labels = {{m_labelItems.back().get(), 1, 8}};
        EXPECT_EQ(Tool().HighlightHoveredMapLabel(400, 300, true), 0);
        if (forget) {
            EXPECT_EQ(Tool().HighlightHoveredMapLabel(400, 300, false), 0);
        }
        view.labels.clear();
        Tool().Select();
        m_heard.clear();
        m_gate.Release();
        if (forget) {
            ASSERT_TRUE(HeardAtLeast(1));
            EXPECT_EQ(m_heard, Heard{"hovered landmark Austria"});
            continue;
        }
        // Longer than the answer, released now, takes: a cancelled lookup tells nothing.
        EXPECT_FALSE(qortest::Eventually(
            [&] {
                Tick();
                return !m_heard.empty();
            },
            800));
        EXPECT_EQ(m_heard, Heard{});
    }
}

} // namespace InfoToolOnlineThreads_test
} // namespace
