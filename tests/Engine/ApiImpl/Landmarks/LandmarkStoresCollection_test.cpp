// The landmark stores collection over the map scheme of GenericCategoriesSupport.h, its map POI
// store and user stores of the test's folder: reads, adding and removing by store type, the
// generic categories fanned out to map POI categories, the listener, refused heap requests, and
// every borrowed store given back (checked after each test).
#include "GenericCategoriesSupport.h"

#include "support/CaptureLog.h"

#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>

namespace qortest {
namespace {

using Heard = std::vector<std::string>;
using qorImpl::CLandmarkStoresCollection;

// User store ids begin at 0x08000000 and so sort before kPoi, which the tests on the order of
// stores rely on.
constexpr int kPoi = 0x18000000, kGeneric = 0x40000000;
// A store's own categories are its rows from 1, plus 10000.

// Each call as "+<store>/<id> <name>" or "-...", "+null" for no category.
class HeardCategories : public CLandmarkStoresCollection::IListener {
public:
    // The category is turned into text during the call, so the recorder keeps no pointer to an
    // object it does not own.
    void ItemAdded(const qorImpl::CLandmarkCategory* c) override { heard.push_back("+" + Text(c)); }
    void ItemRemoved(const qorImpl::CLandmarkCategory* c) override { heard.push_back("-" + Text(c)); }
    static std::string Text(const qorImpl::CLandmarkCategory* c)
    {
        // Reached when a selected id is unknown to its store: the collection still reports the
        // change, but has no category to pass.
        if (c == nullptr)
            return "null";
        // The map POI store is written by name to keep expectations readable, as in "+poi/4 eng
        // poi4"; other stores appear with their decimal id.
        const std::string store = c->GetLandmarkStoreId() == kPoi ? "poi" : std::to_string(c->GetLandmarkStoreId());
        return store + "/" + std::to_string(c->GetId()) + " " + c->GetName().ConvertToString(0, -1);
    }
    Heard heard;
};

// Runs the collection against the stores of a manager and records what its listener hears. SetUp
// loads the map scheme before it makes the collection, UserStore registers further stores on
// demand, and Selected reads a selection back through the public calls. TearDown checks that no
// store is left in use, then drops the collection before the stores it worked with.
class StoresCollectionTest : public GenericCategoriesTest {
protected:
    void SetUp() override
    {
        GenericCategoriesTest::SetUp();
        Load();
        m_pStores = std::make_unique<CLandmarkStoresCollection>();
        m_pStores->SetListener(&m_Heard);
    }
    void TearDown() override
    {
        // Every store borrowed by the collection was given back.
        for (int i = 0; i < Manager().Count(); ++i)
            EXPECT_EQ(Manager().GetLandmarkStoreInfo(Manager().GetId(i))->get()->GetUseCount(), 0u)
                << Manager().GetId(i);
        m_pStores.reset();
        m_Users.clear();
        GenericCategoriesTest::TearDown();
    }
    // A registered user store with categories of these names: its id.
    int UserStore(const char16_t* name, std::vector<const char*> categories = {})
    {
        // The file is named after the first three characters, so "Trips" is kept in Tri.lmk. A
        // name needs at least three, and two stores of one test must differ within them.
        auto made = qorImpl::CLandmarkStore::Produce(WFile(std::string(name, name + 3) + ".lmk").c_str(), name, -1);
        EXPECT_EQ(made.second, 0);
        EXPECT_EQ(made.first->Init(true, nullptr), 0);
        for (const char* c : categories) {
            qorImpl::CLandmarkCategory category = Category(c);
            EXPECT_EQ(made.first->AddCategory(category), 0) << c;
        }
        EXPECT_EQ(Manager().AddLandmarkStore(made.first), 0);
        // Holds the store beyond its registration, so it stays alive when a test takes it out of
        // the manager.
        m_Users.push_back(made.first);
        // Read after Init, because a store has no id before that.
        return made.first->GetLandmarkStoreId();
    }
    CLandmarkStoresCollection& Stores() { return *m_pStores; }
    std::vector<int> Selected(int storeId)
    {
        std::vector<int> ids;
        // A store without an entry answers -11, so the loop does not run and the result is empty.
        // A store selected as a whole counts 0 and gives the same empty result; Contains tells the
        // two apart.
        for (int i = 0, n = Stores().GetCategoriesCount(storeId); i < n; ++i)
            ids.push_back(Stores().GetStoreCategoryId(storeId, i));
        return ids;
    }

