// The encyclopaedia client's chain against the loopback MediaWiki over HTTPS: what RequestInfo
// decides and sends, the search with its distance test and fallback, the common completion, the
// language links with the choice of the page, the extract, completion once and cancellation.
#include "WikiInfoFixture.h"
#include "support/CaptureLog.h"

#include <algorithm>

namespace {
namespace WikiInfoThreads_test {

using namespace qortest;
using qorImpl::CLandmark;

// The whole header value: the search test compares it for equality, so a change to the client's
// agent has to be made here too.
const std::string kAgent = "Mozilla/5.0 (Linux;) Chrome/91.0.4472.124";

TEST_F(WikiInfoTest, RequestInfoRefusesRestrictedOrNamelessLandmarksAndBadHosts)
{
    struct Case {
        uint32 restrictions;
        const char* extra; // null: no entry
        const char* country;
        int want;
    };
    // Bits 0x1 and 0x4 refuse even a landmark with a good title. Bit 0x2 does not restrict: its
    // row gets as far as the missing name and gives -11, as does a name of spaces. The language
    // "fr.evil.test/x" would end the host at its slash, so it is refused with -1 before a request
    // is made.
    const Case cases[] = {
        {0x1, "xq_wiki_info = fr:Tour Eiffel", "", -22},
        {0x4, "xq_wiki_info = fr:Tour Eiffel", "", -22},
        {0x2, nullptr, "", -11},
        {0x0, "xq_wiki_native_name =   ", "", -11},
        // A language that cannot name a host, from the landmark or from the country data.
        {0x0, "xq_wiki_info = fr.evil.test/x:Tour Eiffel", "", -1},
        {0x0, "xq_wiki_native_name = Lac Assal", "DJI", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra ? c.extra : "none");
        m_pOnline->m_nMapRestrictions = c.restrictions;
        CLandmark landmark;
        if (c.extra)
            AddExtra(landmark, c.extra);
        SetCountry(landmark, c.country);
        WikiProgress& progress = NewProgress();
        EXPECT_EQ(Request(landmark, progress), c.want);
        Settle(3);
        // The refusal is the return value alone. A report on top of it would tell the caller
        // twice.
        EXPECT_TRUE(progress.Events().empty());
    }
    EXPECT_TRUE(m_Wiki.Seen().empty()) << "nothing is sent";
}

// A request of the test's own on the pool: its completion result, 1 until it completed.
class RawRequest : public pz::HttpEngineObserver {
public:
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    using pz::HttpEngineObserver::HttpRequestCompleted;
    // Keeps the raw transfer result, where -3 stands for a cancelled one. The value is atomic
    // because the transfer completes outside the test's own flow while the test polls it.
    void HttpRequestCompleted(int32 result) override { m_nResult = result; }
    std::atomic<int> m_nResult{1};
};

class WikiPoolTest : public WikiInfoTest {
protected:
    void SetUp() override
    {
        WikiInfoTest::SetUp();
        m_Wiki.Server().Silent("/hold");
        // The pool is shared by the whole process, so its limits are read here before a test
        // narrows them and are written back in TearDown.
        pz::HTTPConnectionPool::Instance()->GetMaxConnections(m_nEngines, m_nPerType, m_nWaiting);
    }
    void TearDown() override
    {
        pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
        pool->SetMaxConnections(m_nEngines, m_nPerType, m_nWaiting);
        m_Wiki.Server().Stop();
        // The held requests point at observers that are members of this fixture. They have to end
        // before those members are destroyed.
        pool->Cancel(0, true, 0, true, true);
        WikiInfoTest::TearDown();
    }
    // Queues a request that the server never answers, under type and tag.
    bool Hold(RawRequest& request, uint32 type, size_t tag)
    {
        pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
        // The type is registered before the first request under it. The result tells whether the
        // pool took the request, which the tests assert before they rely on an engine being busy.
        pool->RegisterRequestType(type);
        return pool->MakeRequest(pz::StringA("https://en.wiki.test/hold"), pz::SafeHttpEngineObserver(&request), type, tag,
                                 false);
    }

