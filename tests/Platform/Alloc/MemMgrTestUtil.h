#pragma once
// Helpers of the heap's tests: the parts of a captured log line.
#include "support/CaptureLog.h"
#include <string>

namespace qortest::memmgr {

// The level letter and tag, "F/E ", that open a line.
inline std::string Letters(const LogLine& line)
{
    return line.text.substr(0, 4);
}

// The line after its time prefix "F/E December 19 04:03:54.837 ": message and source suffix.
inline std::string Body(const LogLine& line)
{
    std::size_t at = 0;
    for (int blank = 0; blank < 4; ++blank) {
        at = line.text.find(' ', at);
        if (at == std::string::npos)
            return std::string();
        ++at;
    }
    return line.text.substr(at);
}

} // namespace qortest::memmgr
