// The search object over the online search service, against a loopback server: replies whole,
// chunked, slow, failing and cancelled reach the caller through the reply entry points on the
// transfer thread while the test's timer polls; the route links of an along-route request; the
// watch on the service; and an object deleted with its reply in flight.
#include "Engine/Searching/SearchModelFixture.h"
#include "support/AssertionLines.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchStores.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/SearchReplyWriter.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/Searching/AtomicOnlineSearchObj.h>
#include <Engine/Searching/OnlineMapLocationsSearchModel.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Routing/RoutingEngine.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace AtomicOnlineSearchObjThreads_test {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

// The second argument of NamesReply is left out, so the bytes depend on the names alone and the
// helpers below can compare the sizes of two replies.
std::string ReplyOf(const std::vector<std::string>& names) { return qortest::NamesReply(names); }

// The bytes in pieces of n (the last one shorter).
std::vector<std::string> Cut(const std::string& bytes, size_t n)
{
    // The bytes are cut without regard to their meaning: 10 bytes with n = 3 give pieces of 3, 3,
    // 3 and 1, since substr stops at the end. Empty bytes give no piece. n must not be 0, or the
    // loop would never advance.
    std::vector<std::string> out;
    for (size_t at = 0; at < bytes.size(); at += n)
        out.push_back(bytes.substr(at, n));
    return out;
}

// The reply of names in pieces of one item each: the start key goes with the first, the end key
// comes alone.
std::vector<std::string> ItemPieces(const std::vector<std::string>& names)
{
    // The item sizes are measured rather than known. A reply of one name less its last byte is the
    // start key with the first item; what a reply of the same name twice has beyond that is a
    // later item with the end key, so one byte less gives the size of a later item. This holds
    // only when every name encodes to the same size as names[0], and names must not be empty.
    const std::string reply = ReplyOf(names);
    const std::string one = ReplyOf({names[0]});
    const std::string later = ReplyOf({names[0], names[0]}).substr(one.size() - 1);
    const size_t itemSize = later.size() - 1;
    std::vector<std::string> out{reply.substr(0, one.size() - 1)};
    // The condition leaves out the last byte, the end key, which is pushed alone after the loop.
    // Six equal names give seven pieces: the start key with the first item, five items and the end
    // key.
    for (size_t at = one.size() - 1; at + 1 < reply.size(); at += itemSize)
        out.push_back(reply.substr(at, itemSize));
    out.push_back(reply.substr(reply.size() - 1));
    return out;
}

// Results are collected in a vector, so comparing it with a single element also proves that the
// completion was told exactly once.
class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_results;
};

// A search that ends is deleted from its own timer event, so the test can't ask the object whether
// it still exists. The destructor writes that to a flag outside the object, which must outlive it;
// here it is a member of the fixture.
class OnlineSearch : public CAtomicOnlineSearchObj {
public:
    explicit OnlineSearch(bool* deleted) : m_pDeleted(deleted) {}
    ~OnlineSearch() override { *m_pDeleted = true; }
    TSearchInput& Input() { return m_SearchInput; }

private:
    bool* m_pDeleted;
};

