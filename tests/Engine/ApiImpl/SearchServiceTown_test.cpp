// Searches end to end through the API's search service over a town written by the map writer and
// opened as the SDK's map database: the service's objects, the shared search worker and the
// offline engine's keyword pass, index search and reading over the town's split keyword tables,
// and the landmarks the results become. The test thread is the API thread and ticks the main
// timer, which runs the search objects' timers.
#include "Engine/ApiImpl/SearchServiceDriving.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchStores.h"
#include "support/SampleCountriesScope.h"
#include "support/SearchTownMap.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SearchServiceTown_test {

using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using TListener = qor::Listener<qor::IProgressListener>;

class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_results;
};

class TownService : public qortest::FakeSdkTest {
protected:
    const int kMapPois = qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapPois);

    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_countries = std::make_unique<qortest::ScopedSampleCountries>();
        ASSERT_TRUE(m_countries->Loaded());
        qortest::ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        ASSERT_NE(m_registry->UseOnlineServices(), nullptr);
        m_town = std::make_unique<qortest::LocationRecordsMap>(qortest::ELocRecordForm::eCompactArea, 0, true, true);
        ASSERT_TRUE(m_town->IsValid());
        ASSERT_FALSE(qortest::WriteSearchTown(*m_town, qortest::TownPlaces(), true).empty());
        ASSERT_TRUE(m_town->Publish());
        m_world = pz::make_shared<CWorldMapDB>();
        ASSERT_TRUE(m_world->DBReader::CDBReader::Create(m_town->WorldMapPath().c_str(), nullptr));
        ASSERT_TRUE(m_world->DBReader::CDBReader::Open(m_town->ZoneFolder().c_str()));
        ASSERT_EQ(m_world->LocHeaders(), 1u);
        m_registry->m_pWorldMap = m_world;
        m_timer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_timer, nullptr);
        m_service = qorImpl::SDK::GetSearchService();
        ASSERT_NE(m_service, nullptr);
        m_list = new TLandmarkList();
        const pz::Envelope<int> tile = m_town->NodeEnvelope();
        m_prefs.SetSearchAddresses(false);
        m_prefs.SetSearchMapPOIs(true);
        m_prefs.SetSearchOnlyOnboard(true);
        // The map's points of interest of the town's categories: the map's store gives the request
        // its categories only.
        m_stores.m_stores[kMapPois] = &m_mapPois;
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&m_stores));
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(tile.bottom / 3200000.0, tile.left / 3200000.0, 0));
    }
    void TearDown() override
    {
        IAtomicSearchObj::ReleaseStaticData();
        if (m_list)
            m_list->Release();
        // The preferences' landmark stores live on the platform's heap: emptied while it runs.
        static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores()).RemoveAll();
        m_registry.reset();
        m_world.reset();
        m_town.reset();
        m_countries.reset();
        FakeSdkTest::TearDown();
    }
    int Text(const char* text)
    {
        return m_service->Search(*m_list, TListener(&m_listener), qorImpl::CString(text, -1), nullptr, m_prefs);
    }
    bool RunToEnd() { return qortest::RunSearchesToEnd(*m_timer); }
    // The landmarks' names, "|" between; without their administrative part (" [...]") unless
    // whole.
    std::string Names(bool whole = false) const
    {
        std::string out;
        for (const std::string& name : qortest::LandmarkNames(*m_list))
            out += (out.empty() ? "" : "|") + (whole ? name : name.substr(0, name.find(" [")));
        return out;
    }

    // The country names of the results' addresses.
    std::unique_ptr<qortest::ScopedSampleCountries> m_countries;
    std::vector<std::string> m_journal;
    qortest::SearchableStore m_mapPois{"map pois", &m_journal, 3};
    qortest::StoreManager m_stores;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::LocationRecordsMap> m_town;
    pz::shared_ptr<CWorldMapDB> m_world;
    pz::MultiTimer* m_timer = nullptr;
    qorImpl::CSearchService* m_service = nullptr;
    qorImpl::CSearchPreferences m_prefs;
    TLandmarkList* m_list = nullptr;
    Recorder m_listener;
};

