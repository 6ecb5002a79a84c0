// The search service over recording search objects: the checks of each search call, which object
// kind the creation rule makes, the hand-over order, refused requests, the working preferences it
// rebuilds, cancelling by listener, the landmark details request and the guided search's levels.
#include "support/CaptureLog.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/SampleCountriesScope.h"
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/LandmarkDetailsGrabber.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace SearchService_test {

using qorImpl::CString;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using TListener = qor::Listener<qor::IProgressListener>;

// Gives the checks a plain std::string, which compares directly with literals and which gtest can
// print when a check fails.
std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }
// The store checks call AddAllStoreCategories, Contains and GetStoresCount on the concrete
// collection. The cast is unchecked, so it holds only as long as CSearchPreferences keeps its
// stores in this class.
qorImpl::CLandmarkStoresCollection& Stores(qorImpl::CSearchPreferences& p)
{
    return static_cast<qorImpl::CLandmarkStoresCollection&>(p.LandmarkStores());
}
// The const overload serves the working preferences, which the tests hold by const reference.
const qorImpl::CLandmarkStoresCollection& Stores(const qorImpl::CSearchPreferences& p)
{
    return static_cast<const qorImpl::CLandmarkStoresCollection&>(p.LandmarkStores());
}

// How the next objects answer.
struct TScript {
    // The member order matters, because the tests fill the script by position: TScript{false} is a
    // failed start, and TScript{true, true, false, -16} is a good start and hint followed by a
    // refused search with error -16.
    bool init = true;
    bool hint = true;
    bool accept = true;
    // The default differs from the -16 that the refusal test sets, so that test passes only if the
    // service returns the object's own error.
    int error = -11;
};

// Keeps the completion codes in the order they arrive. The recording objects never call the
// listener, so an entry here could only come from the service itself.
class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_results;
};

// A search object that writes each call into the log, "+L" when its register entry already carries
// the listener: the order of the hand-over shows in the log.
class Recording : public IAtomicSearchObj {
public:
    // The script is copied, so a later change of the service's m_script touches only objects made
    // afterwards. The log and the live set are held by reference and must outlive the object,
    // because its destructor writes to both.
    Recording(std::vector<std::string>& log, std::set<Recording*>& live, const TScript& script, TListener expected)
        : m_log(log), m_live(live), m_script(script), m_expected(expected)
    {
        // Together with the erase in the destructor this makes the set hold exactly the recording
        // objects that exist. That is how a test tells whether the service deleted an object or
        // left it running.
        m_live.insert(this);
    }
    // This body runs before the base class destructor. "deleted +L" therefore means that the
    // register still held this object with its listener when the deletion began, and a bare
    // "deleted" means that it did not.
    ~Recording() override
    {
        m_live.erase(this);
        Note("deleted");
    }
    // The comma operator writes the note first and then yields the scripted answer, so a failed
    // start is logged too.
    bool InitSearch() override { return Note("init"), m_script.init; }
    // Called even when the caller gave no area. The two words keep a null hint apart from a step
    // that was never taken.
    bool SetLocationHint(const qor::IGeographicArea* area) override
    {
        Note(area ? "hint" : "no hint");
        return m_script.hint;
    }
    // Keeps the address, so the test can check that the caller's own list arrived and not a copy
    // of it.
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>& list) override
    {
        Note("list");
        m_list = &list;
    }
    // Both addresses are kept for identity checks: the preferences against the service's working
    // ones, the manager against the SDK's landmark service.
    void SetClientPreferences(const qor::ISearchPreferences* p, const qor::ILandmarkStoreManager* m) override
    {
        Note("prefs");
        m_prefs = p;
        m_manager = m;
    }
    void SetRoutingObj(CRoutingEngine* route) override
    {
        Note("routing");
        m_route = route;
    }
    bool Search(const qor::IString& text) override { return Answer("text " + Utf8(text)); }
    // The city alone goes into the log. It is enough to see which address arrived, as in "address
    // Ulm".
    bool Search(const qorImpl::CAddressInfo& address) override
    {
        return Answer("address " + Utf8(address.GetFieldName(qor::AF_City)));
    }
    // The entry reads text, level number, "<" and parent name. The text "cafe" at city level
    // without a parent gives "guided cafe 5 <", and no text at country level gives "guided  1 <"
    // with two spaces.
    bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) override
    {
        return Answer("guided " + Utf8(text) + " " + std::to_string(int(level)) + " <" +
                      (parent ? Utf8(parent->GetName()) : std::string()));
    }
    // The text is a reference, so a caller's null text has to arrive as an empty string. The entry
    // is then "along " and, with the listener mark, "along  +L".
    bool SearchAlongRoute(const qor::IRoute&, const qor::IString& text) override { return Answer("along " + Utf8(text)); }
    // The point is logged x first, which is the longitude. The flag shows as "with text", and the
    // expected logs have it set even for the call that passes no text.
    bool ReverseGeocode(const pz::Vec2<int>& p, const qor::IString& text, bool flag) override
    {
        return Answer("around " + std::to_string(p.x) + "," + std::to_string(p.y) + " " + Utf8(text) +
                      (flag ? " with text" : ""));
    }
    bool SearchInArea(const pz::Vec2<int>& p, const qor::IGeographicArea& area, const qor::IString& text) override
    {
        return Answer("area " + std::to_string(p.x) + "," + std::to_string(p.y) + " type " +
                      std::to_string(int(area.Type())) + " " + Utf8(text));
    }
    // Only writes the note. The object stays alive and registered, so a test can see that
    // cancelling does not delete it.
    void CancelSearch() override { Note("cancel"); }
    // A refused search makes the service return this value. A failed InitSearch does not: the test
    // expects -21 there, while the script's default error is -11.
    int GetLastError() override { return m_script.error; }
    bool LaunchSearchCommand() override { return true; }
    void Update() override {}
    bool HasFinished() const override { return false; }
    void Finished() override {}
    bool TestPosition(const pz::Vec2<int>&) const override { return true; }
    const TSearchInput* GetSearchInput() const override { return nullptr; }

    // These stay null until the matching hand-over call has run, so a missing step shows as a null
    // pointer in the checks.
    const qor::ISearchPreferences* m_prefs = nullptr;
    const qor::ILandmarkStoreManager* m_manager = nullptr;
    qor::IList<qor::ILandmark>* m_list = nullptr;
    CRoutingEngine* m_route = nullptr;

