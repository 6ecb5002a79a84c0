#pragma once
// Peers' text edits on a std::string: every occurrence replaced in one pass from the left.
#include <string>

namespace qorbench {

inline void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    std::string out;
    out.reserve(s.size());
    size_t start = 0;
    for (size_t at; (at = s.find(from, start)) != std::string::npos; start = at + from.size())
        out.append(s, start, at - start).append(to);
    out.append(s, start, std::string::npos);
    s.swap(out);
}

} // namespace qorbench
