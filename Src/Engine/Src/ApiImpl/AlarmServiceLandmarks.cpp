// The landmark alarms of an alarm service: the searches of the watched stores and of the map's
// points of interest, the five most important candidates kept in a heap, their order and the
// ones passed over.
#include <Engine/ApiImpl/AlarmServiceImpl.h>

#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Platform/IO/Log.h>
#include <Routing/RoutingParams.h>

#include <algorithm>

namespace qorImpl {

namespace alarm_landmarks_detail {

constexpr int kLandmarkStoreType = 1;
constexpr int kPoiStoreType = 3;
} // namespace alarm_landmarks_detail

using namespace alarm_landmarks_detail;

TLandmarkAlarms::TLandmarkAlarms(const qor::IAlarmService& owner)
    : TAlarmSet(owner), m_prioritySortDistance(CAlarmService::PrioritySortAlarmDistance())
{
}

void TLandmarkAlarms::Reset(bool clearAll)
{
    m_prioritySortDistance = CAlarmService::PrioritySortAlarmDistance();
    ResetLists(clearAll);
}

uint64 TLandmarkAlarms::GetAlarmPriority(uint32 distance, uint32 storeType) const
{
    // Distances above 0x7FFFFFFF wrap to negative values here and, sign-extended, fill the high
    // word: such candidates rank above every near one, as the stores' own searches expect none.
    const uint64 low = uint64(int64(int32(0x7FFFFFFFu - distance)));
    if (distance >= m_prioritySortDistance)
        return low;
    // Store types are 5 bits wide; only the four known ones carry a priority.
    const uint32 typePriority = storeType < 4 ? uint32(m_storeTypePriorities[storeType]) : 0u;
    return low | (uint64(typePriority) << 32);
}

uint64 TLandmarkAlarms::PriorityOf(const CLandmarkPosition& entry) const
{
    return GetAlarmPriority(entry.GetDistance(), uint32(entry.GetLandmark().GetLandmarkStoreType()));
}

CLandmark* TLandmarkAlarms::AddLandmark(int distance, int storeId)
{
    pz::vector<TAlarmRef<CLandmarkPosition>>& alarms = m_alarms.m_items;
    // The heap's top is the least important entry.
    const auto lessImportantFirst = [this](const TAlarmRef<CLandmarkPosition>& a,
                                           const TAlarmRef<CLandmarkPosition>& b) {
        return PriorityOf(*a) > PriorityOf(*b);
    };
    if (alarms.size() < kMaxAlarms) {
        alarms.push_back(TAlarmRef<CLandmarkPosition>::Make());
        CLandmarkPosition& entry = *alarms.back();
        entry.SetDistance(uint32(distance));
        entry.GetLandmark().m_nLandmarkStoreId = storeId;
        if (alarms.size() == kMaxAlarms)
            std::make_heap(alarms.begin(), alarms.end(), lessImportantFirst);
        return &entry.GetLandmark();
    }
    const uint64 priority = GetAlarmPriority(uint32(distance), unsigned(storeId) >> 27);
    if (PriorityOf(*alarms.front()) >= priority)
        return nullptr;
    std::pop_heap(alarms.begin(), alarms.end(), lessImportantFirst);
    CLandmarkPosition& entry = *alarms.back();
    // A fresh landmark: should the caller fail to fill it, no field of the replaced one is
    // reported under the new distance.
    entry.ResetLandmark();
    entry.SetDistance(uint32(distance));
    entry.GetLandmark().m_nLandmarkStoreId = storeId;
    std::push_heap(alarms.begin(), alarms.end(), lessImportantFirst);
    return &entry.GetLandmark();
}

void TLandmarkAlarms::SortAlarms()
{
    std::sort(m_alarms.m_items.begin(), m_alarms.m_items.end(),
              [this](const TAlarmRef<CLandmarkPosition>& a, const TAlarmRef<CLandmarkPosition>& b) {
                  return PriorityOf(*a) > PriorityOf(*b);
              });
}

void TLandmarkAlarms::CheckPassedOverItems()
{
    // At most five current alarms: a look at each.
    KeepPassedOver(
        [this](const CLandmarkPosition& passed) {
            const CLandmark& a = passed.GetLandmark();
            for (const TAlarmRef<CLandmarkPosition>& current : m_alarms.m_items) {
                const CLandmark& b = current->GetLandmark();
                if (a.GetLandmarkStoreId() == b.GetLandmarkStoreId() && a.GetPosition() == b.GetPosition() &&
                    a.GetDescription().Compare(b.GetDescription().GetPtr()) == 0)
                    return true;
            }
            return false;
        },
        [](const CLandmarkPosition&) {});
}

void CAlarmService::CheckLandmarksForAlarms()
{
    m_landmarkAlarms.Reset(false);
    CLandmarkStoreMgr* stores = SDK::GetLandmarkService();
    for (int i = 0; i < m_landmarkStores.GetStoresCount(); ++i) {
        const int storeId = m_landmarkStores.GetStoreId(i);
        switch (CLandmarkStoreMgr::GetLandmarkStoreTypeFromId(storeId)) {
        case kLandmarkStoreType:
            if (CLandmarkStore* store = CLandmarkStoreMgr::UserStore(stores ? stores->GetLandmarkStore(storeId) : nullptr)) {
                if (!store->SearchAlarms(*this))
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                        .LogA("<%s><%s> Fail searching LMK alarms", "SDK", PZ_FUNC_NAME);
                stores->ReleaseLandmarkStore(store);
            }
            break;
        case kPoiStoreType:
            if (!CWorldMapDB::SearchPOIAlarms(this))
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
                    .LogA("<%s><%s> Fail searching POI alarms", "SDK", PZ_FUNC_NAME);
            break;
        default:
            break;
        }
    }
}

} // namespace qorImpl
