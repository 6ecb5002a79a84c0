/*
 * Formats into UTF-16 strings with the pz engine. A fixed string goes straight to vswprintf within
 * its capacity, while a dynamic one first estimates the size and reserves it; FormatEx and
 * DynFormatEx hand over to each other according to IsDynamic. FormatAppend_ formats into a
 * temporary and then appends, so the old text stays in place during formatting.
 */
#include "StringCore.h"
#include <Platform/Strings/StringFormat.h>

namespace pz {

bool StringWBase::Format_(const wchar* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = FormatEx(pszFormat, args);
    va_end(args);
    return ok;
}

bool StringWBase::FormatEx(const wchar* pszFormat, va_list args)
{
    if (IsDynamic())
        return DynFormatEx(pszFormat, args);
    const uint32 cap = GetCapacity();
    if (cap == 0 || !pszFormat)
        return false;
    return pz::vswprintf(GetPtr(), cap, pszFormat, args) > 0;
}

bool StringWBase::DynFormatEx(const wchar* pszFormat, va_list args)
{
    if (!IsDynamic())
        return FormatEx(pszFormat, args);
    if (!pszFormat) {
        Empty();
        return false;
    }
    const uint32 estimate = EstimateFormatSizeW(pszFormat, args);
    if (!SetMaxSize(estimate))
        return false;
    // An estimate of 0 leaves the shared empty buffer, which must never be written.
    if (_StringCore<wchar>::Shared(*this)) {
        Empty();
        return false;
    }
    // One more than the estimate, for the terminator. An empty output counts as failure, since
    // only a length above 0 returns true.
    return pz::vswprintf(GetPtr(), estimate + 1, pszFormat, args) > 0;
}

bool StringWBase::FormatAppend_(const wchar* pszFormat, ...)
{
    StringW text;
    va_list args;
    va_start(args, pszFormat);
    const bool ok = text.DynFormatEx(pszFormat, args);
    va_end(args);
    Append(text.GetString());
    return ok;
}

int32 StringWBase::Scan(const wchar* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const int n = cwsscanf(GetString(), pszFormat, args);
    va_end(args);
    return n;
}

bool StringWBase::FormatFromByteSize(uint64 nBytes, bool bIecUnits)
{
    if (nBytes < 1024)
        return Format_(u"%uB", static_cast<unsigned>(nBytes));
    // k: 0 for kilo up to 5 for exa, the smallest with nBytes < 2^(20 + 10k).
    unsigned k = 0;
    while (k < 5 && nBytes >= (1ull << (20 + 10 * k)))
        ++k;
    const unsigned whole = static_cast<unsigned>(nBytes >> (10 + 10 * k));
    // The remainder in 1/1024 of the unit, later cut and not rounded to decimals: 1536 gives k 0,
    // whole 1 and frac 512, and 512 * 100 >> 10 is 50, so the text is "1.50KB".
    const unsigned frac = static_cast<unsigned>((nBytes >> (10 * k)) & 1023);
    bool ok;
    if (whole <= 9)
        ok = Format_(u"%u.%02u", whole, (frac * 100) >> 10);
    else if (whole <= 99)
        ok = Format_(u"%u.%u", whole, (frac * 10) >> 10);
    else
        ok = Format_(u"%u", whole);
    const wchar unit[2] = {static_cast<wchar>(u"KMGTPE"[k]), 0};
    return ok && Append(unit) && Append(bIecUnits ? u"iB" : u"B");
}

} // namespace pz
