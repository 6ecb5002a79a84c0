/*
 * Gives the UTF-16 string base its operations, the counterpart of the byte version, on top of
 * _StringCore<wchar>. UTF-8 and UTF-32 input is measured, given room through ConvertRoom and
 * converted straight into the buffer. Empty input returns before any conversion, and a failed
 * request for room leaves the string empty. The operators drop the success result that SetString
 * reports.
 */
#include "StringCore.h"
#include <Platform/Strings/Utf.h>

namespace pz {

using _CoreW = _StringCore<wchar>;

uint32 StringWBase::GetLength() const
{
    return static_cast<uint32>(pz::wcslen(GetPtr()));
}

void StringWBase::Empty()
{
    if (GetCapacity())
        _CoreW::Term(GetPtr(), 0);
}

// Points at the last unit, or at the terminator when the text is empty, so the result can be read
// in both cases. After a character above U+FFFF it is the low surrogate.
const wchar* StringWBase::GetPtrRev() const
{
    uint32 len = GetLength();
    return GetPtr() + (len ? len - 1 : 0);
}

bool StringWBase::SetMaxSize(uint32 nMaxSize)
{
    return _CoreW::SetMaxSize(*this, nMaxSize);
}

bool StringWBase::Truncate(uint32 nLen)
{
    return _CoreW::Truncate(*this, nLen);
}

bool StringWBase::SetString(const wchar* pszStr)
{
    return _CoreW::SetString(*this, pszStr);
}

bool StringWBase::SetString(const wchar* pszStr, uint32 nLen)
{
    return _CoreW::SetString(*this, pszStr, nLen);
}

bool StringWBase::SetString(const char* pszStr)
{
    if (!pszStr) {
        Empty();
        return true;
    }
    // Measured once: the bytes counted hold no terminator to look for again.
    return SetUtf8(pszStr, static_cast<uint32>(std::strlen(pszStr)));
}

bool StringWBase::SetString(const char* pszStr, uint32 nLen)
{
    if (!pszStr) {
        Empty();
        return true;
    }
    return SetUtf8(pszStr, _StringCore<char>::SLen(pszStr, nLen));
}

bool StringWBase::SetUtf8(const char* pszStr, uint32 bytes)
{
    // Nothing to convert: the converter's terminator must not land in the shared empty buffer.
    if (bytes == 0) {
        Empty();
        return true;
    }
    // One unit per byte is always enough: ASCII gives one unit for one byte, and a four-byte
    // sequence gives a pair, two units.
    uint32 size = _CoreW::ConvertRoom(*this, bytes);
    if (size == 0) {
        Empty();
        return bytes == 0;
    }
    int units = utf8_to_utf16(pszStr, static_cast<int>(bytes), GetPtr(), static_cast<int>(size), true);
    return units > 0 || bytes == 0;
}

bool StringWBase::SetString(const uint32* pszStr)
{
    return SetString(pszStr, pszStr ? static_cast<uint32>(utf32len(reinterpret_cast<const unsigned int*>(pszStr))) : 0);
}

bool StringWBase::SetString(const uint32* pszStr, uint32 nLen)
{
    if (!pszStr) {
        Empty();
        return true;
    }
    // Counts the input up to nLen or the first zero, and the exact units it needs. For 0x41,
    // 0x1F600, 0x42, n is 3 and need is 4, so with the terminator the size must be at least 5. The
    // sum is 64-bit because it can reach twice a 32-bit count.
    uint32 n = 0;
    uint64 need = 0;
    for (; n < nLen && pszStr[n]; ++n)
        need += pszStr[n] > 0xFFFF && pszStr[n] <= 0x10FFFF ? 2 : 1;
    if (n == 0) {
        Empty();
        return true;
    }
    uint32 size = _CoreW::ConvertRoom(*this, 2ull * n);
    // All or nothing, as the other conversions: a pair cut off at the end would be a half text.
    if (size == 0 || need + 1 > size) {
        Empty();
        return n == 0;
    }
    int units = utf32_to_utf16(reinterpret_cast<const unsigned int*>(pszStr), static_cast<int>(n), GetPtr(),
                               static_cast<int>(size));
    // The terminator is written here; the check of need + 1 against size has kept a unit free for
    // it.
    GetPtr()[units] = 0;
    return units > 0 || n == 0;
}

bool StringWBase::SetLength(uint32 nLen)
{
    return _CoreW::SetLength(*this, nLen);
}

bool StringWBase::SetLength(uint32 nLen, wchar ch)
{
    return _CoreW::SetLength(*this, nLen, ch);
}

// Self-assignment is skipped, as SetString would otherwise read from the buffer it is writing.
StringWBase& StringWBase::operator=(const StringWBase& other)
{
    if (this != &other)
        SetString(other.GetPtr());
    return *this;
}

StringWBase& StringWBase::operator=(const wchar* pszStr)
{
    SetString(pszStr);
    return *this;
}

StringWBase& StringWBase::operator=(const char* pszStr)
{
    SetString(pszStr);
    return *this;
}

StringWBase& StringWBase::operator=(const StringABase& other)
{
    SetString(other.GetPtr());
    return *this;
}

StringWBase& StringWBase::operator+=(const wchar* pszStr)
{
    _CoreW::Add(*this, pszStr, pszStr ? static_cast<uint32>(pz::wcslen(pszStr)) : 0);
    return *this;
}

StringWBase& StringWBase::operator+=(const char* pszStr)
{
    if (!pszStr) {
        _CoreW::Fail("pszStr != nullptr", "operator+=", __LINE__);
        return *this;
    }
    // The temporary holds the UTF-16 form until the wide operator has appended it, so the existing
    // text is not touched by the conversion.
    StringW converted(pszStr);
    return *this += converted.GetPtr();
}

StringWBase& StringWBase::operator+=(wchar ch)
{
    _CoreW::Add(*this, &ch, ch ? 1 : 0);
    return *this;
}

} // namespace pz
