#pragma once
// Seam for the vector layers' outline-point builder of thick lines: only what the globe's render
// container needs of it. The vector-layer issue fills in the bodies; the globe does not change.
// The bodies live in a source file of their own (CMarginPointsCreator.cpp), so that a test
// program can link its own.
#include <Platform/Alloc/MemMgr.h>

class CMarginPointsCreator : public pzAlloc {
public:
    CMarginPointsCreator();
    virtual ~CMarginPointsCreator();
    // The east-west shrink factor of the map under the camera; nothing uses it yet.
    virtual void SetCosArcMedian(float);
};
