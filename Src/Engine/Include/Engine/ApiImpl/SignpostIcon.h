#pragma once
// The picture of a signpost or road-information panel: the rows a sign's items group into, how
// many fit a bitmap, their heights and the place of each icon in a row. Lengths are pixels of
// the target bitmap; physical sizes become pixels through the image's dpi (Mm).
#include <Icon/IconImpl.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Strings/DString.h>

#include <cstdint>

namespace qor {
class ISignpostItem;
}

namespace icon {
class Service;
}
namespace pz {
class Offscreen;
class FontRenderer;
class SoftDrawContext32;
} // namespace pz

namespace qorImpl {

class CSignpostDetails;

// The record that Render(qor::IAdjustableBitmap&, const void*) reads; a null pointer takes these
// defaults. Road-information mode reads only the first field, as the panel's road-information value.
struct TSignpostRenderParameters {
    int borderWidth = 10;     // 0 or less: the default border
    bool thickBorder = true;
    int maxRows = 3;          // above 5 shows 5
    bool symbolOnly = false;  // the generic signpost symbol instead of the sign
};

// One row of a sign, as the layout and the drawing passes see it.
struct TSIRowDescriptor {
    using list = pz::vector<TSIRowDescriptor>;

    TSIRowDescriptor() : TSIRowDescriptor(0) {}
    // Every field 0 but the colours: text black, highlight text black, highlight fill white.
    void Reset();
    bool IsEmpty() const { return roadCodes + pictograms + exitNumbers + texts == 0; }

private:
    explicit TSIRowDescriptor(int);

public:
    uint8_t textItemIndex;
    uint8_t roadCodes;
    uint8_t pictograms;
    uint8_t exitNumbers;
    uint8_t iconsPlaced;
    uint8_t iconTotal;
    uint8_t textTotal;
    int firstIconWidth;
    int lastIconWidth;
    uint8_t texts;
    int plainItemKind;
    bool otherDestination;
    bool merged;
    int penX;
    int rowLeft, rowRight;
    int innerLeft, innerRight;
    int contentWidth;
    int height;
    int gapBelow;
    int spacing;
    int iconHeight;
    int baselineOffset;
    uint32_t textColor;
    uint32_t highlightTextColor;
    uint32_t highlightFillColor;
    bool highlightPending;
    bool roadCodeHighlight;
    int side;
    bool placed;
};

class CSignpostIcon : public icon::IIconBase {
public:
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;
    static constexpr uint32_t kBlack = 0xFF000000u;
    // Highlight box of a white sign: a white box would not show.
    static constexpr uint32_t kHighlightOnWhite = 0xFFCCCCCCu;
    // Icon of the exit-number panel in the icon database.
    static constexpr unsigned kExitPanelIcon = 6070;
    static constexpr unsigned kSymbolIcon = 16043;
    // A bitmap that answers another height on every size request would keep the loop measuring.
    static constexpr int kMaxRenderCycles = 8;

    // Measuring and fitting only place elements in the row; drawing paints them.
    enum eRenderStage { eMeasure = 0, eFit = 1, eDraw = 2 };

    // A shield's size for one font size: the shield and the text box inside it, in pixels.
    struct TShieldGeometry {
        float width = 0, height = 0;
        float textLeft = 0, textTop = 0, textWidth = 0, textHeight = 0;
    };

    // Road-information mode when true.
    explicit CSignpostIcon(bool roadInfo);
    CSignpostIcon& operator=(const CSignpostIcon& other);

    void SetSignpostDetails(const CSignpostDetails* details) { m_pSignpost = details; }
    const CSignpostDetails* GetSignpostDetails() const { return m_pSignpost; }
    // 0 for either height takes its default (mm(2.5), mm(1.0)); the current height restarts at the base.
    void SetLayoutProperties(unsigned baseTextHeight, unsigned secondTextHeight, unsigned char maxRows);
    // 0 with noBorder; the integer part of a positive width; else mm(0.25), doubled when thick.
    void SetBorderSizePx(double width, bool thick, bool noBorder);
    // Milliseconds since UuidRefTime.
    void SetUid();
    void SetDpi(unsigned dpi) { m_nDpi = dpi; }
    void SetCompactionAllowed(bool allowed) { m_bCompactionAllowed = allowed; }

    // int(dpi * x / 25.4 + 0.5) + 2 in single precision, truncated.
    int Mm(float x) const;
    int GetBorderWidth() const { return m_nBorderWidth; }
    bool IsThickBorder() const { return m_bThickBorder; }
    bool IsNoBorder() const { return m_bNoBorder; }
    unsigned GetBaseTextHeight() const { return m_nBaseTextHeight; }
    unsigned GetSecondTextHeight() const { return m_nSecondTextHeight; }
    unsigned GetCurrentTextHeight() const { return m_nCurrentTextHeight; }
    unsigned char GetMaxRows() const { return m_nMaxRows; }
    bool IsRoadInfo() const { return m_bRoadInfo; }
    // The mode's defaults that a record's Clear restores.
    void ApplyModeDefaults();

