#include "StringCore.h"
#include <Platform/Strings/StringFormat.h>

namespace pz {

bool StringABase::Format_(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const bool ok = FormatEx(pszFormat, args);
    va_end(args);
    return ok;
}

bool StringABase::FormatEx(const char* pszFormat, va_list args)
{
    if (IsDynamic())
        return DynFormatEx(pszFormat, args);
    const uint32 cap = GetCapacity();
    if (cap == 0 || !pszFormat)
        return false;
    return std::vsnprintf(GetPtr(), cap, pszFormat, args) > 0;
}

bool StringABase::DynFormatEx(const char* pszFormat, va_list args)
{
    if (!IsDynamic())
        return FormatEx(pszFormat, args);
    if (!pszFormat) {
        Empty();
        return false;
    }
    // The result of the reservation is not needed: a refused one leaves what capacity there is.
    SetMaxSize(EstimateFormatSizeA(pszFormat, args));
    // Without a block of its own (the heap refused) the shared empty buffer must not be written.
    if (_StringCore<char>::Shared(*this))
        return false;
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(GetPtr(), GetCapacity(), pszFormat, args);
    // The estimate does not know every conversion of the C library (glibc's 'F', say): grow once
    // to the length vsnprintf reported rather than hand back a cut text.
    if (n > 0 && static_cast<uint32>(n) >= GetCapacity() && SetMaxSize(static_cast<uint32>(n)))
        std::vsnprintf(GetPtr(), GetCapacity(), pszFormat, again);
    va_end(again);
    return n > 0;
}

bool StringABase::FormatAppend_(const char* pszFormat, ...)
{
    StringA text;
    va_list args;
    va_start(args, pszFormat);
    const bool ok = text.DynFormatEx(pszFormat, args);
    va_end(args);
    Append(text.GetString());
    return ok;
}

int32 StringABase::Scan(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    const int n = casscanf(GetString(), pszFormat, args);
    va_end(args);
    return n;
}

} // namespace pz
