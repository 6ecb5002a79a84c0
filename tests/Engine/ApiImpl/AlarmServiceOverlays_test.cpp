// Overlay-item alarms: their order by distance and priority, the alarm state bits in the icons,
// resets, the searches of the watched overlays and the items passed over, over whole alarm
// checks on the test clock.
#include "support/AlarmServiceFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
namespace AlarmServiceOverlays_test {

using qortest::PriorityOverlayIcon;

class OverlayItemAlarmsTest : public qortest::AlarmServiceCheckTest {
protected:
    void SetUp() override
    {
        AlarmServiceCheckTest::SetUp();
        m_manager = pz::make_shared<qortest::OfferingOverlayManager>(&m_info);
        m_overlays->m_Listed[m_info.GetUid()] = m_manager;
        ASSERT_EQ(m_service->OverlayCollection().AddOnlineOverlay(m_info.GetUid()), 0);
    }
    void TearDown() override
    {
        m_icons.clear();
        m_manager.reset();
        AlarmServiceCheckTest::TearDown();
    }
    pz::shared_ptr<PriorityOverlayIcon> Icon(int uid, int priority)
    {
        m_icons.push_back(pz::make_shared<PriorityOverlayIcon>(m_manager, uid, priority));
        return m_icons.back();
    }
    std::vector<int> Uids(const qor::ICoordinatesReferenceList<qor::IOverlayItemPosition>& list) const
    {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetItem(i)->GetOverlayItem().GetUid());
        return out;
    }
    std::vector<int> Distances(const qor::ICoordinatesReferenceList<qor::IOverlayItemPosition>& list) const
    {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetItem(i)->GetDistance());
        return out;
    }

    qortest::PriorityOverlayInfo m_info{30, 2};
    pz::shared_ptr<qortest::OfferingOverlayManager> m_manager;
    std::vector<pz::shared_ptr<PriorityOverlayIcon>> m_icons;
};

// Within the priority-sort distance the priority decides; beyond it the nearer first unless the
// two are 5 m or less apart.
TEST_F(OverlayItemAlarmsTest, OrderByDistanceAndPriority)
{
    struct Case {
        int lowDistance, highDistance;
        std::vector<int> order; // uid 1 the lower priority, uid 2 the higher
    };
    const Case cases[] = {
        {40, 43, {2, 1}},   {43, 40, {2, 1}},   {140, 143, {2, 1}}, {143, 140, {2, 1}},
        {140, 145, {2, 1}}, {140, 146, {1, 2}}, {140, 150, {1, 2}}, {150, 140, {2, 1}},
        {95, 140, {1, 2}},  {99, 100, {2, 1}},
    };
    auto& set = m_service->m_overlayItemAlarms;
    for (const Case& c : cases) {
        set.Reset(true);
        set.AddOverlayItem(Icon(1, 3), c.lowDistance);
        set.AddOverlayItem(Icon(2, 4), c.highDistance);
        set.SortAlarms();
        EXPECT_EQ(Uids(m_service->GetOverlayItemAlarms()), c.order) << c.lowDistance << " " << c.highDistance;
    }
}

// 100, 104 and 108 m with rising priorities: each neighbour pair is "the same distance", the
// outer pair is not, so the order is a cycle. Whatever order results, every item stays in the
// list (AddressSanitizer sees a sort that leaves it).
TEST_F(OverlayItemAlarmsTest, CyclicOrderStaysInTheList)
{
    auto& set = m_service->m_overlayItemAlarms;
    for (int copies : {1, 8, 40}) {
        set.Reset(true);
        for (int i = 0; i < copies; ++i) {
            set.AddOverlayItem(Icon(3 * i + 1, 1), 100);
            set.AddOverlayItem(Icon(3 * i + 2, 2), 104);
            set.AddOverlayItem(Icon(3 * i + 3, 3), 108);
        }
        set.SortAlarms();
        std::vector<int> uids = Uids(m_service->GetOverlayItemAlarms());
        std::sort(uids.begin(), uids.end());
        std::vector<int> expected(size_t(3 * copies));
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = int(i) + 1;
        EXPECT_EQ(uids, expected) << copies;
    }
}

