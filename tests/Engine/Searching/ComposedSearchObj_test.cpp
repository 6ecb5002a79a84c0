// The guided address search over scripted step objects whose timers the test steps: the filters
// it takes from the address, the descent with its rollback, the end results, the step listener
// and the preferences every step receives.
#include "Platform/IO/FileTestUtil.h"
#include "support/SampleCountriesScope.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeAtomicSearch.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchDatasets.h"
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/Searching/ComposedSearchObj.h>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {
namespace ComposedSearchObj_test {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using Journal = std::vector<std::string>;

std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }

// What a step answers: its candidates (name, next-level mask, latitude) and its result.
struct TCandidate {
    std::string name;
    uint8 next;
    double latitude;
};
// A default answer has no candidates and result 0, so a search the script doesn't list acts as a
// step that succeeded and found nothing.
struct TAnswer {
    std::vector<TCandidate> candidates;
    int result = 0;
};

// A step object: it records its search as "level text<parent", finishes at its own first tick,
// fills its list from the script (keyed by that record) and reports the script's result.
class FakeStep : public IAtomicSearchObj {
public:
    // The step enters itself in the live set here and leaves it in its destructor, so the fixture
    // can see which steps still exist without owning them through the set.
    FakeStep(std::map<std::string, TAnswer>& script, Journal& journal, std::set<FakeStep*>& live)
        : m_script(script), m_journal(journal), m_live(live)
    {
        m_live.insert(this);
    }
    ~FakeStep() override
    {
        m_live.erase(this);
        if (m_list)
            m_list->Release();
    }
    bool InitSearch() override { return true; } // the test steps every timer by hand
    // Refuses any real area. A hint on the descent therefore has to work on its results and can't
    // depend on a step accepting it.
    bool SetLocationHint(const qor::IGeographicArea* area) override { return area == nullptr; }
    // The step holds its own reference to the list from here until its destructor releases it.
    // Finished() writes through this pointer without a check, so the list must be provided before
    // the step's timer runs.
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>& list) override
    {
        list.AddRef();
        m_list = &list;
    }
    // Keeps both the pointer and the limit read at this moment. The pointer shows which object was
    // handed over, the number shows what it held then; -1 stands for no preferences.
    void SetClientPreferences(const qor::ISearchPreferences* p, const qor::ILandmarkStoreManager*) override
    {
        m_prefs = p;
        m_maxMatches = p ? p->MaxMatches() : -1;
    }
    void SetRoutingObj(CRoutingEngine*) override {}
    bool Search(const qor::IString&) override { return false; }
    bool Search(const qorImpl::CAddressInfo&) override { return false; }
    bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) override
    {
        // The level is written as its number, and a search without a parent leaves nothing after
        // the "<". A city search for "Strel" below "RU" gives "5 Strel<RU", the country search
        // gives "1 Ruritania<".
        m_key = std::to_string(int(level)) + " " + Utf8(text) + "<" + (parent ? Utf8(parent->GetName()) : "");
        m_journal.push_back("search " + m_key);
        m_started = true;
        return true;
    }
    bool SearchAlongRoute(const qor::IRoute&, const qor::IString&) override { return false; }
    bool ReverseGeocode(const pz::Vec2<int>&, const qor::IString&, bool) override { return false; }
    bool SearchInArea(const pz::Vec2<int>&, const qor::IGeographicArea&, const qor::IString&) override { return false; }
    // Only sets a flag. The step stays alive until its next timer event, where Finished() ignores
    // the script and answers -3 with no candidates.
    void CancelSearch() override
    {
        m_journal.push_back("cancel " + m_key);
        m_cancelled = true;
    }
    int GetLastError() override { return m_error; }
    bool LaunchSearchCommand() override { return true; }
    void Update() override { ++m_updates; }
    // True as soon as a search was launched, which is what lets the first timer event after it go
    // straight to Finished().
    bool HasFinished() const override { return m_started; }
    // The order matters: the list is filled and the error stored before the listener is told,
    // because the completion is the moment the descent takes over and may read both.
    void Finished() override
    {
        m_journal.push_back("finished " + m_key);
        // The lookup adds an empty answer for an unknown key instead of failing, so a script needs
        // to name only the searches that find something or report an error. The answer is a copy,
        // independent of the script while the listener runs.
        const TAnswer answer = m_cancelled ? TAnswer{{}, -3} : m_script[m_key];
        for (const TCandidate& c : answer.candidates) {
            qorImpl::CLandmark landmark;
            landmark.SetName(qorImpl::CString(c.name.c_str(), -1));
            landmark.m_NextAddressDetailLevels = c.next;
            landmark.SetCoordinates(qorImpl::CCoordinates(c.latitude, 10.0, 0));
            m_list->AppendItem(landmark);
        }
        m_error = answer.result;
        m_progress.NotifyComplete(answer.result, qor::String());
    }
    bool TestPosition(const pz::Vec2<int>&) const override { return true; }
    const TSearchInput* GetSearchInput() const override { return nullptr; }

    const qor::ISearchPreferences* m_prefs = nullptr;
    int m_maxMatches = -1;
    int m_updates = 0;

