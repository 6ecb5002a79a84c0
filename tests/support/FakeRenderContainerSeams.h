#pragma once
// The layer-side objects of the globe's render container (the margin-points creator, the map
// texture and the map operations) as a test program sees them when it builds
// support/FakeRenderContainerSeams.cpp: that file defines every member of the three classes, so
// the linker takes these in place of the sphere library's neutral ones. Each construction,
// destruction and call is written to one log, in order, so that a test can put the container's
// steps side by side with its own (the renderer's, say). Single-threaded: install it while no
// other thread builds or uses those objects.
#include <string>
#include <vector>

class CMapTexture;
class CMarginPointsCreator;
class MapOperations;
class NCFBOPoolMgr;
namespace renderer {
class IRenderer;
}

namespace qortest {

class ScopedFakeRenderContainerSeams {
public:
    // The arguments of one MapOperations::Init and the object it was called on.
    struct InitArgs {
        MapOperations* self;
        CMapTexture* texture;
        CMarginPointsCreator* margins;
        NCFBOPoolMgr* pool;
    };

    // Lines go to log: "CMarginPointsCreator()", "CMapTexture()", "PrepareMapTexture(0,0,0)",
    // "SetWorldToScreenFactor(1)", "SetScreenToWorldFactor(0)", "SetCosArcMedian(0.5)",
    // "MapOperations()", "MapOperations::Init", "~MapOperations()", "~CMapTexture()",
    // "~CMarginPointsCreator()"; to the fake's own log when none is given.
    explicit ScopedFakeRenderContainerSeams(std::vector<std::string>* log = nullptr);
    ~ScopedFakeRenderContainerSeams();
    ScopedFakeRenderContainerSeams(const ScopedFakeRenderContainerSeams&) = delete;
    ScopedFakeRenderContainerSeams& operator=(const ScopedFakeRenderContainerSeams&) = delete;

    std::vector<std::string> ownLog;
    std::vector<std::string>* log;
    // The renderer of each PrepareMapTexture, and each MapOperations::Init, in order.
    std::vector<renderer::IRenderer*> preparedFor;
    std::vector<InitArgs> inits;

    // The installed one; null when none is.
    static ScopedFakeRenderContainerSeams* Current();

private:
    ScopedFakeRenderContainerSeams* m_previous;
};

} // namespace qortest
