// The coordinate projection service against a loopback projection server (answers from PROJ and
// GeographicLib) and a loopback three-word-address server: the links, the results of Convert and
// of the completion, the headers, the three-word chains with their waits, and what the transfer
// thread leaves alone while the API thread holds the SDK lock.
#include "support/ApiThreadFixture.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/ProjectionServers.h"
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ProjectionImpl/HttpRequestProjection.h>
#include <Engine/ApiImpl/ProjectionImpl/Projections.h>
#include <Engine/ApiImpl/ProjectionServiceImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace ProjectionServiceThreads_test {

using namespace qorImpl;

std::string Text(const qor::IString& s) { return CString(s).ConvertToString(0, -1); }
CString Str(const char* utf8) { return CString(pz::StringW(pz::StringA(utf8))); }

// Starts and completions with their hint, heard on the API thread.
class Progress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { events.push_back("start"); }
    void notifyComplete(int result, qor::String hint) override
    {
        const qor::IString* text = hint.getConst();
        events.push_back("complete " + std::to_string(result) + " " + (text ? Text(*text) : std::string()));
    }
    std::vector<std::string> events;
};

// The SDK's online services as seen from the threads that ask them: every question must come
// from the API thread, which holds the SDK lock while it converts.
class LockedOnline : public qortest::FakeOnlineServices {
public:
    pz::StringA GetAppAuthorization() const override
    {
        Note();
        return pz::StringA("Authorization: Bearer t0ken");
    }
    pz::shared_ptr<const pz::StringA> GetServiceURL(pz::TServicesIDs id, bool log) const override
    {
        Note();
        return FakeOnlineServices::GetServiceURL(id, log);
    }
    void Note() const
    {
        // Tried for a while rather than waited for: a blocked transfer thread would stall the
        // chain that holds the lock (plain tries, which the thread sanitizer follows).
        for (int i = 0; i < 200; ++i) {
            if (m_pSdkLock->try_lock()) {
                m_pSdkLock->unlock();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++m_nBlocked;
    }
    std::recursive_mutex* m_pSdkLock = nullptr;
    mutable std::atomic<int> m_nBlocked{0};
};

// The engine's host: its default authorization asks the SDK's online services, as the SDK's does.
class SdkHost : public qortest::HttpHostHooks {
public:
    pz::StringA DefHttpAuthorization() const override
    {
        return m_pOnline ? m_pOnline->GetAppAuthorization() : pz::StringA();
    }
    LockedOnline* m_pOnline = nullptr;
};

// The service with a short bound for the waits of the time-out tests.
class QuickService : public ProjectionService {
public:
    explicit QuickService(unsigned ms) { m_nTimeoutMs = ms; }
};

// A value of a kind the service does not know.
class StrangeProjection : public qor::IProjection {
public:
    explicit StrangeProjection(int kind) : m_Kind(kind) {}
    qor::EProjectionType Type() const override { return static_cast<qor::EProjectionType>(m_Kind); }
    bool Equals(const qor::IProjection&) const override { return false; }
    bool IsEmpty() const override { return true; }
    int m_Kind;
};

class ProjectionServiceTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        qor::SDKPtr = &m_Sdk;
        m_Registry = std::make_unique<qortest::ScopedRegistry>();
        IOnlineServicesController::SetCreateCallback([](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) {
            return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<LockedOnline>());
        });
        m_Registry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        m_pOnline = static_cast<LockedOnline*>(m_Registry->m_pSettings->GetOnlineServices());
        ASSERT_NE(m_pOnline, nullptr);
        m_pOnline->m_pSdkLock = &m_SdkLock;
        m_Host.m_pOnline = m_pOnline;
        m_pPrevHost = pz::Platform::GetExtFunct();
        pz::Platform::RegisterExtFunct(&m_Host);
        m_Registry->m_UILanguage = pz::TLanguageCode("deu-DEU", pz::TLanguageCode::eNormalizeDefault);
        ASSERT_TRUE(m_Proj.Start());
        ASSERT_TRUE(m_Words.Start());
        qortest::ServeProjection(m_Proj);
        qortest::ServeThreeWords(m_Words, "/w3w/v3/");
        m_pOnline->m_Urls[pz::eProjection] = m_Proj.Url("");
        // The setting's own text is moved aside and back whole: a copy would leave the test's
        // allocation in the process-wide setting.
        m_SavedBase = std::move(pz::WHAT_THREE_WORDS_BASE_URL);
        pz::WHAT_THREE_WORDS_BASE_URL = m_Words.Url("/w3w/v3/").c_str();
        m_Service = std::make_unique<ProjectionService>();
    }
    void TearDown() override
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_Service.reset();
        m_Proj.Stop();
        m_Words.Stop();
        Tick();
        pz::Platform::RegisterExtFunct(m_pPrevHost);
        // The host is a member and outlives the platform: its share goes now.
        m_Host.ForgetShare();
        pz::WHAT_THREE_WORDS_BASE_URL = std::move(m_SavedBase);
        m_Registry.reset();
        qor::SDKPtr = nullptr;
        ApiThreadTest::TearDown();
    }
    // Convert under the SDK lock, as the API does.
    int Convert(ProjectionService& service, const qor::IProjection& from, qor::IProjection& to)
    {
        std::lock_guard<std::recursive_mutex> lock(m_SdkLock);
        return service.Convert(from, to, qor::Listener<qor::IProgressListener>(&m_Progress));
    }
    int Convert(const qor::IProjection& from, qor::IProjection& to) { return Convert(*m_Service, from, to); }
    bool Completed()
    {
        return qortest::Eventually([&] {
            Tick();
            return !m_Progress.events.empty() && m_Progress.events.back().rfind("complete", 0) == 0;
        });
    }
    // A pool request's object, and with it the reference on its target, goes on the transfer
    // thread after the completion was posted: a target on the test's stack outlives it.
    static bool Released(const qor::IShared& target)
    {
        return qortest::Eventually([&] { return target.GetRefCount() == 1; });
    }
    // Ticks a while longer, so that a second completion would be heard.
    void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    qortest::FakeSdk m_Sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_Registry;
    LockedOnline* m_pOnline = nullptr;
    SdkHost m_Host;
    pz::ExternalFunctions* m_pPrevHost = nullptr;
    std::recursive_mutex m_SdkLock;
    qortest::HttpTestServer m_Proj;
    qortest::HttpTestServer m_Words;
    pz::StringA m_SavedBase;
    std::unique_ptr<ProjectionService> m_Service;
    Progress m_Progress;
};

