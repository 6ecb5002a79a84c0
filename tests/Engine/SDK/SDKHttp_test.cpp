#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/ProgramOutput.h"
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Serialization/StructEncoder.h>

#include <atomic>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {
namespace SDKHttp_test {

using Observer = CSDKHttpEngine::TOperationObserver;

// ---- Recording consumers --------------------------------------------------------------------

// What a route object heard; outlives the route so that a test can read it after the route went.
struct RouteJournal {
    std::mutex m_Mutex;
    std::string m_Bytes;
    int m_nChunks = 0;
    std::vector<int> m_Finishes;
    bool m_bFinishedBeforeGone = false;
    std::atomic<bool> m_bGone{false};
    int m_nRejectFrom = INT_MAX; // the first chunk (counted from 1) refused

    std::vector<int> Finishes()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Finishes;
    }
};

class RecordingRoute : public CRouteSys {
public:
    explicit RecordingRoute(std::shared_ptr<RouteJournal> journal) : m_pJournal(std::move(journal)) {}
    ~RecordingRoute() override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        m_pJournal->m_bFinishedBeforeGone = !m_pJournal->m_Finishes.empty();
        m_pJournal->m_bGone = true;
    }
    bool OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        if (++m_pJournal->m_nChunks >= m_pJournal->m_nRejectFrom)
            return false;
        m_pJournal->m_Bytes.append(reinterpret_cast<const char*>(data), size);
        return true;
    }
    void OnlineRouteResponseFinish(TAlgErrors error) override
    {
        std::lock_guard<std::mutex> lock(m_pJournal->m_Mutex);
        m_pJournal->m_Finishes.push_back(error);
    }

private:
    std::shared_ptr<RouteJournal> m_pJournal;
};

// A search object's calls as "data:<bytes>", "end" and "error:<n>".
class RecordingSearch : public CAtomicSearchObj {
public:
    bool NewSearchOnlineData(const unsigned char* data, unsigned int size) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!data) {
            m_Journal.push_back("end");
            return true;
        }
        if (m_bReject)
            return false;
        m_Journal.push_back("data:" + std::string(reinterpret_cast<const char*>(data), size));
        return true;
    }
    void OnlineSearchError(int result) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Journal.push_back("error:" + std::to_string(result));
    }
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Journal;
    }
    // The data calls joined, the other calls as they came.
    std::vector<std::string> Joined()
    {
        std::vector<std::string> out;
        for (const std::string& e : Journal()) {
            if (e.compare(0, 5, "data:") == 0 && !out.empty() && out.back().compare(0, 5, "data:") == 0)
                out.back() += e.substr(5);
            else
                out.push_back(e);
        }
        return out;
    }
    std::atomic<bool> m_bReject{false};

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Journal;
};

pz::shared_ptr<CRouteSys> Route(const std::shared_ptr<RouteJournal>& journal)
{
    return pz::shared_ptr<CRouteSys>(pz::make_shared<RecordingRoute>(journal));
}

class CircleArea : public TSearchInput::ISearchArea {
public:
    uint32 GetType() const override { return 1; }
    bool Encode(pz::StructEncoder& e) const override { return e.encode(1, 7u) && e.encode(2, 9u); }
};

// ---- A struct-codec reader of the test's own --------------------------------------------------

struct Field {
    uint32_t number;
    uint32_t wire;
    uint64_t value;    // varints
    std::string bytes; // length-delimited
};

