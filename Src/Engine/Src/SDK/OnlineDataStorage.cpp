#include <Engine/SDK/OnlineDataStorage.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/System.h>

bool COnlineDataStorage::Init()
{
    pz::StringW base;
    if (pz::System::GetAppResBasePath(base, pz::System::eResData, true) == pz::System::eResNone)
        return false;
    pz::StringW path(base);
    pz::Files::MakePath(path, pz::Files::ConvertGenericToHostPath(u"Data\\Temporary\\Tiles\\").GetString());
    pz::Files::AppendSeparator(path);
    m_Path = path;
    return true;
}
