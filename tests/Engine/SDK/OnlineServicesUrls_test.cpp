#include "support/CaptureLog.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <API/String.h>
#include <Engine/SDK/OnlineServicesController.h>

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesUrls_test {

using Probe = COnlineServicesControllerProbe;
using C = COnlineServicesController;

class ServiceUrls : public qortest::OnlineServicesFixture {
protected:
    // Connected with a valid list of these services.
    void Listed(const std::vector<std::pair<pz::TServicesIDs, std::vector<std::string>>>& services)
    {
        m_pOnline->SetAllowConnection(true);
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        Probe::SetServices(*m_pOnline, services);
    }
    std::string Url(pz::TServicesIDs id, bool logIfMissing = false)
    {
        const pz::shared_ptr<const pz::StringA> url = m_pOnline->GetServiceURL(id, logIfMissing);
        return url ? url->GetString() : "<none>";
    }
    std::vector<std::string> Urls(pz::TServicesIDs id)
    {
        pz::vector<pz::StringA> urls;
        m_pOnline->GetServiceURLs(id, urls);
        std::vector<std::string> texts;
        for (const pz::StringA& url : urls)
            texts.push_back(url.GetString());
        return texts;
    }
    // The list requests the loopback server has seen so far.
    size_t ListRequests() { return m_ListServer.RequestCount(); }
    // Moves the clock by ms and ticks until the server has seen n list requests, or a few seconds.
    bool RefreshedAfter(int ms, size_t n)
    {
        Advance(ms);
        return qortest::Eventually([&] {
            Tick();
            return ListRequests() >= n;
        });
    }
};

TEST_F(ServiceUrls, NothingWhileDisconnected)
{
    Listed({{pz::eRouting, {"https://r1"}}});
    m_pOnline->SetCustomServiceUrl(pz::eTraffic, "https://custom");
    m_pOnline->onNetworkFailed(-23);
    EXPECT_EQ(Url(pz::eRouting), "<none>");
    EXPECT_EQ(Url(pz::eTraffic), "<none>");
    EXPECT_TRUE(Urls(pz::eRouting).empty());
    EXPECT_TRUE(m_pOnline->ExistServiceURL(pz::eRouting)) << "the connection is not looked at";
}

TEST_F(ServiceUrls, OneEntryAlwaysAndSeveralStickUntilTheyFail)
{
    Listed({{pz::eRouting, {"https://r1"}}, {pz::eOnlineSearch, {"https://s1", "https://s2", "https://s3"}}});
    EXPECT_EQ(Url(pz::eRouting), "https://r1");
    EXPECT_EQ(Probe::ChosenUrl(*m_pOnline, pz::eRouting), 0);
    const std::string first = Url(pz::eOnlineSearch);
    const int32 chosen = Probe::ChosenUrl(*m_pOnline, pz::eOnlineSearch);
    ASSERT_GE(chosen, 0);
    EXPECT_EQ(first, "https://s" + std::to_string(chosen + 1));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Url(pz::eOnlineSearch), first);
    EXPECT_EQ(Urls(pz::eOnlineSearch), (std::vector<std::string>{"https://s1", "https://s2", "https://s3"}));
}

// A custom URL wins over the list and over a rejected token; the list's own answers ignore it.
TEST_F(ServiceUrls, CustomUrlsAndTokenAcceptance)
{
    Listed({{pz::eRouting, {"https://r1"}}});
    m_pOnline->SetCustomServiceUrl(pz::eRouting, "https://mine");
    m_pOnline->SetCustomServiceUrl(pz::eTraffic, "https://traffic");
    EXPECT_EQ(Url(pz::eRouting), "https://mine");
    EXPECT_EQ(Url(pz::eTraffic), "https://traffic");
    EXPECT_EQ(Urls(pz::eRouting), std::vector<std::string>{"https://r1"});
    EXPECT_TRUE(Urls(pz::eTraffic).empty());
    EXPECT_FALSE(m_pOnline->ExistServiceURL(pz::eTraffic));
    // Acceptance 2: a withdrawn application token.
    const qor::String token("app");
    m_pOnline->SetApiToken(token.getConst());
    m_pOnline->SetApiToken(nullptr);
    ASSERT_EQ(Probe::TokenState(*m_pOnline).second, 2);
    EXPECT_EQ(Url(pz::eRouting), "https://mine");
    EXPECT_EQ(Url(pz::eTraffic), "https://traffic");
    EXPECT_EQ(Url(pz::eOnlineSearch), "<none>");
    EXPECT_EQ(Urls(pz::eRouting), std::vector<std::string>{"https://r1"});
    EXPECT_FALSE(m_pOnline->ExistServiceURL(pz::eRouting));
    m_pOnline->SetCustomServiceUrl(pz::eRouting, nullptr);
    EXPECT_EQ(Url(pz::eRouting), "<none>");
    m_pOnline->SetCustomServiceUrl(pz::eTraffic, "https://replaced");
    EXPECT_EQ(Url(pz::eTraffic), "https://replaced");
}

