#include "support/CaptureLog.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ExternalCredentials_test {

using C = COnlineServicesController;
using Probe = COnlineServicesControllerProbe;
using TCredentials = IOnlineServicesController::TExternalServiceCredentials;
using TCredentialsData = C::TService::TCredentialsServiceData;
using payloadwriter::CredentialsRecord;

CredentialsRecord Record(uint32_t id, std::vector<std::pair<std::string, std::string>> credentials,
                         const char* serviceValue = nullptr)
{
    CredentialsRecord r;
    r.id = id;
    r.credentials = std::move(credentials);
    r.hasServiceValue = serviceValue != nullptr;
    r.serviceValue = serviceValue ? serviceValue : "";
    return r;
}

// The decoded data of the records; null when they do not decode.
pz::shared_ptr<TCredentialsData> Decode(const std::string& bytes)
{
    const auto data = pz::make_shared<TCredentialsData>();
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return C::TCredentialsServiceSpecificDataDecoder::Decode(in, *data) ? data : nullptr;
}

std::string Render(const TCredentialsData& data)
{
    std::string text;
    for (const auto& record : data.m_credentials) {
        text += (text.empty() ? "" : " | ") + std::to_string(record.first) + ":";
        for (const auto& c : record.second)
            text += std::string(" ") + c->m_strValue1.GetString() + "/" + c->m_strValue2.GetString() + "/" +
                    c->m_strServiceValue.GetString();
    }
    return text;
}

std::string Text(const pz::shared_ptr<TCredentials>& c)
{
    return c ? std::string(c->m_strValue1.GetString()) + "/" + c->m_strValue2.GetString() + "/" +
                   c->m_strServiceValue.GetString()
             : "none";
}

TCredentials Credentials(const char* v1, const char* v2, const char* service)
{
    TCredentials c;
    c.m_strValue1 = v1;
    c.m_strValue2 = v2;
    c.m_strServiceValue = service;
    return c;
}

class CredentialsData : public qortest::PlatformTest {};

TEST_F(CredentialsData, GoldenVectorBothWays)
{
    const std::string golden("\x03\x0A\x0D\x08\x07\x12\x06\x0A\x01\x61\x12\x01\x62\x1A\x01\x73\x04", 17);
    EXPECT_EQ(payloadwriter::WriteCredentialsData({Record(7, {{"a", "b"}}, "s")}), golden);
    const auto data = Decode(golden);
    ASSERT_TRUE(data);
    EXPECT_EQ(Render(*data), "7: a/b/s");
    EXPECT_EQ(data->m_nState, 1);
}

TEST_F(CredentialsData, ServiceValuesCarryOverAndIdsRepeat)
{
    const struct {
        const char* name;
        std::vector<CredentialsRecord> records;
        const char* rendered; // null: undecodable
    } cases[] = {
        {"a record without field 3 takes the value before",
         {Record(7, {{"a", "b"}}, "s1"), Record(8, {{"c", "d"}, {"e", "f"}}), Record(9, {{"g", "h"}}, "s2")},
         "7: a/b/s1 | 8: c/d/s1 e/f/s1 | 9: g/h/s2"},
        {"an id twice, the first empty", {Record(7, {}, "s"), Record(7, {{"a", "b"}})}, "7: | 7: a/b/s"},
        {"no service value at all", {Record(5, {{"a", ""}})}, "5: a//"},
        {"a record without its id", {[] { CredentialsRecord r = Record(3, {{"x", "y"}}, "v"); r.hasId = false; return r; }()},
         "0: x/y/v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = Decode(payloadwriter::WriteCredentialsData(c.records));
        ASSERT_TRUE(data);
        EXPECT_EQ(Render(*data), c.rendered);
    }
    const std::string good = payloadwriter::WriteCredentialsData({Record(7, {{"a", "b"}}, "s")});
    EXPECT_FALSE(Decode(good.substr(0, good.size() - 1))) << "cut short";
    EXPECT_FALSE(Decode(std::string("\x03\x08\x07\x04", 4))) << "a record of the wrong wire type";
}

// A table whose credentials service has the data given (in its first URL entry).
class CredentialsChoice : public qortest::OnlineServicesFixture {
protected:
    void TearDown() override
    {
        // It lives on the platform's heap, which goes below.
        m_pData.reset();
        OnlineServicesFixture::TearDown();
    }
    void List(const std::vector<CredentialsRecord>& records, int32 state = 1, int urls = 1)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < urls; ++i)
            entries.push_back("https://x" + std::to_string(i));
        Probe::SetServices(*m_pOnline, {{pz::eExternalServiceCredentials, entries}, {pz::eRouting, {"https://r"}}});
        m_pData = Decode(payloadwriter::WriteCredentialsData(records));
        ASSERT_TRUE(m_pData);
        m_pData->m_nState = state;
        Probe::SetUrlData(*m_pOnline, pz::eExternalServiceCredentials, 0, m_pData);
        Probe::SetChosenUrl(*m_pOnline, pz::eExternalServiceCredentials, 0);
        Probe::SetState(*m_pOnline, C::ServicesListValid);
    }
    // Whether a new services list is asked for 5 s from now (and not before).
    bool RefreshesIn5s()
    {
        const size_t before = m_ListServer.RequestCount();
        Advance(4999);
        if (m_ListServer.RequestCount() != before)
            return false;
        Advance(1);
        return qortest::Eventually([&] { return m_ListServer.RequestCount() == before + 1; });
    }
    bool NoRefresh()
    {
        const size_t before = m_ListServer.RequestCount();
        Advance(10000);
        return m_ListServer.RequestCount() == before;
    }
    pz::shared_ptr<TCredentialsData> m_pData;
};

