#pragma once
// The label collector of bubble layers. A plain layer gives each visible item in its zoom range
// a bubble of its own; a tracking layer (route labels) only gathers its components, and
// FinishCollecting shows one bubble for the whole layer, at the first visible item with the
// others as candidate positions, kept while its item stays visible.
#include <Sphere/Labels/ILabelCollector.h>

class CBubbleLabelCollector : public ILabelCollector {
public:
    // Worker thread. The flag is not used: every item is tested by its own position.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    // Render thread, after collection; nothing for a plain layer.
    void FinishCollecting(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view, Camera* camera) override;
};
