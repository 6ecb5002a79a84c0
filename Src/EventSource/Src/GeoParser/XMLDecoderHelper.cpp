/*
 * Strips markup tags from text in place and reads a floating-point number from a character range
 * that need not end in a zero byte.
 */
#include <EventSource/GeoParser/XMLDecoderHelper.h>

#include <Platform/Strings/StrOps.h>

#include <charconv>
#include <cstring>
#include <string>

namespace geoparser {

void XMLDecoderHelper::TrimAndRemoveHTMLTags(pz::StringA& text, bool trim)
{
    if (text.IsEmpty())
        return;
    if (trim) {
        text.TrimRight();
        text.TrimLeft();
    }
    std::string in(text.GetString());
    // Tabs are dropped and a newline becomes a comma, so "a\n\tb" turns into "a,b". This comes
    // before the tag scan, so a tag broken by a newline alone sits on one line by then and is
    // still removed.
    if (trim) {
        size_t kept = 0;
        for (const char c : in)
            if (c != '\t')
                in[kept++] = c == '\n' ? ',' : c;
        in.resize(kept);
    }
    const size_t n = in.size();
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        if (in[i] != '<') {
            out += in[i++];
            continue;
        }
        // A tag ends at the first ">" before the line ends; without one no "<" of this line
        // starts a tag either, so the run up to the line end stays as it is.
        size_t j = i + 1;
        while (j < n && in[j] != '>' && in[j] != '\n' && in[j] != '\r')
            ++j;
        if (j < n && in[j] == '>')
            i = j + 1;
        else
            out.append(in, i, j - i), i = j;
    }
    text.SetString(out.c_str());
}

double XMLDecoderHelper::ReadNumber(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    if (p < end && (*p == '-' || *p == '.' || (*p >= '0' && *p <= '9'))) {
        double value = 0;
        const std::from_chars_result r = std::from_chars(p, end, value);
        // An "x" after the parsed part means only the "0" of something like "0x1F" was read. Such
        // text goes on to the platform parser, as do a leading "+" and an out-of-range value.
        if (r.ec == std::errc() && r.ptr > p && (r.ptr == end || (*r.ptr != 'x' && *r.ptr != 'X')))
            return value;
    }
    char local[64];
    const size_t n = static_cast<size_t>(end - begin);
    // The strict bound keeps a byte for the closing zero: 63 characters fit, 64 take the string
    // path.
    if (n < sizeof local) {
        std::memcpy(local, begin, n);
        local[n] = 0;
        return pz::AtoF(local);
    }
    return pz::StringA(begin, static_cast<uint32>(n)).ToFloat(0, 0);
}

} // namespace geoparser
