#pragma once
// A reusable decoder of one record kind (or of the base part): bound to the record it fills next,
// then run over a block. The factory of these decoders lives with the recording reader's side.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Serialization/DecStat.h>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

class ISharedDecoder : public pzAlloc {
public:
    virtual ~ISharedDecoder();
    // The object the next decode fills (the record, or its base part); kept after decoding.
    virtual void SetTarget(void* target) = 0;
    // Decodes whole structures of in into the target: the struct decoder's result.
    virtual pz::DecStat Decode_all(pz::Stream& in) = 0;
};

} // namespace datatypes
} // namespace esm
