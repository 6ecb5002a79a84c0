// Contour downloads of a highlight on the loopback server: a download ends in paths; a provider
// that outlives its tool stops its download when it goes, before the buffers the download
// writes into go with it.
#include "support/ApiThreadFixture.h"
#include "support/Eventually.h"
#include "support/FakeLandmark.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/LayerRecordingMapView.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>
#include <Engine/SDK/SDKHttp.h>
#include <PayloadWriter/ContourReplyWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace HighlightContourThreads_test {

using qorImpl::CHighlightDataProvider;
using qorImpl::CInfoToolHighlights;

class OwnLandmark : public qortest::FakeLandmark {
public:
    int getPointerManagement() const override { return 1; }
};

class ContourDownloads : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        m_host = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_server.Start());
        m_online->m_Urls[pz::eOnlineSearch] = m_server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_highlights = std::make_unique<CInfoToolHighlights::THighlights>();
        m_view = std::make_unique<qortest::LayerRecordingMapView>();
        // Two road links.
        payloadwriter::ContourReply reply;
        reply.contours = {{{2}, {10, 1}, {5, -1}}, {{3}, {20, 1, 1}, {5, 0, 1}}};
        const std::string body = payloadwriter::WriteContourReply(reply);
        m_server.Handle("/s/search_maps7", [this, body](const httplib::Request&, httplib::Response& res) {
            if (m_held)
                m_gate.Pass();
            res.status = 200;
            res.set_content(body, "application/octet-stream");
        });
    }
    void TearDown() override
    {
        m_gate.Open();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_server.Stop();
        Tool().DetachAll();
        m_highlights.reset();
        m_view.reset();
        m_sdk.reset();
        m_host.reset();
        m_registry.reset();
        ApiThreadTest::TearDown();
    }
    qorImpl::CInfoTool* ToolAddress() { return reinterpret_cast<qorImpl::CInfoTool*>(&m_toolTag); }
    CInfoToolHighlights Tool() { return CInfoToolHighlights(ToolAddress(), m_view.get(), *m_highlights); }
    // One landmark whose two road links the open map (none here) cannot give.
    bool Activate()
    {
        qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark> list;
        auto* landmark = new OwnLandmark();
        list.ToStd().push_back(qor::Landmark(landmark, qor::AdoptTag{}));
        for (const char* e : {"xq_n_contours = 2", "xq_map_version = 7", "xq_obj_type = 255",
                              "xq_display_box = 0 0 1 1", "xq_contour_IDs = BAMCARAAAAAFAwIBIAAAAA=="})
            landmark->GetExtraInfo().ToStd().push_back(qor::String(e));
        qor::RenderSettings<> settings;
        settings.options = 2;
        return Tool().ActivateHighlight(list, settings, 1);
    }
    size_t Running() { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()); }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> m_host;
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<CInfoToolHighlights::THighlights> m_highlights;
    std::unique_ptr<qortest::LayerRecordingMapView> m_view;
    qortest::Gate m_gate;
    qortest::HttpTestServer m_server;
    bool m_held = false;
    int m_toolTag = 0;
};

TEST_F(ContourDownloads, DownloadedLinksBecomeTwoPaths)
{
    ASSERT_TRUE(Activate());
    const pz::shared_ptr<CHighlightDataProvider> provider = m_highlights->begin()->second;
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return provider->GetContourPaths().size() == 2;
    }));
    EXPECT_EQ(m_view->PathCollection()->GetCount(), 2);
}

// The tool goes first (a layer still holds the provider), then the provider while the server
// holds the reply: the provider's end stops the download, which would otherwise append into the
// freed provider's buffers when the reply comes.
TEST_F(ContourDownloads, ProviderReleasedAfterItsToolStopsItsDownload)
{
    m_held = true;
    ASSERT_TRUE(Activate());
    ASSERT_TRUE(qortest::Eventually([&] { return m_gate.Arrived() == 1; }));
    pz::shared_ptr<CHighlightDataProvider> layerHold = m_highlights->begin()->second;
    Tool().DetachAll();
    m_highlights->clear();
    ASSERT_EQ(Running(), 1u);
    layerHold.reset();
    // The cancel waits out the completion; the engine may take a moment more to leave its
    // transfer. Without the cancel the reply held by the server keeps it running.
    EXPECT_TRUE(qortest::Eventually([&] { return Running() == 0u; })) << "the download outlived its provider";
    m_gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return m_gate.Passed() == 1; }));
    for (int i = 0; i < 5; ++i)
        Tick();
}

} // namespace HighlightContourThreads_test
} // namespace