class ProjectionLinks : public qortest::PlatformTest {};

TEST_F(ProjectionLinks, LinkOfEachPairAndNothingOutsideTheKinds)
{
    EXPECT_STREQ(GetRequestLink(qor::EPR_UTM, qor::EPR_WGS84).GetPtr(), "/proj/convert/from/utm/to/wgs84");
    EXPECT_STREQ(GetRequestLink(qor::EPR_WGS84, qor::EPR_W3W).GetPtr(),
                 "/proj/convert/from/wgs84/convert-to-3wa?coordinates=");
    EXPECT_STREQ(GetRequestLink(qor::EPR_W3W, qor::EPR_BNG).GetPtr(),
                 "/proj/convert/convert-to-coordinates?words=/to/bng");
    EXPECT_STREQ(GetRequestLink(qor::EPR_MGRS, qor::EPR_GK).GetPtr(), "/proj/convert/from/mgrs/to/gk");
    EXPECT_STREQ(GetRequestLink(qor::EPR_LAM, qor::EPR_Undefined).GetPtr(), "/proj/convert/from/lam");
    EXPECT_STREQ(GetRequestLink(static_cast<qor::EProjectionType>(-1), qor::EPR_BNG).GetPtr(),
                 "/proj/convert/to/bng");
    EXPECT_STREQ(GetRequestLink(static_cast<qor::EProjectionType>(9), qor::EPR_Undefined).GetPtr(), "/proj/convert");
}