    uint32 m_nEngines = 0, m_nPerType = 0, m_nWaiting = 0;
    RawRequest m_Other, m_Extract, m_Image;
};

TEST_F(WikiPoolTest, RequestInfoAnswersMinusOneWhenThePoolRefuses)
{
    // One engine, busy with another request, and no waiting.
    pz::HTTPConnectionPool::Instance()->SetMaxConnections(1, 2, 0);
    ASSERT_TRUE(Hold(m_Other, 0x7A000001, 1));
    // Queued is not enough: once the server has seen the request, the one engine is really in use
    // and the client's request has nowhere to go.
    ASSERT_TRUE(Eventually([&] { return m_Wiki.Server().RequestCount() == 1; }));
    CLandmark landmark;
    AddExtra(landmark, "xq_wiki_eng_name = Eiffel Tower");
    WikiProgress& search = NewProgress();
    EXPECT_EQ(Request(landmark, search), -1);
    CLandmark named;
    // The two landmarks cover both ways to begin a chain: a name starts with the search, a ready
    // title starts with the language links. Each must hand the pool's refusal back as -1.
    AddExtra(named, "xq_wiki_info = fr:Tour Eiffel");
    WikiProgress& links = NewProgress();
    EXPECT_EQ(Request(named, links), -1);
    Settle(3);
    EXPECT_TRUE(search.Events().empty());
    EXPECT_TRUE(links.Events().empty());
    // Still at its starting value 1, so RequestInfo's own cancelling of the previous chain did not
    // reach it.
    EXPECT_EQ(m_Other.m_nResult.load(), 1) << "another type is not cancelled";
}

TEST_F(WikiPoolTest, CancelInfoCancelsTheChainsTypesWhateverTheirIdButNotImageDownloads)
{
    // Both requests carry the same tag, which is no listener's address. What separates the
    // cancelled one from the surviving one can therefore only be the type.
    ASSERT_TRUE(Hold(m_Extract, 0x22000001, 4711));
    ASSERT_TRUE(Hold(m_Image, 0x22000003, 4711));
    ASSERT_TRUE(Eventually([&] { return m_Wiki.Server().RequestCount() == 2; }));
    m_pInfo->CancelInfo();
    EXPECT_TRUE(Eventually([&] { return m_Extract.m_nResult.load() == -3; }));
    // Gives a wrong cancellation of the image request time to show before its result is checked.
    Settle(3);
    EXPECT_EQ(m_Image.m_nResult.load(), 1);
}

TEST_F(WikiInfoTest, RestrictedRequestStillCancelsThePreviousChain)
{
    m_Wiki.Hold(&m_Gate);
    CLandmark landmark;
    AddExtra(landmark, "xq_wiki_eng_name = Eiffel Tower");
    WikiProgress& first = NewProgress();
    ASSERT_EQ(Request(landmark, first), 0);
    // The first request must have reached the server, or there would be no running chain for the
    // second call to cancel.
    ASSERT_TRUE(Eventually([&] { return m_Gate.Arrived() == 1; }));
    m_pOnline->m_nMapRestrictions = 0x1;
    WikiProgress& second = NewProgress();
    // The previous chain is cancelled even though this call is refused, so a caller loses the old
    // request without getting a new one.
    EXPECT_EQ(Request(landmark, second), -22);
    ASSERT_TRUE(Completes(first));
    EXPECT_EQ(first.Events(), std::vector<std::string>{"complete -1"}) << "cancelled before any header";
    EXPECT_TRUE(second.Events().empty());
}

TEST_F(WikiInfoTest, BaseStringGoesStraightToTheLanguageLinks)
{
    struct Case {
        const char* entry;
        const char* want;
    };
    // The key is found on a later line of an entry, and the spaces around the value go. The
    // language reaches to the first colon and the title starts after the last one, so "fr:b:c"
    // asks "fr" for "c". With nothing before the colon the language is English and the colon stays
    // in the title.
    const Case cases[] = {
        {"note\n  xq_wiki_info =   fr:Tour Eiffel  ", "fr links Tour Eiffel"},
        {"xq_wiki_info = Eiffel Tower", "en links Eiffel Tower"},
        {"xq_wiki_info = fr:b:c", "fr links c"},
        {"xq_wiki_info = :Title", "en links :Title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CLandmark landmark;
        // Added before the ready title to show that the title wins whatever the order of the
        // entries, and that no search is made for the name.
        AddExtra(landmark, "xq_wiki_eng_name = Ignored");
        AddExtra(landmark, c.entry);
        // The server's record runs over all the cases, so each one looks at what was added since
        // this count.
        const size_t before = m_Wiki.Seen().size();
        WikiProgress& progress = NewProgress();
        ASSERT_EQ(Request(landmark, progress), 0);
        ASSERT_TRUE(Completes(progress));
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -11"}) << "unscripted: 404";
        const std::vector<std::string> seen = m_Wiki.Seen();
        ASSERT_EQ(seen.size(), before + 1) << "no search";
        EXPECT_EQ(seen.back(), c.want);
    }
    const std::vector<SeenRequest> seen = m_Wiki.Server().Requests();
    ASSERT_EQ(seen.size(), 4u);
    const std::string links = "/w/api.php?action=query&prop=langlinks&lllimit=max&llprop=url&origin=*&format=json"
                              "&formatversion=2&redirects&titles=";
    EXPECT_EQ(seen[0].target, links + "Tour%20Eiffel");
    EXPECT_EQ(seen[0].Header("Host"), "fr.wiki.test");
    EXPECT_EQ(seen[3].target, links + "%3ATitle");
}

TEST_F(WikiInfoTest, CountryChoosesLanguageAndNameWithOneEnglishFallback)
{
    struct Case {
        const char* country;
        const char* native;
        std::vector<std::string> want;
    };
    // A country counts when its code has three characters, is known and has an encyclopaedia
    // language. Otherwise the English name is searched at once, without a second try. For "FRA"
    // the native name goes to "fr" first and the English name follows; a missing native name is
    // still searched, as an empty text.
    const Case cases[] = {
        {"", "Tour Eiffel", {"en search Eiffel Tower"}},
        {"FR", "Tour Eiffel", {"en search Eiffel Tower"}}, // not three characters
        {"XYZ", "Tour Eiffel", {"en search Eiffel Tower"}},
        {"GBR", "Tour Eiffel", {"en search Eiffel Tower"}}, // no encyclopaedia languages
        {"FRA", "Tour Eiffel", {"fr search Tour Eiffel", "en search Eiffel Tower"}},
        {"FRA", nullptr, {"fr search ", "en search Eiffel Tower"}},
    };
    // Answers without a qualifying hit: every search ends in its fallback or in -1.
    m_Wiki.Search("fr", "Tour Eiffel", WikiSearchAnswer({}));
    m_Wiki.Search("fr", "", WikiSearchAnswer({}));
    // The title fits but the place does not: latitude 40 against the landmark's 48.8584 is almost
    // nine degrees, or nearly a thousand kilometres. The hit fails the distance test and the chain
    // ends with -1.
    m_Wiki.Search("en", "Eiffel Tower", WikiSearchAnswer({{"Eiffel Tower", 1, true, 40.0, 3.0}}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + (c.native ? "" : " without native name"));
        ScopedCaptureLog log;
        CLandmark landmark;
        AddExtra(landmark, "xq_wiki_eng_name = Eiffel Tower");
        if (c.native)
            AddExtra(landmark, (std::string("xq_wiki_native_name = ") + c.native).c_str());
        SetCountry(landmark, c.country);
        SetPosition(landmark, 48.8584, 2.2945);
        const size_t before = m_Wiki.Seen().size();
        WikiProgress& progress = NewProgress();
        ASSERT_EQ(Request(landmark, progress), 0);
        ASSERT_TRUE(Completes(progress));
        Settle(3);
        // One completion even where two searches ran: the first one's failure is not reported when
        // the fallback takes over.
        EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -1"});
        const std::vector<std::string> seen = m_Wiki.Seen();
        EXPECT_EQ(std::vector<std::string>(seen.begin() + long(before), seen.end()), c.want);
        // A code of the wrong length logs an assertion. An empty code and an unknown one of three
        // letters do not, so "FR" is the one row that expects the line.
        EXPECT_EQ(log.Matching("ASSERTION").empty(), std::string(c.country) != "FR");
    }
}

TEST_F(WikiInfoTest, SearchSendsTheQueryUnderItsTypeAndTheListenersIdWithTheAgentOnly)
{
    // Holding the answer keeps the request in the pool's running list, where its type and tag can
    // be looked at.
    m_Wiki.Hold(&m_Gate);
    CLandmark landmark;
    AddExtra(landmark, "xq_wiki_eng_name = A&B=C #1+2 ~x_y-z.");
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(Request(landmark, progress), 0);
    ASSERT_TRUE(Eventually([&] { return m_Gate.Arrived() == 1; }));
    const auto running =
        pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pz::HTTPConnectionPool::Instance(), 0x22000005);
    ASSERT_EQ(running.size(), 1u);
    // The tag is the listener's address, so the requests of different listeners can be told apart
    // in the pool.
    EXPECT_EQ(running[0].first, reinterpret_cast<size_t>(&progress));
    m_Gate.Open();
    ASSERT_TRUE(Completes(progress));
    const SeenRequest seen = m_Wiki.Server().Last();
    // Letters, digits and "~", "_", "-", "." go through unchanged; the rest is percent-encoded.
    // Without that "&" and "=" would start a new parameter, "#" would cut the query short and "+"
    // could be read as a space.
    EXPECT_EQ(seen.target, "/w/api.php?action=query&generator=search&prop=coordinates&origin=*&format=json"
                           "&formatversion=2&gsrsearch=A%26B%3DC%20%231%2B2%20~x_y-z.&gsrlimit=10");
    EXPECT_EQ(seen.Header("Host"), "en.wiki.test");
    EXPECT_FALSE(seen.Has("Authorization"));
    EXPECT_EQ(seen.headers.count("User-Agent"), 1u);
    EXPECT_EQ(seen.Header("User-Agent"), kAgent);
}

// A chain of three answers: search, language links, extract.
class WikiChainTest : public WikiInfoTest {
protected:
    void ScriptEiffel()
    {
        // The hit is spelled "Eiffel tower", yet the links are scripted under "Eiffel Tower": the
        // next request carries the searched name and not the spelling of the hit.
        m_Wiki.Search("en", "Eiffel Tower", WikiSearchAnswer({{"Eiffel tower", 1, true, 48.8584, 2.2945}}));
        m_Wiki.Links("en", "Eiffel Tower",
                     WikiLinksAnswer("Eiffel Tower", {{"de", "Pariser Eiffelturm", "https://de.wiki.test/wiki/Pariser_Eiffelturm"},
                                                      {"it", "Torre Eiffel", "https://it.wiki.test/wiki/Torre_Eiffel"}}));
        // Scripted with the underscore of the link's address, not with the link's title, which has
        // a space. The parenthesis and the "[1]" in the text are there to be removed from the page
        // description.
        m_Wiki.Extract("de", "Pariser_Eiffelturm",
                       WikiExtractAnswer("Pariser Eiffelturm", "Der Eiffelturm (franz. Tour Eiffel) ist ein Turm[1]."));
        m_Wiki.Images("de", "Pariser_Eiffelturm", WikiImageListAnswer({}));
        m_Wiki.Images("en", "Eiffel_Tower", WikiImageListAnswer({}));
    }
    // A search observer of the client's current chain for "Eiffel Tower", as the pool would hold it.
    static qorImpl::WikiSearchObserver* EiffelSearch(const qorImpl::PWikiState& state, WikiProgress& progress)
    {
        // Takes the generation the state has at this moment, so a cancellation after this call
        // makes the observer one of an older chain. The caller owns the result and passes it to
        // Answer, which deletes it.
        return new qorImpl::WikiSearchObserver(pz::StringA("Eiffel Tower"), pz::StringA("en"),
                                               qorImpl::CCoordinates(48.8584, 2.2945, 0.0),
                                               qor::Listener<qor::IProgressListener>(&progress), state,
                                               state->m_nGeneration, pz::StringA(), pz::StringA());
    }
    // Runs the observer through a transfer that answered header and a qualifying hit, and frees it.
    static void Answer(qorImpl::WikiSearchObserver* observer, const char* headerText, int result = 0)
    {
        const std::string body = WikiSearchAnswer({{"Eiffel Tower", 1, true, 48.8584, 2.2945}});
        pz::HttpEngineHeader header;
        header.Assign(pz::StringA(headerText), false);
        // The same order as a real transfer: header, body, completion. What the completion does
        // depends on the status and the body taken in before it.
        observer->HttpHeaderReceived(header);
        observer->HttpDataReceived(reinterpret_cast<const signed char*>(body.data()), uint32(body.size()));
        observer->HttpRequestCompleted(result);
        delete observer;
    }
    void Landmark(CLandmark& landmark)
    {
        AddExtra(landmark, "xq_wiki_eng_name = Eiffel Tower");
        // The same point as the scripted hit, so the distance is zero and the hit qualifies.
        SetPosition(landmark, 48.8584, 2.2945);
    }
};

TEST_F(WikiChainTest, ChainCompletesOnceWithPageAndExtract)
{
    ScriptEiffel();
    ScopedCaptureLog log(1);
    CLandmark landmark;
    Landmark(landmark);
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(Request(landmark, progress), 0);
    ASSERT_TRUE(Completes(progress));
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete 0"});
    // The extract and the image lists go out together.
    std::vector<std::string> seen = m_Wiki.Seen();
    ASSERT_EQ(seen.size(), 5u);
    // The search and the links run one after the other, so their places are fixed. The last three
    // requests run side by side and may arrive in any order, which sorting takes out of the
    // comparison.
    std::sort(seen.begin() + 2, seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"en search Eiffel Tower", "en links Eiffel Tower",
                                              "de extract Pariser_Eiffelturm", "de images Pariser_Eiffelturm",
                                              "en images Eiffel_Tower"}));
    const std::vector<SeenRequest> requests = m_Wiki.Server().Requests();
    const auto extract = std::find_if(requests.begin(), requests.end(), [](const SeenRequest& r) {
        return r.target.find("prop=extracts") != std::string::npos;
    });
    ASSERT_NE(extract, requests.end());
    EXPECT_EQ(extract->target,
              "/w/api.php?action=query&prop=extracts&exintro&explaintext&origin=*&format=json&formatversion=2"
              "&redirects&titles=Pariser_Eiffelturm");
    EXPECT_EQ(extract->Header("Host"), "de.wiki.test");
    EXPECT_EQ(WikiText(m_pInfo->GetPageLanguage()), "de");
    EXPECT_EQ(WikiText(m_pInfo->GetPageTitle()), "Pariser Eiffelturm");
    EXPECT_EQ(WikiText(m_pInfo->GetPageURL()), "https://de.wiki.test/wiki/Pariser_Eiffelturm");
    // The page description is the extract without its parenthesis and reference mark, and without
    // a double space where the parenthesis stood.
    EXPECT_EQ(WikiText(m_pInfo->GetPageDescription()), "Der Eiffelturm ist ein Turm.");
    for (const char* line : {"<Wiki> Http request completed search: error_code: 0, status_code: 200",
                             "<Wiki> Http request completed for page: Eiffel Tower, error_code: 0, status_code: 200",
                             "<Wiki> Http request completed extract: error_code: 0, status_code: 200"})
        EXPECT_EQ(log.Matching(line).size(), 1u) << line;