// The icon's priority in the low half, its overlay's in the high half, none once the overlay's
// manager is gone.
TEST_F(OverlayItemAlarmsTest, PriorityOfIconAndOverlay)
{
    const auto icon = Icon(5, 0x1234);
    qorImpl::COverlayItemPosition entry(icon, 10);
    EXPECT_EQ(qorImpl::TOverlayItemAlarms::GetOverlayPriority(entry), 0x0002'1234u);
    m_info.m_Priority = 0xFFFF;
    EXPECT_EQ(qorImpl::TOverlayItemAlarms::GetOverlayPriority(entry), 0xFFFF'1234u);
    m_service->OverlayCollection().RemoveAll();
    m_overlays->m_Listed.clear();
    m_manager.reset();
    EXPECT_EQ(qorImpl::TOverlayItemAlarms::GetOverlayPriority(entry), 0x0000'1234u);
    EXPECT_EQ(qorImpl::TOverlayItemAlarms::GetOverlayPriority(qorImpl::COverlayItemPosition()), 0u);
}

// Adding sets bits 3 and 0 and clears bit 1; a reset moves bit 0 to bit 1; the distance passes
// through single precision.
TEST_F(OverlayItemAlarmsTest, StateBitsAndDistance)
{
    auto& set = m_service->m_overlayItemAlarms;
    const auto icon = Icon(1, 0);
    icon->m_flags = IOverlayIcon::kAlarmedBefore | 0x100;
    EXPECT_TRUE(set.AddOverlayItem(icon, 16777217));
    EXPECT_EQ(icon->m_flags, IOverlayIcon::kAlarmedOnce | IOverlayIcon::kAlarmedNow | 0x100u);
    EXPECT_EQ(Distances(m_service->GetOverlayItemAlarms()), std::vector<int>{16777216});

    for (bool clearAll : {false, true}) {
        set.Reset(true);
        icon->m_flags = 0;
        set.AddOverlayItem(icon, 40);
        set.Reset(clearAll);
        EXPECT_EQ(icon->m_flags, IOverlayIcon::kAlarmedOnce | IOverlayIcon::kAlarmedBefore) << clearAll;
        set.Reset(clearAll);
        EXPECT_EQ(icon->m_flags, IOverlayIcon::kAlarmedOnce | IOverlayIcon::kAlarmedBefore)
            << "no longer an alarm: nothing moves";
    }
}

// Clear all false moves the alarms into passed over, true empties both; the tile domain goes
// either way.
TEST_F(OverlayItemAlarmsTest, ResetOfBothSets)
{
    struct Case {
        bool clearAll;
        int passed;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        auto& items = m_service->m_overlayItemAlarms;
        auto& landmarks = m_service->m_landmarkAlarms;
        items.Reset(true);
        landmarks.Reset(true);
        items.AddOverlayItem(Icon(1, 0), 40);
        items.m_passedOver.m_items.push_back(qorImpl::TAlarmRef<qorImpl::COverlayItemPosition>::Make(Icon(9, 0), 5));
        landmarks.AddLandmark(40, 0x08000001);
        items.m_domain.push_back(pz::shared_ptr<dp::ITile>());
        landmarks.m_domain.push_back(pz::shared_ptr<dp::ITile>());
        items.Reset(c.clearAll);
        landmarks.Reset(c.clearAll);
        EXPECT_EQ(Uids(m_service->GetOverlayItemAlarmsPassedOver()), c.clearAll ? std::vector<int>{} : std::vector<int>{1});
        EXPECT_EQ(Distances(m_service->GetOverlayItemAlarmsPassedOver()), c.clearAll ? std::vector<int>{} : std::vector<int>{40});
        EXPECT_EQ(m_service->GetLandmarkAlarmsPassedOver().GetCount(), c.passed);
        EXPECT_EQ(m_service->GetOverlayItemAlarms().GetCount(), 0);
        EXPECT_EQ(m_service->GetLandmarkAlarms().GetCount(), 0);
        EXPECT_TRUE(items.m_domain.empty());
        EXPECT_TRUE(landmarks.m_domain.empty());
    }
}

// An item gone at the next check is passed over once with distance 0 and its icon hears it once;
// items match by uid, so a new icon with the same uid is the same alarm.
TEST_F(OverlayItemAlarmsTest, PassedOverAcrossChecks)
{
    const auto stays = Icon(1, 0), goes = Icon(2, 0), twin = Icon(1, 0);
    m_manager->m_offers = {{stays, 40}, {goes, 60}};
    Check();
    EXPECT_EQ(Uids(m_service->GetOverlayItemAlarms()), (std::vector<int>{1, 2}));
    EXPECT_EQ(m_listener.Take(), std::vector<std::string>{"items"});
    EXPECT_EQ(m_manager->m_categories, std::vector<std::vector<int>>{{-1}}) << "no categories chosen: none given";

    m_manager->m_offers = {{twin, 30}};
    Check();
    EXPECT_EQ(Uids(m_service->GetOverlayItemAlarmsPassedOver()), std::vector<int>{2});
    EXPECT_EQ(Distances(m_service->GetOverlayItemAlarmsPassedOver()), std::vector<int>{0});
    EXPECT_EQ(m_listener.Take(), (std::vector<std::string>{"items", "items passed"}));
    EXPECT_EQ(goes->m_PassedOver, 1);
    EXPECT_EQ(stays->m_PassedOver, 0);
    EXPECT_EQ(stays->m_flags, IOverlayIcon::kAlarmedOnce | IOverlayIcon::kAlarmedBefore);
    EXPECT_EQ(goes->m_flags, IOverlayIcon::kAlarmedOnce | IOverlayIcon::kAlarmedBefore);

    m_manager->m_offers = {};
    Check();
    EXPECT_EQ(Uids(m_service->GetOverlayItemAlarmsPassedOver()), std::vector<int>{1});
    Check();
    EXPECT_EQ(m_service->GetOverlayItemAlarmsPassedOver().GetCount(), 0);
    EXPECT_EQ(goes->m_PassedOver, 1) << "told once";
    EXPECT_EQ(twin->m_PassedOver, 1);
}

// Items without an icon have uid 0 and match each other.
TEST_F(OverlayItemAlarmsTest, ItemsWithoutIconMatchByUidZero)
{
    auto& set = m_service->m_overlayItemAlarms;
    set.AddOverlayItem(pz::shared_ptr<IOverlayIcon>(), 40);
    set.Reset(false);
    set.AddOverlayItem(Icon(0, 0), 50);
    set.CheckPassedOverItems(*m_service);
    EXPECT_EQ(m_service->GetOverlayItemAlarmsPassedOver().GetCount(), 0);
}

// The overlay's chosen categories reach its search.
TEST_F(OverlayItemAlarmsTest, CategoriesReachTheSearch)
{
    m_service->OverlayCollection().RemoveAll();
    m_info.m_Categories[0] = {4, 6};
    ASSERT_EQ(m_service->OverlayCollection().AddOnlineOverlay(m_info.GetUid(), 6), 0);
    Check();
    EXPECT_EQ(m_manager->m_categories, std::vector<std::vector<int>>{{6}});
}

} // namespace AlarmServiceOverlays_test
} // namespace