TEST_F(ProjectionLinks, QueryValuesKeepOnlyUnreservedCharacters)
{
    EXPECT_STREQ(EncodeQueryValue(pz::StringA("index.home.raft")).GetPtr(), "index.home.raft");
    EXPECT_STREQ(EncodeQueryValue(pz::StringA("a b&c=d?e#f+g%h/~_-")).GetPtr(),
                 "a%20b%26c%3Dd%3Fe%23f%2Bg%25h%2F~_-");
    EXPECT_STREQ(EncodeQueryValue(pz::StringA("\xC3\xBC")).GetPtr(), "%C3%BC");
}

TEST_F(ProjectionServiceTest, TheRequestTypeIsRegisteredByTheService)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    ASSERT_NE(pool, nullptr);
    EXPECT_FALSE(pool->RegisterRequestType(0x1D000000));
    ProjectionService second;
    EXPECT_FALSE(pool->RegisterRequestType(0x1D000000));
}

TEST_F(ProjectionServiceTest, ConvertRefusalsBeforeAnyRequest)
{
    TUTMProjection utm;
    utm.Set(500000, 4649776, 33, qor::EH_North);
    StrangeProjection seven(7), nine(9), minus(-1);
    EXPECT_EQ(Convert(utm, seven), -15);
    EXPECT_EQ(Convert(utm, nine), -21);
    EXPECT_EQ(Convert(utm, minus), -21);
    m_pOnline->m_Urls.erase(pz::eProjection);
    TWGS84Projection wgs;
    EXPECT_EQ(Convert(utm, wgs), -25);
    Settle();
    EXPECT_TRUE(m_Progress.events.empty());
    EXPECT_EQ(m_Proj.RequestCount() + m_Words.RequestCount(), 0u);
}

// One request of the type runs, one waits (with the service's type, the listener as tag and the
// 120,000 ms bound), and the pool refuses the next: the start is reported, nothing more.
TEST_F(ProjectionServiceTest, QueuedRequestsCarryTheTypeTagAndBoundAndARefusalReportsTheStartOnly)
{
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    pool->SetMaxConnections(engines, 1, 1);
    m_Proj.Silent("/proj/convert/from/utm/to/wgs84");
    TUTMProjection utm;
    utm.Set(500000, 4649776, 33, qor::EH_North);
    TWGS84Projection first, second, third;
    ASSERT_EQ(Convert(utm, first), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_Proj.RequestCount() == 1; }));
    Progress parked, other;
    {
        std::lock_guard<std::recursive_mutex> lock(m_SdkLock);
        EXPECT_EQ(m_Service->Convert(utm, second, qor::Listener<qor::IProgressListener>(&parked)), 0);
        const pz::HTTPConnectionPool::TCachedRequest waits = pz::HTTPConnectionPoolProbe::LastWaiting(*pool);
        EXPECT_EQ(waits.m_nRequestType, 0x1D000000u);
        EXPECT_EQ(waits.m_nRequestTag, reinterpret_cast<size_t>(&parked));
        EXPECT_EQ(waits.m_nOperationTimeout, 120000u);
        EXPECT_STREQ(waits.m_Url.GetPtr(), m_Proj.Url("/proj/convert/from/utm/to/wgs84").c_str());
        EXPECT_EQ(m_Service->Convert(utm, third, qor::Listener<qor::IProgressListener>(&other)), -10);
    }
    Settle();
    EXPECT_EQ(other.events, std::vector<std::string>{"start"});
    pool->Cancel(0x1D000000, false, 0, true, true);
    pool->SetMaxConnections(engines, perType, waiting);
    // The cancelled requests' completions reach their listeners while these live.
    Settle();
    ASSERT_TRUE(Released(first));
    ASSERT_TRUE(Released(second));
    EXPECT_EQ(parked.events, (std::vector<std::string>{"start", "complete -3 "}));
    EXPECT_EQ(other.events, std::vector<std::string>{"start"});
}