private:
    // Shared end of all the search calls. The note comes before the answer, so a refused search
    // still leaves its entry.
    bool Answer(const std::string& what)
    {
        Note(what);
        return m_script.accept;
    }
    // Looks for a register entry that pairs this object with the expected listener and adds " +L"
    // if there is one. The log thus shows the moment of registration as well as the order of
    // calls: "init" followed by "list +L" means that the listener was entered between the two.
    void Note(const std::string& what)
    {
        bool listened = false;
        // Listeners are compared by raw pointer, so separate TListener handles on one Recorder
        // count as the same. The null test keeps an entry without a listener from matching.
        for (const TEntry& e : GetRegister())
            if (e.second == this && e.first.getRawPointer() && e.first.getRawPointer() == m_expected.getRawPointer())
                listened = true;
        m_log.push_back(what + (listened ? " +L" : ""));
    }

    std::vector<std::string>& m_log;
    std::set<Recording*>& m_live;
    TScript m_script;
    TListener m_expected;
};

// The service with recording objects: "new offline", "new online", "new composed offline", ...
class ProbedService : public qorImpl::CSearchService {
public:
    ProbedService(std::vector<std::string>& log, std::set<Recording*>& live, TListener expected)
        : m_log(log), m_live(live), m_expected(expected)
    {
    }
    // Copied into each object as it is made, so it has to be set before the search call it is
    // meant for.
    TScript m_script;
    // Makes the next creations yield null, as a failed allocation would, without touching the
    // heap.
    bool m_noMemory = false;

protected:
    // The two overrides replace only the making of the object. The choice between online and
    // offline is still the service's, arrives here as the flag, and ends up in the first log entry
    // of a call.
    IAtomicSearchObj* NewSearchObject(bool online) override { return Make(online ? "online" : "offline"); }
    IAtomicSearchObj* NewComposedSearchObject(bool online) override
    {
        return Make(online ? "composed online" : "composed offline");
    }

private:
    // Logs before the null return, so a failed creation still leaves exactly one entry. On success
    // the raw pointer passes to the service. After a started search nobody in the service deletes
    // the object, so the tests do.
    IAtomicSearchObj* Make(const std::string& kind)
    {
        m_log.push_back("new " + kind);
        return m_noMemory ? nullptr : new Recording(m_log, m_live, m_script, m_expected);
    }
    std::vector<std::string>& m_log;
    std::set<Recording*>& m_live;
    TListener m_expected;
};

