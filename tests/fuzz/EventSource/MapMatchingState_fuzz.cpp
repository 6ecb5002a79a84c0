// Outside bytes read as the map matching's saved state. Reading takes at most the 25 bytes of
// the record and never makes an in-car position; a record read whole and saved as the in-car
// position writes back the same 25 bytes.
#include "support/FuzzPlatform.h"

#include <EventSource/MapMatching/MapMatching.h>
#include <Platform/IO/MemStream.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    esm::mm::MapMatching matcher;
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    matcher.LoadMMData(&in);
    if (in.Tell() > 25 || in.Tell() > long(size))
        __builtin_trap();
    pz::BinMem none;
    matcher.SaveMMData(&none);
    if (none.GetSize() != 0)
        __builtin_trap();

    matcher.m_inCarPosition = matcher.m_restoredPosition;
    pz::BinMem out;
    matcher.SaveMMData(&out);
    // Nothing is written for the null position, 25 bytes otherwise.
    const bool null = !matcher.m_inCarPosition.m_pos.CoordinatesValid();
    if (out.GetSize() != (null ? 0 : 25))
        __builtin_trap();
    if (size >= 25 && !null && std::memcmp(out.GetBuffer(), data, 25) != 0)
        __builtin_trap();
    return 0;
}
