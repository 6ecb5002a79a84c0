// The search object over the installed maps, on scripted location engines: the map dataset it
// registers, the progress it reports from the dataset's run and the abort when the maps change.
#include "Engine/Searching/SearchModelFixture.h"
#include "support/AssertionLines.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/FakeSearchStores.h"
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SearchPreferencesImpl.h>
#include <Engine/Searching/AtomicOfflineSearchObj.h>
#include <Engine/Searching/OfflineMapLocationsSearchModel.h>
#include <Engine/Searching/Search.h>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace AtomicOfflineSearchObj_test {

using qortest::ScriptedEngine;
using TLandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;

class Recorder : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    int getNotifyProgressInterval() const override { return 0; }
    void notifyProgress(int progress) override { m_progress.push_back(progress); }
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_progress;
    std::vector<int> m_results;
};

// The offline dataset with its progress set by the test.
class SteppedModel : public COfflineMapLocationsSearchModel {
public:
    using COfflineMapLocationsSearchModel::COfflineMapLocationsSearchModel;
    void SetPos(int pos) { m_progress.m_pos = pos; }
};

class OfflineSearch : public CAtomicOfflineSearchObj {
public:
    explicit OfflineSearch(bool* deleted) : m_pDeleted(deleted) {}
    ~OfflineSearch() override { *m_pDeleted = true; }
    SteppedModel* Model() const { return static_cast<SteppedModel*>(const_cast<COfflineMapLocationsSearchModel*>(GetMapDataset())); }

protected:
    COfflineMapLocationsSearchModel* ProduceMapDataset() override { return new SteppedModel(m_SearchInput); }

private:
    bool* m_pDeleted;
};

class AtomicOfflineSearch : public qortest::SearchModelTest {
protected:
    void SetUp() override
    {
        SearchModelTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_list = new TLandmarkList();
        m_prefs.SetSearchAddresses(true);
        m_prefs.SetSearchMapPOIs(true);
        m_prefs.SetReferencePoint(qorImpl::CCoordinates(10.0, 20.0, 0));
        // The engine's run holds until the test lets it go or the run is aborted.
        ScriptedEngine::Script().run = [this](ScriptedEngine& e) {
            m_running = true;
            while (!m_release && !e.IsAborted())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
    }
    void TearDown() override
    {
        m_release = true;
        if (!m_deleted)
            delete m_search;
        m_list->Release();
        // The preferences' landmark stores live on the platform's heap: emptied while it runs.
        static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores()).RemoveAll();
        m_registry.reset();
        SearchModelTest::TearDown();
    }
    // A search object with the preferences, the list and, when withListener, the recorder;
    // its timer is stepped by the test.
    OfflineSearch& Make(bool withListener = true, const qor::ILandmarkStoreManager* stores = nullptr)
    {
        m_deleted = false;
        m_search = new OfflineSearch(&m_deleted);
        EXPECT_TRUE(m_search->InitSearch());
        if (withListener)
            m_search->SetListener(IAtomicSearchObj::TListener(&m_listener));
        m_search->SetClientPreferences(&m_prefs, stores);
        m_search->ProvideAddressListForResults(*m_list);
        return *m_search;
    }
    bool RunToEnd()
    {
        return qortest::Eventually([&] {
            if (!m_deleted)
                m_search->TimerEvent();
            return m_deleted;
        });
    }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    qorImpl::CSearchPreferences m_prefs;
    TLandmarkList* m_list = nullptr;
    Recorder m_listener;
    OfflineSearch* m_search = nullptr;
    bool m_deleted = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_release{false};
};

TEST_F(AtomicOfflineSearch, TheMapDatasetComesFirstAndOnlyForMapResults)
{
    OfflineSearch& s = Make();
    EXPECT_EQ(s.GetProgressStep(), -1);
    EXPECT_EQ(s.GetLastProgress(), -1);
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    EXPECT_EQ(s.GetLastError(), 0);
    ASSERT_NE(s.Model(), nullptr);
    EXPECT_EQ(s.GetProgressStep(), 1);
    EXPECT_FALSE(s.IsOnline());
    EXPECT_TRUE(s.NewSearchOnlineData(nullptr, 0));

    // A second dataset on the same object is refused with the assertion, the first stays.
    const COfflineMapLocationsSearchModel* first = s.GetMapDataset();
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(s.RegisterSearchablesAsNeeded());
        const std::vector<std::string> asserted = qortest::AssertionLines(log);
        ASSERT_EQ(asserted.size(), 1u);
        EXPECT_NE(asserted[0].find("nullptr == m_pOfflineMapLocationsSearchModel"), std::string::npos);
    }
    EXPECT_EQ(s.GetMapDataset(), first);
    m_release = true;
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{0});

    // Without addresses and map POIs there is no map dataset and nothing else to search.
    m_prefs.SetSearchAddresses(false);
    m_prefs.SetSearchMapPOIs(false);
    OfflineSearch& none = Make();
    ASSERT_TRUE(none.Search(qorImpl::CString("cafe", -1)));
    EXPECT_EQ(none.GetMapDataset(), nullptr);
    EXPECT_EQ(none.GetLastError(), -15);
}

