#include "StringCore.h"
#include <Platform/Strings/Utf.h>

namespace pz {

using _CoreA = _StringCore<char>;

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

StringABase& StringABase::operator+=(char ch)
{
    _CoreA::Add(*this, &ch, ch ? 1 : 0);
    return *this;
}

bool StringABase::Format_(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    bool ok = FormatEx(pszFormat, args);
    va_end(args);
    return ok;
}

bool StringABase::FormatEx(const char* pszFormat, va_list args)
{
    if (IsDynamic())
        return DynFormatEx(pszFormat, args);
    uint32 cap = GetCapacity();
    if (cap == 0)
        return false;
    return std::vsnprintf(GetPtr(), cap, pszFormat, args) > 0;
}

bool StringABase::DynFormatEx(const char* pszFormat, va_list args)
{
    if (!IsDynamic())
        return FormatEx(pszFormat, args);
    va_list measure;
    va_copy(measure, args);
    int need = std::vsnprintf(nullptr, 0, pszFormat, measure);
    va_end(measure);
    if (need <= 0) {
        Empty();
        return false;
    }
    SetMaxSize(static_cast<uint32>(need));
    // Without a block of its own (the heap refused) the shared empty buffer must not be written.
    if (_CoreA::Shared(*this))
        return false;
    return std::vsnprintf(GetPtr(), GetCapacity(), pszFormat, args) > 0;
}

} // namespace pz
