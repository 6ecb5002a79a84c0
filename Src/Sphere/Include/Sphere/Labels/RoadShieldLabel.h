#pragma once
// The road shield of one road link: a sign image with the road number in it, anchored at the
// link's middle vertex. Its image, text box, text colour and text rules come from the shield of
// the link's country and name kind; the style's own image, colour and offsets win where set.
#include <DataProvider/LinkDataProvider.h>
#include <Sphere/Labels/ILabelItem.h>

class CRoadShieldLabel : public ISelectableLabel {
public:
    using CLinkData = dp::CLinkDataProvider::CLinkTile::CLinkData;

    // link is not owned: it lives in the tile of the label's component.
    CRoadShieldLabel(const char16_t* text, const CLinkData* link, uint8 shieldType);
    ~CRoadShieldLabel() override = default;

    // False while the country, its shield of this type or the style's symbol sub-style is
    // missing; the label is tried again next frame.
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    // The link's middle vertex, read from the link each time; the stored anchor without vertices.
    pz::Vec2<int> GetPos2D() override;

    // Rewrites a road code in place (text holds capacity characters with its terminating zero):
    // with usePrefix unchanged; else the characters before the first digit become spaces, without
    // useSuffix the first non-digit after a digit ends the text, and leading white space goes.
    // Applied to its own output it gives it again.
    static void RewriteCode(char16_t* text, uint32 capacity, bool usePrefix, bool useSuffix);
    // The vertex a link of n vertices is anchored at.
    static uint32 AnchorIndex(uint32 n) { return n / 2; }

    const CLinkData* m_link;
    uint8 m_shieldType; // the kind of the name shown; selects the country's shield
};
