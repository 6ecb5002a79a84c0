// The path loop display over a landmark store manager kept in memory: the split points of a
// track become numbered landmarks of the loop store, which the view shows until it is hidden.
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LentLandmarkStore.h"
#include "support/MapViewFixture.h"
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewPathLoops_test {

namespace {

using Journal = std::vector<std::string>;
using CoordinatesList = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;

// A plain copy of what AddLandmark was given, so the tests can check it after the caller's
// landmark is gone.
struct Kept {
    int id = 0;
    std::u16string name;
    pz::Vec2<int> position;
    int icon = 0;
    int storeIdWhenAdded = 0;
};

// One store of the manager: its landmarks and, in the shared journal, every edit in order.
class MemoryStore : public qorImpl::CLandmarkStore {
public:
    MemoryStore(int id, std::u16string name, Journal* journal)
        : qorImpl::CLandmarkStore(u"", name.c_str(), -1), m_id(id), m_name(std::move(name)), m_journal(journal)
    {
    }
    int StartFastUpdateMode() override { return Note("start"), 0; }
    // The flag is written as 0 or 1, so "stop 0" in the journal is a stop that keeps the edits.
    int StopFastUpdateMode(bool discard) override { return Note("stop " + std::to_string(discard)), 0; }
    int GetLandmarks(qor::IList<qor::ILandmark>& list, int categoryId) override
    {
        Note("list " + std::to_string(categoryId));
        for (const Kept& kept : m_landmarks)
            static_cast<qorImpl::CLandmark*>(list.AppendItem())->m_nLandmarkId = kept.id;
        // The items carry an id and nothing else, which is enough for a caller that lists
        // landmarks in order to remove them.
        return 0;
    }
    // The attempt is noted before the search, so the journal also shows a removal that ends in
    // -11. The loop returns right after the erase because the iterator is no longer valid then.
    int RemoveLandmark(int landmarkId) override
    {
        Note("remove " + std::to_string(landmarkId));
        for (auto it = m_landmarks.begin(); it != m_landmarks.end(); ++it)
            if (it->id == landmarkId) {
                m_landmarks.erase(it);
                return 0;
            }
        return -11;
    }
    int AddLandmark(qor::ILandmark& api, int categoryId) override
    {
        const qorImpl::CLandmark& landmark = static_cast<const qorImpl::CLandmark&>(api);
        Note("add " + std::to_string(categoryId));
        Kept kept;
        // Ids count up from 100 and are not given out again after a removal, so landmarks of a
        // first and a second run can be told apart in the journal.
        kept.id = m_nextId++;
        kept.name.assign(landmark.GetName().GetString(), landmark.GetName().GetLength());
        kept.position = landmark.GetPosition();
        kept.icon = landmark.GetIcon().GetUid();
        // This is the store id the landmark itself reports at the moment it is handed over, not
        // the id of this store; ExpectSplitShown expects -1.
        kept.storeIdWhenAdded = api.GetLandmarkStoreId();
        m_landmarks.push_back(kept);
        return 0;
    }
    // As a user store does, it lists the map's generic categories (here the one kGeneric).
    int GetCategories(qor::IList<qor::ILandmarkCategory>& list) override
    {
        // Neither category method writes to the journal, so the tests can compare the journal with
        // edits alone even when the view asks for the categories.
        return list.AppendItem(qortest::CategoryOf(kGeneric, m_id));
    }
    int GetCategoryById(qor::ILandmarkCategory& out, int id) override
    {
        return id == kGeneric ? out.Assign(qortest::CategoryOf(id, m_id)) : -11;
    }
    // The store id goes in front of each entry, because the stores share one journal and a test
    // has to see which of them was edited.
    void Note(const std::string& what) const { m_journal->push_back(std::to_string(m_id) + ": " + what); }

    static constexpr int kGeneric = 1000;
    const int m_id;
    const std::u16string m_name;
    std::vector<Kept> m_landmarks;
    int m_nextId = 100;

private:
    Journal* m_journal;
};

// The stores are owned in a map by id, while m_order keeps the order in which they were put, since
// GetId answers by position. Both have to change together.
class MemoryStores : public qorImpl::CLandmarkStoreMgr {
public:
    explicit MemoryStores(Journal* journal) : m_journal(journal) {}
    MemoryStore& Put(int id, const std::u16string& name)
    {
        // The id is appended without a look at what is there, so an id may be put only once; a
        // second time would list it twice.
        m_order.push_back(id);
        // The returned reference stays good when further stores are put, as the map holds each
        // store through its own pointer.
        return *(m_stores[id] = std::make_unique<MemoryStore>(id, name, m_journal));
    }
    int Count() const override { return static_cast<int>(m_order.size()); }
    int GetId(int index) const override
    {
        return index >= 0 && index < Count() ? m_order[static_cast<size_t>(index)] : -11;
    }
    qorImpl::CLandmarkStore* GetLandmarkStore(int storeId) override
    {
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end())
            return nullptr;
        // Handing a store out counts as a use that the caller has to give back. UsesHeld adds
        // these up, so a forgotten release shows as a total other than 0.
        found->second->IncUseCount();
        return found->second.get();
    }
    int CreateLandmarkStore(const qor::IString& name, int id, const qor::IString* folder) override
    {
        const std::u16string text(name.GetData());
        // The name is narrowed character by character, which is exact for the plain ASCII names
        // used here. A null folder is journalled as "no folder".
        m_journal->push_back("create " + std::string(text.begin(), text.end()) + " " + std::to_string(id) + " " +
                             (folder ? "folder" : "no folder"));
        // A negative answer plays a refused creation. A non-negative one with m_createdOpens off
        // plays a store that has an id but cannot be opened: nothing is put, so GetLandmarkStore
        // returns null for it.
        if (m_createAnswer >= 0 && m_createdOpens)
            Put(m_createAnswer, text);
        return m_createAnswer;
    }
    int RemoveLandmarkStore(int storeId) override
    {
        const auto found = m_stores.find(storeId);
        if (found == m_stores.end())
            return -11;
        // The use count is read before the erase destroys the store, and it shows whether somebody
        // still held the store when it was deleted.
        m_journal->push_back("delete " + std::to_string(storeId) + " uses " +
                             std::to_string(found->second->GetUseCount()));
        m_stores.erase(found);
        m_order.erase(std::find(m_order.begin(), m_order.end(), storeId));
        return 0;
    }
    // Unlike GetLandmarkStore this takes no use, so a test can look into a store without upsetting
    // UsesHeld.
    MemoryStore* Find(int id)
    {
        const auto found = m_stores.find(id);
        return found == m_stores.end() ? nullptr : found->second.get();
    }
    // The stores live on the platform's heap: they go before it stops.
    void Clear()
    {
        m_stores.clear();
        m_order.clear();
    }
    int UsesHeld() const
    {
        int uses = 0;
        for (const auto& store : m_stores)
            uses += store.second->GetUseCount();
        return uses;
    }

    // The id the next creation answers with. A test that sets a negative value gets a refusal
    // instead.
    int m_createAnswer = 77;
    bool m_createdOpens = true;

private:
    Journal* m_journal;
    std::map<int, std::unique_ptr<MemoryStore>> m_stores;
    std::vector<int> m_order;
};

// About 2 km east along 52.5 N in steps of about 10 m, then back a few hundred metres: both
// splitting modes cut it somewhere.
CoordinatesList Track()
{
    CoordinatesList list;
    // This leg gives 201 points, ending at longitude 13.4 + 200 * 0.000148 = 13.4296.
    for (int i = 0; i <= 200; ++i)
        list.AppendItem(qorImpl::CCoordinates(52.5, 13.4 + i * 0.000148, 0.0));
    // Starting at 1 avoids repeating the corner point. The 40 further points keep the longitude
    // and raise the latitude to 52.5036, which makes 241 points in all.
    for (int i = 1; i <= 40; ++i)
        list.AppendItem(qorImpl::CCoordinates(52.5 + i * 0.00009, 13.4 + 200 * 0.000148, 0.0));
    return list;
}

// The cuts are indices into points, so the place of cut i is points[cuts[i]].
struct Split {
    std::vector<pz::Vec2<int>> points;
    std::vector<uint32> cuts;
};

// What the splitter itself gives for the track: the points the landmarks must stand on.
Split SplitOf(const CoordinatesList& list, bool overGeometry)
{
    CDBTools tools;
    pz::vector<pz::Vec2<int>> points;
    pz::vector<uint32> cuts;
    // The last index is inclusive, 240 for the 241 points of Track. The list must not be empty, or
    // count - 1 would wrap to a huge unsigned value. EXPECT is used because ASSERT cannot return
    // from a function that has a result.
    EXPECT_TRUE(qorImpl::CPath::SplitLoops(list, 0, uint32(list.GetCount() - 1), tools, points, cuts, nullptr,
                                           overGeometry));
    return {std::vector<pz::Vec2<int>>(points.begin(), points.end()), std::vector<uint32>(cuts.begin(), cuts.end())};
}

class MapViewPathLoops : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // After the view's own set-up, which installs a registry of its own.
        m_sdk = std::make_unique<qortest::ScopedFakeSdk>();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, &m_stores);
    }
    void TearDown() override
    {
        // The registry only borrows m_stores, so the pointer is taken back before the registry
        // goes and before the stores are cleared.
        m_registry->Lend(m_registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
        m_registry.reset();
        m_sdk.reset();
        m_stores.Clear();
        qortest::MapViewTest::TearDown();
    }
    pz::shared_ptr<qorImpl::CPath> PathOf(const CoordinatesList& list)
    {
        // A null answer is reported here, but the tests dereference the result at once, so such a
        // failure would end in a crash right after the message.
        pz::shared_ptr<qorImpl::CPath> path = qorImpl::CPath::Produce(list, nullptr, false);
        EXPECT_TRUE(path);
        return path;
    }
    // The landmarks of store id as the split they should show.
    void ExpectSplitShown(int id, const Split& split)
    {
        // Find is used instead of GetLandmarkStore so that this check does not itself raise the
        // use count tested at the end.
        MemoryStore* store = m_stores.Find(id);
        ASSERT_NE(store, nullptr);
        // The sizes have to agree before the loop, which indexes the landmarks by the number of
        // cuts.
        ASSERT_EQ(store->m_landmarks.size(), split.cuts.size());
        for (size_t i = 0; i < split.cuts.size(); ++i) {
            SCOPED_TRACE(i);
            const Kept& kept = store->m_landmarks[i];
            // Landmarks are named by their position among the cuts, starting at "0", in the order
            // they were added.
            const std::string number = std::to_string(i);
            EXPECT_EQ(kept.name, std::u16string(number.begin(), number.end()));
            EXPECT_EQ(kept.position, split.points[split.cuts[i]]);
            EXPECT_EQ(kept.icon, 6008);
            EXPECT_EQ(kept.storeIdWhenAdded, -1);
        }
        EXPECT_TRUE(m_view->LandmarkStores()->Contains(id, MemoryStore::kGeneric)) << "the view shows every category";
        EXPECT_EQ(m_stores.UsesHeld(), 0) << "every store given back";
    }

    // The journal is declared before m_stores, whose initialiser takes its address and passes it
    // on to the stores put later.
    Journal m_journal;
    MemoryStores m_stores{&m_journal};
    std::unique_ptr<qortest::ScopedFakeSdk> m_sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
};

} // namespace