// Each test gets its own service, list, log and live set. A test makes a call, reads m_log for the
// steps taken and m_live for the objects left over.
class SearchService : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        // Held by pointer so that it begins after the base SetUp and ends before the base
        // TearDown. A plain member would last until the fixture's destructor, which runs later
        // than that.
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        // A borrowed pointer into the registry: it is not released here and must not be used after
        // m_registry is reset.
        m_online = m_registry->UseOnlineServices();
        ASSERT_NE(m_online, nullptr);
        m_service = std::make_unique<ProbedService>(m_log, m_live, Listener());
        // The list is reference counted, which is why TearDown gives it back with Release and not
        // with delete.
        m_list = new TLandmarkList();
        // A text search without a hint is refused with -15 unless the preferences have a reference
        // point, so the shared preferences carry one.
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(48.0, 11.0, 0));
    }
    void TearDown() override
    {
        // Started objects have no owner here. Each delete erases the object from m_live, so the
        // loop takes begin() afresh every time; stepping an iterator would use an erased element.
        while (!m_live.empty())
            delete *m_live.begin();
        // Pending details requests hold references to the list, so they are ended before the
        // fixture gives up its own.
        CLandmarkDetailsGrabber::FinishAll();
        m_service.reset();
        m_list->Release();
        m_registry.reset();
        FakeSdkTest::TearDown();
    }
    // Makes a new handle on the same Recorder each time. A request started with one handle can be
    // cancelled with another, because the address is what counts.
    TListener Listener() { return TListener(&m_listener); }
    // Gives null for no object and also for more than one, so a null check on the result catches a
    // stray second object as well.
    Recording* Only() const { return m_live.size() == 1 ? *m_live.begin() : nullptr; }
    int Text(const char* text, const qor::IGeographicArea* hint = nullptr)
    {
        return m_service->Search(*m_list, Listener(), CString(text, -1), hint, m_prefs);
    }
    // Replaces the whole set, so nothing from an earlier table row stays online.
    void SetOnline(std::initializer_list<int> services)
    {
        m_online->m_Online.clear();
        for (int s : services)
            m_online->m_Online.insert(s);
    }
    // Sets the listed fields and no others. The refusal cases depend on the missing ones staying
    // unset.
    static qorImpl::CAddressInfo Address(std::initializer_list<std::pair<qor::EAddressField, const char*>> fields)
    {
        qorImpl::CAddressInfo a;
        for (const auto& f : fields)
            a.SetFieldName(CString(f.second, -1), f.first);
        return a;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qortest::FakeOnlineServices* m_online = nullptr;
    std::vector<std::string> m_log;
    std::set<Recording*> m_live;
    std::unique_ptr<ProbedService> m_service;
    TLandmarkList* m_list = nullptr;
    qorImpl::CSearchPreferences m_prefs;
    Recorder m_listener;
};

using Log = std::vector<std::string>;

