#include "../../Src/DataProvider/Src/Downloader.h"

#include <Platform/Internet/HTTPConnectionPool.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/OnlineDownloaderFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace Downloader_test {

using dp::online::CDownloader;

std::string Text(const pz::StringA& s) { return s.GetPtr() ? s.GetPtr() : ""; }

// What one downloader saw, kept beyond its deletion by the pool.
struct TJournal {
    std::mutex mutex;
    std::string body;
    std::vector<int32> results;
    bool deleted = false;

    std::vector<int32> Results()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return results;
    }
    bool Deleted()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return deleted;
    }
};

class ProbeDownloader : public CDownloader {
public:
    ProbeDownloader(uint32 type, uint32 param, std::string relative, std::shared_ptr<TJournal> journal,
                    pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer = {})
        : CDownloader(type, param, std::move(transfer)), m_Relative(std::move(relative)), m_pJournal(std::move(journal))
    {
    }
    ~ProbeDownloader() override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->deleted = true;
    }
    int32 HttpDataReceived(const signed char* data, uint32 count) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->body.append(reinterpret_cast<const char*>(data), count);
        return 0;
    }
    void HttpRequestCompleted(int32 result) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->mutex);
        m_pJournal->results.push_back(result);
    }
    pz::StringA RelativeUrl() const override { return pz::StringA(m_Relative.c_str()); }

private:
    std::string m_Relative;
    std::shared_ptr<TJournal> m_pJournal;
};

pz::shared_ptr<pz::BinMem> Body(const std::string& bytes)
{
    pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>();
    body->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
    body->SeekStart();
    return body;
}

class DownloaderTest : public qortest::OnlineDownloaderTest {
protected:
    std::shared_ptr<TJournal> m_pJournal = std::make_shared<TJournal>();
    std::unique_ptr<ProbeDownloader> New(uint32 type, uint32 param, const std::string& relative = "/probe")
    {
        return std::make_unique<ProbeDownloader>(type, param, relative, m_pJournal);
    }
    // Two requests of the provider's tile kind that the server holds: the pool runs two per type,
    // so the next one parks. Their URL must lead to the server.
    void HoldTwo(uint32 type, uint32 param, size_t tag)
    {
        m_Server.Silent("/hold");
        const size_t before = m_Server.RequestCount();
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(New(type, param, "/hold").release()->MakeRequest(Body("x"), 1, tag));
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() == before + 2; }));
    }
};

// Per provider type: request details (parameter 42), generic id and online service id; the types
// without a generic id assert, from the base's own source.
TEST_F(DownloaderTest, ProviderTable)
{
    const struct {
        uint32 type;
        const char* details;
        uint8 generic; // 0: none
        uint32 service;
    } rows[] = {
        {0, "", 0, 11},          {1, "", 0, 1},           {2, "elevation", 4, 2},  {3, "satellite", 3, 2},
        {4, "weather", 1, 11},   {5, "weather_forecast", 2, 11},                   {6, "overlays_42", 6, 11},
        {7, "", 0, 11},          {8, "", 0, 11},          {9, "", 0, 11},          {10, "", 0, 11},
        {11, "", 11, 38},        {12, "fdw_42", 12, 26},  {13, "fdw_clusters_42", 13, 26},
        {14, "", 0, 11},         {0x106, "overlays_42", 6, 11}, // only the low byte counts
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type);
        const std::unique_ptr<ProbeDownloader> d = New(r.type, 42);
        EXPECT_EQ(Text(d->GetRequestDetails()), r.details);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(d->GetGenericTileDataProviderId(), r.generic);
        const std::vector<std::string> asserted = qortest::AssertionLines(log, true);
        if (r.generic == 0) {
            ASSERT_EQ(asserted.size(), 1u);
            const std::string& a = asserted[0];
            EXPECT_EQ(a.substr(a.find('|'), a.rfind(':') - a.find('|')), "|false|Downloader.cpp");
        } else {
            EXPECT_TRUE(asserted.empty());
        }
        EXPECT_EQ(CDownloader::GetRequestType(r.type, 0, 0) >> 24, r.service);
    }
}