// Each test serves a path, gets an object from Make, starts it and steps it with RunToEnd. The
// test thread plays the API thread, while the server and the transfer run on threads of their own.
class AtomicOnlineSearch : public qortest::SearchModelTest {
protected:
    void SetUp() override
    {
        SearchModelTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        // The service has to count as online and its URL has to lead to the loopback server before
        // a search is made, since the search object watches the service while it runs.
        m_online->m_Online.insert(pz::eOnlineSearch);
        m_host = std::make_unique<qortest::ScopedHttpHost>();
        ASSERT_TRUE(m_server.Start());
        m_online->m_Urls[pz::eOnlineSearch] = m_server.Url("/s");
        ASSERT_TRUE(CSDKHttpEngine::Initialize());
        m_list = new TLandmarkList();
        m_prefs.SetSearchAddresses(false);
        m_prefs.SetSearchMapPOIs(true);
        m_prefs.SetMaxMatches(500);
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(10.0, 20.0, 0));
    }
    void TearDown() override
    {
        // The gate opens first, so a handler still waiting there can finish before the server is
        // stopped.
        m_gate.Open();
        // An object that ended by itself is already gone, and m_search then dangles; only one that
        // is still alive is deleted here. This comes before the pool is cancelled and before the
        // list and the registry go, as the object was given the list and works with the services.
        if (m_search && !m_deleted)
            delete m_search;
        pz::HTTPConnectionPool::Instance()->Cancel(0, true, 0, true, true);
        m_server.Stop();
        m_list->Release();
        m_host.reset();
        // The preferences' landmark stores live on the platform's heap: emptied while it runs.
        static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores()).RemoveAll();
        m_registry.reset();
        SearchModelTest::TearDown();
    }
    OnlineSearch& Make(const qor::ILandmarkStoreManager* stores = nullptr)
    {
        // The flag and the results belong to the newest object only. Make doesn't delete the one
        // before, so a test that calls it again must first have run that object to its end or
        // deleted it.
        m_deleted = false;
        m_listener.m_results.clear();
        m_search = new OnlineSearch(&m_deleted);
        EXPECT_TRUE(m_search->InitSearch());
        m_search->SetListener(IAtomicSearchObj::TListener(&m_listener));
        m_search->SetClientPreferences(&m_prefs, stores);
        m_search->ProvideAddressListForResults(*m_list);
        return *m_search;
    }
    // The object's timer, stepped on this (the API) thread until the object is gone.
    bool RunToEnd()
    {
        return qortest::Eventually([&] {
            // The flag is read before each step because the step that ends the run deletes the
            // object; another TimerEvent after that would go through a dangling pointer. The
            // result is false when the object is still there as the wait runs out.
            if (!m_deleted)
                m_search->TimerEvent();
            return m_deleted;
        });
    }
    bool Idle()
    {
        // The object can be gone while the pool is still busy with its request. Waiting for zero
        // running requests keeps a transfer of one case from overlapping the next.
        return qortest::Eventually(
            [&] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; });
    }
    // The path answers 200 in chunked coding: the pieces, each after gapMs, then (held) waits at
    // the gate first.
    void Chunked(std::vector<std::string> pieces, bool held = false, int gapMs = 0)
    {
        m_server.Handle("/s/search_maps7", [this, pieces, held, gapMs](const httplib::Request&, httplib::Response& res) {
            res.status = 200;
            // The counter is made anew for each request, so every request gets the pieces from the
            // first one. It is shared because the provider is a copyable lambda whose captures are
            // const: all its copies have to advance the same count.
            auto sent = std::make_shared<size_t>(0);
            res.set_chunked_content_provider("application/octet-stream", [=](size_t, httplib::DataSink& sink) {
                // The server calls the provider again and again, and each call sends one piece or
                // ends the reply. The gap therefore also comes before the end: seven pieces at 20
                // ms take at least 160 ms.
                if (gapMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
                // With held, the client can already have all the pieces while the reply is still
                // open: only the closing of the chunked body waits for the gate.
                if (*sent == pieces.size()) {
                    if (held)
                        m_gate.Pass();
                    sink.done();
                    return true;
                }
                const std::string& piece = pieces[(*sent)++];
                // A failed write, as after the client has closed the connection, returns false and
                // so stops the provider.
                return sink.write(piece.data(), piece.size());
            });
        });
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_list->GetCount(); ++i)
            out.push_back(m_list->GetItem(i)->GetName().ConvertToString(0, -1));
        return out;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> m_host;
    qortest::HttpTestServer m_server;
    qortest::Gate m_gate;
    qorImpl::CSearchPreferences m_prefs;
    TLandmarkList* m_list = nullptr;
    Recorder m_listener;
    OnlineSearch* m_search = nullptr;
    bool m_deleted = false;
};

TEST_F(AtomicOnlineSearch, RepliesOfEveryKindEndTheRequest)
{
    // serve installs the answer for the path, result is the one code the listener must get, and
    // names is the content of the list in order.
    struct Case {
        const char* name;
        std::function<void()> serve;
        int result;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"whole", [this] { m_server.Reply("/s/search_maps7", 200, ReplyOf({"cafe", "bar"}), {}, "application/octet-stream"); },
         0, {"cafe", "bar"}},
        // Pieces of 3 bytes cut inside the items, their keys and the 3-byte var-ints of the first
        // position; pieces of 7 at other places.
        {"chunked across items and var-ints", [this] { Chunked(Cut(ReplyOf({"cafe", "bar"}), 3)); }, 0, {"cafe", "bar"}},
        {"chunked in sevens", [this] { Chunked(Cut(ReplyOf({"cafe", "bar"}), 7)); }, 0, {"cafe", "bar"}},
        {"slow chunks", [this] { Chunked(ItemPieces(std::vector<std::string>(6, "inn")), false, 20); }, 0,
         {"inn", "inn", "inn", "inn", "inn", "inn"}},
        {"not found", [this] { m_server.Reply("/s/search_maps7", 404, "", {}, "text/plain"); }, -24,
         {}},
        {"server error", [this] { m_server.Reply("/s/search_maps7", 500, "", {}, "text/plain"); },
         -15, {}},
        // A piece that fails decoding: a key of wire type 7 after the first item.
        {"refused piece",
         [this] {
             // The end key is cut off, so the next piece is read where another item or the end
             // could follow. Its first byte 0x0F has 7 in the low three bits, the wire type. The
             // item before it was whole, yet the case expects an empty list: a failed reply hands
             // over nothing.
             const std::string reply = ReplyOf({"cafe"});
             Chunked({reply.substr(0, reply.size() - 1), std::string("\x0F\x01", 2)});
         },
         -6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.serve();
        // The list belongs to the fixture and outlives the search objects, so the names of the
        // case before would otherwise still be in it.
        while (m_list->GetCount() > 0)
            m_list->RemoveItem(0);
        OnlineSearch& s = Make();
        EXPECT_TRUE(s.IsOnline());
        ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
        ASSERT_NE(s.GetMapDataset(), nullptr);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.result});
        EXPECT_EQ(Names(), c.names);
        // The next case replaces the handler of the same path, so the request of this one must be
        // over.
        ASSERT_TRUE(Idle());
    }
}

