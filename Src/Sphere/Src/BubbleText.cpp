#include <Sphere/Labels/BubbleText.h>

#include <climits>

namespace {

bool IsSpace(wchar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Decimal integer at the start of [p, end) as strtol reads it: leading white space, a sign,
// digits, clamped to the range of long; no digits give 0.
long ReadInteger(const wchar* p, const wchar* end)
{
    while (p < end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == u'+' || *p == u'-'))
        negative = *p++ == u'-';
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 0ull - (unsigned long long)LONG_MIN : (unsigned long long)LONG_MAX;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + unsigned(*p - u'0');
        if (value > limit) {
            value = limit; // saturates, and later digits cannot bring it back
            for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
            }
            break;
        }
    }
    return negative ? (long)(0ull - value) : (long)value;
}

void AddText(TBubbleLine& line, const wchar* start, const wchar* stop)
{
    if (stop <= start)
        return;
    TBubbleSegment segment;
    segment.m_text.Append(start, int32(stop - start));
    line.m_segments.push_back(segment);
}

} // namespace

namespace bubbletext {

void SplitLines(const wchar* text, pz::vector<pz::StringW>& lines)
{
    if (!text)
        return;
    for (const wchar* p = text; *p;) {
        while (*p == u'\n')
            ++p;
        const wchar* start = p;
        while (*p && *p != u'\n')
            ++p;
        if (p > start) {
            pz::StringW line;
            line.Append(start, int32(p - start));
            lines.push_back(line);
        }
    }
}

TBubbleLine ParseLine(const pz::StringW& text, int iconCount)
{
    TBubbleLine line;
    const wchar* p = text.GetString();
    const wchar* end = p ? p + text.GetLength() : p;
    bool inReference = false;
    const wchar* start = p;
    for (; p && p + 1 < end; ++p) {
        if (p[0] != u'%' || p[1] != u'%')
            continue;
        if (inReference) {
            const long n = ReadInteger(start, p);
            if (n == TBubbleSegment::kGap || (n >= 0 && n < iconCount)) {
                TBubbleSegment segment;
                segment.m_iconIndex = int32(n);
                line.m_segments.push_back(segment);
            }
        } else {
            AddText(line, start, p);
        }
        inReference = !inReference;
        ++p; // the second '%'
        start = p + 1;
    }
    // Whatever follows the last marker is plain text, an unclosed reference included.
    AddText(line, start, end);
    return line;
}

} // namespace bubbletext
