// The overlay search session: which searches it starts, how it fails, the locations it hands the
// engine (details, label texts, the key filter), the landmarks it fills, and its life around a
// pending download and a running engine. The engine is a test engine that reads the session's
// tiles on a worker; tiles come from a cache of payload-writer tiles; downloads go through the
// provider's own DownloadTiles to a downloader the test completes.
#include "support/OverlaySearchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace SphereOverlaySearchSession_test {

using namespace qortest::overlaysearch;

// The first four types are ignored outright: the session is already ended when AsyncSearchText
// returns, its result set is empty and no engine is made. The second group runs a real search
// through AsyncSearchAround, which has to be waited for.
TEST_F(SearchSessionTest, OnlyTextAroundRouteAndAreaSearchesStartAnything)
{
    for (const uint32 type : {5u, 9u, 11u, 0x15u}) {
        SCOPED_TRACE(type);
        qortest::ScopedCaptureLog log;
        m_Listener.input.m_type = type;
        Session* session = Produce();
        session->AsyncSearchText(&m_Listener);
        EXPECT_TRUE(session->IsSearchEnded());
        EXPECT_TRUE(session->IsSearchThreadClosed());
        EXPECT_EQ(session->SearchResultSet(&m_Listener)->GetCount(), 0u);
        EXPECT_EQ(TestEngine::s_made, 0);
        // An ignored type is not a failed start, so nothing may be logged as a failure. The
        // failing starts tested further down do log one.
        EXPECT_TRUE(log.Matching("Fail").empty());
        session->DoCleanup(&m_Listener);
    }
    for (const uint32 type : {0u, 1u, 2u, 10u, 0x11u}) {
        SCOPED_TRACE(type);
        m_Listener.input.m_type = type;
        Session* session = Produce();
        session->AsyncSearchAround(&m_Listener);
        EXPECT_TRUE(WaitEnded(*session));
        EXPECT_EQ(session->SearchResultSet(nullptr)->GetCount(), 2u) << "offline, both items of tile A";
        session->DoCleanup(&m_Listener);
    }
}

// All three start methods must notice that the listener supplies no request, log it once and leave
// the session ended with an empty result set, before an engine is made.
TEST_F(SearchSessionTest, AListenerWithoutARequestIsReportedAndStartsNothing)
{
    using Start = void (Session::*)(ISearchListener*);
    for (const Start start : {&Session::AsyncSearchText, &Session::AsyncSearchAround, &Session::AsyncSearchInArea}) {
        qortest::ScopedCaptureLog log;
        m_Listener.withoutRequest = true;
        Session* session = Produce();
        (session->*start)(&m_Listener);
        EXPECT_EQ(log.Matching("nullptr != input").size(), 1u);
        EXPECT_TRUE(session->IsSearchEnded());
        EXPECT_TRUE(session->IsSearchThreadClosed());
        EXPECT_EQ(session->SearchResultSet(&m_Listener)->GetCount(), 0u);
        EXPECT_EQ(TestEngine::s_made, 0);
        session->DoCleanup(&m_Listener);
    }
}

// A start that fails early leaves its code in the platform's last error and in one log line, and
// the session counts as ended. Each row fails at a different step, and the code says which: 1 when
// there is no engine or its Init fails, 2 when the engine's domain holds no tiles.
TEST_F(SearchSessionTest, FailuresToStartRecordTheirCodeLogAndEndWithNoResults)
{
    struct Case {
        const char* name;
        bool engine, initOk, online;
        std::vector<unsigned> domain;
        int code;
    };
    // In the first row the create callback returns null, so its initOk value plays no part. The
    // last two rows are online, which shows that a failed start requests no download either.
    const Case cases[] = {
        {"no engine", false, true, false, {kTileA}, 1},
        {"Init fails", true, false, true, {kTileA}, 1},
        {"empty search domain", true, true, true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.engine)
            CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new TestEngine(); });
        else
            CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return nullptr; });
        TestEngine::s_initOk = c.initOk;
        TestEngine::Domain() = c.domain;
        Online(c.online);
        // The last error outlives a round. The first two rows both expect code 1, so without this
        // reset the second could pass on what the first left behind.
        PZ_SET_LAST_ERROR(pz::Exception::eNoError, 0, "test", nullptr);
        qortest::ScopedCaptureLog log;
        Session* session = Produce();
        session->AsyncSearchInArea(&m_Listener);
        EXPECT_EQ(LastError().m_Type, pz::Exception::eResultCode);
        EXPECT_EQ(LastError().m_SysErr, c.code);
        EXPECT_EQ(log.Matching("<SDK><Search> Fail to start search, pos: " + std::to_string(c.code) + " !").size(), 1u);
        EXPECT_TRUE(session->IsSearchEnded());
        EXPECT_EQ(session->SearchResultSet(nullptr)->GetCount(), 0u);
        EXPECT_EQ(TestEngine::s_starts, 0);
        EXPECT_FALSE(m_pProvider->last) << "nothing downloaded";
        // Both variables start at values other than the expected ones, so the checks hold only if
        // GetError and GetHint write to them. The error stays 0 even after a failed start: the
        // failure code is found in the last error, not here.
        TAlgErrors error = -1;
        TAlgHints hint = 0;
        session->GetError(error);
        session->GetHint(hint);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(hint, 0x1000u);
        session->DoCleanup(&m_Listener);
    }
}

