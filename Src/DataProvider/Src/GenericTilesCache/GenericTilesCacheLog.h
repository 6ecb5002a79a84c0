#pragma once
// The log lines of the generic tiles cache: "<component><function> ..." under "DataProvider".
#include <Platform/IO/Log.h>

#include <utility>

namespace dp {
namespace cache {
namespace gtc_detail {

// Sizes in the log lines are in MB of this many bytes.
constexpr double kMB = 1048576.0;

template <class... A> void Log(pz::Log::LogLevel level, const char* function, int line, const char* format, A&&... args)
{
    pz::LogHelper(level, __FILE__, line, "DataProvider").LogA(format, "DataProvider", function, std::forward<A>(args)...);
}

} // namespace gtc_detail
} // namespace cache
} // namespace dp

#define GTC_LOG(level, ...) GTC_LOG_AS(PZ_FUNC_NAME, level, __VA_ARGS__)
// For a helper that logs on behalf of the function that calls it: function is the caller's name.
#define GTC_LOG_AS(function, level, ...) ::dp::cache::gtc_detail::Log(::pz::Log::level, function, __LINE__, __VA_ARGS__)