// The 8-bit parameter layout up to 255, the combined 16-bit one above; the latter makes
// parameters 2 and 256 share a request type, which the caches' registrations take as it is.
TEST_F(DownloaderTest, RequestTypeLayouts)
{
    const struct {
        uint32 type, param, kind, expected;
    } rows[] = {
        {2, 255, 1, 0x0200FF01u},     {2, 256, 1, 0x02000201u},    {2, 2, 1, 0x02000201u},
        {2, 256, 0, 0x02000200u},     {3, 7, 0x1FF, 0x020007FFu},  {6, 0x12345, 0, 0x0B00468Au},
        {1, 0, 1, 0x01000001u},       {0x10C, 3, 0, 0x1A000300u},  {11, 0, 1, 0x26000001u},
        {12, 300, 1, 0x1A000259u},
    };
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "controller held" : "controller gone, as while the caches are torn down");
        if (!held)
            m_pController.reset();
        for (const auto& r : rows)
            EXPECT_EQ(CDownloader::GetRequestType(r.type, r.param, r.kind), r.expected)
                << r.type << " " << r.param << " " << r.kind;
    }
}

TEST_F(DownloaderTest, UrlsFollowTheDataLocation)
{
    EXPECT_EQ(Text(New(11, 5)->GetUrl()), "") << "no service URL: no path alone";
    EXPECT_EQ(Text(New(11, 5)->GetUrlEx()), "");
    RegisterExternal(11, 5, "https://first/x", "https://second/{env}");
    EXPECT_EQ(Text(New(11, 5)->GetUrl()), "https://first/x/probe");
    EXPECT_EQ(Text(New(11, 5)->GetUrlEx()), "https://second/{env}/probe");
    EXPECT_EQ(Text(New(11, 5, "")->GetUrl()), "https://first/x");
    EXPECT_EQ(Text(New(11, 6)->GetUrl()), "") << "another parameter";

    Locator().m_Urls[2] = "http://svc";
    EXPECT_EQ(Text(New(3, 0)->GetUrl()), "http://svc/probe");
    m_pController.reset();
    EXPECT_EQ(Text(New(3, 0)->GetUrl()), "");
}

TEST_F(DownloaderTest, RequestsThatAreNotQueued)
{
    RegisterExternal(11, 1, m_Server.Url(""));
    RegisterExternal(11, 3, m_Server.Url(""));
    Register(CDownloader::GetRequestType(11, 1, 1));
    Register(CDownloader::GetRequestType(11, 2, 1));
    const struct {
        const char* what;
        uint32 param;
        bool body;
        const char* assertion; // "" for none
    } rows[] = {
        {"a missing body, a caller's error: reported, then refused", 1, false, "streamPtr"},
        {"no service URL", 2, true, ""},
        {"the pool refuses an unregistered type", 3, true, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pJournal = std::make_shared<TJournal>();
        std::unique_ptr<ProbeDownloader> d = New(11, r.param);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(d->MakeRequest(r.body ? Body("x") : pz::shared_ptr<pz::BinMem>(), 1, 7));
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), *r.assertion ? 1u : 0u);
        if (*r.assertion) {
            EXPECT_EQ(asserted[0].substr(asserted[0].find('|') + 1), r.assertion);
        }
        EXPECT_FALSE(m_pJournal->Deleted()) << "still the caller's";
        d.reset();
        EXPECT_TRUE(m_pJournal->Results().empty()) << "no callback";
    }
    EXPECT_EQ(m_Server.RequestCount(), 0u);
}

