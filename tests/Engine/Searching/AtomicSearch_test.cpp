// The search object behind every request kind, over fake datasets: the request record it builds
// from the preferences, the request calls and their refusals, the stores it selects, the run it
// launches and the completion that copies the merged results into the caller's landmarks.
#include "Platform/IO/FileTestUtil.h"
#include "support/SampleCountriesScope.h"
#include "support/FakeHandleObjects.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeAtomicSearch.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchDatasets.h"
#include "support/FakeSearchStores.h"
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/Search.h>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace AtomicSearch_test {

using qortest::FakeSearchDataset;
using qortest::SearchableStore;
using qortest::StoreManager;
using TestSearch = qortest::FakeAtomicSearch;
using Journal = std::vector<std::string>;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

// Keeps each completion code in order. Comparing the whole vector with a single value thus proves
// both the code and that completion came just once.
class CompletionListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override { ++m_starts; }
    void notifyComplete(int result, qor::String hint) override
    {
        m_results.push_back(result);
        // A null hint is recorded as length 0, the same as an empty one.
        m_hintLengths.push_back(hint.get() ? hint.get()->GetLength() : 0);
    }
    void Reset()
    {
        m_starts = 0;
        m_results.clear();
        m_hintLengths.clear();
    }
    int m_starts = 0;
    std::vector<int> m_results;
    std::vector<int> m_hintLengths;
};

// A dataset that reports an error and a hint, and leaves chosen results without a position.
class ReportingDataset : public FakeSearchDataset {
public:
    using FakeSearchDataset::FakeSearchDataset;
    // Error and hint are handed out when the search asks for them, so a test sets the two members
    // before the dataset ends.
    void GetError(TAlgErrors& error) override { error = m_error; }
    void GetHint(TAlgHints& hint) override { hint = m_hint; }
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override
    {
        // Bit 0x01 of the field mask stands for the position here. Clearing it for the chosen
        // indexes lets the base class fill in the rest of the landmark.
        FakeSearchDataset::FillItem(index, landmark, m_unplaced.count(index) ? fields & ~0x01u : fields, distance);
    }
    TAlgErrors m_error = 0;
    TAlgHints m_hint = ISearchLocationDataset::kNoHint;
    std::set<uint32> m_unplaced;
};

// A route whose waypoints are the given positions (degrees: latitude, longitude); it counts the
// waypoint lists it made that are freed.
class WaypointRoute : public qortest::FakeRoute {
    // Reports its own destruction to a counter in the route, so the route must outlive the lists
    // it hands out.
    class CountedList : public TLandmarkList {
    public:
        explicit CountedList(int* freed) : m_pFreed(freed) {}
        ~CountedList() override { ++*m_pFreed; }
        int* m_pFreed;
    };

public:
    int GetWaypoints(qor::IList<qor::ILandmark>*& out) const override
    {
        // The list is new for each call and passes to the caller, who has to release it. The
        // counters are mutable because the method is const.
        TLandmarkList* list = new CountedList(&m_freed);
        for (const auto& p : m_points)
            static_cast<qorImpl::CLandmark*>(list->AppendItem())->SetCoordinates(qorImpl::CCoordinates(p.first, p.second, 0));
        out = list;
        ++m_asked;
        return 0;
    }
    std::vector<std::pair<double, double>> m_points;
    mutable int m_asked = 0;
    mutable int m_freed = 0;
};

// A navigation whose current route link the test sets.
class LinkNavigation : public CNavigationSys {
public:
    int GetCurrentNavigationLinkId() const override { return m_link; }
    // The initial value 0x7FFFFFFF stands for no current link; the record then keeps -1 as its
    // start.
    int m_link = 0x7FFFFFFF;
};
class LinkNavigationService : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_sys; }
    LinkNavigation m_sys;
};

qorImpl::CString Text(const char* utf8) { return qorImpl::CString(utf8, -1); }
std::string Narrow(const pz::StringW& text) { return pz::StringA(text).GetPtr(); }
template <class T> std::vector<T> Std(const pz::vector<T>& v) { return std::vector<T>(v.begin(), v.end()); }

// Owns what a search object borrows: preferences, stores, result list, listener and datasets. The
// object deletes itself once it has completed, so m_deleted decides whether m_search may still be
// used. A test that goes through several cases must end or delete one object and reset the flag
// before it makes the next.
class AtomicSearch : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_list = new TLandmarkList();
        // With addresses switched off explicitly, empty text is accepted as a request, which
        // several tests rely on.
        m_prefs.SetSearchAddresses(false);
        // Latitude 10 and longitude 20 become the map position (64000000, 32000000): x is the
        // longitude, y the latitude, at 3200000 units a degree.
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(10.0, 20.0, 0));
    }
    void TearDown() override
    {
        // An object that has completed is already gone, and deleting it again would free it twice.
        // The list and the datasets follow only after it, because it works with them through plain
        // references and pointers.
        if (!m_deleted)
            delete m_search;
        m_list->Release();
        m_datasets.clear();
        // The preferences' landmark stores live on the platform's heap: emptied while it runs, the
        // tests' stores (gone with their bodies) no longer lent.
        m_stores.m_stores.clear();
        static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores()).RemoveAll();
        m_registry.reset();
        FakeSdkTest::TearDown();
    }
    // A set-up search object with the fixture's preferences, stores, list and listener.
    TestSearch& Make(bool withPreferences = true)
    {
        // The object reports its end through this pointer. The flag has to be false at this point,
        // or RunToEnd would not tick at all.
        m_search = new TestSearch(&m_deleted);
        EXPECT_TRUE(m_search->InitSearch());
        m_search->SetListener(IAtomicSearchObj::TListener(&m_listener));
        m_search->SetClientPreferences(withPreferences ? &m_prefs : nullptr, &m_stores);
        m_search->ProvideAddressListForResults(*m_list);
        return *m_search;
    }
    ReportingDataset& Map(FakeSearchDataset::EEnd end = FakeSearchDataset::eInsideStart)
    {
        // Names count from 0 and numbers from 1: the first dataset is "map0" with number 1.
        m_datasets.push_back(std::make_unique<ReportingDataset>("map" + std::to_string(m_datasets.size()), &m_journal, end));
        m_datasets.back()->m_number = int(m_datasets.size());
        // A dataset joins the object that exists at this moment, so Make comes before Map in each
        // case. Called the other way round in a loop, it would touch an object that has already
        // deleted itself.
        if (m_search)
            m_search->m_maps.push_back(m_datasets.back().get());
        return *m_datasets.back();
    }
    // Ticks of the base timer until the object deletes itself; false when it does not.
    bool RunToEnd(int ticks = 5)
    {
        // The flag is tested before each tick, since the object may have deleted itself in the one
        // before and m_search would then dangle.
        for (int i = 0; i < ticks && !m_deleted; ++i)
            m_search->TimerEvent();
        return m_deleted;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qorImpl::CSearchPreferences m_prefs;
    StoreManager m_stores;
    TLandmarkList* m_list = nullptr;
    CompletionListener m_listener;
    TestSearch* m_search = nullptr;
    bool m_deleted = false;
    // Datasets and stores write to the same journal, which makes the order of calls across them
    // comparable.
    Journal m_journal;
    // Owns the datasets, while the search object holds plain pointers to them.
    std::vector<std::unique_ptr<ReportingDataset>> m_datasets;
};