TEST_F(ProjectionServiceTest, UtmToWgs84PostsTheBodyAndFillsTheTargetFromTheServer)
{
    TUTMProjection utm;
    utm.Set(691875.632, 5335827.166, 32, qor::EH_North);
    TWGS84Projection wgs;
    ASSERT_EQ(Convert(utm, wgs), 0);
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Released(wgs));
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete 0 "}));
    double lat = 0, lon = 0;
    ASSERT_TRUE(qortest::ProjGrid(32632).Inverse(691875.632, 5335827.166, lat, lon));
    EXPECT_NEAR(wgs.GetCoordinates().GetLatitude(), lat, 1e-9);
    EXPECT_NEAR(wgs.GetCoordinates().GetLongitude(), lon, 1e-9);
    EXPECT_NEAR(lat, 48.1467, 1e-3);

    const qortest::SeenRequest seen = m_Proj.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/proj/convert/from/utm/to/wgs84");
    EXPECT_EQ(seen.body.rfind("{\n  \"to\": \"wgs84\",\n  \"from\": \"utm\",\n", 0), 0u) << seen.body;
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen.Header("Authorization"), "Bearer t0ken");
    EXPECT_EQ(m_pOnline->m_nBlocked.load(), 0);
}

// Grid kinds each way through the server, checked against the peers directly.
TEST_F(ProjectionServiceTest, GridTargetsTakeTheServersAnswers)
{
    TWGS84Projection london;
    london.SetCoordinates(CCoordinates(51.5, -0.12, 0));
    TBNGProjection bng;
    ASSERT_EQ(Convert(london, bng), 0);
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Released(bng));
    double x = 0, y = 0;
    ASSERT_TRUE(qortest::ProjGrid(27700).Forward(51.5, -0.12, x, y));
    EXPECT_NEAR(bng.GetEasting(), x, 1e-6);
    EXPECT_NEAR(bng.GetNorthing(), y, 1e-6);

    m_Progress.events.clear();
    TWGS84Projection munich;
    munich.SetCoordinates(CCoordinates(48.137154, 11.576124, 0));
    TMGRSProjection mgrs;
    ASSERT_EQ(Convert(munich, mgrs), 0);
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Released(mgrs));
    EXPECT_EQ(Text(mgrs.GetZone()) + Text(mgrs.GetSq100kIdentifier()), "32UPU");

    m_Progress.events.clear();
    TGKProjection gk;
    ASSERT_EQ(Convert(munich, gk), 0);
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Released(gk));
    EXPECT_EQ(gk.GetZone(), 4);
    ASSERT_TRUE(qortest::ProjGrid(31468).Forward(48.137154, 11.576124, x, y));
    EXPECT_NEAR(gk.GetEasting(), x, 1e-6);

    m_Progress.events.clear();
    TLAMProjection lam;
    TWGS84Projection paris;
    paris.SetCoordinates(CCoordinates(48.8566, 2.3522, 0));
    ASSERT_EQ(Convert(paris, lam), 0);
    ASSERT_TRUE(Completed());
    ASSERT_TRUE(Released(lam));
    ASSERT_TRUE(qortest::ProjGrid(2154).Forward(48.8566, 2.3522, x, y));
    EXPECT_NEAR(lam.GetX(), x, 1e-6);
    EXPECT_NEAR(lam.GetY(), y, 1e-6);
}