// The pool gets the URL, the body, the downloader, the request type of the kind, the owner tag,
// auto-delete and the transfer hook.
TEST_F(DownloaderTest, QueuedRequestPostsTheBodyAndIsThePools)
{
    m_Server.Reply("/sub/probe", 200, "reply");
    RegisterExternal(11, 4, m_Server.Url("/sub"));
    Register(CDownloader::GetRequestType(11, 4, 1));
    auto transfer = pz::make_shared<qortest::CountingTransfer>();
    auto* d = new ProbeDownloader(11, 4, "/probe", m_pJournal, transfer);
    ASSERT_TRUE(d->MakeRequest(Body(std::string("\x03\x08\x0B\x04", 4)), 1, 7));
    ASSERT_TRUE(qortest::Eventually([&] { return m_pJournal->Deleted(); })) << "auto-delete";
    EXPECT_EQ(m_pJournal->Results(), std::vector<int32>{0});
    EXPECT_EQ(m_pJournal->body, "reply");
    EXPECT_EQ(transfer->m_nRequests.load(), 1);
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/sub/probe");
    EXPECT_EQ(seen.body, std::string("\x03\x08\x0B\x04", 4));
}

// The fixed arguments of the pool, read from the parked request: plain listener, auto-delete,
// the pool's default time-out, no range start, no strict time-out.
TEST_F(DownloaderTest, ParkedRequestCarriesThePoolsArguments)
{
    RegisterExternal(11, 300, m_Server.Url(""));
    const uint32 type = CDownloader::GetRequestType(11, 300, 1);
    Register(type);
    HoldTwo(11, 300, 0x4040);
    auto transfer = pz::make_shared<qortest::CountingTransfer>();
    auto* d = new ProbeDownloader(11, 300, "/probe", m_pJournal, transfer);
    const pz::shared_ptr<pz::BinMem> body = Body("x");
    ASSERT_TRUE(d->MakeRequest(body, 1, 0x5151));
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(*pool), 1u);
    {
        const pz::HTTPConnectionPool::TCachedRequest parked = pz::HTTPConnectionPoolProbe::LastWaiting(*pool);
        EXPECT_EQ(Text(parked.m_Url), m_Server.Url("/probe"));
        EXPECT_EQ(parked.m_PostData.get(), body.get());
        EXPECT_EQ(parked.m_Observer.GetPlain(), d) << "a plain listener, not a weak one";
        EXPECT_EQ(parked.m_nRequestType, type);
        EXPECT_EQ(parked.m_nRequestTag, 0x5151u);
        EXPECT_TRUE(parked.m_bOwnObserver);
        EXPECT_EQ(parked.m_pTransfer, transfer.get());
        EXPECT_EQ(parked.m_nOperationTimeout, 0u);
        EXPECT_EQ(parked.m_nRangeStart, 0);
        EXPECT_FALSE(parked.m_bStrictTimeout);
    }
    pool->Cancel(type, false, 0, true, true);
    ASSERT_TRUE(qortest::Eventually([&] { return m_pJournal->Deleted(); }));
}

// Held requests are cancelled by their request type and by their owner tag, not by others.
TEST_F(DownloaderTest, QueuedRequestCancelsByTypeAndTag)
{
    m_Server.Silent("/probe");
    RegisterExternal(11, 300, m_Server.Url(""));
    const uint32 type = CDownloader::GetRequestType(11, 300, 0);
    Register(type);
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    const struct {
        const char* what;
        uint32 type;
        bool anyType;
        size_t tag;
        bool anyTag;
    } rows[] = {{"by type", type, false, 0, true}, {"by tag", 0, true, 0x5151, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        m_pJournal = std::make_shared<TJournal>();
        const size_t before = m_Server.RequestCount();
        ASSERT_TRUE(New(11, 300).release()->MakeRequest(Body("x"), 0, 0x5151));
        // This row's request, not the row's before, is held by the server.
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() > before; }));
        pool->Cancel(type + 1, false, 0, true, true);
        pool->Cancel(0, true, 0x5152, false, true);
        EXPECT_TRUE(m_pJournal->Results().empty()) << "other types and tags";
        pool->Cancel(r.type, r.anyType, r.tag, r.anyTag, true);
        ASSERT_TRUE(qortest::Eventually([&] { return m_pJournal->Deleted(); }));
        EXPECT_EQ(m_pJournal->Results(), std::vector<int32>{pz::eHttpCancelled});
    }
}