// Each row holds one call and its complete expected log. The common order is creation, init,
// registration of the listener, list, preferences, search. Extra steps such as "routing" or a hint
// come in between.
TEST_F(SearchService, EachKindHandsTheObjectOverInOrderAndStartsIt)
{
    // Only the online search is on. That makes the rows online except "along route", which needs
    // online routing too and so starts with "new offline".
    m_online->m_Online.insert(pz::eOnlineSearch);
    const qorImpl::CCoordinates position(48.5, -11.25, 0);
    // Latitude -4.5 units and longitude 2.5 units are logged longitude first, as 3,-5. Truncation
    // or rounding to even would both give 2,-4, so the row tells the rules apart.
    const qorImpl::CCoordinates halves(-4.5 / 3200000.0, 2.5 / 3200000.0, 0);
    const qorImpl::CCircleGeographicArea circle(position, 500);
    const auto route = qortest::FakeRouteSys::New();
    const qorImpl::CRoute apiRoute(route);
    qor::IList<qor::ILandmark>& list = *m_list;
    const CString cafe("cafe", -1);
    struct TCase {
        const char* name;
        std::function<int()> call;
        Log log;
    };
    const std::vector<TCase> cases = {
        {"text", [&] { return Text("cafe"); },
         {"new online", "init", "no hint", "list +L", "prefs +L", "text cafe +L"}},
        {"around", [&] { return m_service->SearchAroundPosition(list, Listener(), position, &cafe, m_prefs); },
         // 48.5 * 3.2e6 = 155,200,000 and -11.25 * 3.2e6 = -36,000,000, longitude first.
         {"new online", "init", "list +L", "prefs +L", "around -36000000,155200000 cafe with text +L"}},
        {"around without text", [&] { return m_service->SearchAroundPosition(list, Listener(), position, nullptr, m_prefs); },
         {"new online", "init", "list +L", "prefs +L", "around -36000000,155200000  with text +L"}},
        // Exactly 2.5 and -4.5 units: rounded half away from zero, not truncated nor to even.
        {"around at half units", [&] { return m_service->SearchAroundPosition(list, Listener(), halves, nullptr, m_prefs); },
         {"new online", "init", "list +L", "prefs +L", "around 3,-5  with text +L"}},
        {"in area", [&] { return m_service->SearchInArea(list, Listener(), circle, position, &cafe, m_prefs); },
         {"new online", "init", "list +L", "prefs +L", "area -36000000,155200000 type 1 cafe +L"}},
        {"along route", [&] { return m_service->SearchAlongRoute(list, Listener(), apiRoute, nullptr, m_prefs); },
         {"new offline", "init", "routing", "list +L", "prefs +L", "along  +L"}},
        {"address", [&] {
             // The address search registers the listener before it passes the hint, hence "hint
             // +L". The text search does it the other way round, hence its bare "no hint".
             return m_service->Search(list, Listener(), Address({{qor::AF_CountryCode, "DEU"}, {qor::AF_City, "Ulm"}}),
                                      &circle, m_prefs);
         },
         {"new composed online", "init", "hint +L", "list +L", "prefs +L", "address Ulm +L"}},
        {"guided", [&] {
             // Takes no preferences argument: a guided step runs on the service's own
             // Preferences(). City prints as level 5, and nothing follows "<" because there is no
             // parent.
             return m_service->Search(list, nullptr, &cafe, qor::EAddressDetailLevel_City, Listener());
         },
         {"new online", "init", "list +L", "prefs +L", "guided cafe 5 < +L"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(m_log, c.log);
        Recording* search = Only();
        ASSERT_NE(search, nullptr) << "the started object lives on, its own";
        EXPECT_EQ(search->m_list, m_list);
        // The object gets the service's working preferences and not the caller's. Every later call
        // rebuilds that same object in place.
        EXPECT_EQ(search->m_prefs, &m_service->GetWorkPreferences());
        EXPECT_EQ(search->m_manager, qorImpl::SDK::GetLandmarkService());
        if (std::string(c.name) == "along route") {
            // The cast to the base matters, since the address of a base part may differ from that
            // of the whole object.
            EXPECT_EQ(search->m_route, static_cast<CRoutingEngine*>(route.get()));
        }
        // Needed before the next row, because Only() answers null as soon as two objects are
        // alive.
        delete search;
    }
    EXPECT_TRUE(m_listener.m_results.empty()) << "the service itself reports nothing";
}

// Online needs the online search service and onboard-only switched off. The search along a route
// needs online routing as well, so {eOnlineSearch} alone gives "new online" for text but "new
// offline" for the route.
TEST_F(SearchService, TheCreationRuleFollowsOnboardOnlyAndTheOnlineServices)
{
    const auto route = qortest::FakeRouteSys::New();
    const qorImpl::CRoute apiRoute(route);
    const qorImpl::CAddressInfo address = Address({{qor::AF_Country, "Germany"}, {qor::AF_StreetName, "Hauptstr"}});
    struct TCase {
        bool onboardOnly;
        std::initializer_list<int> online;
        // Expected first log entry per search kind. The guided search has no column of its own, as
        // it follows the text search.
        const char *text, *address, *along;
    };
    const TCase cases[] = {
        {false, {}, "new offline", "new composed offline", "new offline"},
        {false, {pz::eOnlineSearch}, "new online", "new composed online", "new offline"},
        {false, {pz::eRouting}, "new offline", "new composed offline", "new offline"},
        {false, {pz::eOnlineSearch, pz::eRouting}, "new online", "new composed online", "new online"},
        {true, {pz::eOnlineSearch, pz::eRouting}, "new offline", "new composed offline", "new offline"},
        {true, {}, "new offline", "new composed offline", "new offline"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string("onboard only ") + (c.onboardOnly ? "on" : "off") + ", " +
                     std::to_string(c.online.size()) + " online");
        SetOnline(c.online);
        m_prefs.SetSearchOnlyOnboard(c.onboardOnly);
        // Runs one call and returns its first log entry, the "new ..." line. Deleting the objects
        // first does no harm, since their "deleted" notes go to the end of the log.
        auto kinds = [&](const std::function<int()>& call) {
            m_log.clear();
            EXPECT_EQ(call(), 0);
            while (!m_live.empty())
                delete *m_live.begin();
            return m_log.empty() ? std::string() : m_log.front();
        };
        EXPECT_EQ(kinds([&] { return Text("x"); }), c.text);
        EXPECT_EQ(kinds([&] { return m_service->Search(*m_list, Listener(), address, nullptr, m_prefs); }), c.address);
        EXPECT_EQ(kinds([&] { return m_service->SearchAlongRoute(*m_list, Listener(), apiRoute, nullptr, m_prefs); }),
                  c.along);
        // The guided search reads its onboard-only switch from here, so the row's value has to be
        // set a second time.
        m_service->Preferences().SetSearchOnlyOnboard(c.onboardOnly);
        EXPECT_EQ(kinds([&] { return m_service->Search(*m_list, nullptr, nullptr, qor::EAddressDetailLevel_Country,
                                                       Listener()); }),
                  c.text);
    }
}

// These requests are turned down with -15 before an object is made, so the log has to stay empty.
TEST_F(SearchService, RefusedArgumentsCreateNothing)
{
    const auto idle = qortest::FakeRouteSys::New();
    idle->SetReady(false);
    const qorImpl::CRoute notReady(idle);
    const qorImpl::CRoute empty;
    // Has no reference point. The first row fails for that reason, and the last check shows that a
    // hint makes up for it.
    qorImpl::CSearchPreferences noReference;
    struct TCase {
        const char* name;
        std::function<int()> call;
    };
    const std::vector<TCase> cases = {
        {"text without hint or reference", [&] {
             return m_service->Search(*m_list, Listener(), CString("x", 1), nullptr, noReference);
         }},
        {"address with a country code only", [&] {
             return m_service->Search(*m_list, Listener(), Address({{qor::AF_CountryCode, "DEU"}}), nullptr, m_prefs);
         }},
        {"address with a city only", [&] {
             return m_service->Search(*m_list, Listener(), Address({{qor::AF_City, "Ulm"}}), nullptr, m_prefs);
         }},
        {"address with state and postal code", [&] {
             // Country, state and postal code are not enough without a city or street. Accepted
             // elsewhere in these tests are country with city, country with street, and country
             // code with city.
             return m_service->Search(*m_list, Listener(),
                                      Address({{qor::AF_Country, "X"}, {qor::AF_State, "S"}, {qor::AF_PostalCode, "1"}}),
                                      nullptr, m_prefs);
         }},
        {"route not ready", [&] { return m_service->SearchAlongRoute(*m_list, Listener(), notReady, nullptr, m_prefs); }},
        {"route without route object", [&] {
             return m_service->SearchAlongRoute(*m_list, Listener(), empty, nullptr, m_prefs);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        // A fresh capture for each row, so the count of one line belongs to this call alone.
        qortest::ScopedCaptureLog captured;
        EXPECT_EQ(c.call(), -15);
        EXPECT_TRUE(m_log.empty());
        // True for names that begin with "route", which picks the two route rows. Renaming such a
        // row would silently drop its log checks.
        if (std::string(c.name).rfind("route", 0) == 0) {
            const auto lines = captured.Matching("CheckRouteValidity> Route is not valid");
            ASSERT_EQ(lines.size(), 1u);
            // The first angle bracket of the line has to be the one that opens "<SDK><", so
            // another tag in front of it fails the check.
            EXPECT_EQ(lines[0].text.find("<SDK><"), lines[0].text.find("<")) << lines[0].text;
            EXPECT_EQ(lines[0].level, int(pz::Log::eError));
        }
    }
    // A text search with a hint needs no reference point.
    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(1.0, 2.0, 0), 100);
    EXPECT_EQ(m_service->Search(*m_list, Listener(), CString("x", 1), &circle, noReference), 0);
}

// Goes through the three points of failure for all six kinds of search: no object gives -14, a
// failed init -21, and a refused search the object's own error.
TEST_F(SearchService, ObjectsThatCannotStartOrRefuseGiveTheirReasonAndGo)
{
    const CString text("x", 1);
    const qorImpl::CCoordinates here(1.0, 2.0, 0);
    const qorImpl::CCircleGeographicArea circle(here, 100);
    const qorImpl::CRoute route(qortest::FakeRouteSys::New());
    const qorImpl::CAddressInfo address = Address({{qor::AF_Country, "X"}, {qor::AF_City, "Y"}});
    const std::vector<std::function<int()>> calls = {
        [&] { return Text("x"); },
        [&] { return m_service->Search(*m_list, Listener(), address, nullptr, m_prefs); },
        [&] { return m_service->SearchAlongRoute(*m_list, Listener(), route, &text, m_prefs); },
        [&] { return m_service->SearchAroundPosition(*m_list, Listener(), here, &text, m_prefs); },
        [&] { return m_service->SearchInArea(*m_list, Listener(), circle, here, &text, m_prefs); },
        [&] { return m_service->Search(*m_list, nullptr, &text, qor::EAddressDetailLevel_Street, Listener()); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        m_service->m_noMemory = true;
        m_log.clear();
        EXPECT_EQ(calls[i](), -14);
        // The single entry is the "new ..." line; without an object no further step can follow.
        EXPECT_EQ(m_log.size(), 1u);
        m_service->m_noMemory = false;

        m_service->m_script = TScript{false};
        m_log.clear();
        EXPECT_EQ(calls[i](), -21);
        EXPECT_EQ(m_log.back(), "deleted");
        // The three entries are "new ...", "init" and "deleted". The last has no listener mark, as
        // registration comes only after a successful init.
        EXPECT_EQ(m_log.size(), 3u) << "nothing handed over before the start";

        m_service->m_script = TScript{true, true, false, -16};
        m_log.clear();
        EXPECT_EQ(calls[i](), -16);
        // By now the listener was registered, and the service deletes the object while that entry
        // still stands.
        EXPECT_EQ(m_log.back(), "deleted +L");
        // Back to the defaults, or the next kind of search would start with a refusing script.
        m_service->m_script = TScript{};
        EXPECT_TRUE(m_live.empty());
    }
}

// The text search needs the hint to be taken and stops with -15 if it is not. The address search
// passes it on, ignores the refusal and still starts.
TEST_F(SearchService, ARefusedHintEndsTheTextSearchButNotTheAddressSearch)
{
    m_service->m_script.hint = false;
    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(1.0, 2.0, 0), 100);
    EXPECT_EQ(Text("x", &circle), -15) << "no search runs, so no completion would ever come";
    EXPECT_EQ(m_log, (Log{"new offline", "init", "hint", "deleted"}));
    EXPECT_TRUE(m_live.empty());

    m_log.clear();
    EXPECT_EQ(m_service->Search(*m_list, Listener(), Address({{qor::AF_Country, "X"}, {qor::AF_City, "Y"}}), &circle,
                                m_prefs),
              0);
    EXPECT_EQ(m_log.back(), "address Y +L");
}

TEST_F(SearchService, WorkingPreferencesAreRebuiltFromTheDefaultsAtEveryCall)
{
    // Untouched preferences to compare with, so that the test need not repeat the default values
    // as numbers.
    const qorImpl::CSearchPreferences defaults;
    qorImpl::CSearchPreferences first;
    first.SetMaxMatches(7);
    first.SetExactMatch(true);
    first.SetSearchAddresses(false);
    first.SetSearchMapPOIs(false);
    first.SetSearchOnlyOnboard(true);
    first.SetThresholdDistance(250);
    first.SetAllowFuzzyResults(false);
    first.SetEstimateMissingHouseNumbers(false);
    first.SetReferencePoint(qorImpl::CCoordinates(10.0, 20.0, 5.0));
    // The same id is looked up in the working preferences later, which shows that the chosen
    // stores are carried over.
    ASSERT_EQ(Stores(first).AddAllStoreCategories(0x20000000), 0);
    first.SetTextFreeSearch(pz::StringW(u"left over"));
    ASSERT_EQ(Text("a"), 0);
    // Taken once and read after every later call. This works because the service refills one
    // object and does not replace it.
    const qorImpl::CSearchPreferences& work = m_service->GetWorkPreferences();
    ASSERT_EQ(m_service->Search(*m_list, Listener(), CString("a", 1), nullptr, first), 0);
    EXPECT_EQ(work.MaxMatches(), 7);
    EXPECT_TRUE(work.ExactMatch());
    // The caller's SetSearchAddresses(false) reads back as this mode.
    EXPECT_EQ(work.GetSearchAddressesMode(), qorImpl::CSearchPreferences::eAddressesNone);
    EXPECT_FALSE(work.SearchMapPOIs());
    EXPECT_TRUE(work.GetSearchOnlyOnboard());
    EXPECT_EQ(work.GetThresholdDistance(), 250);
    EXPECT_FALSE(work.GetAllowFuzzyResults());
    EXPECT_FALSE(work.GetEstimateMissingHouseNumbers());
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetLatitude(), 10.0);
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetAltitude(), 5.0);
    EXPECT_TRUE(Stores(work).Contains(0x20000000));
    EXPECT_TRUE(Utf8(work.TextFreeSearch()).empty()) << "the caller's free text is not copied";

    // The next call starts from the defaults: nothing of the first stays.
    qorImpl::CSearchPreferences second;
    // Two values at the edge: 0 matches are raised to 1, while the threshold of -5 is dropped in
    // favour of the default.
    second.SetMaxMatches(0);
    second.SetThresholdDistance(-5);
    // The second preferences have no reference point, so without this hint the call would be
    // refused with -15.
    const qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(1.0, 2.0, 0), 100);
    ASSERT_EQ(m_service->Search(*m_list, Listener(), CString("a", 1), &circle, second), 0);
    EXPECT_EQ(work.MaxMatches(), 1) << "0 matches become 1";
    EXPECT_EQ(work.GetThresholdDistance(), defaults.GetThresholdDistance()) << "a negative threshold keeps the default";
    EXPECT_FALSE(work.ExactMatch());
    EXPECT_EQ(work.GetSearchAddressesMode(), defaults.GetSearchAddressesMode());
    EXPECT_FALSE(work.GetSearchOnlyOnboard());
    EXPECT_EQ(Stores(work).GetStoresCount(), 0);
    ASSERT_TRUE(work.ReferencePoint().HasCoordinates()) << "no reference point becomes (0, 0, 0)";
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetLatitude(), 0.0);
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetLongitude(), 0.0);

    // The address search works from the point (0, 0, 0) whatever the caller's.
    ASSERT_EQ(m_service->Search(*m_list, Listener(), Address({{qor::AF_Country, "X"}, {qor::AF_City, "Y"}}), nullptr, first),
              0);
    // The caller's point was (10, 20, 5). Only the point is replaced: the maximum of 7 matches
    // from the same preferences is still taken over.
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetLatitude(), 0.0);
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetAltitude(), 0.0);
    EXPECT_EQ(work.MaxMatches(), 7);
}

