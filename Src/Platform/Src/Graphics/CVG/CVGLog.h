#pragma once
// The operation messages of the vector-graphics renderer and its elements, and the bounded skip
// they need: a memory stream's own Skip grows the stream past its end.
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/System.h>

#define PZ_CVG_ERR_READING "<%s><%s> Error reading (handeling )operation type %d"
#define PZ_CVG_ERR_HANDLING "<%s><%s> Error handling operation type %d"
#define PZ_CVG_ERR_PARSING "<%s><%s> Error parsing operation type: %d"

// Logs one operation error at error level with the calling function's qualified name.
#define PZ_CVG_LOG_OPERATION(format, code)                                                         \
    ::pz::LogHelper(::pz::Log::eError, __FILE__, __LINE__, "E")                                    \
        .LogA_(format, "Platform", ::pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), int(code))

namespace pz {
namespace cvglog_detail {
inline bool SkipBytes(BinMem& stream, unsigned long n)
{
    if (stream.ReadLeft() < n)
        return false;
    stream.Consume(n);
    return true;
}
} // namespace cvglog_detail
} // namespace pz