    // Completion is delivered once; a later check only logs.
    EXPECT_TRUE(m_pInfo->CheckInfoCompleted());
    Settle(5);
    EXPECT_EQ(progress.Events().size(), 1u);
    // The repeated check returns true and leaves this line in the log, but the listener's event
    // count stays at one.
    EXPECT_EQ(log.Matching("Listener's state = Finished").size(), 1u);
    // Rearmed for another listener, a check on the API thread still posts its report.
    WikiProgress& again = NewProgress();
    // Puts a new listener on the finished request without starting a chain, so the next check has
    // somebody to report to.
    m_pInfo->GetState()->m_Request.Rearm(qor::Listener<qor::IProgressListener>(&again));
    EXPECT_TRUE(m_pInfo->CheckInfoCompleted());
    EXPECT_TRUE(again.Events().empty()) << "not delivered in the call";
    Tick();
    EXPECT_EQ(again.Events(), std::vector<std::string>{"complete 0"});

    // Cancelling also discards a finished result: the page getters then answer null rather than an
    // empty string.
    m_pInfo->CancelInfo();
    for (const qor::IString* s : {m_pInfo->GetPageLanguage(), m_pInfo->GetPageTitle(), m_pInfo->GetPageURL(),
                                  m_pInfo->GetPageDescription()})
        EXPECT_EQ(s, nullptr);
}

