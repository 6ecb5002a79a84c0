#pragma once
// The road-shield label collector of the road layer. Stand-in until the label placement of road
// shields lands: it collects nothing, and its attribute map starts empty.
#include <Sphere/Labels/ILabelCollector.h>

class RoadShieldsCollector : public ILabelCollector {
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
