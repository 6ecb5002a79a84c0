#pragma once
// The street-name label collector of the road layer: per tile component, which road links carry a
// name label, kept in the component's slots from frame to frame and handed to the labeller. One
// collector serves every road layer of a layer factory, so its attribute map is only touched under
// the labeller's collection lock.
#include <Sphere/Labels/ILabelCollector.h>

class LinksLabelsCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    // "Class", "Lanes count", "Country ISO Code" and "Name" of link index, then the layer's test.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer) override;

    // Integer estimate of the distance between two vertices, instead of a square root.
    static int ApproxDistance(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
};