TEST_F(ProjectionServiceTest, CompletionResultsAndHints)
{
    struct Row {
        int status;
        std::string body;
        std::string heard;
        double latitude; // what the target holds after; 7 when it was left alone
    };
    // The reader takes every 200 reply: one that is not JSON, or whose "error" is an object,
    // reads as an object without position (0, 0).
    const std::vector<Row> rows = {
        {200, "", "complete -4 ", 7},
        {200, "<html>", "complete -21 ", 0},
        {500, "<html>", "complete -21 ", 7},
        {200, R"({"error": "Cannot make conversion"})", "complete -4 Cannot make conversion", 7},
        {200, R"({"error": {"code": "Bad", "message": "m"}})", "complete -4 ", 0},
        {200, R"({"error": "Something else"})", "complete 0 Something else", 7},
        // A refusal by status is no success.
        {404, "", "complete -1 ", 7},
        {502, R"({"note": 1})", "complete -1 ", 7},
        {400, R"({"error": "Cannot make conversion"})", "complete -4 Cannot make conversion", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
        m_Proj.Reply("/proj/convert/from/utm/to/wgs84", row.status, row.body);
        m_Progress.events.clear();
        TUTMProjection utm;
        utm.Set(1, 2, 3, qor::EH_North);
        TWGS84Projection wgs;
        wgs.SetCoordinates(CCoordinates(7, 8, 0));
        ASSERT_EQ(Convert(utm, wgs), 0);
        // Posted: nothing before the API thread's tick.
        EXPECT_EQ(m_Progress.events, std::vector<std::string>{"start"});
        ASSERT_TRUE(Completed());
        ASSERT_TRUE(Released(wgs));
        Settle();
        EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", row.heard}));
        EXPECT_EQ(wgs.GetCoordinates().GetLatitude(), row.latitude);
    }
}

TEST_F(ProjectionServiceTest, Wgs84ToThreeWordsIsOneGetWithTheInterfaceLanguage)
{
    TWGS84Projection from;
    from.SetCoordinates(CCoordinates(51.5212514, -0.2035861, 0));
    TWhatThreeWordsProjection to;
    to.SetToken(Str("K&y=1"));
    ASSERT_EQ(Convert(from, to), 0);
    // Done when Convert returns; only the report waits for the tick.
    EXPECT_EQ(Text(to.GetWords()), "index.home.raft");
    EXPECT_EQ(m_Progress.events, std::vector<std::string>{"start"});
    ASSERT_TRUE(Completed());
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete 0 "}));
    ASSERT_EQ(m_Words.RequestCount(), 1u);
    const qortest::SeenRequest seen = m_Words.Last();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, "/w3w/v3/convert-to-3wa?coordinates=51.521251,-0.203586&language=de-DE&key=K%26y%3D1");
    EXPECT_FALSE(seen.Has("Authorization"));
    EXPECT_EQ(m_Proj.RequestCount(), 0u);
}

TEST_F(ProjectionServiceTest, ThreeWordsToWgs84IsOneGetWithEncodedWords)
{
    TWhatThreeWordsProjection from;
    from.SetWords(Str("filled.count.soap"));
    from.SetToken(Str("KEY"));
    TWGS84Projection to;
    ASSERT_EQ(Convert(from, to), 0);
    EXPECT_EQ(to.GetCoordinates().GetLatitude(), 48.137154);
    EXPECT_EQ(to.GetCoordinates().GetLongitude(), 11.576124);
    ASSERT_TRUE(Completed());
    EXPECT_EQ(m_Words.Last().target, "/w3w/v3/convert-to-coordinates?words=filled.count.soap&key=KEY");

    // A space, a non-ASCII letter and the query's own characters arrive encoded as the value.
    m_Progress.events.clear();
    from.SetWords(Str("gr\xC3\xBC" "n.tea m.x&key=evil#"));
    ASSERT_EQ(Convert(from, to), 0);
    ASSERT_TRUE(Completed());
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete -4 "}));
    EXPECT_EQ(m_Words.Last().target,
              "/w3w/v3/convert-to-coordinates?words=gr%C3%BCn.tea%20m.x%26key%3Devil%23&key=KEY");
    EXPECT_EQ(m_Words.Last().path, "/w3w/v3/convert-to-coordinates");
}

