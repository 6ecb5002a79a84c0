#pragma once
// An icon over a blob data source that renders into an offscreen. Its rendering lands with the
// drawing services; until then an icon holds nothing.
#include <Platform/Alloc/MemMgr.h>

namespace pz {

class Icon : public pzAlloc {
};

} // namespace pz