    int GetType() const override { return m_bRoadInfo ? 2 : 3; }
    int GetUid() const override { return static_cast<int>(m_nUid); }
    // From another signpost image: its record and icon service; anything else is ignored.
    int Assign(const qor::IIcon& other) override;
    // The bitmap as it is, with the default parameters but symbol only: in signpost mode the
    // generic symbol, in road-information mode the panel.
    int Render(qor::IBitmap& bitmap) const override;
    // Lets the bitmap take the width the sign needs, then draws it: 0, -11, -15, -21 or -36.
    // A render rewrites the image's layout state, which the image keeps for the next one.
    int Render(qor::IAdjustableBitmap& bitmap, const void* parameters) const override;
    using icon::IIconBase::Render;
    // One render in the stage the needed width selects (draw when it is not 0): 0 or an error.
    int RenderSignpost(qor::IBitmap& bitmap, bool symbolOnly);
    // A thick-border piece (32 bits) made of the frame's colours: transparent pixels take the
    // border's colour, half-transparent ones its colour at their share of its alpha, opaque ones
    // a mix of border and background by how far the design's pixel is from its highlight colour.
    static void RecolourBorderPiece(pz::Offscreen& piece, uint32_t border, uint32_t background);
    int GetNeededWidth() const { return m_nNeededWidth; }
    const TSIRowDescriptor::list& GetRows() const { return m_Rows; }
    bool IsCompactionAllowed() const { return m_bCompactionAllowed; }
    uint32_t GetRoadInfoValue() const { return m_nRoadInfoValue; }
    qor::SizeType<int> GetSize() const override { return {0, 0}; }
    std::pair<float, float> GetAspectRatio() const override { return {1.0f, 1.0f}; }
    // A record with at least one item.
    bool IsValid() const override;
    qor::IIcon* Clone() const override;
    // Another signpost image whose record equals this one's (items, background, country).
    bool Equals(const qor::IIcon& other) const override;
    const CSignpostIcon* GetSignpostIcon() const override { return this; }
    using icon::IIconBase::GetSignpostIcon;

    // Added to the border to give the margin: -int(border * 0.25 + 0.5) thick, + border thin.
    int GetAdditionalBorderSpace(pz::FontRenderer* font) const;
    int GetMargin() const { return m_nBorderWidth + GetAdditionalBorderSpace(nullptr); }
    // Builds the rows that fit area in the font, grows the text while they fit; the row count.
    uint8_t ProcessAvailableSpace(const pz::Envelope<int>& area, pz::FontRenderer* font, TSIRowDescriptor::list& rows);
    // Sets each row's height, spacing, gap and baseline; the total height. extra is vertical
    // space to hand out and may be reduced.
    int AdjustLineHeight(pz::FontRenderer* font, TSIRowDescriptor::list& rows, int& extra) const;
    int GetTextWidth(const pz::StringW& text, pz::FontRenderer* font) const;
    void GetTextSize(const pz::StringW& text, int& width, int& ascent, int& descent, pz::FontRenderer* font) const;
    // Merges and empties rows so that at most min(fitRows, maximum rows) show.
    void CompactRows(unsigned char fitRows, TSIRowDescriptor::list& rows) const;
    // x of the next icon of the row; counts the icon as placed.
    int GetIconXPos(TSIRowDescriptor& row, pz::Envelope<int> icon, pz::Envelope<int> area) const;
    // A record is set and the item is type 7, or type 3 on a sign of "ITA".
    bool IsOtherDestination(const qor::ISignpostItem& item) const;
    // Whether the item gets a highlight box; an other destination also sets the box's colours.
    bool GetCountryPropertiesForHighlightBox(const qor::ISignpostItem& item, uint32_t& textColour,
                                             uint32_t& fillColour) const;
    // The most frequent first, then second, then third byte among visible pixels, as an opaque
    // colour with red in the low byte (as renderer::TColor and the drawing context take it),
    // whatever the picture's channel order; 0xFF000000 for a picture without visible pixels.
    static uint32_t FindDominantColor(const pz::Offscreen& picture);