TEST_F(MapViewPathLoops, AMissingStoreIsCreatedAndGetsTheNumberedSplitPointsOfEitherMode)
{
    const CoordinatesList list = Track();
    const Split byGeometry = SplitOf(list, true);
    const Split byLength = SplitOf(list, false);
    ASSERT_NE(byGeometry.cuts, byLength.cuts) << "the track must tell the modes apart";
    // With at least two cuts the check covers the numbering too, as a single landmark would only
    // show the name "0".
    ASSERT_GE(byGeometry.cuts.size(), 2u);
    const pz::shared_ptr<qorImpl::CPath> path = PathOf(list);

    m_view->VisualSplitPathLoops(*path, true);
    // Ensures that the entries read by index exist: create, start and list come first and stop
    // comes last, with the adds in between.
    ASSERT_GE(m_journal.size(), 4u);
    EXPECT_EQ(m_journal[0], "create __PATH_LOOPS__ -1 no folder");
    EXPECT_EQ(m_journal[1], "77: start");
    EXPECT_EQ(m_journal[2], "77: list -2");
    EXPECT_EQ(m_journal.back(), "77: stop 0");
    // Everything from the fourth entry up to the one before the last must be an add, so no other
    // edit can slip in between start and stop.
    for (size_t i = 3; i + 1 < m_journal.size(); ++i)
        EXPECT_EQ(m_journal[i], "77: add -1");
    ExpectSplitShown(77, byGeometry);

    // A second call finds the store by its name and empties it first.
    m_journal.clear();
    m_view->VisualSplitPathLoops(*path, false);
    ASSERT_FALSE(m_journal.empty());
    EXPECT_EQ(m_journal[0], "77: start");
    // Entry 1 is the listing, so the removals begin at entry 2. The first run filled the fresh
    // store with ids from 100 on: three cuts would give "remove 100", "remove 101" and "remove
    // 102" in entries 2 to 4.
    for (size_t i = 0; i < byGeometry.cuts.size(); ++i)
        EXPECT_EQ(m_journal[2 + i], "77: remove " + std::to_string(100 + i));
    EXPECT_EQ(m_journal.back(), "77: stop 0");
    // The names start at "0" again although the ids go on counting, since the number comes from
    // the cut and not from the store.
    ExpectSplitShown(77, byLength);
}

