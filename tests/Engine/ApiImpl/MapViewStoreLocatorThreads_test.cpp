// The map view's store locator against a loopback server: the bodies posted to each path, the
// replies decoded into the application's objects (whole, in chunks, cut short or malformed), the
// results, the cancelling by locator id and the creation's scratch body file and time-out.
#include "support/ApiThreadFixture.h"
#include "support/AppMapsRoot.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesFixture.h"
#include <API/GeographicArea.h>
#include <API/List.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/StoreLocatorListeners.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <PayloadWriter/StoreLocatorReplyWriter.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewStoreLocatorThreads_test {

namespace {

using payloadwriter::StoreAreasReply;
using payloadwriter::StoreConfigurationReply;
using payloadwriter::StoreLocationElement;

// Starts and completions with their message, heard on the API thread.
class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { events.push_back("start"); }
    void notifyComplete(int result, qor::String hint) override
    {
        const qor::IString* text = hint.getConst();
        events.push_back("complete " + std::to_string(result) + " " +
                         (text ? qorImpl::CString(*text).ConvertToString(0, -1) : std::string()));
    }
    std::vector<std::string> events;
};

using Areas = qorImpl::CObjListImpl<qor::IRectangleGeographicArea, qorImpl::CRectangleGeographicArea,
                                    qor::RectangleGeographicArea>;
using Strings = qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String>;

std::string Bytes(std::initializer_list<int> bytes)
{
    std::string out;
    for (int b : bytes)
        out.push_back(char(b));
    return out;
}

// A rectangle by its corners (degrees).
qorImpl::CRectangleGeographicArea Area(double west, double south, double east, double north)
{
    qorImpl::CRectangleGeographicArea area;
    area.Set(south, north, west, east);
    return area;
}

// The tests' SDK: the replies' strings are made on the transfer thread and released on this one.
class LockedSdk : public qortest::FakeSdk {
public:
    void Release(qor::IShared* object) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Mutex);
        FakeSdk::Release(object);
    }

private:
    std::recursive_mutex m_Mutex;
};

class StoreLocator : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        qor::SDKPtr = &m_sdk;
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        ASSERT_TRUE(m_server.Start());
        m_online->m_Urls[pz::eStoreLocator] = m_server.Url("/sl");
        ASSERT_TRUE(m_root.Install());
        m_view = std::make_unique<qorImpl::CMapView>();
    }
    void TearDown() override
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_server.Stop();
        Drain();
        m_view.reset();
        m_registry.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        ApiThreadTest::TearDown();
    }
    // Ticks until progress heard its completion.
    bool Completed(const Progress& progress)
    {
        return qortest::Eventually([&] {
            Tick();
            return !progress.events.empty() && progress.events.back().rfind("complete", 0) == 0;
        });
    }
    void Drain()
    {
        qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; });
        Tick();
    }
    qor::Listener<qor::IProgressListener> Listen(Progress& p) { return qor::Listener<qor::IProgressListener>(&p); }
    // The body the server last received at path.
    std::string BodyAt(const std::string& path)
    {
        std::string body;
        for (const qortest::SeenRequest& r : m_server.Requests())
            if (r.path == path)
                body = r.body;
        return body;
    }
    std::string WriteStoreFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_root.ResPath(name);
        EXPECT_TRUE(qortest::AppMapsRoot::WriteFile(path, std::vector<uint8_t>(bytes.begin(), bytes.end())));
        return path;
    }

    LockedSdk m_sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    qortest::HttpTestServer m_server;
    qortest::AppMapsRoot m_root;
    std::unique_ptr<qorImpl::CMapView> m_view;
};

// west 0.00001, south 0.00001, east 0.00003, north 0.00002 degrees: 32, 32, 96 and 64 units.
const std::string kFirstAreaFields = Bytes({0x10, 0x40, 0x18, 0x40, 0x20, 0xC0, 0x01, 0x28, 0x80, 0x01});

