#pragma once
// A bubble label: one item of a bubble provider shown as a speech bubble whose pin touches the
// item's position (or one of its candidate positions), holding lines of text with inline icons.
// Its body is one textured quad from the bubble layer's texture cache; icons and texts are
// queued as commands of their own on the labeller's top list.
#include <DataProvider/BubbleSymbolDataProvider.h>
#include <Sphere/Labels/BubbleGeometry.h>
#include <Sphere/Labels/BubbleText.h>
#include <Sphere/Labels/ILabelItem.h>

#include <cstddef>

class CBubbleLabel : public ISelectableLabel {
public:
    using TBubbleSymbol = dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol;
    static constexpr uint32 kNoTexture = 0xFFFFFFFFu;

    // Keeps a weak reference to the symbol; candidates are unit-sphere points where the bubble
    // may stand instead (empty for highlight bubbles).
    CBubbleLabel(const pz::shared_ptr<TBubbleSymbol>& symbol, pz::vector<pz::Vec3<double>> candidates,
                 uint32 layerId);

    // Updates the 3D point when the symbol moved; false while the terrain under it is unknown, when
    // it is out of view, or (below level 9) on the far side. False once the symbol is gone.
    bool Preprocess(IRenderLayer* layer, Camera* camera, C3DCameraView* view, unsigned int level) override;
    // Lays the bubble out, places it at the first position where an orientation fits and queues
    // its commands; false (nothing queued) when the symbol is gone, the text empty or nothing fits.
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    // Whether selection (not all zero) meets the bubble's last screen box, edges included.
    bool IsSelected(pz::Envelope<int> selection, pz::Envelope<int> mapRect, float factor) override;
    int GetPriority() const override;
    dp::ITileObject* GetTileObject() override;
    // The stored position once the symbol is gone.
    pz::Vec2<int> GetPos2D() override;

    // Chooses the orientation around anchor for the label's bubble size: the pin code (0 when none
    // fits and box was empty), with the box, content rectangle and bubble size filled. An all-zero
    // clip means the labeller's label clip bounds; a null occupancy mask is not tested.
    int GetBestPinOrientationandSRectangle(pz::Vec2<float> anchor, pz::Envelope<float>& box,
                                           pz::Envelope<int>& content, pz::Vec2<float>& size, NCTROL* occupancy,
                                           NCLabeller* labeller, pz::Envelope<int> clip);

    int GetOrientation() const { return m_orientation; }
    uint32 GetTexture() const { return m_texture; }
    pz::Vec2<float> GetTextureScale() const { return m_textureScale; }
    const pz::vector<TBubbleLine>& GetParsedLines() const { return m_parsedLines; }
    pz::Vec2<int> GetContentSize() const { return pz::Vec2<int>(m_contentWidth, m_contentHeight); }
    pz::Vec2<int> GetBubbleSize() const { return pz::Vec2<int>(m_bubbleWidth, m_bubbleHeight); }
    const pz::vector<pz::Vec3<double>>& GetCandidates() const { return m_candidates; }

private:
    pz::weak_ptr<TBubbleSymbol> m_symbol;
    pz::vector<pz::StringW> m_textLines;
    pz::vector<TBubbleLine> m_parsedLines;
    // The size of the item's icon list the lines were parsed against.
    std::size_t m_parsedIconCount = 0;
    pz::vector<pz::Vec3<double>> m_candidates;
    int m_bubbleWidth = 0;
    int m_bubbleHeight = 0;
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    pz::Envelope<int> m_contentRect;
    pz::Vec2<float> m_textureScale = pz::Vec2<float>(0.0f, 0.0f);
    uint32 m_texture = kNoTexture;
    int m_orientation = 0;
};