bool ReadVarint(const std::string& s, size_t& at, uint64_t& out)
{
    out = 0;
    for (int shift = 0; at < s.size() && shift < 64; shift += 7) {
        const uint8_t b = static_cast<uint8_t>(s[at++]);
        out |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// The fields of a record body (without group keys); empty on malformed bytes.
std::vector<Field> Fields(const std::string& body)
{
    std::vector<Field> out;
    size_t at = 0;
    while (at < body.size()) {
        uint64_t key = 0;
        if (!ReadVarint(body, at, key))
            return {};
        Field f{static_cast<uint32_t>(key >> 3), static_cast<uint32_t>(key & 7), 0, {}};
        if (f.wire == 0) {
            if (!ReadVarint(body, at, f.value))
                return {};
        } else if (f.wire == 2) {
            uint64_t n = 0;
            if (!ReadVarint(body, at, n) || n > body.size() - at)
                return {};
            f.bytes = body.substr(at, n);
            at += n;
        } else {
            return {};
        }
        out.push_back(f);
    }
    return out;
}

// A top-level record's fields; empty unless it is framed by the group keys 03 and 04.
std::vector<Field> RecordFields(const std::string& record)
{
    if (record.size() < 2 || record.front() != '\x03' || record.back() != '\x04')
        return {};
    return Fields(record.substr(1, record.size() - 2));
}

std::vector<uint32_t> Numbers(const std::vector<Field>& fields)
{
    std::vector<uint32_t> out;
    for (const Field& f : fields)
        out.push_back(f.number);
    return out;
}

const Field* Find(const std::vector<Field>& fields, uint32_t number)
{
    for (const Field& f : fields)
        if (f.number == number)
            return &f;
    return nullptr;
}

std::string Bytes(const pz::BinMem& mem)
{
    return std::string(reinterpret_cast<const char*>(mem.GetBuffer()), mem.GetSize());
}

std::string SearchBody(const TSearchInput& input, uint32 mapVersion, bool* encoded = nullptr)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    const bool ok = http::SearchRequest::EncodeSearch(input, mapVersion, out);
    if (encoded)
        *encoded = ok;
    return Bytes(*out);
}

std::string ValueBlock(const TSearchInput& input)
{
    pz::BinMem out(0);
    http::SearchRequest::EncodeValueBlock(input, out);
    return Bytes(out);
}

// ---- Fixtures -------------------------------------------------------------------------------

// The platform with its pool, an SDK whose controller answers the routing and search URLs of a
// loopback server, and the host's authorization line.
class SDKHttp : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        m_pOnline = m_pRegistry->UseOnlineServices();
        ASSERT_NE(m_pOnline, nullptr);
        m_pHost = std::make_unique<qortest::ScopedHttpHost>();
        (*m_pHost)->m_Authorization = "Authorization: Bearer t0ken";
        ASSERT_TRUE(m_Server.Start());
        m_pOnline->m_Urls[pz::eRouting] = m_Server.Url("/r");
        m_pOnline->m_Urls[pz::eOnlineSearch] = m_Server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
    }
    void TearDown() override
    {
        m_Gate.Open();
        // Stops what a failed test left running and gives the pool its limits back.
        ReleaseEngines();
        m_Server.Stop();
        m_pHost.reset();
        m_pRegistry.reset();
        ApiThreadTest::TearDown();
    }
    pz::HTTPConnectionPool& Pool() { return *pz::HTTPConnectionPool::Instance(); }
    bool Idle()
    {
        return qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(Pool()) == 0; });
    }
    // The path answers 200 in chunked coding: the pieces, then (held) waits at the gate first.
    void Chunked(const std::string& path, std::vector<std::string> pieces, bool held = false)
    {
        m_Server.Handle(path, [this, pieces, held](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
                if (*sent == pieces.size()) {
                    if (held)
                        m_Gate.Pass();
                    sink.done();
                    return true;
                }
                const std::string& piece = pieces[(*sent)++];
                return sink.write(piece.data(), piece.size());
            });
        });
    }
    // The pool's one engine busy with a silent request, and room for waiting parked ones.
    void HoldTheOnlyEngine(uint32 waiting)
    {
        Pool().GetMaxConnections(m_Saved[0], m_Saved[1], m_Saved[2]);
        m_bRestore = true;
        Pool().SetMaxConnections(1, pz::HTTPConnectionPool::kNoLimit, waiting);
        m_Server.Silent("/held");
        ASSERT_TRUE(Pool().MakeRequest(pz::StringA(m_Server.Url("/held").c_str()), pz::SafeHttpEngineObserver(&m_Held),
                                       0, 0));
        ASSERT_TRUE(qortest::Eventually([&] { return m_Server.RequestCount() >= 1; }));
    }
    void ReleaseEngines()
    {
        Pool().Cancel(0, true, 0, true, true);
        if (m_bRestore)
            Pool().SetMaxConnections(m_Saved[0], m_Saved[1], m_Saved[2]);
        m_bRestore = false;
    }
    static pz::shared_ptr<pz::Stream> Body(const std::string& bytes)
    {
        const pz::shared_ptr<pz::BinMem> mem = pz::make_shared<pz::BinMem>(0);
        mem->Write(bytes.data(), static_cast<unsigned long>(bytes.size()));
        return pz::shared_ptr<pz::Stream>(mem);
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::FakeOnlineServices* m_pOnline = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> m_pHost;
    qortest::Gate m_Gate;
    qortest::HttpTestServer m_Server;
    qortest::EndingHttpObserver m_Held;
    uint32 m_Saved[3] = {};
    bool m_bRestore = false;
};

