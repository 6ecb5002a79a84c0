#include "StringEditCore.h"

namespace pz {

using _EditA = _StringEdit<char>;

void StringABase::TrimLeft() { _EditA::TrimLeftIf(*this, _StringTraits<char>::IsDefaultTrim); }
void StringABase::TrimLeft(char ch) { _EditA::TrimLeftIf(*this, [ch](char c) { return c == ch; }); }
void StringABase::TrimLeft(const char* pszCharSet)
{
    if (!_EditA::NullSet(pszCharSet, "TrimLeft", __LINE__))
        _EditA::TrimLeftIf(*this, [pszCharSet](char c) { return _EditA::InSet(pszCharSet, c); });
}
void StringABase::TrimRight() { _EditA::TrimRightIf(*this, _StringTraits<char>::IsDefaultTrim); }
void StringABase::TrimRight(char ch) { _EditA::TrimRightIf(*this, [ch](char c) { return c == ch; }); }
void StringABase::TrimRight(const char* pszCharSet)
{
    if (!_EditA::NullSet(pszCharSet, "TrimRight", __LINE__))
        _EditA::TrimRightIf(*this, [pszCharSet](char c) { return _EditA::InSet(pszCharSet, c); });
}
void StringABase::CutLeft(const char* pszCharSet) { _EditA::CutLeft(*this, pszCharSet); }
void StringABase::CutRight(const char* pszCharSet) { _EditA::CutRight(*this, pszCharSet); }

bool StringABase::Replace(const char* pszStr, uint32 nPos, uint32 nLen)
{
    return _EditA::Overwrite(*this, pszStr, nPos, nLen);
}
int32 StringABase::Replace(const char* pszStr, char ch)
{
    int32 at = Find(ch);
    return at >= 0 && Replace(pszStr, static_cast<uint32>(at) + 1, 0) ? at + 1 : -1;
}
int32 StringABase::ReverseReplace(const char* pszStr, char ch)
{
    int32 at = ReverseFind(ch);
    return at >= 0 && Replace(pszStr, static_cast<uint32>(at) + 1, 0) ? at + 1 : -1;
}
int32 StringABase::Replace(uint32 nPos, char ch, const char* pszStr)
{
    if (_EditA::NullText(pszStr, "Replace", __LINE__))
        return -1;
    int32 at = Find(ch, nPos);
    if (at < 0 || !_EditA::Splice(*this, nPos, static_cast<uint32>(at) - nPos, pszStr,
                                  static_cast<uint32>(std::strlen(pszStr)), "Replace", __LINE__))
        return -1;
    return static_cast<int32>(nPos);
}
int32 StringABase::Replace(const char* pszOld, const char* pszNew, uint32 nStart)
{
    if (_EditA::NullPair(pszOld, pszNew, "Replace", __LINE__))
        return -1;
    return _EditA::ReplaceText(*this, pszOld, pszNew, nStart, "Replace");
}
uint32 StringABase::ReplaceAll(const char* pszOld, const char* pszNew, uint32 nStart)
{
    return _EditA::ReplaceAll(*this, pszOld, pszNew, nStart);
}

bool StringABase::ReplaceEx(uint32 nPos, int32 nCount, const char* pszStr, uint32 nStrPos, int32 nStrCount)
{
    if (_EditA::NullText(pszStr, "ReplaceEx", __LINE__))
        return false;
    uint64 len = GetLength();
    uint64 a = nPos < len ? nPos : len;
    uint64 b = nCount < 0 ? len : (a + static_cast<uint64>(nCount) < len ? a + static_cast<uint64>(nCount) : len);
    uint64 textLen = std::strlen(pszStr);
    uint64 s = nStrPos < textLen ? nStrPos : textLen;
    uint64 e = nStrCount >= 0 && static_cast<uint64>(nStrPos) + static_cast<uint64>(nStrCount) < textLen
                   ? static_cast<uint64>(nStrPos) + static_cast<uint64>(nStrCount)
                   : textLen;
    if (e < s)
        e = s;
    return _EditA::Splice(*this, static_cast<uint32>(a), static_cast<uint32>(b - a), pszStr + s,
                          static_cast<uint32>(e - s), "ReplaceEx", __LINE__);
}

void StringABase::ReplaceChars(const char* pszCharSet, char ch) { _EditA::ReplaceChars(*this, pszCharSet, ch); }
StringABase& StringABase::RemoveChars(const char* pszCharSet)
{
    if (!_EditA::NullSet(pszCharSet, "RemoveChars", __LINE__))
        _EditA::RemoveIf(*this, [pszCharSet](char c) { return _EditA::InSet(pszCharSet, c); });
    return *this;
}
void StringABase::Remove(uint32 nPos, uint32 nCount) { _EditA::Remove(*this, nPos, nCount); }
bool StringABase::RemoveEx(uint32 nPos, int32 nCount)
{
    _EditA::Remove(*this, nPos, nCount < 0 ? 0xFFFFFFFFu : static_cast<uint32>(nCount));
    return true;
}

bool StringABase::Insert(const char* pszStr, uint32 nPos)
{
    if (_EditA::NullText(pszStr, "Insert", __LINE__))
        return false;
    return _EditA::Splice(*this, nPos, 0, pszStr, static_cast<uint32>(std::strlen(pszStr)), "Insert", __LINE__);
}
int32 StringABase::Insert(const char* pszStr, char ch) { return _EditA::InsertAfter(*this, pszStr, Find(ch), "Insert"); }
int32 StringABase::ReverseInsert(const char* pszStr, char ch)
{
    return _EditA::InsertAfter(*this, pszStr, ReverseFind(ch), "ReverseInsert");
}
bool StringABase::Prepend(const char* pszStr, int32 nLen) { return _EditA::Put(*this, pszStr, nLen, true, "Prepend"); }
bool StringABase::Append(const char* pszStr, int32 nLen) { return _EditA::Put(*this, pszStr, nLen, false, "Append"); }
bool StringABase::AppendEx(const char* pszStr, uint32 nStrPos, int32 nStrCount)
{
    if (_EditA::NullText(pszStr, "AppendEx", __LINE__))
        return false;
    return ReplaceEx(GetLength(), 0, pszStr, nStrPos, nStrCount);
}
bool StringABase::ExpandTabs(uint32 nTabSize, char chFill) { return _EditA::ExpandTabs(*this, nTabSize, chFill); }

} // namespace pz
