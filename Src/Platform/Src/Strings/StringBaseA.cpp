/*
 * Gives the byte string base its operations, mostly by handing them to _StringCore<char>. UTF-16
 * input is converted to UTF-8, either straight into the buffer or, for appending, through a
 * temporary StringA. The assignment and append operators return the string itself and drop the
 * success result, so a caller who must know of a failure uses SetString.
 */
#include "StringCore.h"
#include <Platform/Strings/Utf.h>

namespace pz {

using _CoreA = _StringCore<char>;

// Counted anew at each call, so the cost grows with the text; keep the result outside loops.
uint32 StringABase::GetLength() const
{
    return static_cast<uint32>(std::strlen(GetPtr()));
}

void StringABase::Empty()
{
    if (GetCapacity())
        _CoreA::Term(GetPtr(), 0);
}

bool StringABase::SetMaxSize(uint32 nMaxSize)
{
    return _CoreA::SetMaxSize(*this, nMaxSize);
}

bool StringABase::Truncate(uint32 nLen)
{
    return _CoreA::Truncate(*this, nLen);
}

bool StringABase::SetString(const char* pszStr)
{
    return _CoreA::SetString(*this, pszStr);
}

bool StringABase::SetString(const char* pszStr, uint32 nLen)
{
    return _CoreA::SetString(*this, pszStr, nLen);
}

bool StringABase::SetString(const wchar* pszStr)
{
    return SetString(pszStr, pszStr ? static_cast<uint32>(pz::wcslen(pszStr)) : 0);
}

bool StringABase::SetString(const wchar* pszStr, uint32 nLen)
{
    if (!pszStr) {
        Empty();
        return true;
    }
    uint32 units = _StringCore<wchar>::SLen(pszStr, nLen);
    // Nothing to convert: the converter's terminator must not land in the shared empty buffer.
    if (units == 0) {
        Empty();
        return true;
    }
    // Up to three bytes per unit: a pair (two units) takes four.
    uint32 size = _CoreA::ConvertRoom(*this, 3ull * units);
    if (size == 0) {
        Empty();
        return units == 0;
    }
    int written = utf16_to_utf8(pszStr, static_cast<int>(units), GetPtr(), static_cast<int>(size), true);
    // Each unit yields at least one byte (a pair gives four for two), so fewer bytes than units
    // means an incomplete conversion.
    return static_cast<uint32>(written) >= units;
}

bool StringABase::SetLength(uint32 nLen)
{
    return _CoreA::SetLength(*this, nLen);
}

bool StringABase::SetLength(uint32 nLen, char ch)
{
    return _CoreA::SetLength(*this, nLen, ch);
}

StringABase& StringABase::operator=(const StringABase& other)
{
    if (this != &other)
        SetString(other.GetPtr());
    return *this;
}

StringABase& StringABase::operator=(const char* pszStr)
{
    SetString(pszStr);
    return *this;
}

StringABase& StringABase::operator=(const wchar* pszStr)
{
    SetString(pszStr);
    return *this;
}

StringABase& StringABase::operator=(const StringWBase& other)
{
    SetString(other.GetPtr());
    return *this;
}

StringABase& StringABase::operator+=(const char* pszStr)
{
    _CoreA::Add(*this, pszStr, pszStr ? static_cast<uint32>(std::strlen(pszStr)) : 0);
    return *this;
}

StringABase& StringABase::operator+=(const wchar* pszStr)
{
    if (!pszStr) {
        _CoreA::Fail("pszStr != nullptr", "operator+=", __LINE__);
        return *this;
    }
    StringA converted(pszStr);
    return *this += converted.GetPtr();
}

// A lone character has no terminator, so its length is passed along. NUL counts as length 0, as it
// could not be seen in a text measured by its terminator.
StringABase& StringABase::operator+=(char ch)
{
    _CoreA::Add(*this, &ch, ch ? 1 : 0);
    return *this;
}

} // namespace pz
