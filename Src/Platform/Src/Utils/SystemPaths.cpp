// The two application folders and the rules for choosing between them.
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLLib.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace pz {

namespace {

bool PathsStartsWith(const wchar* path, const StringW* prefix)
{
    if (!path || !prefix || prefix->IsEmpty())
        return false;
    return wcsncmp(path, prefix->GetString(), prefix->GetLength()) == 0;
}

} // namespace

bool System::StorePath(StringW*& slot, bool& writable, const wchar* path, bool flag)
{
    if (!path || !*path)
        return true;
    delete slot;
    slot = new StringW();
    if (!slot || !slot->SetString(path))
        return false;
    Files::CanonicalPath(*slot);
    if (*slot->GetPtrRev() != u'/')
        *slot += u'/';
    writable = flag;
    return true;
}

bool System::SetAppPaths(const wchar* resourcePath, bool resourceWritable, const wchar* dataPath, bool dataWritable)
{
    if (!StorePath(m_pResPath, m_bResRW, resourcePath, resourceWritable) ||
        !StorePath(m_pDataPath, m_bDataRW, dataPath, dataWritable))
        return false;
    if (m_pResPath && m_pDataPath) {
        const wchar* res = m_pResPath->GetString();
        const wchar* data = m_pDataPath->GetString();
        // Nested folders would make every prefix test ambiguous.
        if (wcscmp(res, data) != 0 && (wcsstr(res, data) || wcsstr(data, res)))
            return false;
    }
    // SQLite's temporary files go to a folder the application may write.
    const StringW* tmp = m_pDataPath && m_bDataRW ? m_pDataPath : m_pResPath && m_bResRW ? m_pResPath : nullptr;
    SQLSetTmpFolder(tmp ? tmp->GetString() : nullptr);
    return true;
}

bool System::GetAppPathName(EPathType type, StringW& out) const
{
    out.Empty();
    switch (type) {
    case ePathNone: return true;
    case ePathResource: return m_pResPath ? out.SetString(m_pResPath->GetString()) : true;
    case ePathData: return m_pDataPath ? out.SetString(m_pDataPath->GetString()) : true;
    default: return false;
    }
}

bool System::IsPathReadWrite(EPathType type)
{
    System* self = Self();
    if (!self)
        return false;
    return type == ePathResource ? self->m_bResRW : type == ePathData ? self->m_bDataRW : false;
}

System::EResourceType System::Choose(EResourceType type, bool needWritable, const char* func) const
{
    if (type != eResResource && type != eResData) {
        LogHelper(Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> GetAppResBasePath: Invalid resource type", "Platform", func);
        return eResNone;
    }
    const EResourceType other = type == eResResource ? eResData : eResResource;
    const bool rw[2] = {m_bResRW, m_bDataRW};
    if (needWritable && !rw[type]) {
        if (!rw[other])
            return eResNone;
        type = other;
    }
    if (Slot(type))
        return type;
    const EResourceType fallback = type == eResResource ? eResData : eResResource;
    return Slot(fallback) ? fallback : eResNone;
}

System::EResourceType System::GetAppResBasePathNS(StringW& out, EResourceType type, bool needWritable) const
{
    out.Empty();
    EResourceType used = Choose(type, needWritable, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
    if (used == eResNone)
        return eResNone;
    return out.SetString(Slot(used)->GetString()) ? used : eResNone;
}

System::EResourceType System::GetAppResBasePath(StringW& out, EResourceType type, bool needWritable)
{
    System* self = Self();
    if (!self) {
        out.Empty();
        return eResNone;
    }
    return self->GetAppResBasePathNS(out, type, needWritable);
}

const wchar* System::GetAppResBasePath(EResourceType type, bool needWritable)
{
    System* self = Self();
    if (!self)
        return nullptr;
    EResourceType used = self->Choose(type, needWritable, ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__));
    return used == eResNone ? nullptr : self->Slot(used)->GetString();
}

System::EPathType System::GetPathStorageType(const wchar* path)
{
    PZ_ASSERT(path != nullptr);
    System* self = Self();
    if (!self || !path || PathsStartsWith(path, self->m_pResPath))
        return ePathResource;
    return PathsStartsWith(path, self->m_pDataPath) ? ePathData : ePathResource;
}

System::EResourceType System::GetResBasePath(const wchar* path)
{
    System* self = Self();
    if (!self)
        return eResNone;
    if (PathsStartsWith(path, self->m_pResPath))
        return eResResource;
    return PathsStartsWith(path, self->m_pDataPath) ? eResData : eResNone;
}

const wchar* System::GetResBasePathS(const wchar* path)
{
    EResourceType type = GetResBasePath(path);
    return type == eResNone ? nullptr : Self()->Slot(type)->GetString();
}

const wchar* System::GetRelativePath(const wchar* path)
{
    EResourceType type = GetResBasePath(path);
    return type == eResNone ? nullptr : path + Self()->Slot(type)->GetLength();
}

System::EResourceType System::GetAlternativePath(StringW& path)
{
    const wchar* b1 = GetAppResBasePath(eResData, false);
    const wchar* b0 = GetAppResBasePath(eResResource, false);
    if (b1 == b0)
        return eResNone;
    const uint32 n1 = static_cast<uint32>(wcslen(b1));
    const uint32 n0 = static_cast<uint32>(wcslen(b0));
    if (wcsncmp(path.GetString(), b1, n1) == 0) {
        StringW swapped(b0);
        swapped += path.GetString() + n1;
        path = swapped;
        return eResResource;
    }
    if (wcsncmp(path.GetString(), b0, n0) == 0) {
        StringW swapped(b1);
        swapped += path.GetString() + n0;
        path = swapped;
        return eResData;
    }
    return eResNone;
}

System::EResourceType System::ChooseRoom(int64 free0, int64 free1, unsigned long bytes, EResourceType preferred)
{
    // A failed query (-1) tells nothing about room and must not read as unlimited.
    const bool fits0 = free0 >= 0 && static_cast<uint64>(free0) >= bytes;
    const bool fits1 = free1 >= 0 && static_cast<uint64>(free1) >= bytes;
    if (preferred == eResData)
        return fits1 ? eResData : fits0 ? eResResource : eResNone;
    return fits0 ? eResResource : fits1 ? eResData : eResNone;
}

System::EResourceType System::GetAppropriateFilePath(unsigned long bytes, EResourceType preferred)
{
    const int64 free0 = FreeSpace(eResResource);
    const int64 free1 =
        GetAppResBasePath(eResData, false) == GetAppResBasePath(eResResource, false) ? free0 : FreeSpace(eResData);
    return ChooseRoom(free0, free1, bytes, preferred);
}

bool System::GetAppropriateFilePath(const wchar* folder, const wchar* pattern, StringW& out)
{
    shared_ptr<FolderData> listing;
    if (!FolderData::FindByDir(listing, folder, pattern, true, false))
        return false;
    const wchar* first = listing->GetFile();
    return first && out.SetString(first);
}

bool System::GetAppropriateFilePath(const wchar* pathPattern, StringW& out)
{
    if (!pathPattern)
        return false;
    const wchar* cut = wcsrchr(pathPattern, u'\\');
    if (!cut)
        cut = wcsrchr(pathPattern, u'/');
    if (!cut)
        return false;
    StringW folder;
    if (!folder.SetString(pathPattern, static_cast<uint32>(cut - pathPattern + 1)))
        return false;
    return GetAppropriateFilePath(folder.GetString(), cut + 1, out);
}

int64 System::FreeSpace(EResourceType type)
{
    StringW path;
    GetAppResBasePath(path, type, false);
    return GetDiskInfo(path.GetString(), eDiskFree);
}

int64 System::DiskSize(EResourceType type)
{
    StringW path;
    GetAppResBasePath(path, type, false);
    return GetDiskInfo(path.GetString(), eDiskSize);
}

} // namespace pz