// Here the engine exists, initialises and has a domain, but turns down the start itself. The start
// counter therefore reads 1, unlike the earlier failures where it stays 0, and the log line
// carries no code.
TEST_F(SearchSessionTest, ARefusedStartIsLoggedAndEndsWithNoResults)
{
    TestEngine::s_startOk = false;
    qortest::ScopedCaptureLog log;
    Session* session = Produce();
    session->AsyncSearchText(&m_Listener);
    EXPECT_EQ(TestEngine::s_starts, 1);
    EXPECT_EQ(log.Matching("Fail to start location search !").size(), 1u);
    EXPECT_TRUE(session->IsSearchEnded());
    EXPECT_EQ(session->SearchResultSet(nullptr)->GetCount(), 0u);
    session->DoCleanup(&m_Listener);
}

TEST_F(SearchSessionTest, OfflineTheSearchRunsAtOnceOverCachedTilesOnly)
{
    Online(false);
    m_Style.expression = "name"; // an item without a label text takes its name value
    Session* session = Produce();
    session->AsyncSearchText(&m_Listener);
    // The count is checked before any waiting: offline, the engine is started inside
    // AsyncSearchText itself, with no download in between.
    EXPECT_EQ(TestEngine::s_starts, 1);
    ASSERT_TRUE(WaitEnded(*session));
    EXPECT_FALSE(m_pProvider->last);
    EXPECT_EQ(Names(*session), (std::vector<std::string>{"Bakery", ""}));
    // The test engine records the details on its worker thread, so they are read under its lock.
    std::lock_guard<std::mutex> lock(TestEngine::s_sync);
    EXPECT_EQ(TestEngine::Details(), (std::vector<std::string>{"name=Bakery,shop=bread", "shop=bread,power=5"}))
        << "pairs joined by one comma, no blanks, the unreadable pair skipped";
    session->DoCleanup(&m_Listener);
}

TEST_F(SearchSessionTest, OnlineTheSearchWaitsForTheDownloadOfTheDomain)
{
    // A search text is the platform's memory: this listener goes before the platform stops.
    Listener listener;
    Online(true);
    m_Style.expression = "name";
    // Of tile A's two items only the one named Bakery matches this text; the nameless one drops
    // out. That is why a finished download leads to one result below.
    listener.input.m_text = pz::StringW(u"Bak");
    for (const int status : {0, 7}) {
        SCOPED_TRACE(status);
        // The counter is static and would carry the first round's start into the second, where
        // none is expected.
        TestEngine::s_starts = 0;
        Session* session = Produce();
        session->AsyncSearchText(&listener);
        ASSERT_TRUE(m_pProvider->last);
        ASSERT_EQ(m_pProvider->last->batch.size(), 1u) << "only the uncached tile of the domain";
        EXPECT_EQ(m_pProvider->last->batch[0].m_tileId, kTileB);
        // The session must not look finished while it waits, although no engine has started yet;
        // otherwise a caller polling for the end would read an empty result set too early.
        EXPECT_FALSE(session->IsSearchEnded()) << "a download handle is held";
        EXPECT_EQ(TestEngine::s_starts, 0);
        m_pProvider->last->Complete(status);
        ASSERT_TRUE(WaitEnded(*session));
        // A status other than 0 ends the search without starting the engine, so even the matches
        // in the cached tile A are not reported.
        EXPECT_EQ(TestEngine::s_starts, status == 0 ? 1 : 0);
        EXPECT_EQ(Names(*session), status == 0 ? std::vector<std::string>{"Bakery"} : std::vector<std::string>{});
        session->DoCleanup(&listener);
        // Dropping the used downloader makes the next round's check for one prove that the new
        // session asked for its own download.
        m_pProvider->last.reset();
    }
}