TEST_F(CredentialsChoice, ApplicationCredentialsWinUntilRemoved)
{
    List({Record(7, {{"l1", "l2"}}, "ls")});
    EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(7, false)), "l1/l2/ls");
    m_pOnline->SetExternalServiceCredentials(7, Credentials("a1", "a2", "as"));
    const auto held = m_pOnline->GetExternalServiceCredentials(7, false);
    EXPECT_EQ(Text(held), "a1/a2/as");
    // A different record changes the stored one in place; an equal one leaves it.
    m_pOnline->SetExternalServiceCredentials(7, Credentials("b1", "b2", "bs"));
    EXPECT_EQ(Text(held), "b1/b2/bs");
    EXPECT_EQ(m_pOnline->GetExternalServiceCredentials(7, false).get(), held.get());
    m_pOnline->SetExternalServiceCredentials(7, Credentials("b1", "b2", "bs"));
    EXPECT_EQ(m_pOnline->GetExternalServiceCredentials(7, false).get(), held.get());
    // An empty service value removes them: the list's count again.
    m_pOnline->SetExternalServiceCredentials(7, Credentials("x", "y", ""));
    EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(7, false)), "l1/l2/ls");
    EXPECT_EQ(Text(held), "b1/b2/bs");
}

TEST_F(CredentialsChoice, TheFirstNonEmptyListOfTheIdIsDrawnFrom)
{
    List({Record(7, {}, "s"), Record(8, {{"o", "p"}}), Record(7, {{"a", "b"}, {"c", "d"}}), Record(7, {{"e", "f"}})});
    for (int i = 0; i < 20; ++i) {
        const std::string drawn = Text(m_pOnline->GetExternalServiceCredentials(7, false));
        EXPECT_TRUE(drawn == "a/b/s" || drawn == "c/d/s") << drawn;
    }
    EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(9, false)), "none");
}

TEST_F(CredentialsChoice, MissingCredentialsAskForAListOnlyWhenAskedAndNoFetchRuns)
{
    const struct {
        const char* name;
        bool service22;
        int32 state;
        bool refreshIfMissing;
        bool refreshes;
    } cases[] = {
        {"no service 22, asked", false, 1, true, true},
        {"no service 22, not asked", false, 1, false, false},
        {"no credentials of the id, asked", true, 1, true, true},
        {"no credentials of the id, a fetch in flight", true, 0, true, false},
        {"no credentials of the id, not asked", true, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List({Record(8, {{"o", "p"}}, "s")}, c.state);
        if (!c.service22)
            Probe::SetServices(*m_pOnline, {{pz::eRouting, {"https://r"}}});
        EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(7, c.refreshIfMissing)), "none");
        EXPECT_TRUE(c.refreshes ? RefreshesIn5s() : NoRefresh());
    }
}

class CredentialsInvalidation : public CredentialsChoice {};