// The listeners and bodies alone, on the platform's heap.
class SDKHttpListeners : public qortest::PlatformTest {};
class SDKHttpBodies : public qortest::PlatformTest {};

// ---- Start-up -------------------------------------------------------------------------------

TEST_F(SDKHttp, InitializeRegistersBothTypesAndKeepsTheStartUpHook)
{
    EXPECT_FALSE(Pool().RegisterRequestType(0x7000000)) << "already registered";
    EXPECT_FALSE(Pool().RegisterRequestType(0x6000000));
    CSDKHttpEngine::SetInitializeCallback([] { return false; });
    EXPECT_FALSE(CSDKHttpEngine::Initialize());
    CSDKHttpEngine::RemoveInitializeCallback();
    EXPECT_TRUE(CSDKHttpEngine::Initialize());
}

// ---- Route requests -------------------------------------------------------------------------

TEST_F(SDKHttp, RouteWithoutUrlLogsOnceAndQueuesNothing)
{
    m_pOnline->m_Urls.erase(pz::eRouting);
    auto journal = std::make_shared<RouteJournal>();
    pz::shared_ptr<CRouteSys> route = Route(journal);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), nullptr), -24);
    const auto lines = log.Matching("Routing service unavailable");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos);
    EXPECT_EQ(route.use_count(), 1) << "no listener holds the route";
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Running(Pool()), 0u);
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Waiting(Pool()), 0u);
    EXPECT_TRUE(journal->Finishes().empty());
}

TEST_F(SDKHttp, RefusedRouteDeletesItsListener)
{
    HoldTheOnlyEngine(0);
    auto journal = std::make_shared<RouteJournal>();
    pz::shared_ptr<CRouteSys> route = Route(journal);
    EXPECT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), nullptr), -26);
    EXPECT_EQ(route.use_count(), 1);
    EXPECT_TRUE(journal->Finishes().empty());
    ReleaseEngines();
}

// Parked requests show what the pool was handed: type, tag, ownership, hook and time-out.
TEST_F(SDKHttp, PoolOptionsOfRouteAndSearchRequests)
{
    HoldTheOnlyEngine(4);
    qorImpl::TOffboardDataTransferStatistics statistics(7);
    auto journal = std::make_shared<RouteJournal>();
    pz::shared_ptr<CRouteSys> route = Route(journal);
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body("x"), &statistics), 0);
    pz::HTTPConnectionPool::TCachedRequest parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestType, 0x7000000u);
    EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(route.get()));
    EXPECT_TRUE(parked.m_bOwnObserver);
    EXPECT_EQ(parked.m_pTransfer, &statistics);
    EXPECT_EQ(parked.m_nOperationTimeout, 300u);
    EXPECT_EQ(parked.m_nRangeStart, 0);
    EXPECT_FALSE(parked.m_bStrictTimeout);
    EXPECT_EQ(std::string(parked.m_Url.GetString()), m_Server.Url("/r/route_maps7"));

    RecordingSearch search;
    TSearchInput input;
    input.m_pSearchObj = &search;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestType, 0x6000000u);
    EXPECT_EQ(parked.m_nRequestTag, reinterpret_cast<size_t>(&search));
    EXPECT_TRUE(parked.m_bOwnObserver);
    EXPECT_EQ(parked.m_nOperationTimeout, 0u);
    EXPECT_EQ(std::string(parked.m_Url.GetString()), m_Server.Url("/s/search_maps7"));

    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              pz::shared_ptr<qorImpl::CLandmark>(), 77, nullptr,
                                                              Observer()));
    parked = pz::HTTPConnectionPoolProbe::LastWaiting(Pool());
    EXPECT_EQ(parked.m_nRequestTag, 77u);
    EXPECT_EQ(parked.m_nOperationTimeout, 0u);
    // The parked ones complete with -3: the route hears 5, the search nothing.
    ReleaseEngines();
    EXPECT_EQ(journal->Finishes(), std::vector<int>{5});
    EXPECT_TRUE(search.Journal().empty());
}

