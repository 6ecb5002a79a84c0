#pragma once
// Seam for the vector layers' line-pattern texture atlas: only what the globe's render container
// needs of it. The vector-layer issue fills in the bodies; the globe does not change. The bodies
// live in a source file of their own (CMapTexture.cpp), so that a test program can link its own.
#include <Platform/Alloc/MemMgr.h>

namespace renderer {
class IRenderer;
}

class CMapTexture : public pzAlloc {
public:
    CMapTexture();
    virtual ~CMapTexture();
    // Builds the atlas for the renderer when needed; no atlas exists yet.
    virtual void PrepareMapTexture(renderer::IRenderer*, int, int, int);
    // The factors that size line patterns.
    virtual void SetWorldToScreenFactor(float);
    virtual void SetScreenToWorldFactor(float);
};
