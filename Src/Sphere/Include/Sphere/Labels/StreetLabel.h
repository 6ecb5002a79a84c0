#pragma once
// The name label of one road link: a line-following label that finds its style by the link's
// type, repeats along long roads by its on-screen length and never refuses itself because the
// same name is shown nearby (it only reports its own text so that other labels avoid it).
#include <DataProvider/LinkDataProvider.h>
#include <Sphere/Labels/GenericPolyLineLabel.h>

class CStreetLabel : public CGenericPolylineLabel {
public:
    using CLinkData = dp::CLinkDataProvider::CLinkTile::CLinkData;

    // link is not owned: it lives in the tile of the label's component.
    CStreetLabel(IStyleContainer* style, const char16_t* text, const CLinkData* link);
    ~CStreetLabel() override = default;

    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool GetSplitedLabel(NCLabeller* labeller, C3DCameraView* view, pz::vector<CRenderItem>& items, uint32 groupId,
                         CSphereDataCameraSpecific* globe) override;
    const pz::Vec2<int>* GetVertices() override { return m_link ? m_link->GetVertices() : nullptr; }
    int GetVerticesCount() override { return m_link ? int(m_link->GetVerticesCount()) : 0; }

    // The repeat candidates of every piece for a spacing between copies; false when there are
    // none.
    bool ComputeStreetCandidates(float spacing);
    // Copies asked for along a piece of length / spacing = ratio: 0, or 2^k - 1 with k the bit
    // length of half the ratio, at most 16383.
    static int16 RepeatCount(float ratio);

    const CLinkData* m_link;

protected:
    // From the projected screen points on; first tries every candidate, later only the one kept.
    bool PlaceStreet(NCLabeller* labeller, pz::vector<CRenderItem>& items, uint32 groupId, bool first);
    // The distance between copies: the labeller's unit times the text width over the display
    // text scale, plus its far factor.
    float Spacing(NCLabeller* labeller) const;

private:

    pz::vector<CRenderItem> m_runs; // reused across frames
};
