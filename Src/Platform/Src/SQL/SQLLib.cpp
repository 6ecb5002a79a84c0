#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLLib.h>
#include <sqlite3.h>

namespace pz {

namespace sqllib {
bool g_bTrackMemory = false;
}

bool SQLInitLib(bool trackMemory)
{
    sqllib::g_bTrackMemory = trackMemory;
    return sqlite3_initialize() == SQLITE_OK;
}

void SQLDestroyLib()
{
    sqlite3_int64 used = sqlite3_memory_used();
    if (used > 0)
        LogHelper(Log::eInfo, __FILE__, __LINE__, "I")
            .LogA_("<%s><%s> SQLite mem leaks: %u bytes", "Platform", PZ_FUNC_NAME, static_cast<unsigned>(used));
}

} // namespace pz