    // Declared before the collection, which keeps a pointer to it, so that the listener is
    // destroyed later.
    HeardCategories m_Heard;
    std::unique_ptr<CLandmarkStoresCollection> m_pStores;
    std::vector<pz::shared_ptr<qorImpl::CLandmarkStore>> m_Users;
};

TEST_F(StoresCollectionTest, ReadsGoByAscendingStoreIdAndCategoryId)
{
    const int user = UserStore(u"Trips", {"Hotels"});
    // The ids go in as 100, 3, 40 and are read back as 3, 40, 100, so the order of adding is not
    // kept.
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 100), 0);
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 3), 0) << "the window widens downwards";
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 40), 0);
    ASSERT_EQ(Stores().AddStoreCategoryId(user, 10001), 0);
    ASSERT_EQ(Stores().AddAllStoreCategories(0x28000000), 0);

    EXPECT_EQ(Stores().GetStoresCount(), 3);
    // Ascending by number: 0x08... for the user store, then 0x18000000, then 0x28000000.
    const int ids[] = {user, kPoi, 0x28000000};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Stores().GetStoreId(i), ids[i]) << i;
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{3, 40, 100}));
    EXPECT_TRUE(Stores().Contains(kPoi, 100));
    // Id 4 lies between the selected 3 and 100 without being selected itself, so being within the
    // window is not enough.
    EXPECT_FALSE(Stores().Contains(kPoi, 4));
    EXPECT_FALSE(Stores().Contains(kPoi, 1000)) << "outside the window";
    // -11 means the store has no entry and -12 that the index is out of range. A whole store has
    // an entry but lists no categories, hence 0 instead of an error.
    const struct {
        const char* what;
        int answer, expected;
    } reads[] = {
        {"store id before the first", Stores().GetStoreId(-1), -12},
        {"store id at the count", Stores().GetStoreId(3), -12},
        {"count of a store without entry", Stores().GetCategoriesCount(0x08000001), -11},
        {"count of a whole store", Stores().GetCategoriesCount(0x28000000), 0},
        {"category of a store without entry", Stores().GetStoreCategoryId(0x08000001, 0), -11},
        {"category at the count", Stores().GetStoreCategoryId(kPoi, 3), -12},
        {"category before the first", Stores().GetStoreCategoryId(kPoi, -1), -12},
    };
    for (const auto& r : reads)
        EXPECT_EQ(r.answer, r.expected) << r.what;
}

TEST_F(StoresCollectionTest, AddingACategoryTellsTheStoresCategoryOnce)
{
    const int user = UserStore(u"Trips", {"Hotels"});
    // Captures the log so that the complaint about the negative id can be counted.
    ScopedCaptureLog log;
    EXPECT_EQ(Stores().AddStoreCategoryId(user, -3), -12);
    EXPECT_EQ(log.Matching("categoryId >= 0").size(), 1u);
    // The refused call must not leave an empty entry for the store behind.
    EXPECT_FALSE(Stores().Contains(user));
    EXPECT_EQ(Stores().AddStoreCategoryId(0x08000009, 10001), -11) << "not registered";
    EXPECT_FALSE(Stores().Contains(0x08000009));

    EXPECT_EQ(Stores().AddStoreCategoryId(user, 10001), 0);
    EXPECT_EQ(Stores().AddStoreCategoryId(user, 10001), -5);
    EXPECT_EQ(Stores().AddStoreCategoryId(user, 10007), 0) << "added though the store does not know it";
    EXPECT_EQ(Stores().AddStoreCategoryId(kPoi, 4), 0);
    EXPECT_EQ(Stores().AddStoreCategoryId(user, 1001), 0) << "a user store's generic category";
    // Five calls, four messages: the repeated 10001 answered -5 and told nobody. The unknown 10007
    // is heard as null, and the generic 1001 under the id of the user store.
    EXPECT_EQ(m_Heard.heard, (Heard{"+" + std::to_string(user) + "/10001 Hotels", "+null", "+poi/4 eng poi4",
                                    "+" + std::to_string(user) + "/1001 eng Fuel"}));
    EXPECT_EQ(Selected(user), (std::vector<int>{1001, 10001, 10007}));
}