private:
    std::map<std::string, TAnswer>& m_script;
    Journal& m_journal;
    std::set<FakeStep*>& m_live;
    qor::IList<qor::ILandmark>* m_list = nullptr;
    std::string m_key;
    bool m_started = false;
    bool m_cancelled = false;
    int m_error = 0;
};

// The descent under test with its steps replaced by scripted ones. It deletes itself at its end,
// so its destructor reports through a flag that lives in the fixture; the pointer to the object
// can't be used to find out.
class Composed : public CComposedSearchObj {
public:
    Composed(std::map<std::string, TAnswer>& script, Journal& journal, std::set<FakeStep*>& live, bool* deleted)
        : m_script(script), m_journal(journal), m_live(live), m_pDeleted(deleted)
    {
    }
    ~Composed() override { *m_pDeleted = true; }
    bool CreateAndInitAtomicObjects() override
    {
        // A new step is made only when the previous one has been cleared from m_pTask, so two
        // steps are never held at once. Returning false leaves the existing step in place.
        if (m_pTask)
            return false;
        m_pTask = new FakeStep(m_script, m_journal, m_live);
        return true;
    }
    using CComposedSearchObj::GetTaskProgressListener;
    using CComposedSearchObj::LaunchSearchTask;
    // Lets a test put the descent at a chosen step without running the ones before it.
    void SetCurrent(ETaskStates step) { m_CurrentTask = step; }

private:
    std::map<std::string, TAnswer>& m_script;
    Journal& m_journal;
    std::set<FakeStep*>& m_live;
    bool* m_pDeleted;
};

class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    // Results are appended rather than overwritten, so a second completion shows up as an extra
    // element when a test compares the whole vector.
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_results;
};

class ComposedSearch : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_list = new TLandmarkList();
        m_prefs.SetMaxMatches(30);
    }
    // The descent goes first, and only if it hasn't already deleted itself. Leftover steps follow,
    // then the fixture drops its reference to the list they use.
    void TearDown() override
    {
        if (m_search && !m_deleted)
            delete m_search;
        // Each step's destructor removes it from the set, so the loop takes the first element anew
        // every time and ends when the set is empty.
        while (!m_live.empty())
            delete *m_live.begin();
        m_list->Release();
        m_registry.reset();
        FakeSdkTest::TearDown();
    }
    // Starts a fresh descent over the fixture's shared state. The pointer to the previous one is
    // overwritten without a delete, so a test that calls this in a loop must first run the earlier
    // descent to its end. The script is left alone; the descent refers to it, so it can be set
    // before or after this call but must be in place when a step finishes.
    Composed& Make()
    {
        m_deleted = false;
        m_journal.clear();
        m_listener.m_results.clear();
        m_list->RemoveAll();
        m_search = new Composed(m_script, m_journal, m_live, &m_deleted);
        m_search->SetListener(IAtomicSearchObj::TListener(&m_listener));
        m_search->SetClientPreferences(&m_prefs, nullptr);
        m_search->ProvideAddressListForResults(*m_list);
        return *m_search;
    }
    // One host tick: the composed object's timer, then each step's own.
    void Tick()
    {
        if (!m_deleted)
            m_search->TimerEvent();
        // Steps delete themselves during their timer event, which would invalidate an iterator
        // over the live set. The loop walks a copy and checks that each step is still alive before
        // touching it.
        const std::vector<FakeStep*> steps(m_live.begin(), m_live.end());
        for (FakeStep* step : steps)
            if (m_live.count(step))
                step->TimerEvent();
    }
    // Returns whether the descent deleted itself. The limit of 100 ticks turns a descent that
    // never ends into a failed assertion instead of a hang.
    bool RunToEnd()
    {
        for (int i = 0; i < 100 && !m_deleted; ++i)
            Tick();
        return m_deleted;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_list->GetCount(); ++i)
            out.push_back(Utf8(m_list->GetItem(i)->GetName()));
        return out;
    }
    // Only the listed fields are set. They are applied in the order of the map's keys, so the
    // order in which a test writes them has no effect.
    static qorImpl::CAddressInfo Address(std::map<qor::EAddressField, const char*> fields)
    {
        qorImpl::CAddressInfo a;
        for (const auto& f : fields)
            a.SetFieldName(f.second, f.first);
        return a;
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::map<std::string, TAnswer> m_script;
    Journal m_journal;
    // Filled and emptied by the steps themselves. An empty set after a run means that no step was
    // left behind.
    std::set<FakeStep*> m_live;
    qorImpl::CSearchPreferences m_prefs;
    TLandmarkList* m_list = nullptr;
    Recorder m_listener;
    Composed* m_search = nullptr;
    // Set by the destructor of Composed. Once it is true, m_search points to a deleted object and
    // must not be used.
    bool m_deleted = false;
};

