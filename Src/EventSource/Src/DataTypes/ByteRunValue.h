#pragma once
// A length-delimited field whose payload is a short head followed by a run of the caller's bytes,
// written straight into the encoder's windows: no staging copy of the run, however large.
//
//   key | count = head + run (varint) | head | run
#include <Platform/Serialization/StructEncoder.h>

namespace esm {
namespace datatypes {

struct TByteRun {
    const unsigned char* head = nullptr;
    unsigned long headSize = 0;
    const void* run = nullptr;
    unsigned long runSize = 0;
};

} // namespace datatypes
} // namespace esm

namespace pz {

template <> struct _CBValue<esm::datatypes::TByteRun> {
    static constexpr _CBFieldType kType = eLengthDelimited;
    static bool IsLeftOut(const esm::datatypes::TByteRun& v) { return v.headSize + v.runSize == 0; }
    static bool Put(_CBStream& s, const esm::datatypes::TByteRun& v)
    {
        return _CBEncodeInt(s, v.headSize + v.runSize) && s.write(v.head, v.headSize) &&
               s.write(static_cast<const unsigned char*>(v.run), v.runSize);
    }
};

} // namespace pz