// ---- request kinds and the record -----------------------------------------------------------------

TEST_F(AtomicSearch, EachRequestKindBuildsItsTypeAndStartsItsOperation)
{
    // The call is a std::function because some of the lambdas capture the route, the area or the
    // detail level.
    struct Case {
        const char* name;
        std::function<bool(TestSearch&)> call;
        int kind;
        uint32 type;
        const char* text;
        const char* start;
    };
    WaypointRoute route;
    route.m_points = {{1.0, 2.0}};
    qorImpl::CRectangleGeographicArea area(qorImpl::CCoordinates(1.0, 1.0, 0), qorImpl::CCoordinates(0.0, 2.0, 0));
    qor::EAddressDetailLevel street = static_cast<qor::EAddressDetailLevel>(8);
    // The kind follows from the call, whereas the type also depends on its arguments. Free text
    // has kind 1 in both cases, but "cafe" gives type 0 and empty text type 1. Reverse geocoding
    // drops its text when the last argument is false and gets type 5; when it is true the text is
    // kept and kind and type become 3 and 1.
    const Case cases[] = {
        {"address", [](TestSearch& s) { return s.Search(qorImpl::CAddressInfo()); }, 0, 0, "", "text"},
        {"free text", [](TestSearch& s) { return s.Search(Text("cafe")); }, 1, 0, "cafe", "text"},
        {"empty free text", [](TestSearch& s) { return s.Search(Text("")); }, 1, 1, "", "text"},
        {"reverse geocoding", [](TestSearch& s) { return s.ReverseGeocode({5, 6}, Text("ignored"), false); }, 2, 5, "",
         "around"},
        {"reverse geocoding with text", [](TestSearch& s) { return s.ReverseGeocode({5, 6}, Text("atm"), true); }, 3, 1,
         "atm", "around"},
        {"guided step", [&](TestSearch& s) { return s.Search(Text("main"), nullptr, street); }, 4, 7, "main", "text"},
        {"along a route", [&](TestSearch& s) { return s.SearchAlongRoute(route, Text("fuel")); }, 5, 2, "fuel",
         "text"},
        {"in an area", [&](TestSearch& s) { return s.SearchInArea({5, 6}, area, Text("park")); }, 6, 10, "park",
         "area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_journal.clear();
        m_deleted = false;
        TestSearch& s = Make();
        Map();
        ASSERT_TRUE(c.call(s));
        EXPECT_EQ(s.GetRequestKind(), c.kind);
        EXPECT_EQ(s.Input().m_type, c.type);
        EXPECT_EQ(Narrow(s.Input().m_text), c.text);
        ASSERT_FALSE(m_journal.empty());
        // The first word of a journal entry names the operation, and the name of the dataset
        // follows after a space, so the comparison stops at the first space.
        EXPECT_EQ(m_journal[0].substr(0, m_journal[0].find(' ')), c.start);
        EXPECT_TRUE(RunToEnd());
    }
}

TEST_F(AtomicSearch, FilterFollowsWhatThePreferencesSearch)
{
    // Addresses bring the bits 0x1 and 0x4, points of interest the bit 0x2: both together give
    // 0x7, neither gives 0.
    struct Case {
        bool addresses, pois;
        uint32 filter;
    };
    for (const Case& c : {Case{true, true, 0x7}, Case{true, false, 0x5}, Case{false, true, 0x2}, Case{false, false, 0}}) {
        SCOPED_TRACE(std::to_string(c.addresses) + std::to_string(c.pois));
        m_prefs.SetSearchAddresses(c.addresses);
        m_prefs.SetSearchMapPOIs(c.pois);
        m_deleted = false;
        TestSearch& s = Make();
        Map();
        ASSERT_TRUE(s.ReverseGeocode({1, 2}, Text(""), false));
        EXPECT_EQ(s.Input().m_filter, c.filter);
        EXPECT_TRUE(RunToEnd());
    }
    // Without preferences no record can be built.
    bool deleted = false;
    // This object lives on the stack, so it must not be ticked to completion, where an object
    // deletes itself. Its flag is declared before it because it must outlive it.
    TestSearch bare(&deleted);
    EXPECT_FALSE(bare.ReverseGeocode({1, 2}, Text(""), false));
    EXPECT_EQ(bare.GetLastError(), -15);
}

TEST_F(AtomicSearch, RecordTakesThePreferencesInItsOwnFields)
{
    qorImpl::CSdkSettings settings;
    settings.SetUnitSystem(static_cast<qor::EUnitSystem>(2));
    // The settings are a local that the registry only borrows. They are taken back at the end of
    // the body, because the registry and the search object live on until TearDown.
    m_registry->Lend(m_registry->m_pSettings, &settings);
    m_prefs.SetExactMatch(true);
    m_prefs.SetThresholdDistance(250);
    m_prefs.SetAllowFuzzyResults(false);
    m_prefs.SetEstimateMissingHouseNumbers(false);
    m_prefs.SetSearchAddresses(true);
    TestSearch& s = Make();
    s.Input().m_refPosition = pz::Vec2<int>(7, 8);
    // Type 0 combined with a detail mask becomes a free-text type with the mask as its sub-kind:
    // 0x8 shifted up four bits is 0x80. The later call with type 5 and no mask keeps its type as
    // it is.
    ASSERT_TRUE(s.ConstructSearchParam(0, 0x5, 0x8, Text("x"), pz::Vec2<int>(-1, 99), nullptr));
    const TSearchInput& in = s.Input();
    EXPECT_EQ(in.m_type, 0x80u); // the sub-kind of mask 0x8
    EXPECT_EQ(in.m_detailLevels, 0x8);
    EXPECT_EQ(in.m_filter, 0x5u);
    EXPECT_FALSE(in.m_allowFuzzy);
    EXPECT_FALSE(in.m_estimateHouseNumbers);
    // The one threshold distance of the preferences fills both the corridor along a route and the
    // search radius.
    EXPECT_EQ(in.m_routeCorridor, 250);
    EXPECT_EQ(in.m_searchRadius, 250);
    // Bits 0x02 and 0x20 are set in both records of this test. Bits 0x01, 0x04 and 0x10 are gone
    // in the second one, after the unit system, the exact match, the address setting and the
    // arguments of the call have changed.
    EXPECT_EQ(in.m_flags, 0x01 | 0x02 | 0x04 | 0x10 | 0x20);
    EXPECT_EQ(in.m_replyTarget, &s);
    // A single -1 is enough to leave the whole position alone: the 99 beside it is not taken over
    // either.
    EXPECT_EQ(in.m_refPosition, pz::Vec2<int>(7, 8)) << "a -1 coordinate leaves the position";
    EXPECT_TRUE(in.m_searchAddresses);

    settings.SetUnitSystem(static_cast<qor::EUnitSystem>(0));
    m_prefs.SetExactMatch(false);
    m_prefs.SetSearchAddresses(false);
    // The changed preferences are handed over again before the next record is built from them.
    s.SetClientPreferences(&m_prefs, &m_stores);
    ASSERT_TRUE(s.ConstructSearchParam(5, 0, 0, Text(""), pz::Vec2<int>(3, 4), nullptr));
    EXPECT_EQ(in.m_flags, 0x02 | 0x20);
    EXPECT_EQ(in.m_type, 5u);
    EXPECT_EQ(in.m_refPosition, pz::Vec2<int>(3, 4));
    m_registry->Lend(m_registry->m_pSettings, static_cast<qorImpl::CSdkSettings*>(nullptr));
}

TEST_F(AtomicSearch, AlongARouteRecordStartsAtTheNavigatedLink)
{
    struct Case {
        uint32 type;
        int link;
        int32 start;
    };
    // Lent to the registry, through which the record finds the current link, and withdrawn before
    // this local goes out of scope.
    LinkNavigationService navigation;
    m_registry->Lend(m_registry->m_pNavigationService, &navigation);
    TestSearch& s = Make();
    for (const Case& c : {Case{2, 12, 12}, Case{2, 0x7FFFFFFF, -1}, Case{0, 12, -1}, Case{5, 12, -1}}) {
        // One object serves all the cases, so the start is reset each time. Otherwise the 12 of
        // the first case could remain and hide what the later ones do.
        s.Input().m_routeStartLink = -1;
        navigation.m_sys.m_link = c.link;
        ASSERT_TRUE(s.ConstructSearchParam(c.type, 0, 0, Text("a"), {0, 0}, nullptr));
        // Only type 2 takes over the navigated link. With types 0 and 5 the start stays -1
        // although link 12 is there, and with type 2 it stays -1 when the link is 0x7FFFFFFF.
        EXPECT_EQ(s.Input().m_routeStartLink, c.start) << c.type << "/" << c.link;
    }
    m_registry->Lend(m_registry->m_pNavigationService, static_cast<qorImpl::CNavigationService*>(nullptr));
}

TEST_F(AtomicSearch, UnknownRequestKindStartsNothing)
{
    TestSearch& s = Make();
    Map();
    // The requests use the kinds 0 to 6, so 7 is the first number without an operation. The launch
    // still returns true and the object completes through the timer with result 0, so the listener
    // is not left waiting.
    s.SetRequestKind(7);
    EXPECT_TRUE(s.LaunchSearchCommand());
    EXPECT_FALSE(s.IsSearchStarted());
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
}

TEST_F(AtomicSearch, SearchAddressesDependsOnTheKindUnderTheByKindMode)
{
    // The fixture's preferences have made an explicit choice in SetUp and left this mode, so a
    // fresh object is needed.
    qorImpl::CSearchPreferences byKind; // the default mode, carried on only by copying
    byKind.SetSearchMapPOIs(false);
    TestSearch& s = Make();
    s.SetClientPreferences(&byKind, &m_stores);
    // Under this mode the types 0, 5, 7 and 10 search addresses, while 1 and 2 do not.
    for (uint32 type : {0u, 5u, 7u, 10u}) {
        ASSERT_TRUE(s.ConstructSearchParam(type, 0, 0, Text("a"), {0, 0}, nullptr));
        EXPECT_TRUE(s.Input().m_searchAddresses) << type;
    }
    for (uint32 type : {1u, 2u}) {
        ASSERT_TRUE(s.ConstructSearchParam(type, 0, 0, Text("a"), {0, 0}, nullptr));
        EXPECT_FALSE(s.Input().m_searchAddresses) << type;
    }
}

// The record's count is held between 1 and 65534. Merely cutting the number to sixteen bits would
// turn 65536 into 0 and 70000 into 4464.
TEST_F(AtomicSearch, MatchCountOfTheRecordStaysWithinItsSixteenBits)
{
    struct Case {
        int preferred;
        uint16 recorded;
    };
    TestSearch& s = Make();
    for (const Case& c : {Case{0, 1}, Case{65534, 65534}, Case{65535, 65534}, Case{65536, 65534}, Case{70000, 65534}}) {
        m_prefs.SetMaxMatches(c.preferred);
        s.SetClientPreferences(&m_prefs, &m_stores);
        ASSERT_TRUE(s.ConstructSearchParam(0, 0, 0, Text("a"), {0, 0}, nullptr));
        EXPECT_EQ(s.Input().m_maxMatches, c.recorded) << c.preferred;
    }
}

TEST_F(AtomicSearch, AreasOfTheRecordByKind)
{
    TestSearch& s = Make();
    // -0.5000003 degrees is -1600000.96 units: rounded -1600001.
    qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(1.0, -0.5000003, 0), 300);
    // Coordinates are given latitude first, but the map position has the longitude as x: latitude
    // 1.0 becomes y = 3200000.
    ASSERT_TRUE(s.ConstructSearchParam(10, 0, 0, Text("a"), {0, 0}, &circle));
    ASSERT_TRUE(s.Input().m_area);
    EXPECT_EQ(s.Input().m_area->GetType(), 1u);
    EXPECT_EQ(s.Input().m_area->GetCenter(), pz::Vec2<int>(-1600001, 3200000));
    EXPECT_EQ(s.Input().m_area->GetRadius(), 300u);

    qorImpl::CRectangleGeographicArea rectangle(qorImpl::CCoordinates(2.0, 1.0, 0), qorImpl::CCoordinates(1.0, 3.0, 0));
    ASSERT_TRUE(s.ConstructSearchParam(10, 0, 0, Text("a"), {0, 0}, &rectangle));
    EXPECT_EQ(s.Input().m_area->GetType(), 0u);
    EXPECT_EQ(s.Input().m_area->GetEnvelope(), rectangle.ToMapEnvelope(true));

    qorImpl::CPolygonGeographicArea polygon;
    // The vertices are pairs of longitude and latitude, the other way round from CCoordinates: the
    // first number, 0.5000003, becomes x = 1600000.96, rounded to 1600001.
    polygon.SetVertices({{0.5000003, 1.0}, {2.0, -1.0000001}, {3.0, 1.0}});
    ASSERT_TRUE(s.ConstructSearchParam(10, 0, 0, Text("a"), {0, 0}, &polygon));
    EXPECT_EQ(s.Input().m_area->GetType(), 2u);
    ASSERT_NE(s.Input().m_area->GetContour(), nullptr);
    // The area closes the ring with the first vertex.
    const std::vector<pz::Vec2<int>> expected = {
        {1600001, 3200000}, {6400000, -3200000}, {9600000, 3200000}, {1600001, 3200000}};
    EXPECT_EQ(Std(*s.Input().m_area->GetContour()), expected);

    qorImpl::CTileCollectionGeographicArea tiles;
    tiles.SetTilesList(pz::vector<uint32>{7, 9});
    ASSERT_TRUE(s.ConstructSearchParam(10, 0, 0, Text("a"), {0, 0}, &tiles));
    // A tile collection reaches the record as its list of tile numbers, unchanged and in order.
    ASSERT_NE(s.Input().m_area->GetCoveredTiles(), nullptr);
    EXPECT_EQ(Std(*s.Input().m_area->GetCoveredTiles()), (std::vector<uint32>{7, 9}));
}

