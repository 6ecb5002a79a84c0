#pragma once
// The label collector of country names: not from tiles, but one label per country of the country
// data resource, made once into the labeller's own country list while the globe is seen from far
// away (zoom levels below 9).
#include <Sphere/Labels/ILabelCollector.h>

class CountryLabelsCollector : public ILabelCollector {
public:
    // Fills the labeller's country list when it is empty; component, view, tile and flag play no
    // part.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
                              pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool flag) override;
    ~CountryLabelsCollector() override { m_filterValues.clear(); }
};