TEST_F(AtomicOfflineSearch, TheMapDatasetRunsBeforeTheStoresRegisteredFirst)
{
    qortest::SearchableStore store("store", nullptr);
    qortest::StoreManager stores;
    stores.m_stores = {{0x08000001, &store}};
    m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&stores));
    ASSERT_EQ(static_cast<qorImpl::CLandmarkStoresCollection&>(m_prefs.LandmarkStores())
                  .AddStoreCategoryId(0x08000001, qortest::SearchableStore::kCategory),
              0);
    m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
    OfflineSearch& s = Make(true, &stores);
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_NE(s.GetSearch(), nullptr);
    const auto& order = s.GetSearch()->GetSearchables();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], static_cast<const ISearchLocationDataset*>(s.GetMapDataset()));
    EXPECT_EQ(order[1], store.SearchDataset());
    m_release = true;
    EXPECT_TRUE(RunToEnd());
}

TEST_F(AtomicOfflineSearch, ProgressRisesOncePerTickAndTheEndIsAlwaysTold)
{
    OfflineSearch& s = Make();
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_running.load(); }));
    // The engine's range is 100: positions are percentages.
    std::vector<int> taken;
    for (int pos : {0, 0, 1, 3, 3, 2, 50, 100, 100}) {
        s.Model()->SetPos(pos);
        s.TimerEvent();
        taken.push_back(s.GetLastProgress());
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 0, 1, 3, 3, 3, 50, 100, 100}));
    // The listener wrapper passes each new value once (0 is its starting value).
    EXPECT_EQ(m_listener.m_progress, (std::vector<int>{1, 3, 50, 100}));
    m_release = true;
    EXPECT_TRUE(RunToEnd());
}

TEST_F(AtomicOfflineSearch, NoProgressWithoutAListenerOrADataset)
{
    OfflineSearch& s = Make(false);
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_running.load(); }));
    s.Model()->SetPos(40);
    s.TimerEvent();
    EXPECT_EQ(s.GetLastProgress(), -1);
    m_release = true;
    EXPECT_TRUE(RunToEnd());

    // A run over a landmark store alone has no map dataset to report on.
    m_prefs.SetSearchAddresses(false);
    m_prefs.SetSearchMapPOIs(false);
    OfflineSearch& bare = Make();
    bare.DoCustomUpdate();
    EXPECT_EQ(bare.GetLastProgress(), -1);
    EXPECT_TRUE(m_listener.m_progress.empty());
}

TEST_F(AtomicOfflineSearch, AMapUpdateFromTheReaderThreadAbortsAtTheNextTick)
{
    OfflineSearch& s = Make();
    ASSERT_TRUE(s.Search(qorImpl::CString("cafe", -1)));
    ASSERT_TRUE(qortest::Eventually([&] { return m_running.load(); }));
    std::thread reader([&] { s.MapUpdated(DBReader::IUpdateListener::eUpdMapAdding); });
    reader.join();
    // Only recorded on the reader's thread: the run goes on until the API thread's tick.
    EXPECT_EQ(s.GetLastError(), 0);
    EXPECT_TRUE(RunToEnd());
    EXPECT_EQ(m_listener.m_results, std::vector<int>{-37});
}

TEST_F(AtomicOfflineSearch, AMapUpdateWithoutARunOnlyAsserts)
{
    OfflineSearch& s = Make();
    s.MapUpdated(DBReader::IUpdateListener::eUpdRefreshed);
    qortest::ScopedCaptureLog log;
    s.Update();
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_EQ(s.GetLastError(), 0);
    // Recorded once: the next step has nothing to abort.
    s.Update();
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
}

} // namespace AtomicOfflineSearchObj_test
} // namespace
