// Landmark alarms: the heap of the five most important candidates, their priorities and order,
// the searches of the watched stores, the passed-over list and the reference lists, over whole
// alarm checks on the test clock.
#include "support/AlarmServiceFakes.h"
#include "support/CaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

namespace {
namespace AlarmServiceLandmarks_test {

using qorImpl::CLandmark;
using qortest::OfferingLandmarkStore;

constexpr int kStore = 0x08000001;   // type 1: a landmark store
constexpr int kPoiStore = 0x18000000; // type 3: the map's points of interest
constexpr int kCategory = OfferingLandmarkStore::kCategory;

class LandmarkAlarmsTest : public qortest::AlarmServiceCheckTest {
protected:
    void SetUp() override
    {
        AlarmServiceCheckTest::SetUp();
        m_store.m_storeId = kStore;
        m_stores->m_stores[kStore] = &m_store;
        ASSERT_EQ(Stores().AddStoreCategoryId(kStore, kCategory), 0);
    }
    qorImpl::CLandmarkStoresCollection& Stores()
    {
        return static_cast<qorImpl::CLandmarkStoresCollection&>(m_service->LandmarkStores());
    }
    std::vector<unsigned> Distances(const qor::ICoordinatesReferenceList<qor::ILandmarkPosition>& list) const
    {
        std::vector<unsigned> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetItem(i)->GetDistance());
        return out;
    }
    const CLandmark& LandmarkAt(const qor::ICoordinatesReferenceList<qor::ILandmarkPosition>& list, int index) const
    {
        return static_cast<const qorImpl::CLandmarkPosition*>(list.GetItem(index))->GetLandmark();
    }