// The body goes byte for byte, the reply's chunks reach the route in order, and the listener
// keeps the route alive after its caller let go.
TEST_F(SDKHttp, RouteRoundTripOnLoopback)
{
    Chunked("/r/route_maps7", {"alpha", "beta", std::string(70000, 'g')});
    auto journal = std::make_shared<RouteJournal>();
    const std::string body("\x03\x08\x00\xFF\x04route", 10);
    {
        pz::shared_ptr<CRouteSys> route = Route(journal);
        ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body(body), nullptr), 0);
    }
    ASSERT_TRUE(qortest::Eventually([&] { return journal->m_bGone.load(); }));
    EXPECT_TRUE(journal->m_bFinishedBeforeGone);
    EXPECT_EQ(journal->Finishes(), std::vector<int>{0});
    EXPECT_EQ(journal->m_Bytes, "alphabeta" + std::string(70000, 'g'));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/r/route_maps7");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");
}

TEST_F(SDKHttp, RejectedRouteChunkFailsTheTransfer)
{
    Chunked("/r/route_maps7", {"one", "two"});
    auto journal = std::make_shared<RouteJournal>();
    journal->m_nRejectFrom = 1;
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(Route(journal), Body("b"), nullptr),
              0);
    ASSERT_TRUE(qortest::Eventually([&] { return journal->m_bGone.load(); }));
    EXPECT_EQ(journal->Finishes(), std::vector<int>{8});
    EXPECT_EQ(journal->m_Bytes, "");
}

TEST_F(SDKHttpListeners, RouteErrorOfEachCompletion)
{
    const struct {
        int32 result;
        int error;
    } cases[] = {{0, 0}, {-3, 5}, {-24, 16}, {-31, 16}, {-42, 16}, {-38, 18}, {-6, 8}, {-15, 8}, {-1, 8}};
    for (const auto& c : cases) {
        auto journal = std::make_shared<RouteJournal>();
        http::RoutingListener listener(Route(journal));
        listener.HttpRequestCompleted(c.result);
        EXPECT_EQ(journal->Finishes(), std::vector<int>{c.error}) << c.result;
    }
}

TEST_F(SDKHttpListeners, StatusTranslationOfEveryListener)
{
    http::RoutingListener route{pz::shared_ptr<CRouteSys>()};
    http::SearchListener search(nullptr);
    http::NodeDetailsListener details{Observer(), pz::shared_ptr<qorImpl::CLandmark>()};
    const pz::HttpEngineObserver* listeners[] = {&route, &search, &details};
    const struct {
        int32 status;
        int32 result;
    } cases[] = {{404, -24}, {400, -15}, {500, -15}, {502, 0}, {200, 0}, {403, 0}, {429, 0}};
    for (const pz::HttpEngineObserver* listener : listeners)
        for (const auto& c : cases)
            EXPECT_EQ(listener->TranslateStatusCodeToError(c.status), c.result) << c.status;
    EXPECT_TRUE(route.AllowRetry("h", -24));
    EXPECT_TRUE(search.AllowRetry("h", -24));
    EXPECT_FALSE(details.AllowRetry("h", -24));
}

// ---- Cancelling -----------------------------------------------------------------------------

TEST_F(SDKHttp, CancelRouteReturnsAfterTheLastCallback)
{
    Chunked("/r/route_maps7", {"first"}, true);
    auto journal = std::make_shared<RouteJournal>();
    pz::shared_ptr<CRouteSys> route = Route(journal);
    ASSERT_EQ(CSDKHttpEngine::RouteRequest(route, Body("b"), nullptr), 0);
    ASSERT_TRUE(qortest::Eventually([&] {
        std::lock_guard<std::mutex> lock(journal->m_Mutex);
        return m_Gate.Arrived() == 1 && journal->m_nChunks > 0;
    }));
    CSDKHttpEngine::CancelRouteRequest(route);
    EXPECT_EQ(journal->Finishes(), std::vector<int>{5});
    EXPECT_EQ(journal->m_Bytes, "first");
    EXPECT_EQ(route.use_count(), 1) << "the listener is gone";
}

