#pragma once
// The reader's error lines: "<DBReader><function> text" at the error level.
#include <Platform/IO/Log.h>

namespace DBReader {

inline void LogReaderError(const char* function, const char* text)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader").LogA("<%s><%s> %s", "DBReader", function, text);
}

} // namespace DBReader
