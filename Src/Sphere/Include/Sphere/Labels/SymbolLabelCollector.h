#pragma once
// The label collector of symbol layers: one label per symbol of a tile, matched to its slot in
// symbol order so that a symbol keeps its label (3D point, text and fade state) across frames.
#include <Sphere/Labels/ILabelCollector.h>

class CSymbolLabelCollector : public ILabelCollector {
public:
    // Worker thread: the component's labels, aligned with the tile's symbols under the
    // labeller's collection lock; the visible ones are handed over. Outside the layer's zoom
    // range nothing is touched. skipVisibilityTest leaves out the view's point test.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
};