// The guided preferences offer a few settings and the rest is fixed for a guided step: addresses
// always, no map POIs, no exact match, house numbers estimated, reference point (0, 0, 0).
TEST_F(SearchService, GuidedPreferencesMakeTheWorkingOnes)
{
    qorImpl::CSearchPreferences stores;
    // An earlier text search leaves a store and exact matching in the working preferences, so the
    // checks below can show that both are gone.
    ASSERT_EQ(Stores(stores).AddAllStoreCategories(0x20000000), 0);
    stores.SetExactMatch(true);
    stores.SetReferencePoint(qorImpl::CCoordinates(1.0, 2.0, 0));
    ASSERT_EQ(m_service->Search(*m_list, Listener(), CString("a", 1), nullptr, stores), 0);

    // Refers to the service's own settings, so the changes stay in force for later guided steps.
    qor::IGuidedAddressSearchPreferences& guided = m_service->Preferences();
    guided.SetMaximumMatches(0);
    guided.SetAllowFuzzyResults(false);
    guided.SetSearchOnlyOnboard(true);
    ASSERT_EQ(m_service->Search(*m_list, nullptr, nullptr, qor::EAddressDetailLevel_Country, Listener()), 0);
    const qorImpl::CSearchPreferences& work = m_service->GetWorkPreferences();
    EXPECT_EQ(work.MaxMatches(), 1);
    EXPECT_FALSE(work.GetAllowFuzzyResults());
    EXPECT_FALSE(work.ExactMatch());
    EXPECT_EQ(work.GetSearchAddressesMode(), qorImpl::CSearchPreferences::eAddressesAlways);
    EXPECT_TRUE(work.GetEstimateMissingHouseNumbers());
    EXPECT_FALSE(work.SearchMapPOIs());
    EXPECT_TRUE(work.GetSearchOnlyOnboard());
    EXPECT_TRUE(work.ReferencePoint().HasCoordinates());
    EXPECT_DOUBLE_EQ(work.ReferencePoint().GetLatitude(), 0.0);
    EXPECT_EQ(Stores(work).GetStoresCount(), 0) << "an earlier request's stores do not reach a guided step";
    // Two spaces because the text is empty, 1 for the country level, and nothing after "<" because
    // there is no parent.
    EXPECT_EQ(m_log.back(), "guided  1 < +L");
}