TEST_F(MapViewPathLoops, TheStoreIsFoundByItsExactNameAmongOthersLeftUntouched)
{
    // The two decoys come first in the order and differ from the wanted name only in case or by
    // one trailing blank. A search that folds case or trims would stop at one of them.
    MemoryStore& lower = m_stores.Put(3, u"__path_loops__");
    m_stores.Put(4, u"__PATH_LOOPS__ ");
    MemoryStore& loops = m_stores.Put(9, u"__PATH_LOOPS__");
    lower.m_landmarks.push_back(Kept{1, u"keep", pz::Vec2<int>(1, 2), 0, 3});
    // Ids 5 and 6 lie outside the range the store gives out itself, so the two removals can only
    // mean these old landmarks.
    loops.m_landmarks.push_back(Kept{5, u"old", pz::Vec2<int>(1, 2), 0, 9});
    loops.m_landmarks.push_back(Kept{6, u"old", pz::Vec2<int>(3, 4), 0, 9});
    const CoordinatesList list = Track();

    m_view->VisualSplitPathLoops(*PathOf(list), true);
    ASSERT_GE(m_journal.size(), 4u);
    EXPECT_EQ(m_journal[0], "9: start") << "no store created, the others not edited";
    EXPECT_EQ(m_journal[1], "9: list -2");
    EXPECT_EQ(m_journal[2], "9: remove 5");
    EXPECT_EQ(m_journal[3], "9: remove 6");
    ExpectSplitShown(9, SplitOf(list, true));
    // Together with the journal, which starts with store 9, this shows that the landmark of the
    // lower-case store survived.
    EXPECT_EQ(lower.m_landmarks.size(), 1u);
    EXPECT_FALSE(m_view->LandmarkStores()->Contains(3));
    EXPECT_FALSE(m_view->LandmarkStores()->Contains(4));
}

