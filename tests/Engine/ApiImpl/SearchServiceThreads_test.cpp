// Searches end to end through the API's search service with the SDK's own objects: the test
// thread is the API thread and ticks the main timer, which runs the search objects' timers. An
// offline text search and a guided step run on the shared search worker over a scripted location
// engine; online text searches go to the loopback server, whose reply arrives on the transfer
// thread and whose transfer reaches the service's statistics; a cancel by listener ends a request
// in flight.
#include "Engine/ApiImpl/SearchServiceDriving.h"
#include "Engine/Searching/SearchModelFixture.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/SearchReplyWriter.h"
#include "support/SampleCountriesScope.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SearchServiceThreads_test {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using TListener = qor::Listener<qor::IProgressListener>;
using qortest::ScriptedEngine;

std::string ReplyOf(const std::vector<std::string>& names) { return qortest::NamesReply(names); }

// Keeps the completion codes in order of arrival, so comparing the whole vector with one value
// also proves that no second completion came.
class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++m_starts; }
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    int m_starts = 0;
    std::vector<int> m_results;
};

// The SDK's search service, with what the transfers report to its statistics counted.
class CountingService : public qorImpl::CSearchService {
public:
    // These overrides only count and do not call the base class, so the tests read the totals
    // here.
    void NewRequest() override { ++m_requests; }
    void NewRequestData(uint32 bytes) override { m_uploaded += bytes; }
    void NewResponseData(uint32 bytes) override { m_downloaded += bytes; }
    // Atomic because the test thread reads the counts while a transfer may still be raising them
    // on its own thread.
    std::atomic<int> m_requests{0};
    std::atomic<uint32> m_uploaded{0}, m_downloaded{0};
};

// Lends the SDK a fake online service and the counting search service, and points the online
// search at the loopback server. Online search stays off until a test inserts eOnlineSearch into
// m_online->m_Online.
class ServiceSearch : public qortest::SearchModelTest {
protected:
    void SetUp() override
    {
        SearchModelTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        m_host = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_server.Start());
        // The base address only: the request adds its own path, so "/s" here is met by the handler
        // on "/s/search_maps7".
        m_online->m_Urls[pz::eOnlineSearch] = m_server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
        m_timer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_timer, nullptr);
        m_counting = std::make_unique<CountingService>();
        // Lent before GetSearchService is asked, so the lookup below yields this object. The
        // fixture keeps ownership through m_counting.
        m_registry->Lend(m_registry->m_pSearchService, m_counting.get());
        m_service = qorImpl::SDK::GetSearchService();
        ASSERT_EQ(m_service, m_counting.get());
        // Reference counted: TearDown gives it back with Release, not delete.
        m_list = new TLandmarkList();
        m_prefs.SetSearchAddresses(false);
        m_prefs.SetSearchMapPOIs(true);
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(48.4, 9.99, 0));
    }
    void TearDown() override
    {
        // First of all, so that a handler still held at the gate after a failed assertion can
        // return before the server is stopped.
        m_gate.Open();
        // The search objects go while the list and the listener they were given still exist.
        IAtomicSearchObj::ReleaseStaticData();
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        m_server.Stop();
        m_list->Release();
        m_host.reset();
        // The registry goes before m_counting, since it holds a plain pointer to that service.
        m_registry.reset();
        m_counting.reset();
        SearchModelTest::TearDown();
    }
    // Returns only the code of the call itself, 0 when the search was accepted. The outcome comes
    // later, through m_listener and m_list, while the timer is ticked.
    int Text(const char* text)
    {
        return m_service->Search(*m_list, TListener(&m_listener), qorImpl::CString(text, -1), nullptr, m_prefs);
    }
    bool RunToEnd() { return qortest::RunSearchesToEnd(*m_timer); }
    std::vector<std::string> Names() const { return qortest::LandmarkNames(*m_list); }
    // The path answers 200 in chunked coding; held, the handler waits at the gate first.
    void Chunked(std::vector<std::string> pieces, bool held = false)
    {
        // The pieces are captured by value because the handler runs on a server thread after this
        // method has returned.
        m_server.Handle("/s/search_maps7", [this, pieces, held](const httplib::Request&, httplib::Response& res) {
            if (held)
                m_gate.Pass();
            res.status = 200;
            // Shared, because the content provider is called repeatedly after the handler has
            // returned and has to remember its position between calls.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
                // Each call writes one piece and the call after the last one ends the body. With
                // three pieces, calls one to three write indexes 0 to 2, and the fourth finds 3 ==
                // size and finishes.
                if (*sent == pieces.size()) {
                    sink.done();
                    return true;
                }
                const std::string& piece = pieces[(*sent)++];
                return sink.write(piece.data(), piece.size());
            });
        });
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> m_host;
    qortest::HttpTestServer m_server;
    qortest::Gate m_gate;
    pz::MultiTimer* m_timer = nullptr;
    std::unique_ptr<CountingService> m_counting;
    qorImpl::CSearchService* m_service = nullptr;
    qorImpl::CSearchPreferences m_prefs;
    TLandmarkList* m_list = nullptr;
    Recorder m_listener;
};