TEST_F(StoreLocator, AQueryInAreasSendsItsFieldsAndFillsTheResult)
{
    StoreAreasReply reply;
    reply.hasText = true;
    reply.text = "two";
    StoreLocationElement a;
    a.identifier = 7;
    a.hasPosition = true;
    a.longitude = 8.5;
    a.latitude = 47.25;
    a.hasName = true;
    a.name = "Shop";
    a.hasNumber = true;
    a.number = -3;
    a.hasText = true;
    a.text = "t";
    reply.locations = {a, StoreLocationElement()};
    reply.hasValue = true;
    reply.value = 99;
    m_server.Reply("/sl/storelocator/query", 200, payloadwriter::WriteStoreAreasReply(reply));

    const struct {
        const char* what;
        std::vector<qorImpl::CRectangleGeographicArea> areas;
        std::vector<std::u16string> strings;
        std::string body;
    } cases[] = {
        {"one area", {Area(0.00001, 0.00001, 0.00003, 0.00002)}, {},
         Bytes({0x03, 0x08, 0x05}) + kFirstAreaFields + Bytes({0x30, 0x01, 0x38, 0x03, 0x04})},
        {"one area and strings", {Area(0.00001, 0.00001, 0.00003, 0.00002)}, {u"ab", u"c"},
         Bytes({0x03, 0x08, 0x05}) + kFirstAreaFields +
             Bytes({0x30, 0x01, 0x38, 0x03, 0x42, 0x05, 0x02, 'a', 'b', 0x01, 'c', 0x04})},
        {"two areas",
         {Area(0.00001, 0.00001, 0.00003, 0.00002), Area(-0.00001, 0.00001, 0.00001, 0.00001)},
         {},
         Bytes({0x03, 0x08, 0x05}) + kFirstAreaFields +
             Bytes({0x30, 0x01, 0x38, 0x03, 0x48, 0x3F, 0x50, 0x40, 0x58, 0x40, 0x60, 0x40, 0x04})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Areas areas;
        for (const auto& area : c.areas)
            areas.AppendItem(area);
        Strings strings;
        for (const auto& s : c.strings)
            strings.AppendItem(qorImpl::CString(s.c_str(), int(s.size())));
        auto result = std::make_shared<qor::StoreLocationResult>();
        result->locations.resize(3); // emptied by the query
        Progress progress;
        ASSERT_EQ(m_view->QueryStoreLocator(5, areas, result, Listen(progress), -2, strings, true), 0);
        ASSERT_TRUE(Completed(progress));
        EXPECT_EQ(progress.events, (std::vector<std::string>{"start", "complete 0 two"}));
        EXPECT_EQ(BodyAt("/sl/storelocator/query"), c.body);
        ASSERT_EQ(result->locations.size(), 2u);
        EXPECT_EQ(result->locations[0].identifier, 7);
        EXPECT_EQ(result->locations[0].number, -3);
        EXPECT_EQ(result->value, 99u);
    }
}

TEST_F(StoreLocator, DetailsOfKnownStoresSendTheirIdsAndTextsAndIgnoreSurplusRecords)
{
    payloadwriter::StoreQueryRecord first;
    first.hasText = first.hasValue = first.hasNumber = first.hasName = true;
    first.text = "ok";
    first.value = 41;
    first.name = "One";
    first.number = 6;
    payloadwriter::StoreQueryRecord surplus = first;
    surplus.value = 1000;
    m_server.Reply("/sl/storelocator/query_info", 200, payloadwriter::WriteStoreQueryReply({first, surplus}));

    auto none = std::make_shared<qor::StoreLocationResult>();
    Progress quiet;
    ASSERT_EQ(m_view->QueryStoreLocator(5, none, Listen(quiet)), 0);
    ASSERT_TRUE(Completed(quiet));
    EXPECT_EQ(BodyAt("/sl/storelocator/query_info"), Bytes({0x03, 0x08, 0x05, 0x04})) << "the id alone";

    auto result = std::make_shared<qor::StoreLocationResult>();
    result->locations.resize(1);
    result->locations[0].identifier = 300;
    result->locations[0].text = qor::String("x");
    Progress progress;
    ASSERT_EQ(m_view->QueryStoreLocator(5, result, Listen(progress)), 0);
    ASSERT_TRUE(Completed(progress));
    EXPECT_EQ(progress.events.back(), "complete 0 ok");
    EXPECT_EQ(BodyAt("/sl/storelocator/query_info"),
              Bytes({0x03, 0x08, 0x05, 0x22, 0x02, 0xAC, 0x02, 0x2A, 0x02, 0x01, 'x', 0x04}));
    ASSERT_EQ(result->locations.size(), 1u) << "the surplus record is passed over";
    EXPECT_EQ(result->locations[0].identifier, 41);
    EXPECT_EQ(result->locations[0].number, 6);
}

TEST_F(StoreLocator, AConfigurationArrivingInChunksIsAppended)
{
    StoreConfigurationReply reply;
    reply.hasText = true;
    reply.text = "langs";
    payloadwriter::StoreLanguageElement en;
    en.text = "en";
    en.hasNumber = true;
    en.number = 2;
    reply.languages = {en, en};
    const std::string bytes = payloadwriter::WriteStoreConfigurationReply(reply);
    m_server.Mirta("/sl/storelocator/query_config", qortest::MirtaChunk(bytes.substr(0, 5), 0) +
                                                        qortest::MirtaChunk(bytes.substr(5), 0));
    auto configuration = std::make_shared<std::vector<qor::StoreLocationLang>>(1);
    Progress progress;
    ASSERT_EQ(m_view->QueryStoreLocatorConfiguration(5, configuration, Listen(progress)), 0);
    ASSERT_TRUE(Completed(progress));
    EXPECT_EQ(progress.events, (std::vector<std::string>{"start", "complete 0 langs"}));
    EXPECT_EQ(BodyAt("/sl/storelocator/query_config"), Bytes({0x03, 0x08, 0x05, 0x04}));
    ASSERT_EQ(configuration->size(), 3u) << "appended after the one there was";
    EXPECT_EQ((*configuration)[2].number, 2u);
}

TEST_F(StoreLocator, FailedRepliesCompleteWith21AndAreLogged)
{
    const std::string good = payloadwriter::WriteStoreAreasReply(StoreAreasReply());
    const struct {
        const char* what;
        int status;
        std::string body;
    } cases[] = {
        {"a status other than 200", 404, good},
        {"a malformed reply", 200, Bytes({0x03, 0x0A, 0x05, 'a', 0x07})},
        {"a reply cut short", 200, Bytes({0x03, 0x0A, 0x05, 'a'})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_server.Reply("/sl/storelocator/query", c.status, c.body);
        Areas areas;
        areas.AppendItem(Area(1, 1, 2, 2));
        Strings strings;
        Progress progress;
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(m_view->QueryStoreLocator(1, areas, std::make_shared<qor::StoreLocationResult>(),
                                            Listen(progress), 0, strings, false),
                  0);
        ASSERT_TRUE(Completed(progress));
        EXPECT_EQ(progress.events.back().rfind("complete -21", 0), 0u) << progress.events.back();
        EXPECT_FALSE(log.Matching("Store locator failed: -21 (").empty());
    }
}

TEST_F(StoreLocator, AnswersWithoutAServiceOrWithBadInput)
{
    Areas areas;
    Strings strings;
    auto result = std::make_shared<qor::StoreLocationResult>();
    Progress progress;
    EXPECT_EQ(m_view->QueryStoreLocator(1, areas, result, Listen(progress), 0, strings, false), -15)
        << "no first area";
    EXPECT_EQ(m_view->CreateStoreLocator(1, qor::String(m_root.ResPath("missing").c_str())).first, -15);

    m_online->m_Urls.erase(pz::eStoreLocator);
    areas.AppendItem(Area(1, 1, 2, 2));
    EXPECT_EQ(m_view->QueryStoreLocator(1, areas, result, Listen(progress), 0, strings, false), -25);
    EXPECT_EQ(m_view->QueryStoreLocator(1, result, Listen(progress)), -25);
    EXPECT_EQ(m_view->QueryStoreLocatorConfiguration(1, std::make_shared<std::vector<qor::StoreLocationLang>>(),
                                                     Listen(progress)),
              -25);
    const std::pair<int, qor::String> created = m_view->CreateStoreLocator(1, qor::String(u"x"));
    EXPECT_EQ(created.first, -25);
    EXPECT_TRUE(progress.events.empty());
    EXPECT_EQ(m_server.RequestCount(), 0u);
}

TEST_F(StoreLocator, CreationPostsTheWholeFileAndAnswersTheServicesMessage)
{
    m_server.Reply("/sl/storelocator/generate", 200, payloadwriter::WriteStoreCreationReply("made"));
    const struct {
        std::string file;
        std::string body;
    } cases[] = {
        {"", Bytes({0x03, 0x10, 0x05, 0x04})},
        {"hi", Bytes({0x03, 0x0A, 0x02, 'h', 'i', 0x10, 0x05, 0x04})},
    };
    for (const auto& c : cases) {
        const std::string path = WriteStoreFile("stores", c.file);
        const std::pair<int, qor::String> created = m_view->CreateStoreLocator(5, qor::String(path.c_str()));
        EXPECT_EQ(created.first, 0);
        EXPECT_EQ(qorImpl::CString(*created.second.getConst()).ConvertToString(0, -1), "made");
        EXPECT_EQ(BodyAt("/sl/storelocator/generate"), c.body);
    }
}

// The body went to the source path with ".mem" for its extension, emptied first: a store file
// named x.mem was emptied before it was read, and a user's x.mem was overwritten and left behind.
TEST_F(StoreLocator, CreationLeavesTheUsersFilesAloneAndNoScratchFileBehind)
{
    m_server.Reply("/sl/storelocator/generate", 200, payloadwriter::WriteStoreCreationReply(""));
    const std::string store = WriteStoreFile("x.mem", "abc");
    const std::string neighbour = WriteStoreFile("y.mem", "keep");
    const std::string beside = WriteStoreFile("y.txt", "z");
    EXPECT_EQ(m_view->CreateStoreLocator(2, qor::String(store.c_str())).first, 0);
    EXPECT_EQ(BodyAt("/sl/storelocator/generate"), Bytes({0x03, 0x0A, 0x03, 'a', 'b', 'c', 0x10, 0x02, 0x04}));
    EXPECT_EQ(m_view->CreateStoreLocator(2, qor::String(beside.c_str())).first, 0);
    EXPECT_EQ(qortest::AppMapsRoot::ReadFile(neighbour), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
    EXPECT_EQ(qortest::AppMapsRoot::ReadFile(store), (std::vector<uint8_t>{'a', 'b', 'c'}));
    const QDir data(QString::fromStdString(m_root.MapPath("")).section('/', 0, -4));
    ASSERT_TRUE(data.exists());
    EXPECT_TRUE(data.entryList({"storelocator-*"}, QDir::Files).isEmpty())
        << "the scratch body is removed";
}

// The pool's one engine held by a request the server never answers, with room for waiting
// requests or none; the pool's requests go and its limits come back at the end.
class HeldPool {
public:
    HeldPool(qortest::HttpTestServer& server, uint32 waiting) : pool(*pz::HTTPConnectionPool::Instance())
    {
        pool.GetMaxConnections(m_saved[0], m_saved[1], m_saved[2]);
        pool.SetMaxConnections(1, pz::HTTPConnectionPool::kNoLimit, waiting);
        server.Silent("/held");
        held = pool.MakeRequest(pz::StringA(server.Url("/held").c_str()), pz::SafeHttpEngineObserver(&m_observer), 0, 0) &&
               qortest::Eventually([&] { return server.RequestCount() >= 1; });
    }
    ~HeldPool()
    {
        pool.Cancel(0, true, 0, true, true);
        pool.SetMaxConnections(m_saved[0], m_saved[1], m_saved[2]);
    }
    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    pz::HTTPConnectionPool& pool;
    bool held = false;

private:
    qortest::EndingHttpObserver m_observer;
    uint32 m_saved[3] = {};
};

// Creation waited with no bound: a server that never answered stopped the whole SDK.
TEST_F(StoreLocator, CreationCarriesAnOperationTimeoutAndATimeoutReleasesTheWait)
{
    EXPECT_EQ(qorImpl::CMapView::kStoreCreationTimeoutSeconds, 60u);
    {
        HeldPool held(m_server, 4);
        ASSERT_TRUE(held.held);
        pz::HTTPConnectionPool& pool = held.pool;
        const std::string path = WriteStoreFile("stores", "s");
        auto created =
            std::async(std::launch::async, [&] { return m_view->CreateStoreLocator(9, qor::String(path.c_str())).first; });
        ASSERT_TRUE(qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Waiting(pool) == 1; }));
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::LastWaiting(pool).m_nOperationTimeout, 60u);
        EXPECT_TRUE(pz::HTTPConnectionPoolProbe::LastWaiting(pool).m_bStrictTimeout) << "a deadline, not an idle limit";
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::LastWaiting(pool).m_nRequestType, 0x10000000u | ((9 + 0xFFF0) & 0xFFFF));
        m_view->CancelQueryStoreLocator(9);
        EXPECT_EQ(created.get(), -3) << "a cancel releases the wait";
    }

    qorImpl::CStoreCreationListener listener;
    listener.HttpRequestCompleted(pz::eHttpTimeout);
    EXPECT_EQ(listener.Wait(), -21);
}