// ---- free text --------------------------------------------------------------------------------------

TEST_F(AtomicSearch, FreeTextTakesItsReferencePointFromThePreferencesOrTheHint)
{
    // Truncated: -0.5000003 degrees is -1600000 units, not the rounded -1600001.
    m_prefs.SetReferencePoint(qorImpl::CCoordinates(1.0, -0.5000003, 0));
    TestSearch& s = Make();
    Map();
    ASSERT_TRUE(s.Search(Text("cafe")));
    EXPECT_EQ(s.Input().m_refPosition, pz::Vec2<int>(-1600000, 3200000));
    EXPECT_TRUE(RunToEnd());

    // These values mark a point without coordinates. The preferences then have no usable position,
    // and the centre of the hint takes its place: latitude -1 and longitude 2 give (6400000,
    // -3200000).
    m_prefs.SetReferencePoint(qorImpl::CCoordinates(2147483647.0, 2147483647.0, 0));
    m_deleted = false;
    TestSearch& hinted = Make();
    Map();
    qorImpl::CCircleGeographicArea hint(qorImpl::CCoordinates(-1.0, 2.0, 0), 50);
    ASSERT_TRUE(hinted.SetLocationHint(&hint));
    ASSERT_TRUE(hinted.Search(Text("cafe")));
    EXPECT_EQ(hinted.Input().m_refPosition, pz::Vec2<int>(6400000, -3200000));
    EXPECT_TRUE(RunToEnd());

    m_deleted = false;
    // Neither preferences nor hint give a position here, so the request is refused before it
    // reaches a dataset.
    TestSearch& lost = Make();
    Map();
    // The journal still holds the entries of the two earlier runs, so its length is compared and
    // not its emptiness.
    const std::size_t before = m_journal.size();
    EXPECT_FALSE(lost.Search(Text("cafe")));
    EXPECT_EQ(lost.GetLastError(), -15);
    EXPECT_EQ(m_journal.size(), before) << "no dataset started";
}

