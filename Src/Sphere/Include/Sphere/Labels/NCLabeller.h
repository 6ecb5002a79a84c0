#pragma once
// Seam for the label placer of a view: only what the globe's and the scene's frame steps and the
// layer factory call. The label issues complete the class in place; until then a labeller places
// nothing, never asks for label collection, ComputeLevelFactor leaves it as it is, and it only
// keeps the lists the factory hands it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>

class CSphereDataCameraSpecific;
namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>

class CSphereDataCameraSpecific;
class IGraphicComponent;
class IRenderLayer;
class ITrolReserve;

class NCLabeller : public pzAlloc {
public:
    NCLabeller() = default;
    NCLabeller(const NCLabeller&) = delete;
    NCLabeller& operator=(const NCLabeller&) = delete;

    // Binds the labeller to the view's renderers, its screen rectangle in pixels, its density and
    // its whole pixel ratio; none is owned.
    void Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, pz::Envelope<int>& screen, int dpi,
              int pixelRatio);
    // Recomputes the label heights of one tile after new elevation data.
    void ResetLabelsHeight(unsigned long tileId);

    // Derives the frame's label size factor from the view's state (its screen-to-world factor);
    // the state is not owned and may be null. It starts each frame's label step: until the
    // placement consumes the collected components, the last frame's are forgotten here.
    void ComputeLevelFactor(CSphereDataCameraSpecific* state);
    // Whether labels must be collected this frame.
    bool IsCollectingLabelsNeeded();
    // Sets (true) or clears (false) the request to collect labels.
    void SetCollectingLabelsState(bool needed);

    // Drops the labels placed from the component (a tile that now borrows another's).
    void EraseComponentLabels(IGraphicComponent* component);

    // Label-space reservations registered by turn-arrow components, emptied before each collection.
    pz::vector<pz::weak_ptr<ITrolReserve>>& GetReservations() { return m_reservations; }
    // The components whose labels are being collected this frame.
    pz::vector<pz::weak_ptr<IGraphicComponent>>& GetCollectedComponents() { return m_collected; }
    // The layers whose components gave labels this frame.
    void SetLabelledLayers(const pz::set<IRenderLayer*>& layers) { m_labelledLayers = layers; }
    const pz::set<IRenderLayer*>& GetLabelledLayers() const { return m_labelledLayers; }

private:
    pz::vector<pz::weak_ptr<ITrolReserve>> m_reservations;
    pz::vector<pz::weak_ptr<IGraphicComponent>> m_collected;
    pz::set<IRenderLayer*> m_labelledLayers;
};