TEST_F(AtomicOnlineSearch, TheMapDatasetRunsFirstAndNotFoundYieldsToAStoreWithResults)
{
    // The service answers 404 in both cases; only what the store finds differs. Its one result
    // turns the outcome from -24 into 0.
    struct Case {
        const char* name;
        std::vector<qortest::FakeSearchDataset::TResult> storeResults;
        int result;
        size_t count;
    };
    const Case cases[] = {
        {"store without results", {}, -24, 0},
        {"store with a result", {{1, 40}}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Reply("/s/search_maps7", 404, "", {}, "text/plain");
        std::vector<std::string> journal;
        qortest::SearchableStore store("store", &journal);
        store.m_results = c.storeResults;
        qortest::StoreManager stores;
        stores.m_stores = {{0x08000001, &store}};
        // The store manager is local to this pass but the registry is not, so the pointer is lent
        // here and set back to null at the end of the pass, before the manager is destroyed.
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&stores));
        auto& collection = static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores());
        ASSERT_EQ(collection.AddStoreCategoryId(0x08000001, qortest::SearchableStore::kCategory), 0);
        while (m_list->GetCount() > 0)
            m_list->RemoveItem(0);
        OnlineSearch& s = Make(&stores);
        ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
        ASSERT_NE(s.GetSearch(), nullptr);
        const auto& order = s.GetSearch()->GetSearchables();
        ASSERT_EQ(order.size(), 2u);
        // The run follows this order, so the position in the vector is what puts the map dataset
        // ahead of the store, although it was registered later.
        EXPECT_EQ(order[0], static_cast<const ISearchLocationDataset*>(s.GetMapDataset())) << "registered after the store";
        EXPECT_EQ(order[1], store.SearchDataset());
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.result});
        EXPECT_EQ(size_t(m_list->GetCount()), c.count);
        ASSERT_TRUE(Idle());
        // The preferences are shared by the passes; with the category removed, the next pass can
        // add the same store id again and get 0.
        EXPECT_EQ(collection.RemoveAllStoreCategories(0x08000001), 0);
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
    }
}

// A listener that cancels its own request from its completion, as an application may.
class CancellingRecorder : public Recorder {
public:
    void notifyComplete(int result, qor::String hint) override
    {
        // The result is recorded before the cancel, so it is kept whatever the cancel does. The
        // cancel comes while the object is still inside its own completion, and m_found tells
        // whether the register still had an entry for this listener.
        Recorder::notifyComplete(result, hint);
        m_found = IAtomicSearchObj::CancelSearch(IAtomicSearchObj::TListener(this));
    }
    bool m_found = false;
};

TEST_F(AtomicOnlineSearch, TheCompletionMayCancelByItsListener)
{
    m_server.Reply("/s/search_maps7", 200, ReplyOf({"cafe"}), {}, "application/octet-stream");
    CancellingRecorder listener;
    OnlineSearch& s = Make();
    // This replaces the recorder that Make has set, so the completion goes to the cancelling
    // listener alone.
    s.SetListener(IAtomicSearchObj::TListener(&listener));
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(listener.m_results, std::vector<int>{0});
    EXPECT_TRUE(listener.m_found) << "still registered while it reports";
    EXPECT_EQ(Names(), std::vector<std::string>{"cafe"});
}