TEST_F(MapViewPathLoops, NothingChangesForAShortPathOrAStoreThatCannotBeMade)
{
    // Three kinds of path are too short to split: a single point, an empty list and a path built
    // without any points. Each must return before the stores are touched, or the journal would
    // hold at least a "create".
    CoordinatesList one;
    one.AppendItem(qorImpl::CCoordinates(52.5, 13.4, 0.0));
    const int storesBefore = m_view->LandmarkStores()->GetStoresCount();

    m_view->VisualSplitPathLoops(*PathOf(one), true);
    m_view->VisualSplitPathLoops(*PathOf(CoordinatesList()), false);
    m_view->VisualSplitPathLoops(qorImpl::CPath(), true);
    EXPECT_TRUE(m_journal.empty()) << "no store looked up or made";

    // A creation refused, and one whose store cannot be opened.
    for (const int answer : {-4, 78}) {
        // With -4 the creation itself fails. With 78 it answers an id that no store stands behind,
        // so opening it gives null. Either way no "start" may follow, and the view must not take
        // the id in.
        SCOPED_TRACE(answer);
        m_journal.clear();
        m_stores.m_createAnswer = answer;
        m_stores.m_createdOpens = false;
        m_view->VisualSplitPathLoops(*PathOf(Track()), true);
        EXPECT_EQ(m_journal.size(), 1u) << "only the creation";
        EXPECT_EQ(m_view->LandmarkStores()->GetStoresCount(), storesBefore);
    }
}

TEST_F(MapViewPathLoops, HidingTakesTheStoreFromTheViewAndDeletesItOnce)
{
    // A store of another name that the view shows as well, to prove that hiding picks out the loop
    // store alone.
    m_stores.Put(2, u"mine");
    m_view->LandmarkStores()->AddAllStoreCategories(2);
    m_view->HideSplitPathLoops();
    EXPECT_TRUE(m_journal.empty()) << "without a loop store nothing happens";

    m_view->VisualSplitPathLoops(*PathOf(Track()), true);
    ASSERT_TRUE(m_view->LandmarkStores()->Contains(77));
    m_journal.clear();

    m_view->HideSplitPathLoops();
    // "uses 0" means that the store had been given back by the time it was deleted. A use still
    // held then would read "uses 1".
    EXPECT_EQ(m_journal, Journal({"delete 77 uses 0"}));
    EXPECT_EQ(m_stores.Find(77), nullptr);
    EXPECT_FALSE(m_view->LandmarkStores()->Contains(77));
    EXPECT_TRUE(m_view->LandmarkStores()->Contains(2)) << "another store stays shown";
    EXPECT_EQ(m_stores.UsesHeld(), 0);

    m_journal.clear();
    // The store is gone, so the search by name finds only "mine" and no second deletion is asked
    // for.
    m_view->HideSplitPathLoops();
    EXPECT_TRUE(m_journal.empty());
}

} // namespace MapViewPathLoops_test
} // namespace