TEST_F(ComposedSearch, DescentWithRollback)
{
    // One address with the scripted answers, and what must come out: the searches in order, the
    // single result the listener gets and the names left in the result list.
    struct Case {
        const char* name;
        std::map<qor::EAddressField, const char*> address;
        std::map<std::string, TAnswer> script;
        Journal searches; // the steps' searches in order
        int result;
        std::vector<std::string> results;
    };
    // A candidate's mask picks the step below it: 0x02 state, 0x04 city, 0x08 street, 0x10 house
    // number. In the second case "RA" points to the state step, for which the address has no text,
    // so it starts no search and "RB" is tried. In the first case the address has nothing below
    // the city, so the city candidates are the results although their masks name the street.
    const Case cases[] = {
        {"country and city, no street: the city candidates",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}, {"Strelsau", 0x08, 2}}}}},
         {"1 Ruritania<", "5 Strel<RU"}, 0, {"Strel", "Strelsau"}},
        {"a candidate whose next step has no filter is skipped",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RA", 0x02, 1}, {"RB", 0x04, 1}}}}, {"5 Strel<RB", {{{"Strel", 0x08, 1}}}}},
         {"1 Ruritania<", "5 Strel<RB"}, 0, {"Strel"}},
        {"a step without candidates goes back to the next candidate above",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RA", 0x04, 1}, {"RB", 0x04, 1}}}}, {"5 Strel<RB", {{{"Strel", 0x08, 1}}}}},
         {"1 Ruritania<", "5 Strel<RA", "5 Strel<RB"}, 0, {"Strel"}},
        {"no candidate left: above the country step, 0 and no results",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RA", 0x02, 1}, {"RB", 0x04, 1}}}}},
         {"1 Ruritania<", "5 Strel<RB"}, 0, {}},
        {"every level: state, city, street and house number below the nearest parent",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_StateCode, "ST"}, {qor::AF_City, "Strel"},
          {qor::AF_StreetName, "Main"}, {qor::AF_StreetNumber, "7"}},
         {{"1 Ruritania<", {{{"RU", 0x02, 1}}}}, {"2 ST<RU", {{{"ST", 0x04, 1}}}},
          {"5 Strel<ST", {{{"Strel", 0x08, 1}}}}, {"8 Main<Strel", {{{"Main", 0x10, 1}}}},
          {"12 7<Main", {{{"7 Main", 0, 1}}}}},
         {"1 Ruritania<", "2 ST<RU", "5 Strel<ST", "8 Main<Strel", "12 7<Main"}, 0, {"7 Main"}},
        {"-16 keeps its step and its results",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}}, -16}}},
         {"1 Ruritania<", "5 Strel<RU"}, -16, {"Strel"}},
        {"a step's error ends the descent without results",
         {{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}},
         {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}}, -37}}},
         {"1 Ruritania<", "5 Strel<RU"}, -37, {}},
        {"a country that cannot be searched ends with -28", {{qor::AF_City, "Strel"}}, {}, {}, -28, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is replaced before the descent starts, since the first step is already
        // created inside Search().
        m_script = c.script;
        Composed& s = Make();
        // Search() returns true even for the address without a country. That outcome arrives
        // through the listener as -28, with no step searched.
        ASSERT_TRUE(s.Search(Address(c.address)));
        ASSERT_TRUE(RunToEnd());
        Journal searches;
        // The journal also holds "finished" and "cancel" lines; only the searches count here. The
        // prefix is seven characters long, so "search 5 Strel<RU" becomes "5 Strel<RU".
        for (const std::string& line : m_journal)
            if (line.rfind("search ", 0) == 0)
                searches.push_back(line.substr(7));
        EXPECT_EQ(searches, c.searches);
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.result});
        EXPECT_EQ(Names(), c.results);
        EXPECT_TRUE(m_live.empty()) << "every step deleted itself";
    }
}

