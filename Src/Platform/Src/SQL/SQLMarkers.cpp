#include "SQLMarkers.h"

#include <cstdlib>

namespace pz {
namespace sqlmarkers_scan {

// The end of a quoted token starting at p (on its opening quote); a doubled closing quote is one
// character of the token. An unclosed token runs to the end of the text.
const char* SkipQuoted(const char* p, char close)
{
    for (++p; *p; ++p) {
        if (*p != close)
            continue;
        if (close != ']' && p[1] == close) {
            ++p;
            continue;
        }
        return p + 1;
    }
    return p;
}

// The end of a comment at p, or p when none starts there.
const char* SkipComment(const char* p)
{
    if (p[0] == '-' && p[1] == '-') {
        while (*p && *p != '\n')
            ++p;
        return p;
    }
    if (p[0] == '/' && p[1] == '*') {
        for (p += 2; *p; ++p)
            if (p[0] == '*' && p[1] == '/')
                return p + 2;
        return p;
    }
    return p;
}

} // namespace sqlmarkers_scan

namespace sqlmarkers {

uint32 Renumber(const char* condition, uint32 highest, StringA& out)
{
    using namespace sqlmarkers_scan;
    const char* run = condition;
    const char* p = condition;
    while (*p) {
        const char c = *p;
        const char* end = p;
        if (c == '\'' || c == '"' || c == '`')
            end = SkipQuoted(p, c);
        else if (c == '[')
            end = SkipQuoted(p, ']');
        else
            end = SkipComment(p);
        if (end != p) {
            p = end;
            continue;
        }
        if (c != '?') {
            ++p;
            continue;
        }
        if (p[1] >= '0' && p[1] <= '9') {
            char* digitsEnd = nullptr;
            const unsigned long n = std::strtoul(p + 1, &digitsEnd, 10);
            if (n > highest)
                highest = static_cast<uint32>(n);
            p = digitsEnd;
            continue;
        }
        out.Append(run, static_cast<int32>(p - run));
        out.FormatAppend_("?%u", ++highest);
        run = ++p;
    }
    out += run;
    return highest;
}

} // namespace sqlmarkers
} // namespace pz
