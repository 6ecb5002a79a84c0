#pragma once
// The walk of the SDK's alarm services shared by the navigation's tunnel and speed reports.
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>

template <class F> void CNavigationSys::ForEachAlarmService(F call)
{
    pz::vector<qorImpl::CAlarmService*>* services = qorImpl::SDK::GetAlarmServiceList();
    if (!services)
        return;
    // A service released from its listener stays listed, marked, until the walk ends.
    const qorImpl::CAlarmService::TListWalk walk;
    for (size_t i = 0; i < services->size(); ++i) {
        qorImpl::CAlarmService* service = (*services)[i];
        if (service && !service->IsReleased())
            call(*service);
    }
}