// A search object cancels before it goes: nothing reaches it after the cancel, whichever of the
// two cancels of the search service it uses.
TEST_F(SDKHttp, SearchServiceCancelsMatchAnyKindByTag)
{
    Chunked("/s/search_maps7", {"part"}, true);
    for (bool contourCancel : {true, false}) {
        auto search = std::make_unique<RecordingSearch>();
        TSearchInput input;
        input.m_pSearchObj = search.get();
        const int before = m_Gate.Arrived();
        ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
        ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == before + 1 && !search->Journal().empty(); }));
        const unsigned long tag = reinterpret_cast<unsigned long>(search.get());
        if (contourCancel)
            CSDKHttpEngine::CancelContourRequest(tag);
        else
            CSDKHttpEngine::CancelSearchRequest(tag);
        EXPECT_EQ(search->Joined(), std::vector<std::string>{"data:part"}) << "a cancel is silent";
        search.reset();
        m_Gate.Release();
    }
    // A country-and-state request under a tag is cancelled by a search cancel of that tag.
    auto result = pz::make_shared<int32>(1);
    std::atomic<int> failures{0};
    Observer observer(pz::procedure<void>(), pz::procedure<void>([&failures] { ++failures; }), result);
    const int before = m_Gate.Arrived();
    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              pz::shared_ptr<qorImpl::CLandmark>(), 0x5EED, nullptr,
                                                              observer));
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == before + 1; }));
    CSDKHttpEngine::CancelSearchRequest(0x5EED);
    EXPECT_EQ(*result, -3);
    Tick();
    EXPECT_EQ(failures.load(), 1);
}

// ---- Operation observer ---------------------------------------------------------------------

TEST_F(SDKHttp, OperationObserverStoresThenPostsToTheApiThread)
{
    std::vector<std::string> ran;
    const pz::procedure<void> ok([&ran] { ran.push_back("ok"); });
    const pz::procedure<void> failed([&ran] { ran.push_back("failed"); });
    const struct {
        int32 result;
        bool cell;
        bool withOk, withFailed;
        const char* runs;
    } cases[] = {
        {0, true, true, true, "ok"},        {-15, true, true, true, "failed"}, {-3, true, true, true, "failed"},
        {0, false, true, true, "ok"},       {-6, false, true, true, "failed"}, {0, true, false, true, ""},
        {-15, true, true, false, ""},
    };
    for (const auto& c : cases) {
        ran.clear();
        const pz::shared_ptr<int32> cell = c.cell ? pz::make_shared<int32>(99) : pz::shared_ptr<int32>();
        const Observer observer(c.withOk ? ok : pz::procedure<void>(), c.withFailed ? failed : pz::procedure<void>(),
                                cell);
        // A copy shares the cell and the procedures.
        http::NodeDetailsListener listener{Observer(observer), pz::shared_ptr<qorImpl::CLandmark>()};
        std::thread transfer([&] { listener.HttpRequestCompleted(c.result); });
        transfer.join();
        if (cell) {
            EXPECT_EQ(*cell, c.result) << "written on the transfer thread";
        }
        EXPECT_TRUE(ran.empty()) << "nothing runs before the tick";
        Tick();
        EXPECT_EQ(ran.empty() ? std::string() : ran[0], c.runs) << c.result;
        EXPECT_LE(ran.size(), 1u);
    }
}

// ---- Search bodies --------------------------------------------------------------------------

TSearchInput FullInput(uint32 type)
{
    TSearchInput input;
    input.m_uiType = type;
    input.m_nSubKind = 0x123;
    input.m_Text = pz::StringW(u"q");
    input.m_RefPos = pz::Vec2<int>(5, 6);
    input.m_Links.push_back(TSearchInput::TLink{});
    input.m_Links.push_back(TSearchInput::TLink{});
    input.m_nFilter = 0x1AB;
    for (uint32 i = 0; i < 4; ++i)
        input.m_nAddressContext[i] = 40 + i;
    input.m_InterfaceLanguage = pz::TLanguageCode::FromISO("en-US");
    input.m_MapLanguage = pz::TLanguageCode::FromISO("de-DE");
    input.m_pSearchArea = pz::shared_ptr<TSearchInput::ISearchArea>(pz::make_shared<CircleArea>());
    return input;
}