    // ---- Elements of a row ----
    // Each places (measure, fit) or draws one item at the row's pen x; y is the row's top and
    // clip the sign area. False only for a failure that aborts the render.
    bool RenderExitNumber(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip, TSIRowDescriptor& row,
                          uint32_t background, pz::SoftDrawContext32& dc, pz::FontRenderer* font, eRenderStage stage);
    bool RenderText(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip, TSIRowDescriptor& row,
                    pz::SoftDrawContext32& dc, pz::FontRenderer* font, eRenderStage stage);
    // False with a log line when the sign's country has no valid shield of the item's type.
    bool RenderRoadCode(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip, TSIRowDescriptor& row,
                        pz::SoftDrawContext32& dc, pz::FontRenderer* font, eRenderStage stage);
    // A pictogram type without symbol in the default map scheme places nothing.
    bool RenderPictogram(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip, TSIRowDescriptor& row,
                         pz::SoftDrawContext32& dc, pz::FontRenderer* font, eRenderStage stage);
    // Exit numbers get panel 6070 and black; other items leave both unchanged.
    bool GetCountryPropertiesForExitNumber(const qor::ISignpostItem& item, icon::IconImpl& panel,
                                           uint32_t& colour) const;
    void DrawText(const pz::StringW& text, int x, int y, pz::Offscreen& target, int colour,
                  const pz::Envelope<int>& clip, pz::FontRenderer* font) const;
    // The visual form of text cut to space with U+2026 (head kept left to right, tail right to
    // left); fits is true when a form of at least two characters fits. width gets its width.
    pz::StringW FitText(const pz::StringW& text, int space, pz::FontRenderer* font, bool& fits, int& width) const;
    // The shield of text rectangle rect (fractions of the shield) around lines at the font's
    // current size; false for a rectangle with no positive finite width and height, one wider or
    // taller than the shield, or a font without ascent: shields a size search could not bound.
    static bool GetShieldGeometry(const pz::Envelope<float>& rect, pz::FontRenderer* font,
                                  const pz::StringW* lines, int lineCount, TShieldGeometry& out);
    // A road code's shield lines: without the letters before the first digit unless the shield
    // uses the prefix; split at the first "-" on a two-line shield. The number of lines.
    static int SplitShieldText(const pz::StringW& text, bool usePrefix, bool twoLines, pz::StringW (&lines)[2]);
    void SetBackgroundColor(uint32_t colour) { m_nBackgroundColor = colour; }
    // Texts and dots the measuring elements collected for the current row; cleared per row.
    const pz::StringW& GetRowString() const { return m_RowString; }
    void ClearRowString() { m_RowString = pz::StringW(); }

private:
    int RenderAdjustable(qor::IAdjustableBitmap& bitmap, const void* parameters);
    // The nine thick-border pieces, or the thin border and the inset background; false when a
    // piece cannot be drawn, which only stops the frame.
    bool DrawFrame(pz::SoftDrawContext32& dc, int width, int height, uint32_t border, uint32_t background);
    // The pass over the items of one stage from the first row's top y: 0, or an error or an
    // early end that the render returns at once (done set).
    int RenderItems(pz::SoftDrawContext32& dc, pz::FontRenderer* font, const pz::Envelope<int>& area, int y,
                    eRenderStage stage, int& sides, bool& done);
    void ShrinkText(pz::FontRenderer* font, const pz::Envelope<int>& area, int sides);
    void KeepWidestRowString(pz::FontRenderer* font);

    // Counts a measured icon as placed and collects its dots; false when the fit stage leaves
    // it out.
    bool PlaceIcon(TSIRowDescriptor& row, int width, pz::FontRenderer* font, eRenderStage stage);
    // Blends picture at the row's next icon place and advances the pen.
    void DrawIcon(TSIRowDescriptor& row, const pz::Offscreen& picture, int y, const pz::Envelope<int>& clip,
                  pz::SoftDrawContext32& dc) const;
    void FillBox(pz::SoftDrawContext32& dc, int left, int top, int right, int bottom, uint32_t colour) const;
    // 0xFFCCCCCC on a white sign, white on any other.
    uint32_t PlainHighlightFill() const { return m_nBackgroundColor == kWhite ? kHighlightOnWhite : kWhite; }

    const CSignpostDetails* m_pSignpost = nullptr;
    icon::Service* m_pService;
    int m_nForcedWidth = 0;
    int m_nForcedHeight = 0;
    unsigned m_nBaseTextHeight = 0;
    unsigned m_nSecondTextHeight = 0;
    unsigned m_nCurrentTextHeight = 0;
    unsigned m_nDpi = 96;
    int m_nBorderWidth = 0;
    int m_nNeededWidth = 0;
    TSIRowDescriptor::list m_Rows;
    pz::StringW m_RowString;
    pz::StringW m_WidestRowString;
    bool m_bThickBorder = false;
    unsigned char m_nMaxRows = 255;
    uint32_t m_nBackgroundColor = kWhite;
    bool m_bNoBorder = false;
    bool m_bCompactionAllowed = false;
    uint32_t m_nRoadInfoValue = 0;
    bool m_bRoadInfo;
    uint32_t m_nUid = 0;
};

} // namespace qorImpl