TEST_F(SearchService, AGuidedStepBelowAParentOfAnotherMakeReadsAnEngineCopy)
{
    // Goes in as a public landmark and reaches the search object as a CLandmark. The log entry
    // proves that its name came along; 8 is the street level.
    qorImpl::CLandmark parent;
    parent.SetName(CString("Ulm", 3));
    EXPECT_EQ(m_service->Search(*m_list, &parent, nullptr, qor::EAddressDetailLevel_Street, Listener()), 0);
    EXPECT_EQ(m_log.back(), "guided  8 <Ulm +L");
}

TEST_F(SearchService, CancelReachesTheObjectThatReportsToTheListener)
{
    Recorder other;
    ASSERT_EQ(Text("a"), 0);
    Recording* mine = Only();
    m_log.clear();
    // No object reports to this listener, so nothing may be cancelled. Without this step a cancel
    // that ignores its argument would pass.
    m_service->CancelRequest(TListener(&other));
    EXPECT_TRUE(m_log.empty());
    m_service->CancelRequest(Listener());
    EXPECT_EQ(m_log, (Log{"cancel"}));
    // CancelRequest calls CancelSearch and does not delete, so the same object is still in the
    // live set.
    EXPECT_EQ(Only(), mine) << "the object goes at its own later tick";
}