TEST_F(CredentialsInvalidation, RefusedCredentialsLeaveTheChosenEntry)
{
    qortest::ScopedCaptureLog log;
    List({Record(7, {{"a", "b"}, {"c", "d"}}, "secret-7"), Record(8, {{"a", "b"}}, "secret-7"),
          Record(7, {{"a", "b"}})},
         1, 2);
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"t\"");
    m_pOnline->InvalidateExternalServiceCredentials(7, Credentials("a", "b", "secret-7"));
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"0\"");
    // The first list of 7 keeps c/d; the second, now empty, erases the chosen entry.
    EXPECT_EQ(Render(*m_pData), "7: c/d/secret-7 | 8: a/b/secret-7 | 7:");
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r, 22#-1: https://x1");
    EXPECT_TRUE(NoRefresh()) << "an entry is left";
    const auto lines = log.Matching("<SDK><COnlineServicesController::InvalidateExternalServiceCredentials> 7");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_TRUE(log.Matching("secret-7").empty()) << "the service value is a secret";
}

TEST_F(CredentialsInvalidation, TheLastEntryGoneAsksForAList)
{
    const std::vector<CredentialsRecord> lists[] = {
        {Record(7, {{"a", "b"}}, "s")},
        {Record(7, {}, "s"), Record(7, {{"a", "b"}})},
    };
    for (const auto& records : lists) {
        SCOPED_TRACE(records.size());
        List(records);
        m_pOnline->InvalidateExternalServiceCredentials(7, Credentials("a", "b", "s"));
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r, 22#-1:");
        EXPECT_TRUE(RefreshesIn5s());
    }
}

TEST_F(CredentialsInvalidation, UnknownOnesOrNoDataChangeOnlyTheTag)
{
    const std::vector<CredentialsRecord> one{Record(7, {{"a", "b"}}, "s")};
    const struct {
        const char* name;
        std::vector<CredentialsRecord> records;
        bool withData;
        TCredentials refused;
        const char* rendered;
    } cases[] = {
        {"another second value", one, true, Credentials("a", "x", "s"), "7: a/b/s"},
        {"another service value", one, true, Credentials("a", "b", "t"), "7: a/b/s"},
        {"the chosen entry without data", one, false, Credentials("a", "b", "s"), "7: a/b/s"},
        {"an empty list of the id before the known ones", {Record(7, {}, "s"), Record(7, {{"a", "b"}})}, true,
         Credentials("x", "y", "s"), "7: | 7: a/b/s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        List(c.records);
        if (!c.withData)
            Probe::SetUrlData(*m_pOnline, pz::eExternalServiceCredentials, 0, nullptr);
        Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"t\"");
        m_pOnline->InvalidateExternalServiceCredentials(7, c.refused);
        EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"0\"");
        EXPECT_EQ(Render(*m_pData), c.rendered);
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r, 22#0: https://x0");
        EXPECT_TRUE(NoRefresh());
    }
}

TEST_F(CredentialsInvalidation, NothingWhileDisconnected)
{
    List({Record(7, {{"a", "b"}}, "s")});
    Probe::SetState(*m_pOnline, C::Disconnected);
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"t\"");
    qortest::ScopedCaptureLog log;
    m_pOnline->InvalidateExternalServiceCredentials(7, Credentials("a", "b", "s"));
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"t\"");
    EXPECT_EQ(Render(*m_pData), "7: a/b/s");
    EXPECT_TRUE(log.Matching("InvalidateExternalServiceCredentials").empty());
}

// The fetch of credentials for a service-22 URL given without them, on the loopback server.
class FetchController : public COnlineServicesController {
public:
    using COnlineServicesController::COnlineServicesController;
    bool CredentialStep()
    {
        auto it = m_ServicesForTest();
        return it ? ParseServiceSpecificData_CredentialService(*it) : false;
    }
    std::function<TService*()> m_ServicesForTest;
};