TEST_F(AtomicOnlineSearch, ACancelledReplyCallsNeitherEntryPoint)
{
    // The only piece is the complete reply, and just the end of the transfer is held back, so the
    // client may have every byte when the cancel comes.
    Chunked({ReplyOf({"cafe"})}, true);
    OnlineSearch& s = Make();
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    // The handler reaches the gate only after the piece has been written. Cancelling before the
    // gate opens makes the order certain; the other way round the reply could complete first and
    // the result would be 0.
    ASSERT_TRUE(qortest::Eventually([&] { return m_gate.Arrived() == 1; }));
    s.CancelSearch();
    m_gate.Open();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-3});
    EXPECT_TRUE(Names().empty());
}

TEST_F(AtomicOnlineSearch, TheWatchAbortsWhenTheServiceGoesUnlessItReportsMinus38)
{
    // The service goes away in both passes and only the reason differs: with -38 the run continues
    // without an error, with 0 it ends with -23.
    for (int reason : {-38, 0}) {
        SCOPED_TRACE(reason);
        m_server.Silent("/s/search_maps7");
        // The pass before has erased the service from the set, so it is put back before a new
        // search starts.
        m_online->m_Online.insert(pz::eOnlineSearch);
        OnlineSearch& s = Make();
        ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
        ASSERT_TRUE(qortest::Eventually([&] { return m_server.RequestCount() > 0; }));
        m_online->m_Online.erase(pz::eOnlineSearch);
        m_online->m_nOfflineReason = reason;
        // A few ticks give the watch its chance to act. The loop checks the flag because a tick
        // may already end the run and delete the object.
        for (int i = 0; i < 3 && !m_deleted; ++i)
            s.TimerEvent();
        if (reason == -38) {
            EXPECT_FALSE(m_deleted) << "the run goes on";
            EXPECT_EQ(s.GetLastError(), 0);
            // This run would not end by itself against the silent path, so the test deletes the
            // object and the flag confirms it.
            delete m_search;
            EXPECT_TRUE(m_deleted);
        } else {
            ASSERT_TRUE(RunToEnd());
            EXPECT_EQ(m_listener.m_results, std::vector<int>{-23});
        }
        ASSERT_TRUE(Idle());
        m_search = nullptr;
    }
}

TEST_F(AtomicOnlineSearch, DeletedWithAReplyInFlightTheRequestEndsFirst)
{
    // Slow chunks: pieces would keep coming for ten seconds after the object went.
    Chunked(ItemPieces(std::vector<std::string>(1000, "inn")), false, 10);
    OnlineSearch& s = Make();
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_server.RequestCount() > 0; }));
    s.TimerEvent();
    delete m_search;
    m_search = nullptr;
    // The limit must stay well below the time the chunks would take, or a request that simply ran
    // to its end would pass as well.
    EXPECT_TRUE(qortest::Eventually(
        [] { return pz::HTTPConnectionPoolProbe::Running(*pz::HTTPConnectionPool::Instance()) == 0; }, 2000))
        << "the request is cancelled before the object goes";
    // Deleting the object is not a completion: the listener hears nothing.
    EXPECT_TRUE(m_listener.m_results.empty());
}

TEST_F(AtomicOnlineSearch, RegistrationAndTheRequestsThatCannotBeBuilt)
{
    // Without addresses and map POIs there is no dataset and nothing to search.
    m_prefs.SetSearchMapPOIs(false);
    OnlineSearch& none = Make();
    // Search returns true although there is nothing to run. The failure is in GetLastError, and
    // the object still has to be stepped to its end before the next Make.
    ASSERT_TRUE(none.Search(qorImpl::CString("cafe", -1)));
    EXPECT_EQ(none.GetMapDataset(), nullptr);
    EXPECT_EQ(none.GetLastError(), -15);
    ASSERT_TRUE(RunToEnd());
    m_prefs.SetSearchMapPOIs(true);

    // A dataset that cannot be initialised goes at once and the launch fails.
    qortest::ScriptedEngine::Script().create = false;
    // The script refuses to create the engine, so the dataset can't be initialised. The error is
    // -1 here, unlike the -15 of a search that has no dataset at all.
    OnlineSearch& failing = Make();
    ASSERT_TRUE(failing.Search(qorImpl::CString("cafe", -1)));
    EXPECT_EQ(failing.GetMapDataset(), nullptr);
    EXPECT_EQ(failing.GetLastError(), -1);
    ASSERT_TRUE(RunToEnd());
    // The script is shared state, so it is set back before the next object needs its engine.
    qortest::ScriptedEngine::Script().create = true;

    // A second dataset is refused with the assertion.
    m_server.Silent("/s/search_maps7");
    OnlineSearch& s = Make();
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_NE(s.GetMapDataset(), nullptr);
    // The request ends first: the transfer thread logs nothing into the capture.
    s.CancelSearch();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(s.RegisterSearchablesAsNeeded());
    const std::vector<std::string> asserted = qortest::AssertionLines(log);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("nullptr == m_pOnlineMapLocationsSearchModel"), std::string::npos);
}