TEST_F(SDKHttpBodies, SearchFieldsByType)
{
    const std::vector<uint32_t> tail{17, 25, 19, 20, 21, 22, 26, 30};
    const struct {
        uint32 type;
        std::vector<uint32_t> middle; // between fields 2 to 5 and the common tail
    } cases[] = {
        {0x30, {6, 7, 29}},
        {0x101, {6, 7, 29}},
        {0x02, {6, 7, 8, 8}},
        {0x16, {6, 7, 11, 12, 13, 15, 16}},
        {0x07, {6, 7, 11, 12, 13, 15, 16}},
        {0x0A, {27, 28, 6, 7, 29}},
    };
    for (const auto& c : cases) {
        const TSearchInput input = FullInput(c.type);
        const std::vector<Field> fields = RecordFields(SearchBody(input, 0x99));
        std::vector<uint32_t> expected{2, 3, 4, 5};
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Numbers(fields), expected) << c.type;
        ASSERT_NE(Find(fields, 3), nullptr);
        EXPECT_EQ(Find(fields, 3)->value, c.type & 0xFF);
        EXPECT_EQ(Find(fields, 2)->value, 0x99u);
        EXPECT_EQ(Find(fields, 7)->value, 0xABu) << "low byte of the filter";
        EXPECT_EQ(Find(fields, 20)->bytes, input.m_InterfaceLanguage.ToString().GetString());
        EXPECT_EQ(Find(fields, 21)->bytes, input.m_MapLanguage.ToString().GetString());
        if (const Field* subKind = Find(fields, 11)) {
            EXPECT_EQ(subKind->value, 0x123u);
        }
        if (const Field* area = Find(fields, 28)) {
            EXPECT_EQ(Find(fields, 27)->value, 1u);
            EXPECT_EQ(area->bytes, std::string("\x08\x07\x10\x09", 4)) << "the area's own encoding";
        }
        EXPECT_EQ(Find(fields, 14), nullptr);
    }
}

TEST_F(SDKHttpBodies, TypesWithoutLayoutAreNotEncoded)
{
    for (uint32 type : {3u, 4u, 5u, 8u, 9u, 11u, 12u, 13u, 14u, 15u, 0x25u}) {
        bool encoded = true;
        SearchBody(FullInput(type), 1, &encoded);
        EXPECT_FALSE(encoded) << type;
    }
}

// Golden bytes of a text search with empty texts left out; protoc reads the same fields.
TEST_F(SDKHttpBodies, SearchGoldenBytes)
{
    TSearchInput input;
    input.m_uiType = 0x21;
    input.m_RefPos = pz::Vec2<int>(100, -1);
    input.m_Text = pz::StringW(u"ab");
    input.m_nFilter = 0x1FF;
    input.m_nSearchAddresses = 1;
    input.m_nThreshold = 300;
    input.m_nMaxMatches = 20;
    input.m_nFuzzyResults = 1;
    const std::string golden("\x03"
                             "\x10\xB4\x24"
                             "\x18\x21"
                             "\x20\x64"
                             "\x28\xFF\xFF\xFF\xFF\x0F"
                             "\x32\x02" "ab"
                             "\x38\xFF\x01"
                             "\xE8\x01\x01"
                             "\x88\x01\xAC\x02"
                             "\xCA\x01\x0B\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x00"
                             "\x98\x01\x03"
                             "\xB0\x01\x14"
                             "\xD0\x01\x01"
                             "\xF0\x01\x00"
                             "\x04",
                             55);
    const std::string body = SearchBody(input, 0x1234);
    EXPECT_EQ(body, golden);
    const std::vector<Field> fields = RecordFields(golden);
    EXPECT_EQ(Find(fields, 5)->value, 0xFFFFFFFFu) << "a negative coordinate is its 32-bit pattern";
    EXPECT_EQ(Find(fields, 6)->bytes, "ab");
    const std::string decoded = qortest::ProgramOutput("protoc --decode_raw", golden.substr(1, golden.size() - 2));
    if (decoded.empty())
        GTEST_SKIP() << "protoc (protobuf-compiler) is not installed";
    EXPECT_EQ(decoded, "2: 4660\n3: 33\n4: 100\n5: 4294967295\n6: \"ab\"\n7: 255\n29: 1\n17: 300\n"
                       "25: \"\\377\\377\\377\\377\\377\\377\\377\\377\\177\\000\\000\"\n19: 3\n22: 20\n26: 1\n30: 0\n");
}

TEST_F(SDKHttpBodies, EmptyQueryAndLanguagesAreLeftOut)
{
    TSearchInput input = FullInput(0);
    input.m_Text = pz::StringW();
    input.m_InterfaceLanguage = pz::TLanguageCode();
    input.m_MapLanguage = pz::TLanguageCode();
    const std::vector<Field> fields = RecordFields(SearchBody(input, 1));
    EXPECT_EQ(Numbers(fields), (std::vector<uint32_t>{2, 3, 4, 5, 7, 29, 17, 25, 19, 22, 26, 30}));
}