class CredentialsFetch : public qortest::OnlineServicesFixture {
protected:
    void SetUp() override
    {
        OnlineServicesFixture::SetUp();
        // The host's authorization line, which every engine request carries.
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        (*m_pHost)->m_Authorization = "Authorization: Bearer t0ken";
    }
    void TearDown() override
    {
        m_Gate.Open();
        m_pInline.reset();
        m_pHost.reset();
        OnlineServicesFixture::TearDown();
    }
    pz::shared_ptr<IOnlineServicesController> Make() override
    {
        return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<FetchController>(m_Settings));
    }
    // The credentials service's entries: a fetched one on the server and one with data inline;
    // the step then runs on them.
    void RunStep(const std::string& fetchedUrl)
    {
        m_strFetched = fetchedUrl;
        Probe::SetServices(*m_pOnline, {{pz::eExternalServiceCredentials, {fetchedUrl, "https://inline"}}});
        m_pInline = Decode(payloadwriter::WriteCredentialsData({Record(8, {{"i", "j"}}, "k")}));
        Probe::SetUrlData(*m_pOnline, pz::eExternalServiceCredentials, 1, m_pInline);
        Probe::SetChosenUrl(*m_pOnline, pz::eExternalServiceCredentials, 0);
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        auto& c = static_cast<FetchController&>(*m_pOnline);
        c.m_ServicesForTest = [this]() { return Probe::Service(*m_pOnline, pz::eExternalServiceCredentials); };
        ASSERT_TRUE(c.CredentialStep());
    }
    // The step's fetch of Reply(), held at the server until the gate opens; true once it arrived.
    bool HeldFetch()
    {
        m_ListServer.Handle("/cred/credentials/get_credentials", [this](const httplib::Request&, httplib::Response& res) {
            m_Gate.Pass();
            res.set_content(Reply(), "application/octet-stream");
        });
        RunStep(m_ListServer.Url("/cred"));
        return qortest::Eventually([&] { return m_Gate.Arrived() == 1; });
    }
    // Ticks until the fetched entry's data is ready.
    bool FetchedReady()
    {
        return qortest::Eventually([&] {
            Tick();
            return Fetched() && Fetched()->m_nState == 1;
        });
    }
    const TCredentialsData* Fetched()
    {
        return dynamic_cast<const TCredentialsData*>(
            Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 0).get());
    }
    // A reply in the services-list layout: the first service-22 URL record counts.
    static std::string Reply()
    {
        payloadwriter::ServicesListReply reply;
        payloadwriter::ServicesListService other;
        other.id = 7;
        other.urls.push_back({true, "https://r", false, ""});
        payloadwriter::ServicesListService credentials;
        credentials.id = 22;
        credentials.urls.push_back({true, "https://x", true, payloadwriter::WriteCredentialsData({Record(7, {{"f", "g"}}, "h")})});
        credentials.urls.push_back({true, "https://y", true, payloadwriter::WriteCredentialsData({Record(7, {{"no", "no"}}, "no")})});
        reply.services = {other, credentials};
        return payloadwriter::WriteServicesList(reply);
    }
    qortest::Gate m_Gate;
    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    std::string m_strFetched;
    pz::shared_ptr<TCredentialsData> m_pInline;
};

TEST_F(CredentialsFetch, OneGetWhoseReplyLandsInTheEntryOfItsUrl)
{
    const std::string body = Reply();
    m_ListServer.Handle("/cred/credentials/get_credentials", [this, body](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content(body, "application/octet-stream");
    });
    RunStep(m_ListServer.Url("/cred"));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 1; }));
    // In flight: state 0, nothing to hand out and no new list for it.
    ASSERT_NE(Fetched(), nullptr);
    EXPECT_EQ(Fetched()->m_nState, 0);
    const size_t lists = m_ListServer.RequestCount();
    EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(7, true)), "none");
    Advance(10000);
    EXPECT_EQ(m_ListServer.RequestCount(), lists);
    m_Gate.Open();
    ASSERT_TRUE(FetchedReady());
    EXPECT_EQ(Render(*Fetched()), "7: f/g/h");
    EXPECT_EQ(Text(m_pOnline->GetExternalServiceCredentials(7, false)), "f/g/h");
    const auto requests = m_ListServer.Requests();
    ASSERT_EQ(requests.size(), lists);
    EXPECT_EQ(requests.back().method, "GET");
    EXPECT_EQ(requests.back().target, "/cred/credentials/get_credentials");
    EXPECT_EQ(requests.back().Header("Authorization"), "Bearer t0ken");
    EXPECT_EQ(Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 1).get(), m_pInline.get()) << "inline kept";
    EXPECT_EQ(m_pInline->m_nState, 1);
}

