#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/IO/FileUtils.h>

void CTrafficManager::TimerEvent()
{
    if (qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService())
        service->CheckPersistentRoadblocks();
}

void CTrafficManager::ClearTrafficStorage(const char16_t* folder)
{
    if (folder && *folder)
        pz::Files::DeleteAllFiles(folder, u"Traffic_*.vdb");
}