// The window never reaches past the value list: its length counts the entries written.
TEST_F(SDKHttpBodies, ValueBlock)
{
    const struct {
        int64 start, end, third;
        std::vector<unsigned int> values;
        std::string bytes;
    } cases[] = {
        {INT64_MAX, 0, 0, {}, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x00", 11)},
        {INT64_MAX, 0, 5, {1, 2}, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F\x00\x05", 11)},
        {2, 5, 9, {10, 11, 300, 13}, std::string("\x02\x03\x09\x0A\x0B\xAC\x02", 7)},
        {0, 5, 1, {7, 8}, std::string("\x00\x02\x01\x07\x08", 5)},
        {0, 3, 0, {}, std::string("\x00\x00\x00", 3)},
        {5, 5, 0, {1}, std::string("\x05\x00\x00", 3)},
        {6, 5, 0, {1}, std::string("\x06\x00\x00", 3)},
    };
    for (const auto& c : cases) {
        TSearchInput input;
        input.m_nWindowStart = c.start;
        input.m_nWindowEnd = c.end;
        input.m_nWindowThird = c.third;
        for (unsigned int v : c.values)
            input.m_Values.push_back(v);
        EXPECT_EQ(ValueBlock(input), c.bytes) << c.start << ".." << c.end;
    }
}

TEST_F(SDKHttpBodies, RouteLinksSendChanges)
{
    TSearchInput input;
    input.m_uiType = 2;
    TSearchInput::TLink first{1, 2, 3, 10, -20, 30, -40, 5};
    TSearchInput::TLink same = first;
    same.m_nFirst = 6;
    TSearchInput::TLink wrapped = same;
    wrapped.m_nSecond = 4;
    wrapped.m_A = INT32_MIN; // from 10: the difference wraps
    wrapped.m_B = INT32_MAX;
    for (const TSearchInput::TLink& link : {first, same, wrapped})
        input.m_Links.push_back(link);
    std::vector<std::string> links;
    for (const Field& f : RecordFields(SearchBody(input, 1)))
        if (f.number == 8)
            links.push_back(f.bytes);
    ASSERT_EQ(links.size(), 3u);
    EXPECT_EQ(links[0], std::string("\x08\x01\x10\x02\x18\x03\x20\x05\x28\x27\x30\x14\x38\x4F\x40\x3C", 16));
    EXPECT_EQ(links[1], std::string("\x08\x06\x20\x05\x28\x00\x30\x00\x38\x00\x40\x00", 12));
    // B: INT32_MAX - (-20) wraps to -2147483629, A: INT32_MIN - 10 wraps to 2147483638.
    const std::vector<Field> third = Fields(links[2]);
    EXPECT_EQ(Numbers(third), (std::vector<uint32_t>{1, 2, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Find(third, 5)->value, 4294967257u);
    EXPECT_EQ(Find(third, 6)->value, 4294967276u);
}

TEST_F(SDKHttpBodies, CountryAndStateGoldenBytes)
{
    const pz::shared_ptr<pz::BinMem> out = pz::make_shared<pz::BinMem>(0);
    ASSERT_TRUE(http::SearchRequest::EncodeCountryAndState(7, pz::StringW(u"Ohio"), pz::Vec2<int>(1, -2), false,
                                                           pz::TLanguageCode(), pz::TLanguageCode(), out));
    EXPECT_EQ(Bytes(*out), std::string("\x03\x10\x07\x18\x09\x20\x01\x28\xFE\xFF\xFF\xFF\x0F\x32\x04"
                                       "Ohio\x58\x02\x04",
                                       22));
    const pz::TLanguageCode ui = pz::TLanguageCode::FromISO("fr-FR");
    const pz::TLanguageCode map = pz::TLanguageCode::FromISO("it-IT");
    const pz::shared_ptr<pz::BinMem> flagged = pz::make_shared<pz::BinMem>(0);
    ASSERT_TRUE(http::SearchRequest::EncodeCountryAndState(7, pz::StringW(), pz::Vec2<int>(1, 2), true, ui, map,
                                                           flagged));
    const std::vector<Field> fields = RecordFields(Bytes(*flagged));
    EXPECT_EQ(Numbers(fields), (std::vector<uint32_t>{2, 3, 4, 5, 11, 20, 21}));
    EXPECT_EQ(Find(fields, 11)->value, 1u);
    EXPECT_EQ(Find(fields, 20)->bytes, ui.ToString().GetString());
    EXPECT_EQ(Find(fields, 21)->bytes, map.ToString().GetString());
}

// ---- Search and country-and-state requests --------------------------------------------------

TEST_F(SDKHttp, SearchResultsOfEachOutcome)
{
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(nullptr, nullptr), -26);
    RecordingSearch refused;
    TSearchInput input = FullInput(5);
    input.m_pSearchObj = &refused;
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -26) << "no online layout";
    m_pOnline->m_Urls.erase(pz::eOnlineSearch);
    input.m_uiType = 0;
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -24);
    EXPECT_FALSE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                               pz::TLanguageCode(), pz::TLanguageCode(),
                                                               pz::shared_ptr<qorImpl::CLandmark>(), 1, nullptr,
                                                               Observer()));
    EXPECT_EQ(m_Server.RequestCount(), 0u);
    EXPECT_TRUE(refused.Journal().empty());
    m_pOnline->m_Urls[pz::eOnlineSearch] = m_Server.Url("/s");
    HoldTheOnlyEngine(0);
    EXPECT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), -26) << "refused by the pool";
    EXPECT_FALSE(CSDKHttpEngine::RequestCountryAndStateDetails(1, pz::StringW(u"X"), pz::Vec2<int>(0, 0), true,
                                                               pz::TLanguageCode(), pz::TLanguageCode(),
                                                               pz::shared_ptr<qorImpl::CLandmark>(), 1, nullptr,
                                                               Observer()));
    ReleaseEngines();
    EXPECT_TRUE(refused.Journal().empty());
}