TEST_F(CredentialsFetch, AFailedFetchLeavesEmptyReadyData)
{
    const struct {
        const char* name;
        int status;
        std::string body;
    } cases[] = {
        {"an undecodable body", 200, std::string("\x05\x05", 2)},
        {"a body cut short", 200, Reply().substr(0, Reply().size() - 1)},
        {"a reply without service 22", 200, payloadwriter::WriteServicesList(payloadwriter::ServicesListReply())},
        {"not found", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_ListServer.Reply("/cred/credentials/get_credentials", c.status, c.body);
        const size_t before = m_ListServer.RequestCount();
        RunStep(m_ListServer.Url("/cred"));
        ASSERT_TRUE(FetchedReady());
        EXPECT_EQ(m_ListServer.RequestCount(), before + 1);
        EXPECT_EQ(Render(*Fetched()), "");
    }
}

// The pool runs one fetch of the type at a time and parks none: the second entry's is refused and
// its data is ready at once, empty.
TEST_F(CredentialsFetch, ARefusedFetchLeavesEmptyReadyData)
{
    m_ListServer.Handle("/cred/credentials/get_credentials", [this](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content("", "application/octet-stream");
    });
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool.GetMaxConnections(engines, perType, waiting);
    pool.SetMaxConnections(engines, 1, 0);
    Probe::SetServices(*m_pOnline, {{pz::eExternalServiceCredentials, {m_ListServer.Url("/cred"), m_ListServer.Url("/cred")}}});
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    auto& c = static_cast<FetchController&>(*m_pOnline);
    c.m_ServicesForTest = [this]() { return Probe::Service(*m_pOnline, pz::eExternalServiceCredentials); };
    ASSERT_TRUE(c.CredentialStep());
    const auto first = Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 0);
    const auto second = Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 1);
    pool.SetMaxConnections(engines, perType, waiting);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->m_nState, 0);
    EXPECT_EQ(second->m_nState, 1);
    EXPECT_EQ(Render(dynamic_cast<const TCredentialsData&>(*second)), "");
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 1; }));
    m_Gate.Open();
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return first->m_nState == 1;
    }));
    EXPECT_EQ(m_ListServer.RequestCount(), 1u);
}

// The fetch runs under the credentials' request type: cancelling that type ends it as a failure.
TEST_F(CredentialsFetch, ACancelledFetchLeavesEmptyReadyData)
{
    ASSERT_TRUE(HeldFetch());
    pz::HTTPConnectionPool::Instance()->Cancel(C::kCredentialsRequestType, false, 0, true, true);
    m_Gate.Open();
    ASSERT_TRUE(FetchedReady());
    EXPECT_EQ(Render(*Fetched()), "");
}

// The fetch's caller tag is its grabber: cancelling that tag ends it as a failure, another not.
TEST_F(CredentialsFetch, ItsGrabberIsTheRequestTag)
{
    ASSERT_TRUE(HeldFetch());
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    const auto running = pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, C::kCredentialsRequestType);
    ASSERT_EQ(running.size(), 1u);
    ASSERT_NE(running[0].second, nullptr);
    EXPECT_EQ(running[0].first, reinterpret_cast<size_t>(running[0].second));
    pool.Cancel(0, true, running[0].first + 1, false, true);
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, C::kCredentialsRequestType).size(), 1u);
    EXPECT_EQ(Fetched()->m_nState, 0);
    pool.Cancel(0, true, running[0].first, false, true);
    m_Gate.Open();
    ASSERT_TRUE(FetchedReady());
    EXPECT_EQ(Render(*Fetched()), "") << "a failure";
}

// A fetch controller that notes the thread its destruction runs on.
class DestructionNotingController : public FetchController {
public:
    DestructionNotingController(IOnlineServiceRestrictionStateListener& settings, std::atomic<std::thread::id>& on)
        : FetchController(settings), m_On(on)
    {
    }
    ~DestructionNotingController() override { m_On.store(std::this_thread::get_id()); }
    std::atomic<std::thread::id>& m_On;
};

