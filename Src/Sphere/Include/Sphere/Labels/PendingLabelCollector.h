#pragma once
// The base of the label collectors whose collecting the label placement has still to fill in:
// it makes no labels. Each collector keeps a class of its own, so that the layers hold the kind
// they will hold once it does.
#include <Sphere/Labels/ILabelCollector.h>

class CPendingLabelCollector : public ILabelCollector {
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
