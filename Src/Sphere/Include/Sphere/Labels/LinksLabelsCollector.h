#pragma once
// The street-name label collector of the road layer: per tile component, which road links carry a
// name label, kept in the component's slots from frame to frame and handed to the labeller. One
// collector serves every road layer of a layer factory, so its attribute map is only touched under
// the labeller's collection lock.
#include <DataProvider/LinkDataProvider.h>
#include <Sphere/Labels/ILabelCollector.h>

class LinksLabelsCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    // "Class", "Lanes count", "Country ISO Code" and "Name" of link index, then the layer's test.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer) override;

    // Integer estimate of the distance between two vertices, instead of a square root.
    static int ApproxDistance(const pz::Vec2<int>& a, const pz::Vec2<int>& b);

    // What the road label collectors share of a style group. The tile's positions of the group's
    // link type (value 54); null for a null group or a type without links.
    static const pz::vector<uint32>* GroupLinks(const dp::CLinkDataProvider::CLinkTile& tile,
                                                IStyleContainer* group);
    // The slots of a component: the links of every group, in the groups' order.
    static std::size_t CountGroupLinks(const dp::CLinkDataProvider::CLinkTile& tile,
                                       const pz::vector<IStyleContainer*>& groups);
    // The group's zoom range (values 52 and 53, a maximum of 0 meaning 17) holds zoom.
    static bool IsGroupShownAtZoom(IStyleContainer* group, unsigned int zoom);
};