// The offline run's list as the service hands it over: the town, its district, then the points of
// interest of the request's categories by distance, cut to the request's maximum; each search
// completes once.
TEST_F(TownService, TextSearchesListTheTownsPlacesAndCompleteOnce)
{
    const struct {
        const char* text;
        std::vector<int> categories;
        int maxMatches;
        const char* names;
    } cases[] = {
        {"quellbach", {3, 5, 7, 18}, 15, "Quellbach|Quellbach Nord|Hotel Quellbach|Museum Quellbach|Bahnhof Quellbach"},
        {"quellbach", {5, 18}, 15, "Quellbach|Quellbach Nord|Hotel Quellbach|Bahnhof Quellbach"},
        {"quellbach", {3, 5, 7, 18}, 3, "Quellbach|Quellbach Nord|Hotel Quellbach"},
        {"HOTEL", {3, 5, 7, 18}, 15, "Hotel Quellbach|Hotel zur Post"},
        {"cafe markt", {3, 5, 7, 18}, 15, "Café am Markt"},
        {"Muehlental", {3, 5, 7, 18}, 15, "Mühlental"},
        {"nirgendwo", {3, 5, 7, 18}, 15, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " max " + std::to_string(c.maxMatches));
        auto& stores = static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores());
        stores.RemoveAllStoreCategories(kMapPois);
        for (int category : c.categories)
            ASSERT_EQ(stores.AddStoreCategoryId(kMapPois, category), 0);
        m_prefs.SetMaxMatches(c.maxMatches);
        m_list->RemoveAll();
        m_listener.m_results.clear();
        ASSERT_EQ(Text(c.text), 0);
        EXPECT_TRUE(m_listener.m_results.empty()) << "the call returns before the search runs";
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
        EXPECT_EQ(Names(), c.names);
    }
}

