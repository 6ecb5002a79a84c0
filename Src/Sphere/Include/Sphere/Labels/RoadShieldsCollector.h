#pragma once
// The road-shield label collector of the road layer: per tile component, which road links carry
// a shield (their first numbered name), kept in the component's slots from frame to frame and
// handed to the labeller. One collector serves every road shield layer of a layer factory, so its
// attribute map is only touched under the labeller's collection lock.
#include <DataProvider/LinkDataProvider.h>
#include <Sphere/Labels/ILabelCollector.h>

class RoadShieldsCollector : public ILabelCollector {
public:
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest) override;
    // "Country ISO Code" and "Name" (the first numbered name) of link index, then the layer's test.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style, IRenderLayer* layer) override;

    // The first name of a kind other than 0; null when there is none.
    static const dp::CLinkDataProvider::CLinkTile::CLinkData::TName*
    FirstNumberedName(const dp::CLinkDataProvider::CLinkTile::CLinkData::TNames& names);

private:
    // Refills m_filterValues; name may be null.
    void FillAttributes(const dp::CLinkDataProvider::CLinkTile::CLinkData& link, const char16_t* name);
};