TEST_F(AtomicSearch, EmptyTextIsRefusedWhenAddressesAreSearched)
{
    // This overrides the fixture's setting, under which the same empty text would start a search.
    m_prefs.SetSearchAddresses(true);
    TestSearch& s = Make();
    Map();
    EXPECT_FALSE(s.Search(Text("")));
    EXPECT_EQ(s.GetLastError(), -15);
    EXPECT_TRUE(m_journal.empty());
}

// ---- guided steps -------------------------------------------------------------------------------------

TEST_F(AtomicSearch, GuidedStepLevelsGiveTheirDetailBits)
{
    // The bits don't rise with the level: 7 gives the postal code bit 0x40, while 8, 12 and 13
    // give 0x8, 0x10 and 0x20. Each level from 0 to 14 that the map lacks must be refused.
    const std::map<int, int> masks = {{1, 0x1}, {2, 0x2}, {5, 0x4}, {7, 0x40}, {8, 0x8}, {12, 0x10}, {13, 0x20}};
    for (int level = 0; level <= 14; ++level) {
        SCOPED_TRACE(level);
        m_deleted = false;
        TestSearch& s = Make();
        Map();
        qor::EAddressDetailLevel l = static_cast<qor::EAddressDetailLevel>(level);
        const auto found = masks.find(level);
        if (found == masks.end()) {
            EXPECT_FALSE(s.Search(Text("a"), nullptr, l));
            EXPECT_EQ(s.GetLastError(), -15);
            // A refused request is not run to its end, so the test deletes the object itself. The
            // flag must then be true, or TearDown would delete it once more after the last case.
            delete m_search;
            m_deleted = true;
            continue;
        }
        ASSERT_TRUE(s.Search(Text("a"), nullptr, l));
        EXPECT_EQ(s.Input().m_detailLevels, found->second);
        EXPECT_EQ(s.Input().m_filter, 0x1u);
        EXPECT_EQ(s.Input().m_refPosition, pz::Vec2<int>(64000000, 32000000)) << "the preferences' point";
        EXPECT_TRUE(RunToEnd());
    }
}