TEST_F(ServiceSearch, AnOfflineTextSearchRunsOnTheWorkerAndCompletesOnce)
{
    m_prefs.SetSearchOnlyOnboard(true);
    m_prefs.SetMaxMatches(2);
    // The online service is made available on purpose: the request count of zero below then
    // follows from the onboard preference, not from a missing service.
    m_online->m_Online.insert(pz::eOnlineSearch);
    ScriptedEngine::Script().run = [](ScriptedEngine& e) {
        // Three records for a maximum of two, with second values 40, 900 and 20. Sorting by that
        // value would put Mint first; the expected list keeps Mill and Minster and drops Mint.
        e.Results().m_locations.push_back(qortest::Record(u"Mill", 40));
        e.Results().m_locations.push_back(qortest::Record(u"Minster", 900));
        e.Results().m_locations.push_back(qortest::Record(u"Mint", 20));
    };
    ASSERT_EQ(Text("mi"), 0);
    EXPECT_TRUE(m_listener.m_results.empty()) << "the call returns before the search runs";
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Mill", "Minster"})) << "the dataset's order, cut to the maximum";
    // Guards the index below: with fewer than three recorded calls the test stops here instead of
    // reading past the end.
    ASSERT_EQ(ScriptedEngine::Calls().size() >= 3, true);
    EXPECT_EQ(ScriptedEngine::Calls()[2].op, "start");
    EXPECT_EQ(m_server.RequestCount(), 0u) << "onboard only never asks the online service";
}

