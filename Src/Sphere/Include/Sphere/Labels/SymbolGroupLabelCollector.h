#pragma once
// The label collector of symbol-group layers: collection only notes the components in range;
// FinishCollecting groups their symbols over the layer's head-id mask, one lookup per symbol.
#include <Sphere/Labels/ILabelCollector.h>

class CSymbolGroupLabelCollector : public ILabelCollector {
public:
    // Worker thread: the component joins the layer's collected components when the view's zoom
    // lies in the layer's range.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    // Render thread, after collection: existing groups are kept or marked deleted, then every
    // visible symbol heads a new group or joins the group whose square it meets. The deleted
    // groups leave the labeller's list and the collected components are forgotten.
    void FinishCollecting(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view, Camera* camera) override;
};