// The application's token goes to the online services' own URLs, the locator's and the
// settings' connector, and never to a host that an external registration gave.
TEST_F(DownloaderTest, TokenOnlyForTheServicesOwnUrls)
{
    Host().m_Authorization = "Authorization: Bearer app-token";
    m_Server.Reply("/probe", 200, "");
    const struct {
        const char* what;
        uint32 type;
        std::function<void()> arrange;
        std::string expected; // "" for no header at all
    } rows[] = {
        {"the locator's URL", 3, [this] { Locator().m_Urls[2] = m_Server.Url(""); }, "Bearer app-token"},
        {"the settings' connector URL", 12,
         [this] { dp::CDataLocation::SetForeignDatabaseAddress(pz::StringA(m_Server.Url("").c_str())); },
         "Bearer app-token"},
        {"a registered URL", 11, [this] { RegisterExternal(11, 9, m_Server.Url("")); }, ""},
        {"a registered URL of a locator's type", 4, [this] { RegisterExternal(4, 9, m_Server.Url("")); }, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        r.arrange();
        m_pJournal = std::make_shared<TJournal>();
        const size_t before = m_Server.RequestCount();
        Register(CDownloader::GetRequestType(r.type, 9, 1));
        ASSERT_TRUE(New(r.type, 9).release()->MakeRequest(Body("x"), 1, 1));
        ASSERT_TRUE(qortest::Eventually([&] { return m_pJournal->Deleted(); }));
        ASSERT_EQ(m_Server.RequestCount(), before + 1);
        const qortest::SeenRequest seen = m_Server.Last();
        EXPECT_EQ(seen.Has("Authorization"), !r.expected.empty());
        EXPECT_EQ(seen.Header("Authorization"), r.expected);
    }
}

// The token follows the URL the request was queued with, not the one the data location would
// give when the transfer starts: a request parks behind two held ones of its type while the
// locator's URL comes or goes.
TEST_F(DownloaderTest, TokenDecidedWhenTheUrlIsTaken)
{
    Host().m_Authorization = "Authorization: Bearer app-token";
    m_Server.Reply("/probe", 200, "");
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    const uint32 type = CDownloader::GetRequestType(4, 9, 1);
    Register(type);
    const size_t holdTag = 0x4040;
    const struct {
        const char* what;
        bool locatorAtQueue;
        std::string expected; // "" for no header at all
    } rows[] = {
        {"registered at queue time, the locator's URL came before the start", false, ""},
        {"the locator's at queue time, dropped before the start", true, "Bearer app-token"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        RegisterExternal(4, 9, m_Server.Url(""));
        if (r.locatorAtQueue)
            Locator().m_Urls[11] = m_Server.Url("");
        else
            Locator().m_Urls.erase(11);
        HoldTwo(4, 9, holdTag);
        m_pJournal = std::make_shared<TJournal>();
        ASSERT_TRUE(New(4, 9).release()->MakeRequest(Body("x"), 1, 1));
        ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(*pool), 1u) << "parked behind the held two";

        if (r.locatorAtQueue)
            Locator().m_Urls.erase(11);
        else
            Locator().m_Urls[11] = m_Server.Url("");
        pool->Cancel(0, true, holdTag, false, true);
        ASSERT_TRUE(qortest::Eventually([&] { return m_pJournal->Deleted(); }));
        const qortest::SeenRequest seen = m_Server.Last();
        EXPECT_EQ(seen.path, "/probe");
        EXPECT_EQ(seen.Has("Authorization"), !r.expected.empty());
        EXPECT_EQ(seen.Header("Authorization"), r.expected);
    }
}

} // namespace Downloader_test
} // namespace