// The guided steps below the country item: the address search of the country's localities, then
// of the town's streets, then of a street's house numbers and of the streets that cross it; the
// results carry the guided variables of their level from the landmark conversion.
TEST_F(TownService, AnAddressDescentFindsTheTownBelowItsCountryAndItsStreet)
{
    m_service->Preferences().SetSearchOnlyOnboard(true);
    qor::ILandmark* germany = m_service->GetCountryLevelItem(qorImpl::CString("DEU", 3));
    ASSERT_NE(germany, nullptr);
    const qorImpl::CString text("quellbach", -1);
    ASSERT_EQ(m_service->Search(*m_list, germany, &text, qor::EAddressDetailLevel_City, TListener(&m_listener)), 0);
    germany->Release();
    EXPECT_TRUE(m_listener.m_results.empty()) << "the call returns before the search runs";
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
    // The localities of the country that hold the word, named without their administrative part;
    // no point of interest.
    ASSERT_EQ(Names(true), "Quellbach|Quellbach Nord");
    const auto* town = static_cast<const qorImpl::CLandmark*>(m_list->GetItem(0));
    EXPECT_EQ(town->GetCustomHexVar(u"XQ_ESD", u"XQ_ML"), int(TSearchInput::eLevelCity));
    EXPECT_EQ(m_service->GetAddressDetailLevel(town), qor::EAddressDetailLevel_City);

    // The step below the town: its streets. The town's guided variables are those the records'
    // reading leaves (country and area id 0), so its streets are those of the place key of area 0.
    EXPECT_EQ(town->GetCustomHexVar(u"XQ_ESD", u"XQ_MA"), 0);
    TLandmarkList* streets = new TLandmarkList();
    Recorder heard;
    const qorImpl::CString street("Muehlweg", -1);
    ASSERT_EQ(m_service->Search(*streets, town, &street, qor::EAddressDetailLevel_Street, TListener(&heard)), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(heard.m_results, std::vector<int>{0});
    EXPECT_EQ(qortest::LandmarkNames(*streets), std::vector<std::string>{"Mühlweg"});
    if (streets->GetCount() == 1) {
        const qor::ILandmark* mill = streets->GetItem(0);
        EXPECT_EQ(m_service->GetAddressDetailLevel(mill), qor::EAddressDetailLevel_Street);
        // The houses of the street whose numbers start with the typed one; a typed number that no
        // house carries exactly is estimated on the street (the guided search estimates) before
        // those that start with it.
        const struct {
            const char* typed;
            std::vector<std::string> names;
        } houseSteps[] = {{"", {"<2> Mühlweg", "<4> Mühlweg", "<13> Mühlweg"}},
                          {"1", {"<1> Mühlweg", "<13> Mühlweg"}},
                          {"4", {"<4> Mühlweg"}}};
        for (const auto& step : houseSteps) {
            SCOPED_TRACE(std::string("house ") + step.typed);
            TLandmarkList* houses = new TLandmarkList();
            Recorder told;
            const qorImpl::CString number(step.typed, -1);
            ASSERT_EQ(
                m_service->Search(*houses, mill, &number, qor::EAddressDetailLevel_HouseNumber, TListener(&told)), 0);
            ASSERT_TRUE(RunToEnd());
            EXPECT_EQ(told.m_results, std::vector<int>{0});
            EXPECT_EQ(qortest::LandmarkNames(*houses), step.names);
            for (int i = 0; i < houses->GetCount(); ++i)
                EXPECT_EQ(m_service->GetAddressDetailLevel(houses->GetItem(i)), qor::EAddressDetailLevel_HouseNumber);
            houses->Release();
        }
    }
    streets->Release();

    // The street drawn by links: below it the streets that cross it.
    TLandmarkList* drawn = new TLandmarkList();
    Recorder found;
    const qorImpl::CString bach("bachgasse", -1);
    ASSERT_EQ(m_service->Search(*drawn, town, &bach, qor::EAddressDetailLevel_Street, TListener(&found)), 0);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(found.m_results, std::vector<int>{0});
    ASSERT_EQ(qortest::LandmarkNames(*drawn), std::vector<std::string>{"Bachgasse"});
    // The streets met along its links, each once; a typed name keeps those it starts.
    const struct {
        const char* typed;
        std::vector<std::string> names;
    } crossingSteps[] = {{"", {"Kirchgasse", "Schulweg"}}, {"schul", {"Schulweg"}}, {"markt", {}}};
    for (const auto& step : crossingSteps) {
        SCOPED_TRACE(std::string("crossing ") + step.typed);
        TLandmarkList* crossings = new TLandmarkList();
        Recorder told;
        const qorImpl::CString name(step.typed, -1);
        ASSERT_EQ(m_service->Search(*crossings, drawn->GetItem(0), &name, qor::EAddressDetailLevel_Crossing,
                                    TListener(&told)),
                  0);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(told.m_results, std::vector<int>{0});
        EXPECT_EQ(qortest::LandmarkNames(*crossings), step.names);
        crossings->Release();
    }
    drawn->Release();

    // A village the word does not name stays out; a word of none gives nothing.
    const struct {
        const char* text;
        const char* names;
    } more[] = {{"oberquell", "Oberquell"}, {"hotel", ""}, {"nirgendwo", ""}};
    for (const auto& c : more) {
        SCOPED_TRACE(c.text);
        m_list->RemoveAll();
        m_listener.m_results.clear();
        germany = m_service->GetCountryLevelItem(qorImpl::CString("DEU", 3));
        ASSERT_NE(germany, nullptr);
        const qorImpl::CString word(c.text, -1);
        ASSERT_EQ(m_service->Search(*m_list, germany, &word, qor::EAddressDetailLevel_City, TListener(&m_listener)), 0);
        germany->Release();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_listener.m_results, std::vector<int>{0});
        EXPECT_EQ(Names(), c.names);
    }
}

} // namespace SearchServiceTown_test
} // namespace