TEST_F(ComposedSearch, FiltersFromTheAddress)
{
    // The expected filters stand in step order: country, state, city, street, house number. A step
    // the address says nothing about has an empty text.
    struct Case {
        const char* name;
        std::map<qor::EAddressField, const char*> address;
        std::vector<std::string> filters;
    };
    const Case cases[] = {
        {"state before its code", {{qor::AF_Country, "R"}, {qor::AF_State, "State"}, {qor::AF_StateCode, "SC"},
                                   {qor::AF_City, "C"}, {qor::AF_StreetName, "S"}, {qor::AF_StreetNumber, "7"}},
         {"R", "State", "C", "S", "7"}},
        {"the state code without a state", {{qor::AF_Country, "R"}, {qor::AF_StateCode, "SC"}},
         {"R", "SC", "", "", ""}},
        // No map names the code here: the country stays empty and nothing can run.
        {"a country code the maps do not name", {{qor::AF_CountryCode, "zzz"}, {qor::AF_City, "C"}},
         {"", "", "C", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Composed& s = Make();
        ASSERT_TRUE(s.Search(Address(c.address)));
        std::vector<std::string> filters;
        // The filters are read before the first tick, because the descent deletes itself during
        // the run and takes them with it.
        for (int i = 0; i < CComposedSearchObj::kTaskCount; ++i)
            filters.push_back(Utf8(s.GetFilter(i)));
        EXPECT_EQ(filters, c.filters);
        // The descent must be gone before the next round, where Make() overwrites the pointer to
        // it.
        ASSERT_TRUE(RunToEnd());
    }
    // Steps 0 to 4 map to the level numbers 1, 2, 5, 8 and 12, the same numbers that open the
    // journal keys. Step 5 is the "none" state and gives 0.
    std::vector<int> levels;
    for (int step = 0; step <= 5; ++step)
        levels.push_back(int(CComposedSearchObj::GetTaskAddressLevelDetail(CComposedSearchObj::ETaskStates(step))));
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 5, 8, 12, 0}));
}

// Adds loaded sample countries to the fixture, for the tests that need a country code to resolve
// to a name.
class ComposedSearchCountries : public ComposedSearch {
protected:
    void SetUp() override
    {
        ComposedSearch::SetUp();
        m_pCountries = std::make_unique<qortest::ScopedSampleCountries>();
        ASSERT_TRUE(m_pCountries->Loaded());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, so the countries go while the base fixture is
        // still up.
        m_pCountries.reset();
        ComposedSearch::TearDown();
    }
    std::unique_ptr<qortest::ScopedSampleCountries> m_pCountries;
};

