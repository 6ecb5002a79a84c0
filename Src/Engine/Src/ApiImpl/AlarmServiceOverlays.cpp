// The overlay-item alarms of an alarm service: the searches of the watched overlays, the alarm
// state bits in the items' icons, the order of the items and the ones passed over.
#include <Engine/ApiImpl/AlarmServiceImpl.h>

#include <API/OverlayInfo.h>
#include <Engine/MapOverlay/OverlayManagerBase.h>
#include <Platform/STL/InsertionSort.h>
#include <Routing/RoutingParams.h>

#include <algorithm>
#include <cmath>

namespace qorImpl {

namespace alarm_overlays_detail {

// Items nearer to each other than this count as equally near: their priorities decide.
constexpr int32 kSameDistanceMetres = 5;
using TEntryRef = TAlarmRef<COverlayItemPosition>;

} // namespace alarm_overlays_detail

using namespace alarm_overlays_detail;

uint32 TOverlayItemAlarms::GetOverlayPriority(const COverlayItemPosition& entry)
{
    const pz::shared_ptr<IOverlayIcon>& icon = entry.GetOverlayIcon();
    if (!icon)
        return 0;
    uint32 overlay = 0;
    if (const pz::shared_ptr<IOverlayManagerBase> manager = icon->m_manager.lock())
        if (const qor::IOverlayInfo* info = manager->GetOverlayInfo())
            overlay = info->GetPriority();
    return uint32(icon->GetPriority()) | (overlay << 16);
}

void TOverlayItemAlarms::Reset(bool clearAll)
{
    for (const TEntryRef& alarm : m_alarms.m_items)
        if (const pz::shared_ptr<IOverlayIcon>& icon = alarm->GetOverlayIcon()) {
            if (icon->m_flags & IOverlayIcon::kAlarmedNow)
                icon->m_flags |= IOverlayIcon::kAlarmedBefore;
            icon->m_flags &= ~uint32(IOverlayIcon::kAlarmedNow);
        }
    ResetLists(clearAll);
}

bool TOverlayItemAlarms::AddOverlayItem(const pz::shared_ptr<IOverlayIcon>& icon, int distance)
{
    if (icon)
        icon->m_flags |= IOverlayIcon::kAlarmedOnce;
    // The search's distances pass through single precision.
    m_alarms.m_items.push_back(TEntryRef::Make(icon, int32(float(distance))));
    if (icon)
        icon->m_flags = (icon->m_flags | IOverlayIcon::kAlarmedNow) & ~uint32(IOverlayIcon::kAlarmedBefore);
    return true;
}

void TOverlayItemAlarms::SortAlarms()
{
    const uint32 near = CAlarmService::PrioritySortAlarmDistance();
    // The order is not transitive near the 5 m tolerance: a sort that never leaves the range.
    pz::InsertionSort(m_alarms.m_items.begin(), m_alarms.m_items.end(), [near](const TEntryRef& a, const TEntryRef& b) {
        const int32 da = a->GetDistance(), db = b->GetDistance();
        const uint32 pa = GetOverlayPriority(*a), pb = GetOverlayPriority(*b);
        if (uint32(da) < near && uint32(db) < near && pa != pb)
            return pa > pb;
        if (std::abs(int64(da) - int64(db)) > kSameDistanceMetres)
            return da < db;
        return pa > pb;
    });
}

void TOverlayItemAlarms::CheckPassedOverItems(const IAlarmServiceCore& service)
{
    KeepPassedOver(
        [](const COverlayItemPosition& passed, const COverlayItemPosition& current) {
            return passed.GetOverlayItem().GetUid() == current.GetOverlayItem().GetUid();
        },
        [&service](const COverlayItemPosition& passed) {
            if (const pz::shared_ptr<IOverlayIcon>& icon = passed.GetOverlayIcon())
                icon->AlarmPassedOver(service);
        });
}

void CAlarmService::CheckOverlayItemsForAlarms()
{
    m_overlayItemAlarms.Reset(false);
    m_overlays.IterateOverlaysWithCategories([this](const COverlayManagerPtr& manager, const pz::set<int>& categories) {
        if (manager)
            manager->SearchAlarms(this, categories.empty() ? nullptr : &categories);
    });
}

} // namespace qorImpl