// The time-out was an idle one: a reply that kept trickling held the caller for as long as it came.
TEST_F(StoreLocator, CreationEndsAtItsDeadlineWhileTheReplyStillTrickles)
{
    struct ShortDeadline {
        ShortDeadline() { qorImpl::CMapView::SetStoreCreationTimeout(1); }
        ~ShortDeadline() { qorImpl::CMapView::SetStoreCreationTimeout(0); }
    } deadline;
    // Whole replies back to back, one every 250 ms for 10 s: never idle, never done within 1 s.
    m_server.Trickle("/sl/storelocator/generate", 40, 250, payloadwriter::WriteStoreCreationReply("x"));
    const std::string path = WriteStoreFile("stores", "s");
    const auto start = std::chrono::steady_clock::now();
    const int code = m_view->CreateStoreLocator(6, qor::String(path.c_str())).first;
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(code, -21);
    // The engine's clock counts whole seconds, so the 1 s deadline ends the transfer within 2-3 s.
    EXPECT_LT(waited, std::chrono::seconds(6));
    EXPECT_GE(m_server.RequestCount(), 1u);
}

TEST_F(StoreLocator, ARefusedRequestAnswers21)
{
    // No room to wait: the pool refuses.
    auto held = std::make_unique<HeldPool>(m_server, 0);
    ASSERT_TRUE(held->held);

    Areas areas;
    areas.AppendItem(Area(1, 1, 2, 2));
    Strings strings;
    auto result = std::make_shared<qor::StoreLocationResult>();
    Progress progress;
    EXPECT_EQ(m_view->QueryStoreLocator(3, areas, result, Listen(progress), 0, strings, false), -21);
    EXPECT_EQ(m_view->QueryStoreLocator(3, result, Listen(progress)), -21);
    EXPECT_EQ(m_view->QueryStoreLocatorConfiguration(3, std::make_shared<std::vector<qor::StoreLocationLang>>(),
                                                     Listen(progress)),
              -21);
    const std::string path = WriteStoreFile("stores", "s");
    EXPECT_EQ(m_view->CreateStoreLocator(3, qor::String(path.c_str())).first, -21);
    held.reset();
    Tick();
    EXPECT_EQ(progress.events, (std::vector<std::string>{"start", "start", "start"})) << "no completion follows";
}

