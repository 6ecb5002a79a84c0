#pragma once
// A receiver of the matcher's output positions; the matcher holds it weakly.
#include <EventSource/DataTypes/IData.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace mm {

class IMapMatchListener : public pzAlloc {
public:
    virtual ~IMapMatchListener() = default;
    // One output position; called with the matcher's listener lock held.
    virtual void OnNewData(pz::shared_ptr<datatypes::IData> data) = 0;
};

} // namespace mm
} // namespace esm
