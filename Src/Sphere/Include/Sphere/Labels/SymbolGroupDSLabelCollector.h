#pragma once
// The label collector of layers whose provider groups its symbols itself: collected as the
// symbol layer's, each label showing its symbol's count.
#include <Sphere/Labels/ILabelCollector.h>

class CSymbolGroupDSLabelCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
};
