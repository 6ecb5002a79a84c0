#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLLib.h>
#include <Platform/SQL/SQLMemAllocTracker.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/Platform.h>
#include <cstring>
#include <sqlite3.h>

namespace pz {

namespace sqllib {

void ClearTmpFolder()
{
    if (!sqlite3_temp_directory)
        return;
    char* old = sqlite3_temp_directory;
    sqlite3_temp_directory = nullptr;
    HeapFree(old);
}

} // namespace sqllib

bool SQLInitLib(bool usePool)
{
    // Refused when SQLite would not take the tracker, or blocks of the other mode are out: pool
    // mode then keeps its value.
    _SqlAlloc.SetPoolMode(usePool && _SqlAlloc.IsInstalled());
    return sqlite3_initialize() == SQLITE_OK;
}

void SQLDestroyLib()
{
    sqllib::ClearTmpFolder();
    sqlite3_int64 used = sqlite3_memory_used();
    if (used > 0)
        LogHelper(Log::eInfo, __FILE__, __LINE__, "I")
            .LogA_("<%s><%s> SQLite mem leaks: %u bytes", "Platform", PZ_FUNC_NAME, static_cast<unsigned>(used));
    _SqlAlloc.ReleaseCache();
}

void SQLSetTmpFolder(const wchar* path)
{
    if (sqlite3_temp_directory) {
        StringA utf8;
        if (path && utf8.SetString(path) && std::strcmp(utf8.GetString(), sqlite3_temp_directory) == 0)
            return;
        sqllib::ClearTmpFolder();
    }
    if (!path || !*path)
        return;
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    if (!data || !data->m_pMemMgr)
        return;
    const unsigned long room = 3ul * wcslen(path) + 1;
    char* text = static_cast<char*>(data->m_pMemMgr->Malloc(room));
    if (!text)
        return;
    StringA utf8;
    if (!utf8.SetString(path) || utf8.GetLength() >= room) {
        HeapFree(text);
        return;
    }
    std::memcpy(text, utf8.GetString(), utf8.GetLength() + 1);
    sqlite3_temp_directory = text;
}

} // namespace pz