TEST_F(ServiceSearch, AGuidedStepBelowTheCountryItemGivesResultsThatKnowTheirLevel)
{
    qortest::ScopedSampleCountries countries;
    ASSERT_TRUE(countries.Loaded());
    // The guided overload of Search takes no preferences, so the setting goes to the service's own
    // and not to m_prefs.
    m_service->Preferences().SetSearchOnlyOnboard(true);
    std::string seen;
    // The script writes to a local by reference, so the test must run the search to its end before
    // it reads the string or returns.
    ScriptedEngine::Script().run = [&seen](ScriptedEngine& e) {
        const TSearchInput& in = e.Info().m_input;
        // Only the low four bits of the type are kept, so flags above them do not disturb the
        // comparison.
        seen = std::to_string(in.m_type & 0xF) + " " + std::to_string(in.m_detailLevels) + " " +
               pz::StringA(in.m_text).GetPtr();
        TLocationData ulm = qortest::Record(u"Ulm", 10);
        ulm.m_subcategory = TSearchInput::eLevelCity;
        ulm.m_mapCode = 0x2A;
        ulm.m_mapDataId = 0x51;
        e.Results().m_locations.push_back(ulm);
    };
    qor::ILandmark* germany = m_service->GetCountryLevelItem(qorImpl::CString("DEU", 3));
    ASSERT_NE(germany, nullptr);
    const qorImpl::CString text("ul", 2);
    ASSERT_EQ(m_service->Search(*m_list, germany, &text, qor::EAddressDetailLevel_City, TListener(&m_listener)), 0);
    // Released before the run starts: the search must already have taken the country from its
    // parent item, as the DEU in the expected text shows.
    germany->Release();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
    EXPECT_EQ(seen, "7 4 ul<ISO>DEU<\\ISO>") << "a guided city step below the country of the code";
    ASSERT_EQ(Names(), std::vector<std::string>{"Ulm"});
    const qor::ILandmark* ulm = m_list->GetItem(0);
    EXPECT_EQ(m_service->GetAddressDetailLevel(ulm), qor::EAddressDetailLevel_City);
    const auto* engine = static_cast<const qorImpl::CLandmark*>(ulm);
    // The map code and map data id set in the scripted record come back from the landmark's
    // variables, the code under XQ_MC and the id under XQ_MA.
    EXPECT_EQ(engine->GetCustomHexVar(u"XQ_ESD", u"XQ_MC"), 0x2A);
    EXPECT_EQ(engine->GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0x51);
}

TEST_F(ServiceSearch, AnOnlineTextSearchTakesTheChunkedReplyFromTheOnlineService)
{
    m_online->m_Online.insert(pz::eOnlineSearch);
    const std::string reply = ReplyOf({"cafe", "bar"});
    // Cuts after bytes 3 and 12, so the decoder has to carry an unfinished field from one piece to
    // the next.
    Chunked({reply.substr(0, 3), reply.substr(3, 9), reply.substr(12)}); // across the items' fields
    ASSERT_EQ(Text("cafe"), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
    EXPECT_EQ(Names(), (std::vector<std::string>{"cafe", "bar"}));
    ASSERT_EQ(m_server.RequestCount(), 1u);
    EXPECT_EQ(m_server.Last().path, "/s/search_maps7");
    // The request reports to the search service's statistics, those of the online search service.
    EXPECT_TRUE(qortest::Eventually([&] { return m_counting->m_requests == 1; }));
    EXPECT_GT(m_counting->m_uploaded.load(), 0u);
    // A lower bound, as the transfer may count more than the body's own bytes.
    EXPECT_GE(m_counting->m_downloaded.load(), uint32(reply.size()));
    EXPECT_EQ(m_service->GetServiceGroup(), unsigned(pz::eOnlineSearch));
    const std::vector<std::string> ops = Ops();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "start"), 0) << "no offline run for an online search";
    // The transfer can outlast the completion, so the test waits until the pool has nothing
    // running.
    EXPECT_TRUE(qortest::Eventually(
        [] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; }));
}

TEST_F(ServiceSearch, ACancelByListenerMidRunCompletesOnceWithMinus3)
{
    m_online->m_Online.insert(pz::eOnlineSearch);
    Chunked({ReplyOf({"cafe"})}, true);
    Recorder other;
    ASSERT_EQ(Text("cafe"), 0);
    // Ticks until the handler stands at the gate, which proves that the request has reached the
    // server and is unanswered when the cancel comes.
    ASSERT_TRUE(qortest::Eventually([&] {
        m_timer->TimerEvent();
        return m_gate.Arrived() == 1;
    }));
    // A listener that started no search: this cancel must leave the running one alone, and the
    // listener must hear nothing.
    m_service->CancelRequest(TListener(&other));
    m_service->CancelRequest(TListener(&m_listener));
    // Opened only after the cancel, so the reply cannot win the race. Its late arrival must add
    // neither a second completion nor the landmark "cafe".
    m_gate.Open();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-3});
    EXPECT_TRUE(other.m_results.empty());
    EXPECT_TRUE(Names().empty());
}

} // namespace SearchServiceThreads_test
} // namespace