TEST_F(StoresCollectionTest, AGenericCategorySelectsItsPoiCategoriesInListOrder)
{
    Load({false, false, true, true, /*spare*/ true});
    // The list of 1000 is 2, then 0. The listener hears that order, while Selected gives the ids
    // sorted.
    EXPECT_EQ(Stores().AddStoreCategoryId(kGeneric, 1000), 0);
    EXPECT_EQ(m_Heard.heard, (Heard{"+poi/2 eng poi2", "+poi/0 eng poi0"}));
    EXPECT_FALSE(Stores().Contains(kGeneric)) << "selected in the map POI store's entry";
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{0, 2}));
    // A generic category counts as contained when all POI categories of its list are selected.
    // With an empty list nothing can be missing, so 1002 is contained before it was ever added.
    EXPECT_TRUE(Stores().Contains(kGeneric, 1000));
    EXPECT_TRUE(Stores().Contains(kGeneric, 1002)) << "an empty list counts as contained";
    EXPECT_FALSE(Stores().Contains(kGeneric, 1004)) << "no list";
    EXPECT_FALSE(Stores().Contains(kGeneric, 1003));
    EXPECT_EQ(Stores().AddStoreCategoryId(kGeneric, 1004), 0) << "no list: nothing to add";
    EXPECT_EQ(Stores().AddStoreCategoryId(kGeneric, 1002), 0) << "an empty list";

    // A first POI category already selected stops the loop before the others.
    m_Heard.heard.clear();
    ASSERT_EQ(Stores().RemoveStoreCategoryId(kPoi, 0), 0);
    EXPECT_FALSE(Stores().Contains(kGeneric, 1000)) << "one of its POI categories is not selected";
    // POI 2 is still selected and stands first in the list, so the call ends there with -5 and
    // does not bring back 0.
    EXPECT_EQ(Stores().AddStoreCategoryId(kGeneric, 1000), -5);
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{2}));
    EXPECT_EQ(m_Heard.heard, Heard{"-poi/0 eng poi0"});
}

TEST_F(StoresCollectionTest, AListGoesOnOverCategoriesAlreadySelected)
{
    CLandmarkStorage::TCategoryList list;
    // One id that will already be selected (1), one invalid id (-1), and a valid id behind it (2)
    // that shows whether the loop went on.
    for (int id : {3, 1, 5, -1, 2}) {
        qorImpl::CLandmarkCategory c;
        c.m_nId = id;
        list.AppendItem(c);
    }
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 1), 0);
    // 3 is added, 1 is skipped as known, 5 is added, and -1 ends the call. What was added before
    // the failure stays, and 2 is not reached.
    EXPECT_EQ(Stores().AddStoreCategoryList(kPoi, list), -12) << "the negative id stops it";
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{1, 3, 5}));
    // Index 3 is the negative id. The rest now runs through, and ids already selected do not turn
    // the result into -5 as they would in a single addition.
    list.RemoveItem(3);
    EXPECT_EQ(Stores().AddStoreCategoryList(kPoi, list), 0);
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{1, 2, 3, 5}));
}

