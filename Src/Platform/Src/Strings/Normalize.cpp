#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Utils/System.h>

namespace pz {

const TWcDigraph _wcDoubleTable[] = {{u'a', u'e', u'a'}, {u'o', u'e', u'o'}, {u'u', u'e', u'u'}, {u's', u's', u's'}};
const int _wcDoubleTableSize = static_cast<int>(sizeof(_wcDoubleTable) / sizeof(_wcDoubleTable[0]));

namespace {

// One pass of one digraph row. A read and a write cursor do in one sweep what moving the tail
// left at each contraction would do: the scan resumes after the replacement, so 'sss' gives 'ss'.
template <typename T>
void NormalizeContract(T* s, const TWcDigraph& row)
{
    const T first = static_cast<T>(row.m_cFirst);
    const T second = static_cast<T>(row.m_cSecond);
    // Up to the first pair nothing moves: most texts hold none and are only read.
    size_t r = 0;
    while (s[r] && !(s[r] == first && s[r + 1] == second))
        ++r;
    if (!s[r])
        return;
    size_t w = r;
    while (s[r]) {
        if (s[r] == first && s[r + 1] == second) {
            s[w++] = static_cast<T>(row.m_cReplacement);
            r += 2;
        } else {
            s[w++] = s[r++];
        }
    }
    s[w] = 0;
}

} // namespace

void wcs_normalize(char16_t* pwszString, bool foldOnly)
{
    PZ_ASSERT(pwszString != nullptr);
    if (!pwszString)
        return;
    for (char16_t* p = pwszString; *p; ++p)
        if (*p < kWcTableSize)
            *p = static_cast<char16_t>(_wcTable[*p]);
    if (foldOnly)
        return;
    for (const TWcDigraph& row : _wcDoubleTable)
        NormalizeContract(pwszString, row);
}

void str_normalize(char* pszString, bool foldOnly)
{
    PZ_ASSERT(pszString != nullptr);
    if (!pszString)
        return;
    // Latin-1 folds to ASCII, so every result fits a byte.
    for (char* p = pszString; *p; ++p)
        *p = static_cast<char>(_wcTable[static_cast<unsigned char>(*p)]);
    if (foldOnly)
        return;
    for (const TWcDigraph& row : _wcDoubleTable)
        NormalizeContract(pszString, row);
}

} // namespace pz
