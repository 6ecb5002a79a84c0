#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/IO/FileUtils.h>

void CTrafficManager::ClearTrafficStorage(const char16_t* folder)
{
    if (folder && *folder)
        pz::Files::DeleteAllFiles(folder, u"Traffic_*.vdb");
}