TEST_F(StoresCollectionTest, AllCategoriesOfAStoreByItsType)
{
    const int user = UserStore(u"Trips", {"Hotels", "Camps"});
    // These stores are selected as a whole: the entry exists but holds no category ids, so
    // Contains is true for the store and false for a category. Adding one again answers 0, not -5.
    for (int whole : {0x10000000, 0x20000000, 0x28000000}) {
        EXPECT_EQ(Stores().AddAllStoreCategories(whole), 0) << whole;
        EXPECT_EQ(Stores().AddAllStoreCategories(whole), 0) << "the entry is kept: " << whole;
        EXPECT_TRUE(Stores().Contains(whole));
        EXPECT_EQ(Stores().GetCategoriesCount(whole), 0);
        EXPECT_FALSE(Stores().Contains(whole, 0));
    }
    EXPECT_TRUE(m_Heard.heard.empty()) << "whole stores tell nobody";

    EXPECT_EQ(Stores().AddAllStoreCategories(user), 0);
    EXPECT_EQ(Selected(user), (std::vector<int>{1000, 1001, 1002, 10001, 10002})) << "generic ones first";
    EXPECT_EQ(Stores().AddAllStoreCategories(0x08000009), -11);

    // An already selected POI category does not stop the other generic categories.
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 2), 0);
    // POI 2 stops the list of 1000 before its 0, yet the lists of the other generic categories
    // still bring in 1, 3, 4 and 5, and the call answers 0.
    EXPECT_EQ(Stores().AddAllStoreCategories(kGeneric), 0);
    EXPECT_EQ(Selected(kPoi), (std::vector<int>{1, 2, 3, 4, 5})) << "0 came after 2 in its list";
    EXPECT_FALSE(Stores().ContainsAllPOICategs());
    // Selecting the POI store itself does not go through the generic lists, so it also fills in
    // the missing 0.
    EXPECT_EQ(Stores().AddAllStoreCategories(kPoi), 0);
    EXPECT_TRUE(Stores().ContainsAllPOICategs());
}

TEST_F(StoresCollectionTest, AUserStoreWithoutCategoriesGetsNoEntry)
{
    // Without generic categories in the scheme a user store has nothing but its own to select, and
    // this one has none.
    Load({false, false, true, /*generics*/ false});
    const int user = UserStore(u"Empty");
    EXPECT_EQ(Stores().AddAllStoreCategories(user), 0);
    // Success with nothing added must not create an entry, or the store would look as if it had
    // been selected.
    EXPECT_FALSE(Stores().Contains(user));
    EXPECT_EQ(Stores().AddAllStoreCategories(kGeneric), 0) << "no generic category to add";
    EXPECT_EQ(Stores().GetStoresCount(), 0);
}

TEST_F(StoresCollectionTest, RemovalByStoreType)
{
    const int user = UserStore(u"Trips", {"Hotels"});
    ASSERT_EQ(Stores().AddStoreCategoryId(user, 10001), 0);
    // The store does not know 10004, so its removal is heard as null, just like its addition.
    ASSERT_EQ(Stores().AddStoreCategoryId(user, 10004), 0);
    m_Heard.heard.clear();
    EXPECT_EQ(Stores().RemoveStoreCategoryId(user, 10004), 0);
    EXPECT_EQ(Stores().RemoveStoreCategoryId(user, 10004), -11);
    EXPECT_EQ(Stores().RemoveStoreCategoryId(user, 10001), 0);
    EXPECT_FALSE(Stores().Contains(user)) << "the last category took the entry";
    EXPECT_EQ(m_Heard.heard, (Heard{"-null", "-" + std::to_string(user) + "/10001 Hotels"}));

    // Generic: every POI category of the list, 0 when one of them went.
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 0), 0);
    // Of the list 2, 0 just 0 is selected. One removal is enough for the answer 0; the second call
    // finds none left and answers -11.
    EXPECT_EQ(Stores().RemoveStoreCategoryId(kGeneric, 1000), 0);
    EXPECT_EQ(Stores().RemoveStoreCategoryId(kGeneric, 1000), -11);
    EXPECT_EQ(Stores().RemoveStoreCategoryId(kGeneric, 1009), -11) << "no list";
    ASSERT_EQ(Stores().AddAllStoreCategories(kGeneric), 0);
    EXPECT_EQ(Stores().RemoveAllStoreCategories(kGeneric), 0);
    EXPECT_FALSE(Stores().Contains(kPoi));

    // The map POI store's removal tells every POI category of the scheme, selected or not.
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 4), 0);
    m_Heard.heard.clear();
    EXPECT_EQ(Stores().RemoveAllStoreCategories(kPoi), 0);
    // One POI category was selected, but all six of the scheme, 0 to 5, are reported as removed. A
    // listener must cope with removals of categories it was not told about.
    EXPECT_EQ(m_Heard.heard.size(), 6u);
    EXPECT_EQ(m_Heard.heard.front(), "-poi/0 eng poi0");
    EXPECT_EQ(Stores().RemoveAllStoreCategories(kPoi), -11);

    ASSERT_EQ(Stores().AddAllStoreCategories(0x20000000), 0);
    m_Heard.heard.clear();
    // Whole stores leave as silently as they came.
    EXPECT_EQ(Stores().RemoveAllStoreCategories(0x20000000), 0);
    EXPECT_EQ(Stores().RemoveAllStoreCategories(0x20000000), -11);
    EXPECT_EQ(Stores().RemoveStoreCategoryId(0x20000000, 0), -11);
    EXPECT_TRUE(m_Heard.heard.empty());
}