TEST_F(SDKHttp, SearchReplyReachesTheSearchObject)
{
    Chunked("/s/search_maps7", {"r1", "r2"});
    RecordingSearch search;
    TSearchInput input = FullInput(0);
    input.m_pSearchObj = &search;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return !search.Journal().empty() && search.Journal().back() == "end"; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(search.Joined(), (std::vector<std::string>{"data:r1r2", "end"}));
    const qortest::SeenRequest seen = m_Server.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, SearchBody(input, 0));
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");

    RecordingSearch rejecting;
    rejecting.m_bReject = true;
    input.m_pSearchObj = &rejecting;
    ASSERT_EQ(CSDKHttpEngine::SearchRequest(&input, nullptr), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return !rejecting.Journal().empty(); }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(rejecting.Journal(), std::vector<std::string>{"error:-6"});
}

TEST_F(SDKHttpListeners, SearchListenerCalls)
{
    const struct {
        int32 result;
        std::vector<std::string> journal;
    } cases[] = {{0, {"data:x", "end"}}, {-3, {"data:x"}}, {-15, {"data:x", "error:-15"}}, {-24, {"data:x", "error:-24"}}};
    for (const auto& c : cases) {
        RecordingSearch search;
        http::SearchListener listener(&search);
        EXPECT_EQ(listener.HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), 0);
        listener.HttpRequestCompleted(c.result);
        EXPECT_EQ(search.Journal(), c.journal) << c.result;
    }
    RecordingSearch rejecting;
    rejecting.m_bReject = true;
    EXPECT_EQ(http::SearchListener(&rejecting).HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), -6);
    // Without a search object the bytes are taken and nothing is called.
    http::SearchListener none(nullptr);
    EXPECT_EQ(none.HttpDataReceived(reinterpret_cast<const signed char*>("x"), 1), 0);
    none.HttpRequestCompleted(0);
    none.HttpRequestCompleted(-15);
}

TEST_F(SDKHttp, CountryAndStateRequestOnLoopback)
{
    m_Server.Reply("/s/search_maps7", 200, "reply", {}, "application/octet-stream");
    auto result = pz::make_shared<int32>(1);
    std::atomic<int> successes{0};
    Observer observer(pz::procedure<void>([&successes] { ++successes; }), pz::procedure<void>(), result);
    ASSERT_TRUE(CSDKHttpEngine::RequestCountryAndStateDetails(3, pz::StringW(u"Ohio"), pz::Vec2<int>(1, -2), false,
                                                              pz::TLanguageCode(), pz::TLanguageCode(),
                                                              pz::shared_ptr<qorImpl::CLandmark>(), 9, nullptr,
                                                              observer));
    ASSERT_TRUE(qortest::Eventually([&] { return *result != 1; }));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(*result, 0);
    Tick();
    EXPECT_EQ(successes.load(), 1);
    EXPECT_EQ(m_Server.Last().body, std::string("\x03\x10\x03\x18\x09\x20\x01\x28\xFE\xFF\xFF\xFF\x0F\x32\x04"
                                                "Ohio\x58\x02\x04",
                                                22));
}

} // namespace SDKHttp_test
} // namespace