TEST_F(ServiceUrls, AMissingServiceLogsAndRefreshesLater)
{
    Listed({{pz::eRouting, {"https://r1"}}});
    const size_t before = ListRequests();
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Url(pz::eTraffic, false), "<none>");
        EXPECT_TRUE(log.Matching("No service").empty());
        EXPECT_EQ(Url(pz::eTraffic, true), "<none>");
        const auto lines = log.Matching("No service 5 URL !");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    }
    Advance(4999);
    EXPECT_EQ(ListRequests(), before);
    EXPECT_TRUE(RefreshedAfter(1, before + 1));
}

TEST_F(ServiceUrls, InvalidationDropsOnlyTheChosenUrl)
{
    Listed({{pz::eOnlineSearch, {"https://s1:8080", "https://s2:8080", "https://s3:8080"}}});
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
    Probe::SetChosenUrl(*m_pOnline, pz::eOnlineSearch, 1);
    {
        qortest::ScopedCaptureLog log;
        // Another URL's failure: logged, the tag forgotten, nothing removed.
        m_pOnline->InvalidateServiceURL("https://s1:8080", pz::eOnlineSearch);
        EXPECT_EQ(log.Matching("> 6, https://s1:8080").size(), 1u);
    }
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), C::kInitialIfNoneMatch);
    EXPECT_EQ(Url(pz::eOnlineSearch), "https://s2:8080");
    // The host text of the failed request, not the full URL, names the entry.
    m_pOnline->InvalidateServiceURL("https://s2:8080", pz::eOnlineSearch);
    EXPECT_EQ(Urls(pz::eOnlineSearch), (std::vector<std::string>{"https://s1:8080", "https://s3:8080"}));
    EXPECT_EQ(Probe::ChosenUrl(*m_pOnline, pz::eOnlineSearch), -1);
    const std::string next = Url(pz::eOnlineSearch);
    EXPECT_TRUE(next == "https://s1:8080" || next == "https://s3:8080") << next;
    // Not chosen yet: nothing to drop.
    Probe::SetChosenUrl(*m_pOnline, pz::eOnlineSearch, -1);
    m_pOnline->InvalidateServiceURL("https://s1:8080", pz::eOnlineSearch);
    EXPECT_EQ(Urls(pz::eOnlineSearch).size(), 2u);
}

TEST_F(ServiceUrls, AnEmptiedListRefreshesLater)
{
    Listed({{pz::eRouting, {"https://r1"}}});
    const size_t before = ListRequests();
    EXPECT_EQ(Url(pz::eRouting), "https://r1");
    m_pOnline->InvalidateServiceURL("https://r1", pz::eRouting);
    EXPECT_EQ(Url(pz::eRouting), "<none>");
    EXPECT_FALSE(m_pOnline->ExistServiceURL(pz::eRouting));
    Advance(4999);
    EXPECT_EQ(ListRequests(), before);
    EXPECT_TRUE(RefreshedAfter(1, before + 1));
}

TEST_F(ServiceUrls, InvalidationWhileDisconnectedOrUnlistedDoesNothing)
{
    Listed({{pz::eRouting, {"https://r1"}}});
    EXPECT_EQ(Url(pz::eRouting), "https://r1");
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
    qortest::ScopedCaptureLog log;
    m_pOnline->InvalidateServiceURL("https://r1", pz::eTraffic);
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"abc\"");
    Probe::SetState(*m_pOnline, C::Disconnected);
    m_pOnline->InvalidateServiceURL("https://r1", pz::eRouting);
    EXPECT_EQ(Urls(pz::eRouting).size(), 0u) << "disconnected";
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    EXPECT_EQ(Urls(pz::eRouting), std::vector<std::string>{"https://r1"});
    EXPECT_TRUE(log.Matching("https://r1").empty());
}

// The pool's host key: a relayed URL keeps the relayed host; the key of a key is itself.
class RelayHostNames : public qortest::OnlineServicesFixture {
protected:
    pz::shared_ptr<IOnlineServicesController> Make() override
    {
        COnlineServicesController::TEndpoints endpoints = COnlineServicesController::GetEndpoints();
        endpoints.m_relayUrl = "https://relay.test/";
        COnlineServicesController::SetEndpoints(endpoints);
        return IOnlineServicesController::Instance(m_Settings);
    }
};

TEST_F(RelayHostNames, RelayedUrlsKeepTheRelayedHost)
{
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://relay.test/maps.example:443/v1/tiles?x=1", "https://relay.test/maps.example:443"},
        {"https://relay.test/maps.example:443", "https://relay.test/maps.example:443"},
        {"https://relay.test/", "https://relay.test/"},
        {"https://maps.example:443/v1/tiles", "https://maps.example:443"},
        {"http://relay.test/maps.example/v1", "http://relay.test"},
        {"https://maps.example", "https://maps.example"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const pz::StringA host = m_pOnline->GetHostName(c.url);
        EXPECT_STREQ(host.GetString(), c.host);
        EXPECT_STREQ(m_pOnline->GetHostName(host.GetString()).GetString(), c.host);
    }
}

} // namespace OnlineServicesUrls_test
} // namespace