TEST_F(ComposedSearchCountries, ACountryCodeIsSearchedByItsName)
{
    // The expected name is read from the same country data rather than written out, so the test
    // doesn't depend on its language or spelling. The check for an empty name keeps the
    // comparisons below from passing on nothing.
    const std::string german = CCountryDataResource::LoadCountryName(TIso3("DEU")).GetPtr();
    ASSERT_FALSE(german.empty());
    // The three-letter code is found in either case. The two-letter code and an unknown one leave
    // the filter empty.
    const std::pair<const char*, std::string> cases[] = {{"deu", german}, {"DEU", german}, {"de", ""}, {"xyz", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Composed& s = Make();
        ASSERT_TRUE(s.Search(Address({{qor::AF_CountryCode, c.first}, {qor::AF_City, "C"}})));
        EXPECT_EQ(Utf8(s.GetFilter(CComposedSearchObj::eTaskCountry)), c.second);
        ASSERT_TRUE(RunToEnd());
        // Without a country text the descent ends with -28 even though a city is given. With one,
        // the country step runs, finds nothing in the empty script and the descent ends with 0.
        EXPECT_EQ(m_listener.m_results, std::vector<int>{c.second.empty() ? -28 : 0});
    }
    // The country's own field comes first.
    Composed& s = Make();
    ASSERT_TRUE(s.Search(Address({{qor::AF_Country, "Own"}, {qor::AF_CountryCode, "deu"}})));
    EXPECT_EQ(Utf8(s.GetFilter(CComposedSearchObj::eTaskCountry)), "Own");
    ASSERT_TRUE(RunToEnd());
}

TEST_F(ComposedSearch, NextLevelByTheFirstSetBit)
{
    // The lowest set bit decides: 0x06 has bits 1 and 2 set and gives step 1, 0x18 has bits 3 and
    // 4 and gives step 3. Bits 5 and 6 belong to no step, so 0x60 gives 5, the same "none" as an
    // empty mask or a null landmark.
    const std::pair<uint8, int> cases[] = {{0x00, 5}, {0x01, 0}, {0x06, 1}, {0x04, 2}, {0x18, 3}, {0x10, 4}, {0x60, 5}};
    for (const auto& c : cases) {
        qorImpl::CLandmark landmark;
        landmark.m_NextAddressDetailLevels = c.first;
        EXPECT_EQ(int(CComposedSearchObj::GetNextLevelDetails(&landmark)), c.second) << int(c.first);
    }
    EXPECT_EQ(int(CComposedSearchObj::GetNextLevelDetails(nullptr)), 5);
}

TEST_F(ComposedSearch, OnlyTheAddressSearchAndALaunchWithoutAStepFails)
{
    Composed& s = Make();
    qor::EAddressDetailLevel level = qor::EAddressDetailLevel_City;
    EXPECT_FALSE(s.Search(qorImpl::CString("x", -1)));
    EXPECT_FALSE(s.Search(qorImpl::CString("x", -1), nullptr, level));
    EXPECT_FALSE(s.TestPosition(pz::Vec2<int>(0, 0)));
    EXPECT_EQ(s.GetSearchInput(), nullptr);
    // With no current step the launch fails, stores -21 and leaves the descent finished. No timer
    // runs in this test, so the object is still there to be asked and TearDown() deletes it.
    s.SetCurrent(CComposedSearchObj::eTaskNone);
    EXPECT_FALSE(s.LaunchSearchTask());
    EXPECT_EQ(s.GetLastError(), -21);
    EXPECT_TRUE(s.HasFinished());
}

TEST_F(ComposedSearch, TheHintFiltersTheFinalResults)
{
    m_script = {{"1 Ruritania<", {{{"RU", 0x04, 1}}}},
                {"5 Strel<RU", {{{"north", 0x08, 5.0}, {"south", 0x08, -5.0}, {"near", 0x08, 0.5}}}}};
    Composed& s = Make();
    // The corners span latitudes 1.0 down to 0.0 and longitudes 9.0 to 11.0. All scripted
    // candidates lie at longitude 10.0, so latitude decides: 5.0 and -5.0 fall outside and 0.5
    // stays.
    const qorImpl::CRectangleGeographicArea hint(qorImpl::CCoordinates(1.0, 9.0, 0), qorImpl::CCoordinates(0.0, 11.0, 0));
    ASSERT_TRUE(s.SetLocationHint(&hint));
    ASSERT_TRUE(s.Search(Address({{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}})));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(Names(), std::vector<std::string>{"near"});
}

TEST_F(ComposedSearch, EachStepFinishesOnceOnItsOwnTimer)
{
    m_script = {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}}}}};
    Composed& s = Make();
    ASSERT_TRUE(s.Search(Address({{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}})));
    ASSERT_TRUE(RunToEnd());
    // The journal is checked as well as the listener: a step finished twice would leave a second
    // line here even if the descent reported only one result.
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "finished 1 Ruritania<"), 1);
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "finished 5 Strel<RU"), 1);
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
}