TEST_F(AtomicSearch, GuidedStepBelowAMapObjectTakesItsIdsAndPosition)
{
    struct Case {
        const char* name;
        bool withVars;
        uint32 country, admin, level;
    };
    for (const Case& c : {Case{"map object", true, 0x1234, 0x56, 4}, Case{"no variables", false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}) {
        SCOPED_TRACE(c.name);
        qorImpl::CLandmark parent;
        parent.SetName(Text("Main Street"));
        parent.SetCoordinates(qorImpl::CCoordinates(-1.0000001, 0.5000003, 0));
        if (c.withVars) {
            // The three variables carry the parent's level, country id and admin id. When they are
            // absent, each of the three fields becomes 0xFFFFFFFF.
            parent.SetCustomHexVar(u"XQ_ESD", u"XQ_ML", c.level);
            parent.SetCustomHexVar(u"XQ_ESD", u"XQ_MC", c.country);
            parent.SetCustomHexVar(u"XQ_ESD", u"XQ_MA", c.admin);
        }
        m_deleted = false;
        TestSearch& s = Make();
        Map();
        qor::EAddressDetailLevel houseNumber = static_cast<qor::EAddressDetailLevel>(12);
        ASSERT_TRUE(s.Search(Text("12"), &parent, houseNumber));
        const TSearchInput& in = s.Input();
        EXPECT_EQ(in.m_parentCountryId, c.country);
        EXPECT_EQ(in.m_parentAdminId, c.admin);
        EXPECT_EQ(in.m_parentLevel, c.level);
        // Longitude 0.5000003 gives 1600000.96 and is rounded up to 1600001. The step stores this
        // position first and then builds the record with (-1, -1), which leaves it in place.
        EXPECT_EQ(in.m_refPosition, pz::Vec2<int>(1600001, -3200000)) << "rounded, kept by the (-1, -1) position";
        // The typed text comes first, then a carriage return and the name of the parent.
        EXPECT_EQ(Narrow(in.m_text), "12\rMain Street");
        EXPECT_TRUE(RunToEnd());
    }
}

// Adds the sample countries that the guided step needs to find a country by its code. They are
// loaded after the base fixture is up and dropped before it goes down.
class AtomicSearchCountries : public AtomicSearch {
protected:
    void SetUp() override
    {
        AtomicSearch::SetUp();
        m_pCountries = std::make_unique<qortest::ScopedSampleCountries>();
        ASSERT_TRUE(m_pCountries->Loaded());
    }
    void TearDown() override
    {
        m_pCountries.reset();
        AtomicSearch::TearDown();
    }
    std::unique_ptr<qortest::ScopedSampleCountries> m_pCountries;
};

TEST_F(AtomicSearchCountries, GuidedStepBelowACountrySearchesAroundItsReferencePoint)
{
    struct Case {
        const char* code;
        bool accepted;
    };
    for (const Case& c : {Case{"DEU", true}, Case{"DE", false}, Case{"XYZ", false}}) {
        SCOPED_TRACE(c.code);
        qorImpl::CLandmark country;
        // Level 0 makes the parent a country. Its code comes from address field 14, and the search
        // looks the country up by it.
        country.SetCustomHexVar(u"XQ_ESD", u"XQ_ML", 0);
        country.GetAddress().GetFieldName(static_cast<qor::EAddressField>(14)).Assign(c.code, -1);
        m_deleted = false;
        TestSearch& s = Make();
        Map();
        qor::EAddressDetailLevel city = static_cast<qor::EAddressDetailLevel>(5);
        // The lookup takes the three-letter code of a country in the sample data: the two-letter
        // "DE" and the unknown "XYZ" are refused.
        EXPECT_EQ(s.Search(Text("Ber"), &country, city), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(s.GetLastError(), -15);
            delete m_search;
            m_deleted = true;
            continue;
        }
        const TSearchInput& in = s.Input();
        // The country id variable was not set, so the field shows 0xFFFFFFFF. For a country parent
        // the admin id is 0 instead of that value.
        EXPECT_EQ(in.m_parentCountryId, 0xFFFFFFFFu);
        EXPECT_EQ(in.m_parentAdminId, 0u);
        EXPECT_EQ(in.m_parentLevel, 0u);
        // (10.5, 51.25) degrees, rounded.
        EXPECT_EQ(in.m_refPosition, pz::Vec2<int>(33600000, 164000000));
        // The country code travels within the text, wrapped in its own tag behind what was typed.
        EXPECT_EQ(Narrow(in.m_text), "Ber<ISO>DEU<\\ISO>");
        EXPECT_TRUE(RunToEnd());
    }
}

// ---- along a route --------------------------------------------------------------------------------------

TEST_F(AtomicSearch, AlongARouteStartsAtTheFirstWaypointAndGivesTheListBack)
{
    WaypointRoute route;
    // Only the first waypoint counts. Its longitude gives 1600000.96 units, which is cut to
    // 1600000 here, whereas a parent landmark's position is rounded.
    route.m_points = {{-1.0000001, 0.5000003}, {5.0, 5.0}};
    TestSearch& s = Make();
    // This dataset ends only when told to, which keeps the run open so that the second request
    // meets a busy object and gets -1.
    Map(FakeSearchDataset::eWhenTold);
    ASSERT_TRUE(s.SearchAlongRoute(route, Text("fuel")));
    EXPECT_EQ(s.Input().m_refPosition, pz::Vec2<int>(1600000, -3200000)) << "truncated";
    EXPECT_EQ(route.m_freed, 1);

    EXPECT_FALSE(s.SearchAlongRoute(route, Text("fuel")));
    EXPECT_EQ(s.GetLastError(), -1);
    EXPECT_EQ(route.m_asked, 1) << "a second request asks for nothing";
    m_datasets[0]->End();
    EXPECT_TRUE(RunToEnd());

    // A record that cannot be built (no preferences) gives the list back too.
    bool deleted = false;
    // The waypoints are asked for before the record fails, so the list exists by then and must be
    // released on the error path as well.
    TestSearch bare(&deleted);
    EXPECT_FALSE(bare.SearchAlongRoute(route, Text("fuel")));
    EXPECT_EQ(bare.GetLastError(), -15);
    EXPECT_EQ(route.m_freed, 2);
}

// ---- preferences and stores ------------------------------------------------------------------------------

TEST_F(AtomicSearch, DefaultsWithoutPreferences)
{
    // Set on the preferences that are not handed over: the false read below shows that the object
    // uses defaults of its own.
    m_prefs.SetExactMatch(true);
    TestSearch& s = Make(false);
    const qorImpl::CSearchPreferences& p = *s.GetPreferences();
    EXPECT_FALSE(p.ExactMatch());
    // Without preferences the count is 40, not the 15 that a bare record starts with.
    EXPECT_EQ(p.MaxMatches(), 40);
    EXPECT_TRUE(p.SearchAddresses());
    EXPECT_EQ(p.GetThresholdDistance(), 0x7FFFFFFF);
    EXPECT_TRUE(p.GetAllowFuzzyResults());
    EXPECT_TRUE(s.GetLandmarkStores().empty());
}

TEST_F(AtomicSearch, MapPoiStoreCategoriesGoIntoTheRecordsBitSet)
{
    const int poiId = qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapPois);
    SearchableStore pois("pois", &m_journal, 3);
    m_stores.m_stores[poiId] = &pois;
    m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&m_stores));
    auto& collection = static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores());
    // Id 3 is bit 3 of word 0 and id 37 is bit 5 of word 1, so the set needs two words with the
    // range 0 to 2.
    ASSERT_EQ(collection.AddStoreCategoryId(poiId, 3), 0);
    ASSERT_EQ(collection.AddStoreCategoryId(poiId, 37), 0);
    m_prefs.SetSearchMapPOIs(false); // switched on by the store's presence
    // Handing over the preferences already fills the record's category set, so it can be checked
    // before a request is made.
    TestSearch& s = Make();
    const TSearchInput& in = s.Input();
    EXPECT_TRUE(s.GetPreferences()->SearchMapPOIs());
    ASSERT_EQ(in.m_poiCategoryBits.size(), 2u);
    EXPECT_EQ(in.m_poiCategoryFirstWord, 0u);
    EXPECT_EQ(in.m_poiCategoryEndWord, 2u);
    EXPECT_EQ(in.m_poiCategoryBits[0], 1u << 3);
    EXPECT_EQ(in.m_poiCategoryBits[1], 1u << 5);
    EXPECT_EQ(in.m_poiCategoryCount, 2u);
    EXPECT_TRUE(s.CheckPOISelection());
    s.Input().AddPoiCategory(3);
    EXPECT_EQ(in.m_poiCategoryCount, 2u);
    EXPECT_TRUE(s.GetLandmarkStores().empty()) << "the map's store is no dataset of the run";
    EXPECT_EQ(pois.GetUseCount(), 0) << "its lent use ends once its categories are read";

    // A second set-up empties the set first.
    collection.RemoveAllStoreCategories(poiId);
    m_prefs.SetSearchMapPOIs(false);
    s.SetClientPreferences(&m_prefs, &m_stores);
    EXPECT_EQ(in.m_poiCategoryCount, 0u);
    EXPECT_TRUE(in.m_poiCategoryBits.empty());
}