// The controller dropped while its fetch completes: the completion, on the transfer thread, keeps
// no reference to it, so its destruction stays on the dropping thread. The engine's clock holds the
// transfer thread inside the completion's posting of its shot while the test drops the controller.
class CredentialsFetchOwner : public CredentialsFetch {
protected:
    pz::shared_ptr<IOnlineServicesController> Make() override
    {
        return pz::shared_ptr<IOnlineServicesController>(
            pz::make_shared<DestructionNotingController>(m_Settings, s_DestroyedOn));
    }
    void TearDown() override
    {
        s_Released = true;
        pz::MultiTimer::SetNowFunc(&Clock);
        CredentialsFetch::TearDown();
    }
    // The fixture's clock; the first call on another thread than the test's waits for the release.
    static int64_t HeldClock()
    {
        if (std::this_thread::get_id() != s_Test && !s_Held.exchange(true)) {
            s_HeldOn.store(std::this_thread::get_id());
            qortest::Eventually([] { return s_Released.load(); });
        }
        return Clock();
    }
    static std::atomic<std::thread::id> s_DestroyedOn;
    static std::atomic<std::thread::id> s_HeldOn;
    static std::atomic<bool> s_Held;
    static std::atomic<bool> s_Released;
    static std::thread::id s_Test;
};
std::atomic<std::thread::id> CredentialsFetchOwner::s_DestroyedOn;
std::atomic<std::thread::id> CredentialsFetchOwner::s_HeldOn;
std::atomic<bool> CredentialsFetchOwner::s_Held;
std::atomic<bool> CredentialsFetchOwner::s_Released;
std::thread::id CredentialsFetchOwner::s_Test;

TEST_F(CredentialsFetchOwner, ItsDestructionStaysOnTheThreadThatDropsIt)
{
    s_DestroyedOn = std::thread::id();
    ASSERT_TRUE(HeldFetch());
    s_Test = std::this_thread::get_id();
    s_Held = false;
    s_Released = false;
    pz::MultiTimer::SetNowFunc(&HeldClock);
    m_Gate.Open();
    ASSERT_TRUE(qortest::Eventually([] { return s_Held.load(); }));
    // Dropped on a thread of its own: a destruction there waits for the clock's release, which
    // comes once it has begun or the drop has returned.
    std::atomic<bool> dropped{false};
    std::thread dropper([&] {
        m_Made.reset();
        dropped = true;
    });
    const std::thread::id dropping = dropper.get_id();
    EXPECT_TRUE(qortest::Eventually([&] { return dropped.load() || s_DestroyedOn.load() != std::thread::id(); }));
    s_Released = true;
    dropper.join();
    ASSERT_TRUE(qortest::Eventually([] { return s_DestroyedOn.load() != std::thread::id(); }));
    EXPECT_EQ(s_DestroyedOn.load(), dropping);
    EXPECT_NE(s_DestroyedOn.load(), s_HeldOn.load()) << "destroyed on the transfer thread";
}

TEST_F(CredentialsFetch, AReplyNeedsTheExactUrlAndAConnection)
{
    const auto reply = pz::make_shared<C::TDecoder>();
    {
        const std::string bytes = Reply();
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(reply));
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        ASSERT_EQ(decoder->decode_all(in), pz::eDone);
    }
    Probe::SetServices(*m_pOnline, {{pz::eExternalServiceCredentials, {"https://c/a"}}});
    const auto empty = pz::make_shared<TCredentialsData>();
    empty->m_nState = 0;
    Probe::SetUrlData(*m_pOnline, pz::eExternalServiceCredentials, 0, empty);
    Probe::SetState(*m_pOnline, C::Disconnected);
    m_pOnline->SetServiceSpecificData(pz::eExternalServiceCredentials, pz::StringA("https://c/a"), reply);
    EXPECT_EQ(Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 0).get(), empty.get()) << "disconnected";
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    for (const char* other : {"https://c/a/", "https://C/a", "https://c"}) {
        m_pOnline->SetServiceSpecificData(pz::eExternalServiceCredentials, pz::StringA(other), reply);
        EXPECT_EQ(Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 0).get(), empty.get()) << other;
    }
    EXPECT_EQ(empty->m_nState, 0);
    m_pOnline->SetServiceSpecificData(pz::eExternalServiceCredentials, pz::StringA("https://c/a"), reply);
    const auto* data = dynamic_cast<const TCredentialsData*>(Probe::UrlData(*m_pOnline, pz::eExternalServiceCredentials, 0).get());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Render(*data), "7: f/g/h");
    EXPECT_EQ(data->m_nState, 1);
}

} // namespace ExternalCredentials_test
} // namespace
