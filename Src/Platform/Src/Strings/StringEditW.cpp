#include "StringEditCore.h"
#include <Platform/Strings/Normalize.h>
#include <Platform/Strings/Utf.h>

namespace pz {

using _EditW = _StringEdit<wchar>;

void StringWBase::TrimLeft() { _EditW::TrimLeftIf(*this, _StringTraits<wchar>::IsDefaultTrim); }
void StringWBase::TrimLeft(wchar ch) { _EditW::TrimLeftIf(*this, [ch](wchar c) { return c == ch; }); }
void StringWBase::TrimLeft(const wchar* pszCharSet)
{
    if (!_EditW::NullSet(pszCharSet, "TrimLeft", __LINE__))
        _EditW::TrimLeftIf(*this, [pszCharSet](wchar c) { return _EditW::InSet(pszCharSet, c); });
}
void StringWBase::TrimRight() { _EditW::TrimRightIf(*this, _StringTraits<wchar>::IsDefaultTrim); }
void StringWBase::TrimRight(wchar ch) { _EditW::TrimRightIf(*this, [ch](wchar c) { return c == ch; }); }
void StringWBase::TrimRight(const wchar* pszCharSet)
{
    if (!_EditW::NullSet(pszCharSet, "TrimRight", __LINE__))
        _EditW::TrimRightIf(*this, [pszCharSet](wchar c) { return _EditW::InSet(pszCharSet, c); });
}
void StringWBase::CutLeft(const wchar* pszCharSet) { _EditW::CutLeft(*this, pszCharSet); }
void StringWBase::CutRight(const wchar* pszCharSet) { _EditW::CutRight(*this, pszCharSet); }

bool StringWBase::Replace(const wchar* pszStr, uint32 nPos, uint32 nLen)
{
    return _EditW::Overwrite(*this, pszStr, nPos, nLen);
}
int32 StringWBase::Replace(const wchar* pszStr, wchar ch)
{
    int32 at = Find(ch);
    return at >= 0 && Replace(pszStr, static_cast<uint32>(at) + 1, 0) ? at + 1 : -1;
}
int32 StringWBase::ReverseReplace(const wchar* pszStr, wchar ch)
{
    int32 at = ReverseFind(ch);
    return at >= 0 && Replace(pszStr, static_cast<uint32>(at) + 1, 0) ? at + 1 : -1;
}
int32 StringWBase::Replace(uint32 nPos, wchar ch, const wchar* pszStr)
{
    if (_EditW::NullText(pszStr, "Replace", __LINE__))
        return -1;
    int32 at = Find(ch, nPos);
    if (at < 0 || !_EditW::Splice(*this, nPos, static_cast<uint32>(at) - nPos, pszStr,
                                  static_cast<uint32>(pz::wcslen(pszStr)), "Replace", __LINE__))
        return -1;
    return static_cast<int32>(nPos);
}
int32 StringWBase::Replace(const wchar* pszOld, const wchar* pszNew, uint32 nStart)
{
    if (_EditW::NullPair(pszOld, pszNew, "Replace", __LINE__))
        return -1;
    return _EditW::ReplaceText(*this, pszOld, pszNew, nStart, "Replace");
}
uint32 StringWBase::ReplaceAll(const wchar* pszOld, const wchar* pszNew, uint32 nStart)
{
    return _EditW::ReplaceAll(*this, pszOld, pszNew, nStart);
}

void StringWBase::ReplaceChars(const wchar* pszCharSet, wchar ch) { _EditW::ReplaceChars(*this, pszCharSet, ch); }
StringWBase& StringWBase::RemoveChars(const wchar* pszCharSet)
{
    if (!_EditW::NullSet(pszCharSet, "RemoveChars", __LINE__))
        _EditW::RemoveIf(*this, [pszCharSet](wchar c) { return _EditW::InSet(pszCharSet, c); });
    return *this;
}
void StringWBase::Remove(uint32 nPos, uint32 nCount) { _EditW::Remove(*this, nPos, nCount); }

bool StringWBase::Insert(const wchar* pszStr, uint32 nPos)
{
    if (_EditW::NullText(pszStr, "Insert", __LINE__))
        return false;
    return _EditW::Splice(*this, nPos, 0, pszStr, static_cast<uint32>(pz::wcslen(pszStr)), "Insert", __LINE__);
}
int32 StringWBase::Insert(const wchar* pszStr, wchar ch) { return _EditW::InsertAfter(*this, pszStr, Find(ch), "Insert"); }
int32 StringWBase::ReverseInsert(const wchar* pszStr, wchar ch)
{
    return _EditW::InsertAfter(*this, pszStr, ReverseFind(ch), "ReverseInsert");
}
bool StringWBase::Prepend(const wchar* pszStr, int32 nLen) { return _EditW::Put(*this, pszStr, nLen, true, "Prepend"); }
bool StringWBase::Append(const wchar* pszStr, int32 nLen) { return _EditW::Put(*this, pszStr, nLen, false, "Append"); }

namespace {
// UTF-8 bytes converted straight into a gap of the string (front) or after its end.
bool StringWPutUtf8(StringWBase& s, const char* psz, int32 nLen, bool front, const char* method)
{
    if (!psz) {
        _EditW::Fail("pszStr != nullptr", method, __LINE__);
        return false;
    }
    uint32 bytes = nLen < 0 ? static_cast<uint32>(std::strlen(psz)) : _StringCore<char>::SLen(psz, static_cast<uint32>(nLen));
    int units = utf8_to_utf16(psz, static_cast<int>(bytes), nullptr, 0, false);
    if (units <= 0)
        return true;
    uint32 len = s.GetLength();
    if (!_EditW::Room(s, static_cast<uint64>(len) + static_cast<uint32>(units), method, __LINE__))
        return false;
    wchar* p = s.GetPtr();
    if (front) {
        _EditW::Copy(p + units, p, len + 1);
        // No terminator: the old text follows the gap; room for one is the converter's rule.
        utf8_to_utf16(psz, static_cast<int>(bytes), p, units + 1, false);
    } else {
        utf8_to_utf16(psz, static_cast<int>(bytes), p + len, units + 1, true);
    }
    return true;
}
} // namespace

bool StringWBase::Prepend(const char* pszStr, int32 nLen) { return StringWPutUtf8(*this, pszStr, nLen, true, "Prepend"); }
bool StringWBase::Append(const char* pszStr, int32 nLen) { return StringWPutUtf8(*this, pszStr, nLen, false, "Append"); }
bool StringWBase::ExpandTabs(uint32 nTabSize, wchar chFill) { return _EditW::ExpandTabs(*this, nTabSize, chFill); }

void StringWBase::Normalize(bool bFlag)
{
    if (_StringCore<wchar>::Shared(*this))
        return;
    wcs_normalize(GetPtr(), bFlag);
    TrimRight();
    TrimLeft();
}

} // namespace pz