// With 0xFF the landmark gets its extra info as well; with 3 its name and extra info are left
// alone. The distance, result tag and position are set in both cases.
TEST_F(SearchSessionTest, FillItemSetsEverythingOnlyForFullDetail)
{
    Online(false);
    Session* session = Produce();
    session->AsyncSearchText(&m_Listener);
    ASSERT_TRUE(WaitEnded(*session));
    const ISearchResultSet* results = session->SearchResultSet(nullptr);
    ASSERT_EQ(results->GetCount(), 2u);

    qorImpl::CLandmark full;
    unsigned distance = 0;
    results->FillItem(1, full, 0xFF, distance);
    EXPECT_EQ(distance, 101u);
    EXPECT_EQ(full.GetResultTag(), 7);
    ASSERT_EQ(TestEngine::Positions().size(), 2u);
    EXPECT_TRUE(full.GetPosition() == TestEngine::Positions()[1]) << "the item's centre";
    std::vector<std::string> extra;
    for (const qor::String& s : full.GetExtraInfo().ToStd())
        extra.push_back(qortest::OverlayUtf8(s->GetData()));
    // The joined details of item 1, "shop=bread,power=5", come back as one entry per pair,
    // followed by an entry for the distance, 101 for this result.
    EXPECT_EQ(extra, (std::vector<std::string>{"shop=bread", "power=5", "xq_search_result_dist = 101"}));

    qorImpl::CLandmark brief;
    // A name set beforehand reveals any write by FillItem, even of an empty one.
    brief.SetName(qorImpl::CString(pz::StringW(u"kept")));
    distance = 0;
    results->FillItem(0, brief, 3, distance);
    EXPECT_EQ(qortest::OverlayUtf8(brief.GetName().GetPtr()), "kept");
    EXPECT_EQ(brief.GetExtraInfo().GetCount(), 0);
    EXPECT_EQ(distance, 100u);
    EXPECT_EQ(brief.GetResultTag(), 7);
    EXPECT_TRUE(brief.GetPosition() == TestEngine::Positions()[0]);
    session->DoCleanup(&m_Listener);
}

TEST_F(SearchSessionTest, AValidStyleIconIsEveryResultsIcon)
{
    qortest::OverlayInfoContent info;
    info.icons = {{1, "icon bytes"}};
    m_pCache->customInfo = qortest::OverlayInfoBytes(info);
    ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), dp::COverlayDataProvider::eDecoded);
    const icon::CProtofileIcon* cached = m_pProvider->GetIcon({1, m_pProvider->MakeIconKey(1)});
    ASSERT_TRUE(cached && cached->IsValid());
    Online(false);
    // The landmarks' icon copies go back to the SDK, which frees them.
    qortest::ScopedFakeSdk sdk;
    for (const bool styled : {true, false}) {
        SCOPED_TRACE(styled);
        // The style gets its own copy of the icon, since the cached pointer comes from the
        // provider.
        m_Style.icon = styled ? pz::make_shared<icon::CProtofileIcon>(*cached) : pz::shared_ptr<icon::CProtofileIcon>();
        Session* session = Produce();
        session->AsyncSearchText(&m_Listener);
        ASSERT_TRUE(WaitEnded(*session));
        const ISearchResultSet* results = session->SearchResultSet(nullptr);
        ASSERT_EQ(results->GetCount(), 2u);
        for (unsigned i = 0; i < 2; ++i) {
            qorImpl::CLandmark landmark;
            // Without a style icon the landmark must keep the icon it was created with, so its uid
            // is noted before the fill.
            const int before = landmark.GetIcon().GetUid();
            unsigned distance = 0;
            results->FillItem(i, landmark, 0xFF, distance);
            EXPECT_EQ(landmark.GetIcon().GetUid(), styled ? cached->GetUid() : before) << "result " << i;
        }
        session->DoCleanup(&m_Listener);
    }
    m_Style.icon.reset();
}

