#pragma once
// The area-name label collector that the area layer produces for the area-name node layer.
// Stand-in until the placement of area names lands: it collects nothing, and its attribute map
// starts empty.
#include <Sphere/Labels/ILabelCollector.h>

class AreasLabelCollector : public ILabelCollector {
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
