#pragma once
// Wildcard matching of 8-bit or UTF-16 text: '*' stands for any run of characters (none included),
// every other character for itself, compared exactly. There is no single-character wildcard.

namespace pz {

// True when the first len characters of text (fewer when it ends earlier) match pattern as a
// whole. A null text reads as empty, a null pattern as empty.
template <typename T>
bool str_match_pattern(const T* text, unsigned len, const T* pattern)
{
    static const T kEmpty[1] = {0};
    if (!text)
        text = kEmpty;
    if (!pattern)
        pattern = kEmpty;
    const T* p = pattern;
    const T* restart = nullptr; // pattern just after the last star seen
    unsigned resumeAt = 0;      // text position that star's run ends before, on the next try
    unsigned t = 0;
    while (t < len && text[t]) {
        if (*p == T('*')) {
            while (*p == T('*'))
                ++p;
            restart = p;
            resumeAt = t;
        } else if (*p == text[t]) {
            ++p;
            ++t;
        } else if (restart) {
            // Let the last star take one more character and retry the rest from there: this
            // backtracking is what makes 'abxbc' match 'a*bc'. Earlier stars need no retry, since
            // the last one can absorb anything they would.
            p = restart;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (*p == T('*'))
        ++p;
    return *p == 0;
}

} // namespace pz