TEST_F(AtomicSearch, UserStoresAreSearchedInOrderAndGivenBackOnce)
{
    SearchableStore first("first", &m_journal), second("second", &m_journal), other("other", &m_journal, 4);
    // The two stores whose ids begin with 0x08 are taken into the run, in the order of the
    // collection; the one with 0x20 is not.
    m_stores.m_stores = {{0x08000001, &first}, {0x08000002, &second}, {0x20000001, &other}};
    m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&m_stores));
    auto& collection = static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores());
    ASSERT_EQ(collection.AddStoreCategoryId(0x08000001, SearchableStore::kCategory), 0);
    ASSERT_EQ(collection.AddStoreCategoryId(0x08000002, SearchableStore::kCategory), 0);
    ASSERT_EQ(collection.AddAllStoreCategories(0x20000001), 0);
    // Clears the releases counted while the collection was being filled, so that the later counts
    // cover the search object alone.
    m_stores.m_releases.clear();
    m_prefs.SetSearchMapPOIs(false);
    TestSearch& s = Make();
    ASSERT_EQ(s.GetLandmarkStores().size(), 2u);
    EXPECT_EQ(s.GetLandmarkStores()[0], &first);
    EXPECT_EQ(s.GetLandmarkStores()[1], &second);
    EXPECT_EQ(other.GetUseCount(), 0) << "a store of another kind is given back at once";
    Map();
    // The landmark stores start before the map dataset, in the order in which they were selected.
    ASSERT_TRUE(s.Search(Text("home")));
    ASSERT_GE(m_journal.size(), 3u);
    EXPECT_EQ(m_journal[0].substr(0, 10), "text first");
    EXPECT_EQ(m_journal[1].substr(0, 11), "text second");
    EXPECT_EQ(m_journal[2].substr(0, 9), "text map0");
    // Cleanup runs twice by hand, and the object still has to finish afterwards. The release count
    // of 1 shows that repeated cleanup does not give a store back again.
    s.RunCleanup();
    s.RunCleanup();
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_stores.m_releases[&first], 1);
    EXPECT_EQ(m_stores.m_releases[&second], 1);
    EXPECT_EQ(first.GetUseCount(), 0);
    EXPECT_EQ(second.GetUseCount(), 0);
}