// A route of n links whose lengths are 10 m each; link i has the low id i.
class LinkRoute : public CRoutingEngine {
public:
    explicit LinkRoute(int n) : CRoutingEngine(nullptr)
    {
        // Each field gets a value that can be told from the others: the high id is 7 throughout,
        // and the point (i, -i) shows a swap of x and y for every link but the first.
        for (int i = 0; i < n; ++i) {
            TLinkPathData link;
            link.m_linkIdLow = i;
            link.m_linkIdHigh = 7;
            link.m_length = 10;
            link.m_firstPoint = pz::Vec2<int>(i, -i);
            GetPathLinkObj()->push_back(link);
        }
    }
};

TEST_F(AtomicOnlineSearch, AlongARouteTheLinksFromTheStartLinkBackwards)
{
    // start is an index into the route, where -1 stands for no navigated link, and distance is in
    // metres, with 0xFFFFFFFF for no limit. built is what ConstructSearchParam returns, and ids
    // are the low ids in the order expected.
    struct Case {
        const char* name;
        int links;
        int32 start;
        uint32 distance;
        bool built;
        std::vector<uint32> ids;
    };
    std::vector<uint32> all;
    // The unsigned index is tested before it is lowered, so the body sees 40 down to 0 and the
    // loop stops without using a wrapped value. That makes 41 ids: the start link itself and all
    // before it, but not links 41 to 59 of the route.
    for (uint32 i = 41; i-- > 0;)
        all.push_back(i);
    // The link that crosses the distance is still taken: from link 5 with 25 m, links 5 and 4 make
    // 20 m, so link 3 is added and the sum is 30 m. A route of 3 links has the indexes 0 to 2, so
    // start 3 is refused.
    const Case cases[] = {
        {"navigated link 40, unlimited", 60, 40, 0xFFFFFFFF, true, all},
        {"outside navigation: the last link", 3, -1, 0xFFFFFFFF, true, {2, 1, 0}},
        {"25 m from link 5", 10, 5, 25, true, {5, 4, 3}},
        {"start link past the route", 3, 3, 0xFFFFFFFF, false, {}},
        {"empty route", 0, -1, 0xFFFFFFFF, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRoute route(c.links);
        OnlineSearch& s = Make();
        s.SetRoutingObj(&route);
        // Both values are set before the call, which reads them from the input to choose the
        // links.
        s.Input().m_routeStartLink = c.start;
        s.Input().m_routeDistance = c.distance;
        EXPECT_EQ(s.ConstructSearchParam(TSearchInput::eAlongRoute, 0x2, 0, qorImpl::CString("fuel", -1),
                                         pz::Vec2<int>(1, 2), nullptr),
                  c.built);
        std::vector<uint32> ids;
        for (const TSearchInput::TLink& l : s.Input().m_routeLinks)
            ids.push_back(l.m_firstValue);
        EXPECT_EQ(ids, c.ids);
        // The first link is checked field by field against LinkRoute: with start link 40 its point
        // must be (40, -40).
        if (!c.ids.empty()) {
            const TSearchInput::TLink& l = s.Input().m_routeLinks.front();
            EXPECT_EQ(l.m_secondValue, 7u);
            EXPECT_EQ(l.m_firstPoint, pz::Vec2<int>(int(c.ids[0]), -int(c.ids[0])));
            EXPECT_EQ(l.m_packedValue, 20u);
        }
        // Nothing was launched, so the object doesn't end by itself. It goes before the route,
        // which is local to this pass and which it points to.
        delete m_search;
        m_search = nullptr;
    }
    // Without a route the request cannot be built; other kinds take no links.
    OnlineSearch& s = Make();
    EXPECT_FALSE(s.ConstructSearchParam(TSearchInput::eAlongRoute, 0x2, 0, qorImpl::CString("fuel", -1),
                                        pz::Vec2<int>(1, 2), nullptr));
    EXPECT_TRUE(s.ConstructSearchParam(TSearchInput::eFreeText, 0x2, 0, qorImpl::CString("fuel", -1),
                                       pz::Vec2<int>(1, 2), nullptr));
    EXPECT_TRUE(s.Input().m_routeLinks.empty());
}

} // namespace AtomicOnlineSearchObjThreads_test
} // namespace
