#pragma once
// The business-information client against a loopback service over HTTPS, with a second, plain
// host for photos elsewhere; the encyclopaedia fixture's data path gives it its own photo cache.
#include "../WikiInfoImpl/WikiImagesFixture.h"
#include "support/YelpAnswers.h"
#include <Engine/ApiImpl/YelpInfoImpl/YelpInfo.h>

namespace qortest {

class YelpTest : public WikiImagesTest {
protected:
    static constexpr const char* kSearch = "/v3/businesses/search";
    static constexpr const char* kDetails = "/v3/businesses/biz-1";

    void SetUp() override
    {
        WikiImagesTest::SetUp();
        ASSERT_TRUE(m_Api.Start());
        ASSERT_TRUE(m_Photos.Start());
        m_SavedEndpoint = std::move(pz::YELP_API_ENDPOINT);
        m_SavedToken = std::move(pz::YELP_API_TOKEN);
        pz::YELP_API_ENDPOINT = m_Api.Url("").c_str();
        pz::YELP_API_TOKEN = YelpToken().c_str();
        m_pYelp = std::make_unique<qorImpl::CYelpInfo>();
        m_pLandmark = std::make_unique<qorImpl::CLandmark>();
        SetPosition(*m_pLandmark, 52.5, 13.25);
        AddExtra(*m_pLandmark, "xq_wiki_native_name = Café Nord");
    }
    void TearDown() override
    {
        m_Held.Open();
        m_pYelp.reset();
        // Its strings go back to the SDK, which the base fixture takes down.
        m_pLandmark.reset();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_Api.Stop();
        m_Photos.Stop();
        pz::YELP_API_ENDPOINT = std::move(m_SavedEndpoint);
        pz::YELP_API_TOKEN = std::move(m_SavedToken);
        WikiImagesTest::TearDown();
    }
    // The search answering biz-1 and its details with photos on both hosts.
    void ServeBusiness(const std::string& details)
    {
        m_Api.Reply(kSearch, 200, YelpSearchAnswer({"biz-1"}), {}, "application/json");
        m_Api.Reply(kDetails, 200, details, {}, "application/json");
    }
    std::string PhotosDetails(const std::string& rating = "4.5")
    {
        return YelpDetailsAnswer("Nord", {"1 Main St", "Berlin"}, rating,
                                 {m_Photos.Url("/bphoto/AbC123/o.jpg"), "https://p.test/nophoto.jpg",
                                  m_Api.Url("/bphoto/Own/o.jpg")});
    }
    int Ask(WikiProgress& progress)
    {
        return m_pYelp->RequestInfo(m_pLandmark.get(), qor::Listener<qor::IProgressListener>(&progress));
    }
    int Photo(WikiProgress& progress, icon::CProtofileIcon& icon, int index)
    {
        return m_pYelp->RequestImage(qor::Listener<qor::IProgressListener>(&progress), icon, index);
    }
    // Ticks until progress heard anything; 16 MiB over TLS take a while under the sanitizers.
    bool Hears(const WikiProgress& progress)
    {
        return Eventually(
            [&] {
                Tick();
                return !progress.Events().empty();
            },
            60000);
    }
    // A completed business with three photo addresses, two of them listed.
    void Complete()
    {
        ServeBusiness(PhotosDetails());
        WikiProgress& progress = NewProgress();
        ASSERT_EQ(Ask(progress), 0);
        ASSERT_TRUE(Completes(progress));
        ASSERT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    }

    HttpTestServer m_Api{ServerTls::eTrusted};
    HttpTestServer m_Photos{ServerTls::ePlain};
    std::unique_ptr<qorImpl::CLandmark> m_pLandmark;
    Gate m_Held;
    pz::StringA m_SavedEndpoint, m_SavedToken;
    std::unique_ptr<qorImpl::CYelpInfo> m_pYelp;
};

} // namespace qortest
