#pragma once
// Bounds of online replies that are held whole in memory before they are used.
#include <Platform/Types.h>

namespace dp {
namespace online {

// The largest single reply kept in memory. It sits far above any real reply (an overlay's whole
// info record with its icon images, a full-size photo); it only stops a host from making one
// reply take all memory.
constexpr uint32 kMaxReplySize = 16u << 20;

} // namespace online
} // namespace dp