TEST_F(ComposedSearch, ACancelAfterAStepCompletedReachesNoStep)
{
    m_script = {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}}}}};
    Composed& s = Make();
    ASSERT_TRUE(s.Search(Address({{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}})));
    ASSERT_EQ(m_live.size(), 1u);
    // Taking the first element is valid only because the set was just checked to hold exactly one.
    // The pointer is dead after the step's timer event below.
    FakeStep* step = *m_live.begin();
    step->TimerEvent(); // completes and deletes itself
    EXPECT_TRUE(m_live.empty());
    EXPECT_EQ(s.GetTask(), nullptr) << "cleared with the completion";
    EXPECT_EQ(s.GetRunState(), CComposedSearchObj::eRunStepEnded);
    // The country step is gone and the city step doesn't exist yet, so there is nothing to pass
    // the cancel to. The descent isn't ended by it: its next timer event launches the city step.
    s.CancelSearch();
    EXPECT_EQ(std::count_if(m_journal.begin(), m_journal.end(), [](const std::string& l) { return l.rfind("cancel", 0) == 0; }), 0);

    // A cancel while a step runs ends that step and the descent with -3 and no results.
    s.TimerEvent();
    ASSERT_EQ(m_live.size(), 1u);
    // This time a step is running. It takes the cancel, answers -3 at its next tick, and the
    // scripted "Strel" never reaches the results.
    s.CancelSearch();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-3});
    EXPECT_TRUE(Names().empty());
}

TEST_F(ComposedSearch, AStepThatOutlivesTheDescentReportsToNobody)
{
    Composed& s = Make();
    // The handle is a copy of what a step would hold to report its progress. It has to turn empty
    // when the descent dies, so that a step still alive afterwards has no dead object to call.
    const IAtomicSearchObj::TListener handle = s.GetTaskProgressListener();
    EXPECT_FALSE(handle.isEmpty());
    // The destructor sets m_deleted, which keeps TearDown() from deleting the object again. The
    // reference s is invalid from here on.
    delete m_search;
    EXPECT_TRUE(m_deleted);
    EXPECT_TRUE(handle.isEmpty());
}

TEST_F(ComposedSearch, EveryStepGetsTheDescentsOwnPreferences)
{
    m_script = {{"1 Ruritania<", {{{"RU", 0x04, 1}}}}, {"5 Strel<RU", {{{"Strel", 0x08, 1}}}}};
    Composed& s = Make();
    ASSERT_NE(s.GetPreferences(), nullptr);
    // Both sides are compared as the same interface type. Different addresses show that the
    // descent holds preferences of its own and not the caller's object.
    EXPECT_NE(static_cast<const qor::ISearchPreferences*>(s.GetPreferences()), &m_prefs);
    ASSERT_TRUE(s.Search(Address({{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}})));
    FakeStep* country = *m_live.begin();
    EXPECT_EQ(country->m_prefs, s.GetPreferences());
    EXPECT_EQ(country->m_maxMatches, 30);
    // A new request changes the service's preferences while this descent runs.
    m_prefs.SetMaxMatches(3);
    // The country step completes and deletes itself here, so its pointer can't be used again. The
    // descent's own timer event then creates the city step, which must still see 30 and not the 3
    // set just before.
    country->TimerEvent();
    s.TimerEvent();
    ASSERT_EQ(m_live.size(), 1u);
    EXPECT_EQ((*m_live.begin())->m_maxMatches, 30);
    ASSERT_TRUE(RunToEnd());
}

// A descent whose steps are real search objects, each searching one session that frees itself in
// its cleanup, as an overlay search session does: each step's run must end that session once.
class Session : public qortest::FakeSearchDataset {
public:
    Session(Journal& journal, uint8 next) : FakeSearchDataset("session", &journal), m_next(next) {}
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override
    {
        // The base fills the item first, so the name and the mask set afterwards are the ones that
        // remain.
        FakeSearchDataset::FillItem(index, landmark, fields, distance);
        landmark.SetName(qorImpl::CString("found", -1));
        landmark.m_NextAddressDetailLevels = m_next;
    }
    void DoCleanup(const ISearchListener* run) override
    {
        // The base cleanup needs the object alive, so the delete comes last and nothing may touch
        // a member after it.
        FakeSearchDataset::DoCleanup(run);
        delete this;
    }

private:
    uint8 m_next;
};

