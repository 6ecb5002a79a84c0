#pragma once
// The assertion reports among captured log lines, cut into their parts, so that a test can compare
// the reporting function, the condition text and the position with plain strings.
#include "support/CaptureLog.h"

#include <string>
#include <vector>

namespace qortest {

// Each "<RUNTIME ASSERTION><function> text ( file:line )" line as "function|text", or with
// withPosition as "function|text|file:line" (the file without its folders), in log order.
inline std::vector<std::string> AssertionLines(const ScopedCaptureLog& log, bool withPosition = false)
{
    static const std::string kTag = "<RUNTIME ASSERTION><";
    std::vector<std::string> out;
    for (const LogLine& line : log.lines()) {
        const std::string& t = line.text;
        const std::size_t tag = t.find(kTag);
        const std::size_t open = t.rfind(" ( ");
        if (tag == std::string::npos || open == std::string::npos)
            continue;
        const std::size_t name = tag + kTag.size();
        const std::size_t nameEnd = t.find("> ", name);
        std::string entry = t.substr(name, nameEnd - name) + "|" + t.substr(nameEnd + 2, open - nameEnd - 2);
        if (withPosition) {
            std::string where = t.substr(open + 3, t.rfind(" )") - open - 3);
            const std::size_t slash = where.rfind('/');
            entry += "|" + (slash == std::string::npos ? where : where.substr(slash + 1));
        }
        out.push_back(entry);
    }
    return out;
}

} // namespace qortest
