#pragma once
// The area-name label collector that the area layer produces: per tile component, a point label
// at the centroid of each named polygon and a text along each named outline, kept in the
// component's slots from frame to frame and handed to the labeller.
#include <Sphere/Labels/ILabelCollector.h>

class AreasLabelCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool force) override;
    // "Geometry Type" ("Polygon" or "Line") and "Name" of area index, then the layer's test.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer) override;
};