TEST_F(ProjectionServiceTest, ThreeWordsToUtmIsAGetThenAPostWithTheFirstReplysPosition)
{
    TWhatThreeWordsProjection from;
    from.SetWords(Str("filled.count.soap"));
    from.SetToken(Str("KEY"));
    TUTMProjection to;
    ASSERT_EQ(Convert(from, to), 0);
    EXPECT_EQ(to.GetZone(), 32); // the second transfer is over when Convert returns
    ASSERT_TRUE(Completed());
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete 0 "}));
    double x = 0, y = 0;
    ASSERT_TRUE(qortest::ProjGrid(32632).Forward(48.137154, 11.576124, x, y));
    EXPECT_NEAR(to.GetX(), x, 1e-6);
    EXPECT_NEAR(to.GetY(), y, 1e-6);
    EXPECT_EQ(to.GetHemisphere(), qor::EH_North);

    ASSERT_EQ(m_Words.RequestCount(), 1u);
    EXPECT_EQ(m_Words.Last().target, "/w3w/v3/convert-to-coordinates?words=filled.count.soap&key=KEY");
    ASSERT_EQ(m_Proj.RequestCount(), 1u);
    const qortest::SeenRequest post = m_Proj.Last();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/proj/convert/from/wgs84/to/utm");
    // In this order, the numbers as the writer gives them.
    const nlohmann::json body = nlohmann::json::parse(post.body);
    EXPECT_EQ(post.body.rfind("{\n  \"to\": \"utm\",\n  \"from\": \"wgs84\",\n  \"lat\": ", 0), 0u) << post.body;
    EXPECT_LT(post.body.find("\"lat\""), post.body.find("\"lon\""));
    EXPECT_EQ(body.size(), 4u);
    EXPECT_EQ(body["lat"].get<double>(), 48.137154);
    EXPECT_EQ(body["lon"].get<double>(), 11.576124);
    EXPECT_EQ(post.Header("Authorization"), "Bearer t0ken");
    EXPECT_EQ(post.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(m_pOnline->m_nBlocked.load(), 0);
}

TEST_F(ProjectionServiceTest, UtmToThreeWordsIsAPostThenAGetWithoutLanguage)
{
    TUTMProjection from;
    from.Set(691607.0, 5334760.0, 32, qor::EH_North);
    TWhatThreeWordsProjection to;
    to.SetToken(Str("KEY"));
    ASSERT_EQ(Convert(from, to), 0);
    EXPECT_EQ(Text(to.GetWords()), "filled.count.soap");
    ASSERT_TRUE(Completed());
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete 0 "}));
    ASSERT_EQ(m_Proj.RequestCount(), 1u);
    EXPECT_EQ(m_Proj.Last().path, "/proj/convert/from/utm/to/wgs84");
    ASSERT_EQ(m_Words.RequestCount(), 1u);
    double lat = 0, lon = 0;
    ASSERT_TRUE(qortest::ProjGrid(32632).Inverse(691607.0, 5334760.0, lat, lon));
    char expected[160];
    std::snprintf(expected, sizeof expected, "/w3w/v3/convert-to-3wa?coordinates=%.6f,%.6f&key=KEY", lat, lon);
    EXPECT_EQ(m_Words.Last().target, expected);
    EXPECT_FALSE(m_Words.Last().Has("Authorization"));
    EXPECT_EQ(m_pOnline->m_nBlocked.load(), 0);
}

TEST_F(ProjectionServiceTest, FirstReplyFailuresEndTheChainWithTheStartOnly)
{
    struct Row {
        const char* name;
        bool fromWords; // three words to UTM, else UTM to three words
        int status;
        std::string body;
        int result;
    };
    const std::vector<Row> rows = {
        {"words: error code", true, 400, R"({"error": {"code": "BadWords"}})", -15},
        {"words: empty", true, 200, "", -15},
        {"words: not JSON", true, 200, "<html>", -15},
        {"grid: empty", false, 200, "", -21},
        {"grid: not JSON", false, 200, "<html>", -21},
        {"grid: error text", false, 200, R"({"error": "Cannot make conversion"})", -15},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_Progress.events.clear();
        TUTMProjection utm;
        utm.Set(691607.0, 5334760.0, 32, qor::EH_North);
        TWhatThreeWordsProjection words;
        words.SetWords(Str("filled.count.soap"));
        words.SetToken(Str("KEY"));
        const size_t before = m_Words.RequestCount() + m_Proj.RequestCount();
        if (row.fromWords) {
            m_Words.Reply("/w3w/v3/convert-to-coordinates", row.status, row.body);
            EXPECT_EQ(Convert(words, utm), row.result);
            EXPECT_EQ(utm.GetZone(), 32);
        } else {
            m_Proj.Reply("/proj/convert/from/utm/to/wgs84", row.status, row.body);
            EXPECT_EQ(Convert(utm, words), row.result);
            EXPECT_EQ(Text(words.GetWords()), "filled.count.soap");
        }
        EXPECT_EQ(m_Words.RequestCount() + m_Proj.RequestCount(), before + 1);
        Settle();
        EXPECT_EQ(m_Progress.events, std::vector<std::string>{"start"});
    }
}

// A silent server: the chain sleeps at most the service's bound, then the transfer is cancelled
// and the chain ends through its one completion.
TEST_F(ProjectionServiceTest, ASilentServerEndsTheChainAtTheBound)
{
    m_Words.Silent("/w3w/v3/convert-to-coordinates");
    QuickService service(300);
    TWhatThreeWordsProjection from;
    from.SetWords(Str("filled.count.soap"));
    TWGS84Projection to;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Convert(service, from, to), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_LT(took, std::chrono::seconds(5));
    ASSERT_TRUE(Completed());
    Settle();
    EXPECT_EQ(m_Progress.events, (std::vector<std::string>{"start", "complete -3 "}));
    EXPECT_TRUE(to.IsEmpty());
}

// A fast server: the chain's two waits end at their completions, not at polling steps of 100 ms.
// Another session stays alive meanwhile, as the SDK's pool engines do, so that each conversion's
// new session finds the platform's certificate store made.
TEST_F(ProjectionServiceTest, TheChainWakesAtTheCompletion)
{
    HttpRequestProjection other(qor::Listener<qor::IProgressListener>(), nullptr);
    other.SetInternal(true);
    ASSERT_EQ(other.RequestWhatThreeWords(pz::StringA("convert-to-coordinates?words=x"), 5000), 0);
    other.Completion().WaitUntil([](bool done) { return done; });
    TWhatThreeWordsProjection from;
    from.SetWords(Str("filled.count.soap"));
    TUTMProjection to;
    ASSERT_EQ(Convert(from, to), 0);
    ASSERT_TRUE(Completed());
    m_Progress.events.clear();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Convert(from, to), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    ASSERT_TRUE(Completed());
}

// The SDK lets the service go while a chain waits on another thread: the chain wakes at once,
// ends, and the service goes only after it left.
TEST_F(ProjectionServiceTest, ClosingTheServiceWakesAWaitingChainAndWaitsForIt)
{
    m_Words.Silent("/w3w/v3/convert-to-coordinates");
    auto service = std::make_unique<ProjectionService>();
    TWhatThreeWordsProjection from;
    from.SetWords(Str("filled.count.soap"));
    TUTMProjection to;
    std::atomic<bool> returned{false};
    std::atomic<int> result{1};
    std::thread chain([&] {
        result = service->Convert(from, to, qor::Listener<qor::IProgressListener>());
        returned = true;
    });
    ASSERT_TRUE(qortest::Eventually([&] { return m_Words.RequestCount() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    service.reset();
    // The chain has left the service; its thread notes the return a moment later.
    EXPECT_TRUE(qortest::Eventually([&] { return returned.load(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    chain.join();
    // Woken without a reply: the first reply is empty.
    EXPECT_EQ(result.load(), -15);
    EXPECT_EQ(m_Proj.RequestCount(), 0u);
}

} // namespace ProjectionServiceThreads_test
} // namespace