TEST_F(WikiChainTest, StatusAndTransferResultDecideTheReport)
{
    struct Case {
        int status; // 0: the request is cancelled before any header
        const char* want;
    };
    // The cancelled case last: its handler may still wake after the gate opened.
    const Case cases[] = {{404, "complete -11"}, {500, "complete -1"}, {302, "complete -1"}, {0, "complete -1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ScopedCaptureLog log(1);
        // The server keeps the handler after this iteration, so the handler gets its own copy of
        // the number and not a reference to the case.
        const int status = c.status;
        m_Wiki.Server().Handle("/w/api.php", [this, status](const httplib::Request&, httplib::Response& res) {
            if (status == 0)
                m_Gate.Pass();
            res.status = status == 0 ? 200 : status;
        });
        CLandmark landmark;
        Landmark(landmark);
        WikiProgress& progress = NewProgress();
        ASSERT_EQ(Request(landmark, progress), 0);
        if (c.status == 0) {
            ASSERT_TRUE(Eventually([&] { return m_Gate.Arrived() == 1; }));
            // The handler is known to be waiting at the gate, so no header can have arrived. That
            // makes this a cancellation before the header, which does report.
            m_pInfo->CancelInfo();
        }
        ASSERT_TRUE(Completes(progress));
        Settle(3);
        EXPECT_EQ(progress.Events(), std::vector<std::string>{c.want});
        // The log shows the raw values, the listener a digest of them. A cancelled transfer logs
        // -3 with status -1, as no header set one, and the listener hears -1. For the others the
        // transfer itself succeeded with 0 and the status decides, with 404 alone giving -11.
        const std::string line = "<Wiki> Http request completed search: error_code: " +
                                 std::to_string(c.status == 0 ? -3 : 0) +
                                 ", status_code: " + std::to_string(c.status == 0 ? -1 : c.status);
        EXPECT_EQ(log.Matching(line).size(), 1u) << line;
    }
}

TEST_F(WikiChainTest, CancelAfterTheHeaderReportsNothingAndLeavesNoPage)
{
    ScriptEiffel();
    // The language links answer arrives in pieces: the header is in when the chain is cancelled.
    m_Wiki.Server().Trickle("/w/api.php", 50, 20, " ");
    CLandmark landmark;
    AddExtra(landmark, "xq_wiki_info = fr:Tour Eiffel");
    WikiProgress& progress = NewProgress();
    ASSERT_EQ(Request(landmark, progress), 0);
    ASSERT_TRUE(Eventually([&] {
        return !pz::HTTPConnectionPoolProbe::RunningTagsAndObservers(*pz::HTTPConnectionPool::Instance(), 0x22000000)
                    .empty() &&
               m_Wiki.Server().RequestCount() == 1;
    }));
    // The server has the request by now; the pause lets the header reach the client while the body
    // is still arriving in pieces.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    m_pInfo->CancelInfo();
    Settle(20);
    // Unlike a cancellation before the header, which reports -1, this one is silent.
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(m_pInfo->GetPageTitle(), nullptr);
}

// An answer of a chain that was cancelled meanwhile starts nothing and installs nothing.
TEST_F(WikiChainTest, AnswerOfAnOlderChainStartsNothing)
{
    ScriptEiffel();
    WikiProgress& progress = NewProgress();
    // Built before the cancellation so that it carries the generation from before it. The answer
    // that follows is a good one, so being outdated is the only reason for it to be ignored.
    auto* observer = EiffelSearch(m_pInfo->GetState(), progress);
    m_pInfo->CancelInfo();
    Answer(observer, "HTTP/1.1 200 OK\r\n\r\n");
    Settle(5);
    // No title manager means the next step was not set up, and the empty record below confirms
    // that no links request went out.
    EXPECT_EQ(Current().m_pTitleManager, nullptr);
    EXPECT_TRUE(m_Wiki.Seen().empty());
    EXPECT_TRUE(progress.Events().empty());
}

// Observers that outlive the client reach nothing of it and report through their own notifier.
TEST_F(WikiChainTest, ObserverAfterTheClientIsGoneReportsOnItsOwn)
{
    ScriptEiffel();
    struct Case {
        const char* header;
        int result;
        std::vector<std::string> want;
    };
    // With the client gone an error still reaches the listener: 404 as -11, a broken transfer as
    // its own result. A success has no result to give yet, since the links and the extract would
    // have to follow, and so it stays silent.
    const Case cases[] = {
        {"HTTP/1.1 404 Not Found\r\n\r\n", 0, {"complete -11"}},
        // A qualifying hit: the next step would need the client.
        {"HTTP/1.1 200 OK\r\n\r\n", 0, {}},
        // A transfer that broke off after the header reports its own result.
        {"HTTP/1.1 200 OK\r\n\r\n", -24, {"complete -24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The previous case destroyed the client, so the later ones need a new one.
        if (!m_pInfo)
            m_pInfo = std::make_unique<qorImpl::CWikiInfo>();
        WikiProgress& progress = NewProgress();
        // Built from the client's state while there is a client; the reset below then leaves the
        // observer as an orphan with a transfer to finish.
        auto* observer = EiffelSearch(m_pInfo->GetState(), progress);
        m_pInfo.reset();
        Answer(observer, c.header, c.result);
        Settle(5);
        EXPECT_EQ(progress.Events(), c.want);
    }
    EXPECT_TRUE(m_Wiki.Seen().empty());
}

// A refused extract request ends the chain with -1 instead of leaving it waiting for ever.
TEST_F(WikiChainTest, RefusedExtractEndsTheChain)
{
    ScriptEiffel();
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, perType = 0, waiting = 0;
    pool->GetMaxConnections(engines, perType, waiting);
    // One engine, no waiting: the extract request finds the engine busy with the links answer.
    pool->SetMaxConnections(1, 2, 0);
    CLandmark landmark;
    AddExtra(landmark, "xq_wiki_info = en:Eiffel Tower");
    WikiProgress& progress = NewProgress();
    // The outcome is kept in variables and asserted after the pool's limits are back. A fatal
    // assertion leaves the function at once and would leave the shared pool with one engine for
    // the tests that follow.
    const int started = Request(landmark, progress);
    const bool completed = started == 0 && Completes(progress);
    Settle(5);
    pool->SetMaxConnections(engines, perType, waiting);
    ASSERT_TRUE(completed);
    EXPECT_EQ(progress.Events(), std::vector<std::string>{"complete -1"});
    // Neither the extract nor an image list reached the server, so the -1 comes from the refusal
    // and not from an answer.
    EXPECT_EQ(m_Wiki.Seen(), std::vector<std::string>{"en links Eiffel Tower"});
}

} // namespace WikiInfoThreads_test
} // namespace
