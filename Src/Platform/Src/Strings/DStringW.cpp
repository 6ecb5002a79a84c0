#include "DStringCore.h"

namespace pz {

using _DCoreW = _DStringCore<StringW, wchar>;

StringW StringW::Left(uint32 nCount) const
{
    return _DCoreW::Left(*this, nCount);
}

StringW StringW::Right(uint32 nCount) const
{
    return _DCoreW::Right(*this, nCount);
}

StringW StringW::Mid(uint32 nStart) const
{
    return _DCoreW::Mid(*this, nStart, 0xFFFFFFFFu);
}

StringW StringW::Mid(uint32 nStart, uint32 nChars) const
{
    PZ_ASSERT((int32)nChars >= 0);
    // Unlike StringA, a negative count is read as "to the end" (the unsigned value is huge).
    return _DCoreW::Mid(*this, nStart, nChars);
}

StringW StringW::GetSubString(uint32 nStart, uint32 nStop) const
{
    PZ_ASSERT(nStart <= nStop);
    PZ_ASSERT(nStop <= GetLength());
    // Out of range bounds are the caller's error; clamping keeps the copy inside the string.
    if (nStart >= nStop)
        return StringW();
    return _DCoreW::Mid(*this, nStart, nStop - nStart);
}

StringW StringW::Substring(wchar ch, uint32 nStart) const
{
    return _DCoreW::Substring(*this, Find(ch, nStart), nStart);
}

StringW StringW::Substring(const wchar* psz, bool bInSet, uint32 nStart) const
{
    return _DCoreW::Substring(*this, bInSet ? FindInSet(psz, nStart) : Find(psz, nStart), nStart);
}

bool StringW::Split(deque<StringW, allocator<_ptr_provider_heap>>* pOut, const wchar* pszDelimiters, bool bSkipEmpty) const
{
    return _DCoreW::Split(*this, pOut, pszDelimiters, bSkipEmpty);
}

StringW operator+(const StringW& a, const wchar* b)
{
    StringW r(a);
    r += b;
    return r;
}

StringW operator+(const wchar* a, const StringW& b)
{
    StringW r(a);
    r += b.GetPtr();
    return r;
}

Token<StringW>::Token(const wchar* pszText, const wchar* pszDelimiters, bool bSkipEmpty)
    : m_strText(pszText), m_strDelimiters(pszDelimiters), m_pPos(m_strText.GetPtr()), m_bSkipEmpty(bSkipEmpty)
{
}

const wchar* Token<StringW>::operator()()
{
    const wchar* set = m_strDelimiters.GetPtr();
    // Only delimiters are overwritten, never a terminator: a copy the heap refused sits on the
    // shared empty buffer and must stay untouched.
    if (m_bSkipEmpty)
        while (_DCoreW::InSet(set, *m_pPos))
            *m_pPos++ = 0;
    wchar* start = m_pPos;
    wchar* k = start;
    while (*k && !_DCoreW::InSet(set, *k))
        ++k;
    if (!*k) {
        m_pPos = k;
        return *start ? start : nullptr;
    }
    *k = 0;
    m_pPos = k + 1;
    return start;
}

} // namespace pz
