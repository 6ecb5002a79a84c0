/*
 * Forwards the narrow string's search, compare, hash, case and parse methods to
 * _StringSearch<char>, passing the object itself as the text to work on. Searches return an index
 * counted from the start of the text, or -1. The methods that change the text do so in place and
 * return *this, so calls can be chained. Two bodies hold logic of their own: the static
 * FindNoCase, which takes a raw buffer, and ToFloat, which chooses between parsing in place and
 * parsing a copy.
 */
#include "StringSearchCore.h"

namespace pz {

using _SearchA = _StringSearch<char>;

int32 StringABase::Find(char ch, uint32 nStart) const { return _SearchA::Find(*this, ch, nStart); }
int32 StringABase::ReverseFind(char ch, uint32 nStart) const { return _SearchA::ReverseFind(*this, ch, nStart); }
// nPos is the highest index tried, whereas nStart in ReverseFind is the lowest one allowed. In
// "abcabc", looking for 'b' from 3 gives 1 here and 4 with ReverseFind.
int32 StringABase::FindBackward(char ch, uint32 nPos) const { return _SearchA::FindBackward(*this, ch, nPos); }
int32 StringABase::FindNoCase(char ch, uint32 nStart) const { return _SearchA::FindNoCase(*this, ch, nStart); }
int32 StringABase::ReverseFindNoCase(char ch, uint32 nStart) const
{
    return _SearchA::ReverseFindNoCase(*this, ch, nStart);
}
int32 StringABase::Find(const char* pszStr, uint32 nStart) const { return _SearchA::Find(*this, pszStr, nStart); }
int32 StringABase::ReverseFind(const char* pszStr, uint32 nStart) const
{
    return _SearchA::ReverseFind(*this, pszStr, nStart);
}
int32 StringABase::FindBackward(const char* pszStr, uint32 nPos) const
{
    return _SearchA::FindBackward(*this, pszStr, nPos);
}
int32 StringABase::FindNoCase(const char* pszStr, uint32 nStart) const
{
    return _SearchA::FindNoCase(*this, pszStr, nStart);
}
int32 StringABase::ReverseFindNoCase(const char* pszStr, uint32 nStart) const
{
    return _SearchA::ReverseFindNoCase(*this, pszStr, nStart);
}
int32 StringABase::FindInSet(const char* pszCharSet, uint32 nStart) const
{
    return _SearchA::FindInSet(*this, pszCharSet, nStart);
}
uint32 StringABase::FindOccurences(const char* pszStr, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const
{
    return _SearchA::Occurences(*this, pszStr, pOut);
}
uint32 StringABase::FindOccurences(char ch, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const
{
    return _SearchA::Occurences(*this, ch, pOut);
}

int32 StringABase::FindNoCase(const char* pData, uint32 nDataLen, const char* pszStrToFind, uint32 nStart)
{
    if (!pszStrToFind) {
        _SearchA::Fail("pszStrToFind != nullptr", "FindNoCase", __LINE__);
        return -1;
    }
    uint64 n = std::strlen(pszStrToFind);
    // The sum is formed in 64 bits, so a start near the 32-bit limit cannot wrap back into range.
    // With 10 characters of data and a pattern of 3, the last index tried is 7; a pattern longer
    // than the data gives -1 without a comparison.
    for (uint64 i = nStart; i + n <= nDataLen; ++i)
        if (strncmp_nocase(pData + i, pszStrToFind, static_cast<unsigned long>(n)) == 0)
            return static_cast<int32>(i);
    return -1;
}

int32 StringABase::Compare(const char* pszStr) const { return _SearchA::Compare(*this, pszStr, false); }
int32 StringABase::CompareNoCase(const char* pszStr) const { return _SearchA::Compare(*this, pszStr, true); }
uint32 StringABase::HashCode() const { return _SearchA::Hash(*this); }

StringABase& StringABase::ToUpper(uint32 nStart, uint32 nLen)
{
    _SearchA::Map(*this, nStart, nLen, _StringTraits<char>::Upper);
    return *this;
}
StringABase& StringABase::ToLower(uint32 nStart, uint32 nLen)
{
    _SearchA::Map(*this, nStart, nLen, _StringTraits<char>::Lower);
    return *this;
}
StringABase& StringABase::ToReverse()
{
    _SearchA::Reverse(*this);
    return *this;
}

bool StringABase::IsNumber(bool* pbFloat) const { return _SearchA::IsNumber(*this, pbFloat); }
bool StringABase::IsAlpha() const { return _SearchA::IsAlpha(*this); }
int32 StringABase::ToInt(uint32 nStart, uint32 nLen) const { return _SearchA::ToInt(*this, nStart, nLen); }
uint32 StringABase::ToUInt(uint32 nStart, uint32 nLen) const { return _SearchA::ToUInt(*this, nStart, nLen); }
int32 StringABase::ToHex(uint32 nStart, uint32 nLen) const { return _SearchA::ToHex(*this, nStart, nLen); }
int64 StringABase::ToLargeInt(uint32 nStart, uint32 nLen) const { return _SearchA::ToLargeInt(*this, nStart, nLen); }

double StringABase::ToFloat(uint32 nStart, uint32 nLen) const
{
    const char* end;
    const char* begin = _SearchA::Range(*this, nStart, nLen, &end);
    // Range puts end no further than the terminator, so *end can be read. A zero there stops AtoF
    // by itself and no copy is needed. For "12.345" with nLen 4, *end is '4', and parsing in place
    // would run on past "12.3".
    if (!*end)
        return AtoF(begin);
    // A copy of the range: the caller's buffer is never written, not even for a moment.
    StringA range(begin, static_cast<uint32>(end - begin));
    return AtoF(range.GetPtr());
}

} // namespace pz
