#pragma once
// The label collector of bubble layers; with a tracking record it only gathers the components.
// The label placement fills in its collecting; until then it makes no labels.
#include <Sphere/Labels/ILabelCollector.h>

class CBubbleLabelCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool labelsCollected) override
    {
        (void)component;
        (void)view;
        (void)labeller;
        (void)tile;
        (void)layer;
        (void)labelsCollected;
    }
};