TEST_F(SearchService, LandmarkDetailsHoldTheListOnlyWhileTheRequestIsPending)
{
    // The checks use the change from this count, not a fixed number. Two requests add two
    // references, and one cancel for their common listener takes both away.
    const int before = m_list->GetRefCount();
    EXPECT_EQ(m_service->SearchLandmarkDetails(*m_list, Listener()), 0);
    EXPECT_EQ(m_service->SearchLandmarkDetails(*m_list, Listener()), 0);
    EXPECT_EQ(m_list->GetRefCount(), before + 2) << "the pending requests hold the list";
    m_service->CancelRequest(Listener());
    EXPECT_EQ(m_list->GetRefCount(), before) << "the cancelled requests give the list back";
    EXPECT_TRUE(CLandmarkDetailsGrabber::GetPending().empty());
    EXPECT_TRUE(m_listener.m_results.empty());
}

TEST_F(SearchService, GuidedLevelsComeFromTheMapLevelAndTheNextLevelsMask)
{
    struct TLevel {
        unsigned mapLevel;
        qor::EAddressDetailLevel level;
    };
    // The low four bits choose the level: 0x32 & 0xF is 2, the city, just like a plain 2. The
    // values 7 and 9 match no level.
    const TLevel levels[] = {
        {0, qor::EAddressDetailLevel_Country},    {1, qor::EAddressDetailLevel_State},
        {2, qor::EAddressDetailLevel_City},       {3, qor::EAddressDetailLevel_PostalCode},
        {4, qor::EAddressDetailLevel_Street},     {5, qor::EAddressDetailLevel_HouseNumber},
        {6, qor::EAddressDetailLevel_Crossing},   {7, qor::EAddressDetailLevel_NoDetail},
        {9, qor::EAddressDetailLevel_NoDetail},   {0x32, qor::EAddressDetailLevel_City},
    };
    for (const TLevel& l : levels) {
        qorImpl::CLandmark landmark;
        landmark.SetCustomHexVar(u"XQ_ESD", u"XQ_ML", l.mapLevel);
        EXPECT_EQ(m_service->GetAddressDetailLevel(&landmark), l.level) << "map level " << l.mapLevel;
    }
    const qorImpl::CLandmark without;
    EXPECT_EQ(m_service->GetAddressDetailLevel(&without), qor::EAddressDetailLevel_NoDetail) << "absent reads -1";
    EXPECT_EQ(m_service->GetAddressDetailLevel(nullptr), qor::EAddressDetailLevel_NoDetail);

    // Turns a mask into the list of next levels and copies it out. A null list and an empty one
    // both give an empty vector, so the null landmark below is checked through the pointer itself.
    auto next = [&](uint8 mask) {
        qorImpl::CLandmark landmark;
        landmark.m_NextAddressDetailLevels = mask;
        qor::IList<int>* list = m_service->GetNextAddressDetailLevel(&landmark);
        std::vector<int> out;
        for (int i = 0; list && i < list->GetCount(); ++i)
            out.push_back(*list->GetItem(i));
        // The returned list belongs to the caller, who has to release it.
        if (list)
            list->Release();
        return out;
    };
    // The bits 0 to 6 stand for the levels 1, 2, 5, 8, 12, 13 and 7, in that order. 0x46 has bits
    // 1, 2 and 6, hence 2, 5, 7. Bit 7 stands for none, so 0x80 gives nothing.
    EXPECT_EQ(next(0x46), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(next(0x7F), (std::vector<int>{1, 2, 5, 8, 12, 13, 7}));
    EXPECT_EQ(next(0x80), std::vector<int>{});
    qor::IList<int>* none = m_service->GetNextAddressDetailLevel(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetCount(), 0);
    none->Release();
}

TEST_F(SearchService, TheCountryItemStandsAtTheTopOfAGuidedSearch)
{
    qortest::ScopedSampleCountries countries;
    ASSERT_TRUE(countries.Loaded());
    struct TCase {
        const char* iso;
        uint8 next;
        const char* name;
    };
    // Mask 0x02 leads to level 2 next and 0x04 to level 5, the city. The codes "usa" and "Can"
    // show that letter case does not matter for this choice. An unknown code such as "XYZ" takes
    // the 0x04 path and has no name.
    const TCase cases[] = {{"usa", 0x02, ""}, {"Can", 0x02, ""}, {"DEU", 0x04, "Germany"}, {"XYZ", 0x04, ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.iso);
        qor::ILandmark* item = m_service->GetCountryLevelItem(CString(c.iso, -1));
        ASSERT_NE(item, nullptr);
        const auto* landmark = static_cast<const qorImpl::CLandmark*>(item);
        EXPECT_EQ(landmark->m_NextAddressDetailLevels, c.next);
        EXPECT_EQ(landmark->GetCustomHexVar(u"XQ_ESD", u"XQ_MC"), -1);
        // Map level 0 is what GetAddressDetailLevel reads as the country level, so the item can
        // serve as parent of the next step.
        EXPECT_EQ(landmark->GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), 0);
        // The code is kept as the caller wrote it, lower case included.
        EXPECT_EQ(Utf8(landmark->GetAddress().GetFieldName(qor::AF_CountryCode)), c.iso);
        EXPECT_EQ(Utf8(landmark->GetName()), c.name);
        EXPECT_EQ(m_service->GetAddressDetailLevel(item), qor::EAddressDetailLevel_Country);
        // The caller owns the item.
        item->Release();
    }
}

TEST_F(SearchService, TransferStatisticsAreTheServicesOwnForTheOnlineSearch)
{
    const qorImpl::CSearchService& service = *m_service;
    // The call is made through each public interface in turn, since both declare it and both have
    // to lead to the same object.
    const qor::ISearchService& api = service;
    const qor::IGuidedAddressSearchService& guided = service;
    qor::ITransferStatistics* statistics = api.GetTransferStatistics();
    // The service itself implements the statistics interface, so the pointer is borrowed and is
    // not released.
    EXPECT_EQ(statistics, static_cast<const qor::ITransferStatistics*>(&service));
    EXPECT_EQ(guided.GetTransferStatistics(), statistics);
    EXPECT_EQ(service.GetServiceGroup(), 6u);
}

} // namespace SearchService_test
} // namespace
