#pragma once
// The writer of a computed route in an online exchange protocol.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

struct TRouteStateVector;
namespace pz {
class Stream;
}

class IRouteSerializer : public pzAlloc {
public:
    enum EProtocolVersion : int { eProtocolVersion1 = 1 };

    virtual ~IRouteSerializer() = default;
    // Writes the state's routes into stream; false when nothing could be written.
    virtual bool Serialize(const pz::shared_ptr<TRouteStateVector>& state, pz::Stream& stream) = 0;

    static pz::shared_ptr<IRouteSerializer> Produce(EProtocolVersion version);
};
