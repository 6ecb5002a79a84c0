#pragma once
// Seam: the shared vector-graphics renderer, holding what platform start-up needs: creation,
// Init and destruction. The vector-graphics subsystem fills it.
#include <Platform/Alloc/MemMgr.h>

namespace pz {

class CCVGRenderer : public pzAlloc {
public:
    CCVGRenderer() = default;
    virtual ~CCVGRenderer() = default;
    CCVGRenderer(const CCVGRenderer&) = delete;
    CCVGRenderer& operator=(const CCVGRenderer&) = delete;

    // Prepares the element manager and the image stream; false when they cannot be had.
    bool Init() { return true; }
};

} // namespace pz