TEST_F(SearchSessionTest, TheKeyFilterNamesWholeKeys)
{
    // Keys and values pair up by position, so tPower goes with t5 and tMaxpower with t22. Filtered
    // details keep this tile order, not the filter's: "maxpower,plug" still yields plug first.
    CacheTile(kTileA, {{1, 1, {tPower, tPlug, tName, tMaxpower}, {t5, tType2, tBakery, t22}}});
    struct Case {
        const char* keys;
        std::string details;
    };
    const Case cases[] = {
        {"maxpower,plug", "plug=type2,maxpower=22"}, // power is no key of the filter
        {"plug", "plug=type2"},
        {nullptr, "power=5,plug=type2,name=Bakery,maxpower=22"},
    };
    Online(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys ? c.keys : "null");
        std::unique_ptr<IOverlayDataAccessor> accessor = m_pManager->ProduceDataAccessor();
        ASSERT_TRUE(accessor);
        // Offline the call returns -24, yet the cached tile can still be read afterwards, so a
        // nonzero code does not mean there is no data.
        EXPECT_EQ(accessor->PrepareDataAccess(pz::vector<unsigned>{kTileA}, pz::function<bool>(), c.keys), -24);
        EXPECT_FALSE(m_pProvider->last) << "offline nothing is downloaded";
        std::vector<std::string> details;
        std::vector<uint32> indices;
        EXPECT_TRUE(accessor->ReadLocations(kTileA, [&](const TLocation& location) {
            details.push_back(qortest::OverlayUtf8(location.m_Details.GetPtr()));
            indices.push_back(location.m_nIndex);
            EXPECT_EQ(location.m_headings[0], 0xFFFFu);
            EXPECT_EQ(location.m_headings[1], 0xFFFFu);
            EXPECT_EQ(location.m_locationLimit, 0xFFFFFFFFu);
            return true;
        }));
        EXPECT_EQ(details, std::vector<std::string>{c.details});
        int calls = 0;
        // ReadLocations returns true for a tile that is not cached too; only the number of calls
        // shows that nothing was there.
        EXPECT_TRUE(accessor->ReadLocations(kTileB, [&](const TLocation&) { return ++calls, true; }));
        EXPECT_EQ(calls, 0) << "an uncached tile accepts nothing";
    }
}

// The level travels from the overlay info through the provider's decoding to the accessor, so the
// info has to be decoded before the accessor is asked.
TEST_F(SearchSessionTest, TheStorageTileLevelIsTheOverlays)
{
    qortest::OverlayInfoContent info;
    info.maxTilesLvl = 12;
    m_pCache->customInfo = qortest::OverlayInfoBytes(info);
    ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), dp::COverlayDataProvider::eDecoded);
    EXPECT_EQ(m_pManager->ProduceDataAccessor()->GetStorageTileLevel(), 12u);
}

TEST_F(SearchSessionTest, CancelOnAnIdleSessionChangesNothing)
{
    Session* session = Produce();
    session->CancelSearch(5);
    EXPECT_TRUE(session->IsSearchEnded());
    EXPECT_EQ(session->SearchResultSet(nullptr)->GetCount(), 0u);
    session->DoCleanup(&m_Listener);
    // The manager object still exists here, but its weak reference to itself is now empty, and
    // that alone makes both Produce methods return null.
    m_pManager->SetWeakSelf(pz::shared_ptr<CSphereOverlaysMgr>());
    EXPECT_FALSE(m_pManager->ProduceSearchSession()) << "a manager that is going makes none";
    EXPECT_FALSE(m_pManager->ProduceDataAccessor());
}

// The download's completion must not reach a session cleaned up while it was pending.
TEST_F(SearchSessionTest, ADownloadCompletingAfterCleanupStartsNothing)
{
    Online(true);
    Session* session = Produce();
    session->AsyncSearchText(&m_Listener);
    ASSERT_TRUE(m_pProvider->last);
    // The test takes the downloader over from the provider so that it can complete it after
    // DoCleanup, which frees the session; the session pointer must not be used from then on.
    std::unique_ptr<HeldDownloader> pending = std::move(m_pProvider->last);
    session->DoCleanup(&m_Listener);
    // Capturing starts after the cleanup, so any line found comes from the late completion.
    qortest::ScopedCaptureLog log;
    pending->Complete(0);
    EXPECT_EQ(TestEngine::s_starts, 0);
    EXPECT_TRUE(log.Matching("Fail to start").empty()) << "the completion reached the freed session";
}

} // namespace SphereOverlaySearchSession_test
} // namespace