TEST_F(StoreLocator, CancellingAnIdStopsItsQueriesButNotItsConfigurationQuery)
{
    m_server.Silent("/sl/storelocator/query");
    m_server.Silent("/sl/storelocator/query_config");
    Areas areas;
    areas.AppendItem(Area(1, 1, 2, 2));
    Strings strings;
    Progress query, config;
    ASSERT_EQ(m_view->QueryStoreLocator(4, areas, std::make_shared<qor::StoreLocationResult>(), Listen(query),
                                        0, strings, false),
              0);
    ASSERT_EQ(m_view->QueryStoreLocatorConfiguration(4, std::make_shared<std::vector<qor::StoreLocationLang>>(),
                                                     Listen(config)),
              0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_server.RequestCount() >= 2; }));
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, 0x10000000u | 0x58).size(), 1u)
        << "the configuration's type is id + 0x54";
    qortest::ScopedCaptureLog log;
    m_view->CancelQueryStoreLocator(4);
    ASSERT_TRUE(Completed(query));
    EXPECT_EQ(query.events.back().rfind("complete -3", 0), 0u);
    EXPECT_EQ(config.events, std::vector<std::string>{"start"});
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(pool, 0x10000000u | 0x58).size(), 1u);
    // Its completion must reach the listener while it lives.
    pool.Cancel(0x10000000u | 0x58, false, 0, true, true);
    ASSERT_TRUE(Completed(config));
    EXPECT_FALSE(log.Matching("<SDK><").empty());
    EXPECT_FALSE(log.Matching("Store locator failed: -3 (  )").empty());
    EXPECT_FALSE(log.Matching("Store locator config failed: -3 (  )").empty());
}

TEST_F(StoreLocator, EachRequestNamesItsDetails)
{
    qorImpl::CStoreCreationListener creation;
    qorImpl::CStoreAreasListener areas(nullptr, {});
    qorImpl::CStoreInfoListener info(nullptr, {});
    qorImpl::CStoreConfigListener config(nullptr, {});
    EXPECT_STREQ(creation.GetRequestDetails().GetPtr(), "Store locator creation");
    EXPECT_STREQ(areas.GetRequestDetails().GetPtr(), "Store locator query");
    EXPECT_STREQ(info.GetRequestDetails().GetPtr(), "Store locator info query");
    EXPECT_STREQ(config.GetRequestDetails().GetPtr(), "Store locator config query");
}

} // namespace

} // namespace MapViewStoreLocatorThreads_test
} // namespace
