#pragma once
// How a layer draws one tile's geometry into a tile texture: the window of a tile inside an
// ancestor tile (the fallback whose buffers stand in while the tile has no data), and the two
// matrices that map a source tile's map units through such a window onto clip space.
#include <Platform/Math/Envelope.h>
#include <Platform/Types.h>

class CMapTexture;
class IGraphicComponent;
namespace renderer {
class IRenderer;
}

class CTileWindow {
public:
    // The window of tileId inside ancestorId: the square of side 1 / 2^lvlDiff at the tile's
    // column and row modulo 2^lvlDiff. False, window empty, when the ids cannot be read or the
    // ancestor is deeper (lvlDiff < 0): the caller reports that and draws nothing.
    static bool InAncestor(uint64 tileId, uint64 ancestorId, int& lvlDiff, pz::Envelope<float>& window);
    // Identity into matrix 0; into matrix 1 the scale 1 / (width x 0.5 x dx) and the translation
    // (-1 - 2 left / dx, -1 - 2 top / dy) of the window, computed in double precision.
    static void LoadMatrices(renderer::IRenderer* renderer, double sourceWidth, const pz::Envelope<float>& window);
    // The line layers' draw of a source tile through window: opaque white, the line-pattern atlas
    // bound when no texture is (atlas may be null), then LoadMatrices for the source's width.
    static void LoadLineMatrices(renderer::IRenderer* renderer, CMapTexture* atlas, const pz::Envelope<int>& source,
                                 const pz::Envelope<float>& window);
    // The target tile's rectangle in fractions of an edge neighbour (source) of the same size:
    // the window through which the neighbour's geometry is drawn into the target's texture. The
    // differences are integers, divided in single precision.
    static pz::Envelope<float> OfNeighbour(const pz::Envelope<int>& target, const pz::Envelope<int>& source);
    // The window of a component without data in its fallback (m_parent); false, window left as
    // it is, without a fallback. A fallback deeper than the tile is reported ("lvlDiff >= 0")
    // and leaves an empty window.
    static bool OfFallback(const IGraphicComponent& component, pz::Envelope<float>& window);
    // Starts drawing component into its tile texture through window: clears pipeline flag 4 and
    // loads the matrices for the fallback's tile when one is attached, else the component's own.
    // False, with no matrix loaded, when the window is empty (never uploaded, or a fallback
    // deeper than the tile): nothing is to be drawn.
    static bool BeginDraw(renderer::IRenderer* renderer, const IGraphicComponent& component,
                          const pz::Envelope<float>& window);
};