TEST_F(AtomicSearch, CancelBeforeLaunchGivesTheStoresBackOnceAndCompletesCancelled)
{
    SearchableStore store("store", &m_journal);
    m_stores.m_stores = {{0x08000001, &store}};
    m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&m_stores));
    ASSERT_EQ(static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores())
                  .AddStoreCategoryId(0x08000001, SearchableStore::kCategory),
              0);
    m_stores.m_releases.clear();
    TestSearch& s = Make();
    s.CancelSearch();
    EXPECT_EQ(s.GetLastError(), -3);
    // An object that was never launched is still brought to its end by the timer, and the listener
    // gets the cancel code once.
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_stores.m_releases[&store], 1);
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-3});
}

// ---- location hint ------------------------------------------------------------------------------------------

TEST_F(AtomicSearch, LocationHintIsReplacedAndNeedsCoordinates)
{
    TestSearch& s = Make();
    EXPECT_TRUE(s.TestPosition({123, 456})) << "no hint admits every position";
    qorImpl::CCircleGeographicArea circle(qorImpl::CCoordinates(0.0, 0.0, 0), 1000);
    ASSERT_TRUE(s.SetLocationHint(&circle));
    EXPECT_TRUE(s.TestPosition({0, 0}));
    // The point lies one degree to the east, far beyond the radius of 1000.
    EXPECT_FALSE(s.TestPosition({3200000, 0}));

    qorImpl::CCircleGeographicArea nowhere(qorImpl::CCoordinates(2147483647.0, 2147483647.0, 0), 1000);
    // The failed call also drops the circle set before it, so a caller can't go on with an
    // outdated hint.
    EXPECT_FALSE(s.SetLocationHint(&nowhere));
    EXPECT_EQ(s.GetLocationHint(), nullptr) << "a failed call leaves no hint";
    // One valid corner is not enough for a rectangle: both need coordinates.
    qorImpl::CRectangleGeographicArea half(qorImpl::CCoordinates(1.0, 1.0, 0),
                                           qorImpl::CCoordinates(2147483647.0, 2147483647.0, 0));
    EXPECT_FALSE(s.SetLocationHint(&half));

    qorImpl::CPolygonGeographicArea triangle;
    triangle.SetVertices({{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}});
    ASSERT_TRUE(s.SetLocationHint(&triangle));
    ASSERT_NE(s.GetLocationHint(), nullptr);
    // The object keeps a copy: another address but the same vertices. The caller's area need not
    // outlive the call.
    EXPECT_NE(s.GetLocationHint(), &triangle);
    EXPECT_EQ(Std(static_cast<const qorImpl::CPolygonGeographicArea*>(s.GetLocationHint())->GetVertices()),
              Std(triangle.GetVertices()));
    EXPECT_TRUE(s.SetLocationHint(nullptr));
    EXPECT_EQ(s.GetLocationHint(), nullptr);
}

// ---- launching and completion --------------------------------------------------------------------------------

TEST_F(AtomicSearch, FailedLaunchesStillCompleteOnce)
{
    struct Case {
        const char* name;
        bool map, failRegistration;
        int error;
    };
    // Neither case gets a running search, yet the call returns true. The error is kept in the
    // object and reaches the listener with the first tick, after which the object is gone.
    for (const Case& c : {Case{"registration fails", true, true, -1}, Case{"no dataset", false, false, -15}}) {
        SCOPED_TRACE(c.name);
        m_deleted = false;
        m_listener.Reset();
        TestSearch& s = Make();
        if (c.map)
            Map();
        s.m_bFailRegistration = c.failRegistration;
        EXPECT_TRUE(s.Search(Text("a"))) << "accepted: the outcome comes with completion";
        EXPECT_EQ(s.GetSearch(), nullptr);
        EXPECT_EQ(s.GetLastError(), c.error);
        EXPECT_TRUE(RunToEnd(1));
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.error});
        EXPECT_EQ(m_listener.m_hintLengths, std::vector<int>{0});
    }
}