class SessionStep : public qortest::FakeAtomicSearch {
public:
    SessionStep(Journal& journal, std::set<SessionStep*>& live, uint8 next) : m_live(live)
    {
        m_live.insert(this);
        m_session = new Session(journal, next);
        m_maps.push_back(m_session);
    }
    // The session is deleted here only if the step never reached Finished(). After that point the
    // run's cleanup has already freed it and m_session is a dead pointer.
    ~SessionStep() override
    {
        m_live.erase(this);
        if (!m_cleaned)
            delete m_session;
    }
    // The session gets its one result and is ended right after the launch, so the run has nothing
    // left to wait for when the step's timer comes.
    bool Search(const qor::IString& text, const qorImpl::CLandmark* parent, qor::EAddressDetailLevel& level) override
    {
        const bool launched = CAtomicSearchObj::Search(text, parent, level);
        m_session->m_results.push_back({1, 5});
        m_session->End();
        return launched;
    }
    void Finished() override
    {
        // Set before the base call, because the session deletes itself within that call and the
        // destructor must already know not to delete it again.
        m_cleaned = true; // the run's cleanup frees the session
        CAtomicSearchObj::Finished();
    }

private:
    std::set<SessionStep*>& m_live;
    Session* m_session;
    bool m_cleaned = false;
};

class SessionComposed : public CComposedSearchObj {
public:
    SessionComposed(Journal& journal, std::set<SessionStep*>& live, bool* deleted)
        : m_journal(journal), m_live(live), m_pDeleted(deleted)
    {
    }
    ~SessionComposed() override { *m_pDeleted = true; }
    // Same rule as in Composed: no second step while one is held. These steps run the real search
    // code, so each is initialized before it is handed to the descent.
    bool CreateAndInitAtomicObjects() override
    {
        if (m_pTask)
            return false;
        // The country's candidate leads to the city step, whose candidates are the results.
        SessionStep* step = new SessionStep(m_journal, m_live, m_steps++ == 0 ? 0x04 : 0);
        step->InitSearch();
        m_pTask = step;
        return true;
    }

private:
    Journal& m_journal;
    std::set<SessionStep*>& m_live;
    bool* m_pDeleted;
    // Counts the steps made so far. The first one gets mask 0x04 and leads on to the city; later
    // ones get 0, so their candidates lead nowhere further.
    int m_steps = 0;
};

TEST_F(ComposedSearch, StepsOverSelfFreeingSessionsEndEachSessionOnce)
{
    // These steps are of another type than the fixture's live set holds, so the test keeps its own
    // set and flag and repeats the tick loop with them.
    std::set<SessionStep*> live;
    bool deleted = false;
    SessionComposed* s = new SessionComposed(m_journal, live, &deleted);
    s->SetListener(IAtomicSearchObj::TListener(&m_listener));
    s->SetClientPreferences(&m_prefs, nullptr);
    s->ProvideAddressListForResults(*m_list);
    ASSERT_TRUE(s->Search(Address({{qor::AF_Country, "Ruritania"}, {qor::AF_City, "Strel"}})));
    for (int i = 0; i < 100 && !deleted; ++i) {
        s->TimerEvent();
        const std::vector<SessionStep*> steps(live.begin(), live.end());
        for (SessionStep* step : steps)
            if (live.count(step))
                step->TimerEvent();
    }
    // Everything left over is freed before the assertion below, which leaves the test at once on
    // failure. TearDown() knows nothing of these objects.
    if (!deleted)
        delete s;
    while (!live.empty())
        delete *live.begin();
    ASSERT_TRUE(deleted);
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
    // Both steps produce a candidate named "found". A single entry shows that only the city step's
    // candidate reached the result list.
    EXPECT_EQ(Names(), std::vector<std::string>{"found"});
    const auto starts = std::count(m_journal.begin(), m_journal.end(), "text session");
    EXPECT_EQ(starts, 2) << "a country and a city step";
    // The number of cleanups is compared with the number of starts: fewer would mean a session
    // left open, more would mean one ended twice.
    EXPECT_EQ(std::count(m_journal.begin(), m_journal.end(), "cleanup session"), starts);
}

} // namespace ComposedSearchObj_test
} // namespace
