#pragma once
// The online route exchange: the decoder of answers from the online routing service, chunk by
// chunk into a pipeline state (its implementation lives with the route object, above routing).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

struct TRouteStateVector;
namespace pz {
class Stream;
}

class IRouteSerializer : public pzAlloc {
public:
    enum EProtocolVersion : int { eProtocolVersion1 = 1, eProtocolVersion4 = 4 };

    virtual ~IRouteSerializer() = default;
    // Writes the state's routes into stream; false when nothing could be written.
    virtual bool Serialize(const pz::shared_ptr<TRouteStateVector>& state, pz::Stream& stream) = 0;
    // Starts (or continues) decoding an answer into state; false when it cannot.
    virtual bool BeginDeserialize(pz::shared_ptr<TRouteStateVector>& state) = 0;
    // The next chunk of the answer; false once the answer is malformed.
    virtual bool Deserialize(const uint8* data, uint32 length) = 0;
    // Ends the answer; false when it was cut short.
    virtual bool EndDeserialize() = 0;

    static pz::shared_ptr<IRouteSerializer> Produce(EProtocolVersion version);
};