TEST_F(StoresCollectionTest, RemoveAllEmptiesAlsoEntriesOfStoresGoneFromTheManager)
{
    // Both stores number their own rows, so 10001 names a different category in each.
    const int kept = UserStore(u"Kept", {"A"}), gone = UserStore(u"Gone", {"B"});
    ASSERT_EQ(Stores().AddStoreCategoryId(kept, 10001), 0);
    ASSERT_EQ(Stores().AddStoreCategoryId(gone, 10001), 0);
    ASSERT_EQ(Stores().AddAllStoreCategories(0x10000000), 0);
    // Leaves the entry in the collection while the manager no longer finds its store.
    ASSERT_TRUE(Manager().UnregisterLandmarkStore(Manager().GetLandmarkStoreInfo(gone)->get()));
    // Removal by store needs the store itself, so it fails here; RemoveAll below clears the entry
    // all the same.
    EXPECT_EQ(Stores().RemoveAllStoreCategories(gone), -11) << "the entry stays";
    m_Heard.heard.clear();
    Stores().RemoveAll();
    EXPECT_EQ(Stores().GetStoresCount(), 0);
    // The kept store tells its categories (the generic ones first); the gone one nothing.
    EXPECT_EQ(m_Heard.heard.size(), 4u);
    EXPECT_EQ(m_Heard.heard.back(), "-" + std::to_string(kept) + "/10001 A");
    // The emptied collection let go of all its memory and takes entries again.
    EXPECT_EQ(Stores().AddStoreCategoryId(kPoi, 1), 0);
    EXPECT_EQ(Selected(kPoi), std::vector<int>{1});
}

TEST_F(StoresCollectionTest, ARefusedHeapRequestAddsNothingAndTellsNobody)
{
    // A new entry (id 5 in an empty collection) and a window widened for id 200 beside id 3.
    for (const bool existing : {false, true}) {
        const int id = existing ? 200 : 5;
        SCOPED_TRACE(id);
        // Repeats the addition with heap requests refused, so that the call can fail at different
        // points. Rounds that still succeed take the branch for result 0.
        for (RefusalSweep sweep; sweep.Next();) {
            // Brings the collection back to the same start, so that the rounds stay comparable.
            Stores().RemoveAll();
            if (existing) {
                ASSERT_EQ(Stores().AddStoreCategoryId(kPoi, 3), 0);
            }
            m_Heard.heard.clear();
            int result;
            {
                // Lives just for this one call. The checks after the block allocate memory
                // themselves and must not be refused.
                auto refusing = sweep.Refusing();
                result = Stores().AddStoreCategoryId(kPoi, id);
            }
            if (result == 0) {
                EXPECT_TRUE(Stores().Contains(kPoi, id));
                EXPECT_EQ(m_Heard.heard.size(), 1u);
                continue;
            }
            // A refused request comes back as a result code, and the selection has to look as it
            // did before the call.
            EXPECT_EQ(result, -14);
            EXPECT_TRUE(m_Heard.heard.empty());
            EXPECT_FALSE(Stores().Contains(kPoi, id));
            EXPECT_EQ(Stores().Contains(kPoi), existing) << "an entry made by the call goes again";
            // In the widening case id 3 must survive as the single category. In the empty case the
            // entry is gone again, so the count answers -11 and not 0.
            EXPECT_EQ(Stores().GetCategoriesCount(kPoi), existing ? 1 : -11);
        }
    }
}

} // namespace
} // namespace qortest
