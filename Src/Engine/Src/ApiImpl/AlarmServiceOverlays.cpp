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
    // Each priority asks the item's overlay manager: once per item, not once per comparison.
    struct TKeyed {
        uint32 priority;
        int32 distance;
        TEntryRef entry;
    };
    pz::vector<TKeyed> keyed;
    keyed.reserve(m_alarms.m_items.size());
    for (TEntryRef& entry : m_alarms.m_items) {
        const uint32 priority = GetOverlayPriority(*entry);
        const int32 distance = entry->GetDistance();
        keyed.push_back(TKeyed{priority, distance, std::move(entry)});
    }
    // Nearest first as a start, a strict order: the insertion sort below then moves each item
    // only past its near neighbours instead of through the whole list.
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.distance < b.distance; });
    const uint32 near = CAlarmService::PrioritySortAlarmDistance();
    // The order is not transitive near the 5 m tolerance: a sort that never leaves the range.
    pz::InsertionSort(keyed.begin(), keyed.end(), [near](const TKeyed& a, const TKeyed& b) {
        if (uint32(a.distance) < near && uint32(b.distance) < near && a.priority != b.priority)
            return a.priority > b.priority;
        if (std::abs(int64(a.distance) - int64(b.distance)) > kSameDistanceMetres)
            return a.distance < b.distance;
        return a.priority > b.priority;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_alarms.m_items[i] = std::move(keyed[i].entry);
}

void TOverlayItemAlarms::CheckPassedOverItems(const IAlarmServiceCore& service)
{
    // Items match by uid: a sorted list of the current ones keeps the look-up logarithmic.
    pz::vector<int> current;
    current.reserve(m_alarms.m_items.size());
    for (const TEntryRef& alarm : m_alarms.m_items)
        current.push_back(alarm->GetOverlayItem().GetUid());
    std::sort(current.begin(), current.end());
    KeepPassedOver(
        [&current](const COverlayItemPosition& passed) {
            return std::binary_search(current.begin(), current.end(), passed.GetOverlayItem().GetUid());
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
