// What the restriction bits mean to callers: the reason a service is offline, the disk-space
// bit, and the service groups of the public API with their extra-charged-network switch, public
// flags and transfer statistics.
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/SDK/OnlineServicesController.h>

namespace online_services_detail {

// One group of the public API: the service its state is read from, the services restricted on
// an extra-charged network and the services its statistics count.
struct TServiceGroup {
    pz::TServicesIDs m_first;
    pz::TServicesIDs m_extraCharged[4];
    uint32 m_nExtraCharged;
    uint32 m_counted[4];
    uint32 m_nCounted;
};

constexpr uint32 kServiceGroupCount = 4;

const TServiceGroup kServiceGroups[kServiceGroupCount] = {
    {pz::eMapService, {pz::eMapService, pz::eGenericOnlineTiles, pz::eOnlineSearch, pz::eRouting}, 4, {1, 6, 7, 11}, 4},
    {pz::eTraffic, {pz::eTraffic}, 1, {5}, 1},
    // Service 2 has no name of its own; 38 is the external service whose statistics it shares.
    {static_cast<pz::TServicesIDs>(2), {static_cast<pz::TServicesIDs>(2)}, 1, {2, 38}, 2},
    {pz::eContentDownload, {pz::eContentDownload}, 1, {8}, 1},
};

// Null for a value outside the public groups.
const TServiceGroup* ServiceGroup(qor::EServiceGroupType group)
{
    const uint32 index = static_cast<uint32>(group);
    return index < kServiceGroupCount ? &kServiceGroups[index] : nullptr;
}

// Restriction bit -> IsOnline reason, in the order the reasons are reported.
const struct {
    uint32 m_bit;
    int m_reason;
} kReasons[] = {{0x1, -25}, {0x2, -39}, {0x4, -2}, {0x8, -9}, {0x10, -38}};

// Restriction bit -> public flag of GetOnlineServiceRestriction; the disk-space bit has none.
const struct {
    uint32 m_bit;
    int m_flag;
} kPublicFlags[] = {{0x1, 0x1}, {0x4, 0x2}, {0x10, 0x4}, {0x2, 0x8}, {0x20, 0x10}};

} // namespace online_services_detail

using namespace online_services_detail;

bool COnlineServicesController::IsOnline(pz::TServicesIDs id, int* reason) const
{
    const uint32 word = GetServiceRestrictions(id);
    if (word == 0)
        return true;
    // Bits of other subsystems make the service offline without a reason of ours.
    if (reason) {
        for (const auto& r : kReasons) {
            if (word & r.m_bit) {
                *reason = r.m_reason;
                break;
            }
        }
    }
    return false;
}

void COnlineServicesController::SetDiskSpaceServiceRestriction(bool set)
{
    for (int service : {1, 2, 11, 5, 15})
        SetServiceRestriction(static_cast<pz::TServicesIDs>(service), kNoDiskSpace, set);
}

void COnlineServicesController::SetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group, bool allow)
{
    const TServiceGroup* g = ServiceGroup(group);
    if (!g)
        return;
    for (uint32 i = 0; i < g->m_nExtraCharged; ++i)
        SetServiceRestriction(g->m_extraCharged[i], ENT_Mobile, kNotOnExtraCharged, !allow);
}

bool COnlineServicesController::GetAllowOffboardServiceOnExtraChargedNetwork(qor::EServiceGroupType group,
                                                                             qor::ITransferStatistics** statistics) const
{
    const TServiceGroup* g = ServiceGroup(group);
    if (!g) {
        if (statistics)
            *statistics = nullptr;
        return false;
    }
    if (statistics) {
        const uint32 index = static_cast<uint32>(group);
        pz::ThreadSyncLock lock(m_groupStatisticsLock);
        if (!m_groupStatistics[index])
            m_groupStatistics[index] = new qorImpl::TOffboardServicesGroupDataTransferStatistics(g->m_counted,
                                                                                                 g->m_nCounted);
        *statistics = m_groupStatistics[index];
    }
    return (GetServiceRestrictions(g->m_first, ENT_Mobile) & kNotOnExtraCharged) == 0;
}

int COnlineServicesController::GetOnlineServiceRestriction(qor::EServiceGroupType group) const
{
    const TServiceGroup* g = ServiceGroup(group);
    if (!g)
        return 0;
    const uint32 word = GetServiceRestrictions(g->m_first);
    int flags = 0;
    for (const auto& f : kPublicFlags)
        if (word & f.m_bit)
            flags |= f.m_flag;
    return flags;
}

int COnlineServicesController::GetTopicNotificationsServiceRestriction() const { return 16; }