TEST_F(AtomicSearch, ApiErrorOfEveryEngineErrorAndHint)
{
    struct Case {
        TAlgErrors error;
        TAlgHints hint;
        int result;
    };
    // The hint matters only when there is no error: 4097 and 4099 then give -16, while 4096 and
    // 4098 give 0. With error 15 even the hint 4097 gives 0. The errors 5, 12 and 14 share -37,
    // and numbers without a code of their own, negative ones included, become -1.
    const Case cases[] = {{0, 4097, -16}, {0, 4099, -16}, {0, 4096, 0},  {0, 4098, 0},  {5, 0, -37},  {12, 4096, -37},
                          {14, 1, -37},   {10, 4096, -11}, {11, 0, -3},  {13, 0, -14}, {15, 4097, 0}, {16, 0, -23},
                          {17, 0, -24},   {1, 0, -1},      {4, 0, -1},   {6, 0, -1},   {9, 0, -1},    {18, 0, -1},
                          {-5, 0, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(CAtomicSearchObj::GetApiError(c.error, c.hint), c.result) << c.error << "/" << c.hint;
}

TEST_F(AtomicSearch, CompletionTakesTheLastFinishedDatasetsErrorAndCopiesWhatItMay)
{
    struct Case {
        const char* name;
        TAlgErrors error;
        TAlgHints hint;
        bool otherHasResults;
        int result;
        int copied;
    };
    // The last dataset's errors 10 and 17 are overridden when another dataset has results, giving
    // 0 instead of -11 or -24. Errors 5 and 3 stand in spite of the results, and nothing is
    // copied. A reduced result keeps its code -16 and is copied all the same.
    const Case cases[] = {
        {"nothing found anywhere", 10, 4096, false, -11, 0},
        {"nothing found by the last, results from another", 10, 4096, true, 0, 2},
        {"no connection, results from another", 17, 4096, true, 0, 2},
        {"reduced result", 0, 4097, true, -16, 2},
        {"time-out: merged, not copied", 5, 4096, true, -37, 0},
        {"general error", 3, 4096, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_deleted = false;
        m_listener.Reset();
        m_journal.clear();
        m_list->RemoveAll();
        // Emptied before the new object is made, so that the names start at "map0" again, which
        // the cleanup count below looks for.
        m_datasets.clear();
        TestSearch& s = Make();
        ReportingDataset& first = Map(FakeSearchDataset::eWhenTold);
        ReportingDataset& last = Map(FakeSearchDataset::eWhenTold);
        if (c.otherHasResults)
            first.m_results = {{1, 10}, {1, 20}};
        last.m_error = c.error;
        last.m_hint = c.hint;
        ASSERT_TRUE(s.Search(Text("a")));
        // The first dataset ends alone and gets a tick, after which the run must still be open.
        // That makes the other one the last to finish, so its error is the one that decides.
        first.End();
        s.TimerEvent();
        ASSERT_FALSE(m_deleted);
        last.End();
        EXPECT_TRUE(RunToEnd(1));
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.result});
        EXPECT_EQ(m_list->GetCount(), c.copied);
        EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "cleanup map0"), 1) << "cleanup whatever the error";
    }
}

TEST_F(AtomicSearch, ResultsCopiedUpToMaxMatchesWithoutPositionlessOnes)
{
    struct Case {
        const char* name;
        std::set<uint32> unplaced;
        int maxMatches;
        std::vector<int> positions; // x of each copied landmark
    };
    // The limit applies to the results looked at, not to those copied: with 5 allowed and index 1
    // unplaced, four landmarks arrive and the sixth result is not fetched to fill up. The list
    // closes the gap, or drops the last item, so that no empty landmark remains.
    const Case cases[] = {
        {"five of eight", {}, 5, {1000, 1001, 1002, 1003, 1004}},
        {"a gap is refilled", {1}, 5, {1000, 1002, 1003, 1004}},
        {"no empty trailing item", {4}, 5, {1000, 1001, 1002, 1003}},
        {"an unbounded count keeps the preferences' own", {}, 70000, {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_deleted = false;
        m_list->RemoveAll();
        m_prefs.SetMaxMatches(c.maxMatches);
        TestSearch& s = Make();
        // The datasets of the previous case are freed here, so the new object's list is emptied
        // too before the one dataset of this case joins it.
        m_datasets.clear();
        m_search->m_maps.clear();
        ReportingDataset& map = Map();
        map.m_number = 1;
        for (uint8 i = 0; i < 8; ++i)
            map.m_results.push_back({1, uint32(10 * i)});
        map.m_unplaced = c.unplaced;
        ASSERT_TRUE(s.Search(Text("a")));
        EXPECT_TRUE(RunToEnd());
        // Each landmark's x is 1000 plus its index in the dataset, which shows which results came
        // over and in what order.
        std::vector<int> xs;
        for (int i = 0; i < m_list->GetCount(); ++i)
            xs.push_back(static_cast<const qorImpl::CLandmark*>(m_list->GetItem(i))->GetPosition().x);
        EXPECT_EQ(xs, c.positions);
    }
}

TEST_F(AtomicSearch, CancelOfARunningSearchAbortsItAndCompletesCancelled)
{
    TestSearch& s = Make();
    ReportingDataset& map = Map(FakeSearchDataset::eWhenTold);
    // The fake ends as soon as it is cancelled. Without this the aborted run would have nothing to
    // finish it, since the dataset otherwise waits to be told.
    map.m_endOnCancel = true;
    ASSERT_TRUE(s.Search(Text("a")));
    s.TimerEvent();
    EXPECT_EQ(s.m_customUpdates, 1);
    s.CancelSearch();
    s.CancelSearch(); // an aborted run is not aborted again
    // The journal holds a single cancel entry although CancelSearch was called twice.
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "cancel 11 map0"), 1);
    EXPECT_EQ(s.GetLastError(), -3);
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-3});
}

TEST_F(AtomicSearch, NameOnlyCutsTheAdminBlock)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // The name is changed in place. A bracketed block is cut only when at least two characters
    // stand before it: "ab[c]" loses its block, "a[b]" and "[x] y" keep theirs. Trailing spaces go
    // in either case, so "Berlin [Germany]" leaves "Berlin" without the space before the bracket.
    for (const Case& c : {Case{"Berlin [Germany]", "Berlin"}, Case{"[x] y ", "[x] y"}, Case{"ab[c]", "ab"},
                          Case{"a[b]", "a[b]"}, Case{"Plain  ", "Plain"}}) {
        qorImpl::CString name(c.in, -1);
        CAtomicSearchObj::GetNameOnly(name);
        EXPECT_EQ(Narrow(name), c.out) << c.in;
    }
}

} // namespace AtomicSearch_test
} // namespace