    OfferingLandmarkStore m_store;
};

// Six in range leave the five nearest; a candidate weaker than the weakest kept is refused, a
// stronger one takes the weakest's place.
TEST_F(LandmarkAlarmsTest, HeapKeepsTheFiveMostImportant)
{
    auto& set = m_service->m_landmarkAlarms;
    for (int distance : {300, 200, 600, 400, 500})
        ASSERT_NE(set.AddLandmark(distance, kStore), nullptr) << distance;
    EXPECT_EQ(set.AddLandmark(700, kStore), nullptr) << "weaker than the weakest kept";
    EXPECT_EQ(set.AddLandmark(600, kStore), nullptr) << "as weak as the weakest kept";
    EXPECT_NE(set.AddLandmark(250, kStore), nullptr);
    EXPECT_EQ(set.AddLandmark(550, kStore), nullptr) << "the heap's top is now 500";
    EXPECT_NE(set.AddLandmark(450, kStore), nullptr);
    EXPECT_EQ(set.AddLandmark(460, kStore), nullptr) << "the heap's top is now 450";
    EXPECT_NE(set.AddLandmark(90, 0x18000000), nullptr);
    set.SortAlarms();
    EXPECT_EQ(Distances(m_service->GetLandmarkAlarms()), (std::vector<unsigned>{90, 200, 250, 300, 400}));
}

// Whatever the order of the candidates, the set keeps what a partial sort of all of them keeps.
TEST_F(LandmarkAlarmsTest, HeapMatchesAPartialSortOfEveryCandidate)
{
    std::mt19937 gen(350);
    auto& set = m_service->m_landmarkAlarms;
    for (int round = 0; round < 200; ++round) {
        set.Reset(true);
        std::vector<uint64> all;
        const int count = 1 + int(gen() % 30);
        for (int i = 0; i < count; ++i) {
            const int store = gen() % 2 == 0 ? kPoiStore : kStore;
            const unsigned distance = gen() % 300;
            all.push_back(set.GetAlarmPriority(distance, unsigned(store) >> 27));
            set.AddLandmark(int(distance), store);
        }
        const size_t top = std::min<size_t>(5, all.size());
        std::partial_sort(all.begin(), all.begin() + std::ptrdiff_t(top), all.end(), std::greater<uint64>());
        all.resize(top);
        set.SortAlarms();
        const auto& kept = set.m_alarms.m_items;
        std::vector<uint64> actual;
        for (const auto& entry : kept)
            actual.push_back(set.GetAlarmPriority(entry->GetDistance(), uint32(entry->GetLandmark().GetLandmarkStoreType())));
        ASSERT_EQ(actual, all) << round;
    }
}

// The priority in numbers: within 100 m the store type's priority in the high word, beyond it
// the distance part alone.
TEST_F(LandmarkAlarmsTest, PriorityOfDistanceAndStoreType)
{
    ASSERT_EQ(m_params->GetPrioritySortAlarmDistance(), 100u);
    struct Case {
        uint32 distance, type;
        uint64 priority;
    };
    const Case cases[] = {
        {50, 3, 0x0000'0032'7FFF'FFCDull}, {30, 1, 0x0000'0014'7FFF'FFE1ull}, {99, 1, 0x0000'0014'7FFF'FF9Cull},
        {100, 3, 0x0000'0000'7FFF'FF9Bull}, {150, 1, 0x0000'0000'7FFF'FF69ull}, {0, 2, 0x0000'0000'7FFF'FFFFull},
        {10, 9, 0x0000'0000'7FFF'FFF5ull}, // a type without a priority
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_service->m_landmarkAlarms.GetAlarmPriority(c.distance, c.type), c.priority)
            << c.distance << " " << c.type;
}

// Within the priority-sort distance a point of interest comes before a nearer store landmark;
// beyond it the nearer comes first.
TEST_F(LandmarkAlarmsTest, OrderByStoreWithinThePrioritySortDistance)
{
    struct Case {
        int poi, store;
        std::vector<int> storesInOrder;
    };
    const Case cases[] = {{50, 30, {kPoiStore, kStore}}, {150, 130, {kStore, kPoiStore}}, {130, 50, {kStore, kPoiStore}}};
    auto& set = m_service->m_landmarkAlarms;
    for (const Case& c : cases) {
        set.Reset(true);
        set.AddLandmark(c.store, kStore);
        set.AddLandmark(c.poi, kPoiStore);
        set.SortAlarms();
        std::vector<int> order;
        for (int i = 0; i < 2; ++i)
            order.push_back(LandmarkAt(m_service->GetLandmarkAlarms(), i).GetLandmarkStoreId());
        EXPECT_EQ(order, c.storesInOrder) << c.poi << " " << c.store;
    }
}

// A heap entry reused for a stronger candidate comes back as a new landmark, so a fill that
// fails cannot report the replaced landmark under the new distance.
TEST_F(LandmarkAlarmsTest, ReusedEntryComesBackEmpty)
{
    auto& set = m_service->m_landmarkAlarms;
    for (int i = 0; i < 5; ++i) {
        CLandmark* landmark = set.AddLandmark(100 + i, kStore);
        landmark->SetDescription(qorImpl::CString(u"old", -1));
        landmark->SetPosition(pz::Vec2<int>(7, 7));
        landmark->m_nLandmarkId = 42;
    }
    CLandmark* reused = set.AddLandmark(10, kPoiStore);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->GetDescription().GetLength(), 0u);
    EXPECT_FALSE(reused->GetCoordinates().HasCoordinates());
    EXPECT_EQ(reused->GetLandmarkId(), -1);
    EXPECT_EQ(reused->GetLandmarkStoreId(), kPoiStore);
}

// An alarm gone at the next check is listed once as passed over with distance 0; one that comes
// back with another description is another alarm; store, both coordinates and the exact
// description make the match.
TEST_F(LandmarkAlarmsTest, PassedOverAcrossChecks)
{
    const pz::Vec2<int> a(100, 200), b(300, 400);
    m_store.m_offers = {{40, a, u"Cafe"}, {60, b, u"Bank"}};
    Check();
    EXPECT_EQ(Distances(m_service->GetLandmarkAlarms()), (std::vector<unsigned>{40, 60}));
    EXPECT_EQ(m_service->GetLandmarkAlarmsPassedOver().GetCount(), 0);
    EXPECT_EQ(m_listener.Take(), std::vector<std::string>{"landmarks"});

    struct Case {
        const char* name;
        OfferingLandmarkStore::TOffer second;
        bool passed;
    };
    const Case cases[] = {
        {"same", {55, b, u"Bank"}, false},
        {"other description", {55, b, u"Bank 2"}, true},
        {"other case", {55, b, u"bank"}, true},
        {"other x", {55, {301, 400}, u"Bank"}, true},
        {"other y", {55, {300, 401}, u"Bank"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.m_offers = {{40, a, u"Cafe"}, {60, b, u"Bank"}};
        Check();
        m_listener.Take();
        m_store.m_offers = {{38, a, u"Cafe"}, c.second};
        Check();
        const auto& passed = m_service->GetLandmarkAlarmsPassedOver();
        ASSERT_EQ(passed.GetCount(), c.passed ? 1 : 0);
        if (c.passed) {
            EXPECT_EQ(passed.GetItem(0)->GetDistance(), 0u);
            EXPECT_EQ(LandmarkAt(passed, 0).GetPosition(), b);
            EXPECT_EQ(m_listener.Take(), (std::vector<std::string>{"landmarks", "landmarks passed"}));
        }
    }
    // Gone for good: passed over once, then no more.
    m_store.m_offers = {{40, a, u"Cafe"}, {60, b, u"Bank"}};
    Check();
    m_store.m_offers = {};
    Check();
    EXPECT_EQ(Distances(m_service->GetLandmarkAlarmsPassedOver()), (std::vector<unsigned>{0, 0}));
    Check();
    EXPECT_EQ(m_service->GetLandmarkAlarmsPassedOver().GetCount(), 0);
    EXPECT_EQ(m_service->GetLandmarkAlarms().GetCount(), 0);
}

// Only store types 1 and 3 are searched, the stores in ascending id order, each use count given
// back; a failing store or map search is logged and the check goes on.
TEST_F(LandmarkAlarmsTest, SearchesOfTheWatchedStores)
{
    OfferingLandmarkStore second, failing;
    second.m_storeId = 0x08000000;
    failing.m_storeId = 0x08000002;
    failing.m_result = false;
    second.m_offers = {{70, {1, 1}, u"second"}};
    failing.m_offers = {{80, {2, 2}, u"failing"}};
    m_stores->m_stores[second.m_storeId] = &second;
    m_stores->m_stores[failing.m_storeId] = &failing;
    m_store.m_offers = {{90, {3, 3}, u"first"}};
    // The map's points of interest are searched in the map, not in their store.
    OfferingLandmarkStore pois;
    m_stores->m_stores[kPoiStore] = &pois;
    ASSERT_EQ(Stores().AddStoreCategoryId(failing.m_storeId, kCategory), 0);
    ASSERT_EQ(Stores().AddStoreCategoryId(second.m_storeId, kCategory), 0);
    ASSERT_EQ(Stores().AddAllStoreCategories(0x10000000), 0); // type 2: never searched
    ASSERT_EQ(Stores().AddStoreCategoryId(kPoiStore, 5), 0);  // no point-of-interest provider: fails
    m_stores->m_asked.clear();

    qortest::ScopedCaptureLog log;
    Check();
    EXPECT_EQ(m_stores->m_asked, (std::vector<int>{0x08000000, kStore, 0x08000002}));
    for (const OfferingLandmarkStore* store : {&m_store, &second, &failing}) {
        EXPECT_EQ(store->m_searches, 1);
        EXPECT_EQ(store->GetUseCount(), 0);
    }
    EXPECT_EQ(Distances(m_service->GetLandmarkAlarms()), (std::vector<unsigned>{70, 80, 90}));
    EXPECT_EQ(log.Matching("Fail searching LMK alarms").size(), 1u);
    EXPECT_EQ(log.Matching("Fail searching POI alarms").size(), 1u);
}

// The reference lists: Release does nothing, the coordinates are the service's reference
// position with altitude 0, the invalid ones before the first position.
TEST_F(LandmarkAlarmsTest, ReferenceLists)
{
    const qor::ICoordinatesReferenceList<qor::ILandmarkPosition>* lists[] = {
        &m_service->GetLandmarkAlarms(), &m_service->GetLandmarkAlarmsPassedOver()};
    m_store.m_offers = {{40, {1, 1}, u"a"}};
    Check();
    for (const auto* list : lists) {
        const qor::ICoordinates& before = list->GetReferenceCoordinates();
        EXPECT_EQ(before.GetLatitude(), 2147483647.0);
        EXPECT_EQ(before.GetLongitude(), 2147483647.0);
        EXPECT_EQ(before.GetAltitude(), 0.0);
    }
    Nav().m_position = std::make_shared<qortest::AlarmPosition>(48.5, 11.25, 1);
    for (const auto* list : lists) {
        const_cast<qor::ICoordinatesReferenceList<qor::ILandmarkPosition>*>(list)->Release();
        const qor::ICoordinates& at = list->GetReferenceCoordinates();
        EXPECT_EQ(at.GetLatitude(), 48.5);
        EXPECT_EQ(at.GetLongitude(), 11.25);
        EXPECT_EQ(at.GetAltitude(), 0.0) << "the position's altitude is not taken";
    }
    EXPECT_EQ(m_service->GetLandmarkAlarms().GetCount(), 1) << "Release keeps the list";
    // Positions the application took stay alive after the lists drop them.
    const qor::ILandmarkPosition* held = m_service->GetLandmarkAlarms().GetItem(0);
    const_cast<qor::ILandmarkPosition*>(held)->AddRef();
    m_service->m_landmarkAlarms.Reset(true);
    EXPECT_EQ(held->GetDistance(), 40u);
    const_cast<qor::ILandmarkPosition*>(held)->Release();
}

// No stores and no overlays: empty lists and not a word.
TEST_F(LandmarkAlarmsTest, EmptyCollectionsTellNothing)
{
    Stores().RemoveAllStoreCategories(kStore);
    for (int i = 0; i < 3; ++i)
        Check();
    EXPECT_EQ(m_service->GetLandmarkAlarms().GetCount(), 0);
    EXPECT_EQ(m_service->GetOverlayItemAlarms().GetCount(), 0);
    EXPECT_EQ(m_service->GetLandmarkAlarmsPassedOver().GetCount(), 0);
    EXPECT_EQ(m_service->GetOverlayItemAlarmsPassedOver().GetCount(), 0);
    EXPECT_EQ(m_listener.Take(), std::vector<std::string>{});
}

} // namespace AlarmServiceLandmarks_test
} // namespace
