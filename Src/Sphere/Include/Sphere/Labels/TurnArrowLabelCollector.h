#pragma once
// The label collector of the turn arrow layers: it makes no labels. The layer factory's label step
// visits only the components of layers that have a collector, and the turn arrow components
// reserve their screen area from that visit.
#include <Sphere/Labels/ILabelCollector.h>

class TurnArrowLabelCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*,
                              pz::shared_ptr<dp::ITile>&, IRenderLayer*, bool) override
    {
    }
};
