#pragma once
// The error line of the storage's searches and browse sessions: "<SDK><function> " and the
// connection's last error text.
#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLDatabase.h>

namespace qorImpl {

inline void LogLandmarkStorageError(const pz::SQLDatabase* db, const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
        .LogA("<%s><%s> %s", "SDK", function, db ? db->GetLastErrorStr() : "Invalid DB");
}

} // namespace qorImpl
