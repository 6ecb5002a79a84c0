/*
 * Binds the wide string's methods to _StringSearch<wchar>, whose rules for starts, ranges and null
 * arguments they share. ReverseFindInSet makes its own backward walk, and ToFloat takes its bounds
 * from Range but parses a narrow copy. Search results count wchar units from the start of the
 * text, so a hit plus one can serve as the next nStart.
 */
#include "StringSearchCore.h"
#include <Platform/Strings/Utf.h>
#include <cstdlib>

namespace pz {

using _SearchW = _StringSearch<wchar>;

int32 StringWBase::Find(wchar ch, uint32 nStart) const { return _SearchW::Find(*this, ch, nStart); }
int32 StringWBase::ReverseFind(wchar ch, uint32 nStart) const { return _SearchW::ReverseFind(*this, ch, nStart); }
int32 StringWBase::FindBackward(wchar ch, uint32 nPos) const { return _SearchW::FindBackward(*this, ch, nPos); }
int32 StringWBase::FindNoCase(wchar ch, uint32 nStart) const { return _SearchW::FindNoCase(*this, ch, nStart); }
int32 StringWBase::ReverseFindNoCase(wchar ch, uint32 nStart) const
{
    return _SearchW::ReverseFindNoCase(*this, ch, nStart);
}
int32 StringWBase::Find(const wchar* pszStr, uint32 nStart) const { return _SearchW::Find(*this, pszStr, nStart); }
int32 StringWBase::ReverseFind(const wchar* pszStr, uint32 nStart) const
{
    return _SearchW::ReverseFind(*this, pszStr, nStart);
}
int32 StringWBase::FindBackward(const wchar* pszStr, uint32 nPos) const
{
    return _SearchW::FindBackward(*this, pszStr, nPos);
}
int32 StringWBase::FindNoCase(const wchar* pszStr, uint32 nStart) const
{
    return _SearchW::FindNoCase(*this, pszStr, nStart);
}
int32 StringWBase::ReverseFindNoCase(const wchar* pszStr, uint32 nStart) const
{
    return _SearchW::ReverseFindNoCase(*this, pszStr, nStart);
}
int32 StringWBase::FindInSet(const wchar* pszCharSet, uint32 nStart) const
{
    return _SearchW::FindInSet(*this, pszCharSet, nStart);
}
// nPos is the highest index tried, and one past the end is lowered to the last character. In
// "a,b;c" with the set ",;", nPos 2 gives 1 and nPos 10 gives 3.
int32 StringWBase::ReverseFindInSet(const wchar* pszCharSet, uint32 nPos) const
{
    if (!pszCharSet) {
        _SearchW::Fail("pszCharSet != nullptr", "ReverseFindInSet", __LINE__);
        return -1;
    }
    const wchar* p = GetPtr();
    uint32 len = GetLength();
    // Starts at len - 1, not len: wcschr matches a zero against the set's own terminator, so the
    // text's terminator would count as a hit. For an empty text the widened subtraction gives -1
    // and the loop is skipped.
    for (int64 i = nPos < len ? nPos : static_cast<int64>(len) - 1; i >= 0; --i)
        if (pz::wcschr(pszCharSet, p[i]))
            return static_cast<int32>(i);
    return -1;
}
// Hits are appended to pOut and its earlier contents stay; with a null pOut only the count is
// returned.
uint32 StringWBase::FindOccurences(const wchar* pszStr, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const
{
    return _SearchW::Occurences(*this, pszStr, pOut);
}
uint32 StringWBase::FindOccurences(wchar ch, deque<uint32, allocator<_ptr_provider_heap>>* pOut) const
{
    return _SearchW::Occurences(*this, ch, pOut);
}

int32 StringWBase::Compare(const wchar* pszStr) const { return _SearchW::Compare(*this, pszStr, false); }
int32 StringWBase::CompareNoCase(const wchar* pszStr) const { return _SearchW::Compare(*this, pszStr, true); }
uint32 StringWBase::HashCode() const { return _SearchW::Hash(*this); }

// nLen 0 stands for the rest of the text, not for an empty range: ToUpper(2, 0) turns "abcd" into
// "abCD".
StringWBase& StringWBase::ToUpper(uint32 nStart, uint32 nLen)
{
    _SearchW::Map(*this, nStart, nLen, _StringTraits<wchar>::Upper);
    return *this;
}
StringWBase& StringWBase::ToLower(uint32 nStart, uint32 nLen)
{
    _SearchW::Map(*this, nStart, nLen, _StringTraits<wchar>::Lower);
    return *this;
}
StringWBase& StringWBase::ToReverse()
{
    _SearchW::Reverse(*this);
    return *this;
}

bool StringWBase::IsNumber(bool* pbFloat) const { return _SearchW::IsNumber(*this, pbFloat); }
bool StringWBase::IsAlpha() const { return _SearchW::IsAlpha(*this); }
int32 StringWBase::ToInt(uint32 nStart, uint32 nLen) const { return _SearchW::ToInt(*this, nStart, nLen); }
uint32 StringWBase::ToUInt(uint32 nStart, uint32 nLen) const { return _SearchW::ToUInt(*this, nStart, nLen); }
int32 StringWBase::ToHex(uint32 nStart, uint32 nLen) const { return _SearchW::ToHex(*this, nStart, nLen); }
int64 StringWBase::ToLargeInt(uint32 nStart, uint32 nLen) const { return _SearchW::ToLargeInt(*this, nStart, nLen); }

double StringWBase::ToFloat(uint32 nStart, uint32 nLen) const
{
    const wchar* end;
    const wchar* begin = _SearchW::Range(*this, nStart, nLen, &end);
    // strtod reads narrow, terminated text, so the range is converted even when it reaches the end
    // of the string. Digits behind the range are not copied and cannot join the number.
    StringA utf8(begin, static_cast<uint32>(end - begin));
    // The null second argument drops the place where parsing stopped: trailing text is ignored,
    // and text without a number gives 0.
    return std::strtod(utf8.GetPtr(), nullptr);
}

} // namespace pz
