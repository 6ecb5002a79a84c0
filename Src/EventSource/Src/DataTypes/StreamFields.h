#pragma once
// Flags of the in-memory records' stream forms: one byte, 1 when set.
#include <Platform/IO/StreamBase.h>

namespace esm {
namespace datatypes {
namespace streamfields {

inline bool WriteFlag(pz::Stream& s, bool v) { return s.Write(static_cast<unsigned char>(v ? 1 : 0)); }
inline bool ReadFlag(pz::Stream& s, bool& v)
{
    unsigned char c = 0;
    if (!s.Read(c))
        return false;
    v = c == 1;
    return true;
}

} // namespace streamfields
} // namespace datatypes
} // namespace esm
