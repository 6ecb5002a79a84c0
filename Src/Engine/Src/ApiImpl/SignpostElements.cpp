// The elements of a signpost row: exit-number panels, texts cut with an ellipsis, road shields
// sized to the row, pictograms. Measuring and fitting only move the row's pen; drawing paints.
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SignpostIcon.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/CVGRenderer.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/Script.h>
#include <Platform/Utils/System.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/MapScheme.h>
#include <Sphere/MapSchemeResource.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace qorImpl {

namespace {

constexpr char16_t kEllipsis = u'\u2026';

// A null pointer becomes an empty string, so callers can search, cut and measure the result
// without checking first.
std::u16string Units(const pz::StringW& text)
{
    const char16_t* p = text.GetPtr();
    return p ? std::u16string(p) : std::u16string();
}

pz::StringW ToStringW(const std::u16string& text)
{
    return pz::StringW(text.c_str(), static_cast<uint32>(text.size()));
}

// The cast drops the fraction, so the half is added with the sign of v: 2.5 gives 3 and -2.5 gives
// -3.
int RoundHalfAway(float v)
{
    return static_cast<int>(v < 0 ? v - 0.5f : v + 0.5f);
}

// A picture of w x h with alpha, in the colour type of the sign.
bool MakePicture(pz::Offscreen& picture, int w, int h, const pz::Offscreen& like)
{
    // The sizes are checked before Create, so a row too low for its icon ends here as a plain
    // false, which the callers treat as a failed drawing.
    return w > 0 && h > 0 &&
           picture.Create(w, h, pz::Offscreen::clrDepthRGBA, like.GetColorType(), like.GetInfo().GetPadding());
}

} // namespace

// For an item of another type the result is false and both output parameters keep what the caller
// put in them.
bool CSignpostIcon::GetCountryPropertiesForExitNumber(const qor::ISignpostItem& item, icon::IconImpl& panel,
                                                      uint32_t& colour) const
{
    if (item.GetType() != 4)
        return false;
    panel = icon::IconImpl(kExitPanelIcon);
    colour = kBlack;
    return true;
}

// y is the baseline, not the top of the text: callers add the ascent or the row's baselineOffset
// first. Without a font nothing is painted.
void CSignpostIcon::DrawText(const pz::StringW& text, int x, int y, pz::Offscreen& target, int colour,
                             const pz::Envelope<int>& clip, pz::FontRenderer* font) const
{
    if (font)
        font->DrawTextFT_(text.GetPtr(), x, y, 0.0f, 1.0f, 0.0f, target, colour, 0, 0, clip, false);
}

void CSignpostIcon::FillBox(pz::SoftDrawContext32& dc, int left, int top, int right, int bottom,
                            uint32_t colour) const
{
    // The pen is switched off so that only the brush paints and the box gets no outline of its
    // own.
    dc.SetPen(pz::DrawContext::psNull, 0, 0, pz::DrawContext::pcsFlat, pz::DrawContext::pjsMiter);
    dc.SetBrush(pz::DrawContext::bsSolid, static_cast<int32>(colour));
    dc.FillRect(left, top, right, bottom);
}

// Used by the measuring and fitting stages in place of DrawIcon. Only fitting has a right limit;
// there an icon that would pass innerRight changes nothing in the row, and row.placed keeps its
// earlier value. While measuring, penX simply runs on and ends as the width the icons need.
bool CSignpostIcon::PlaceIcon(TSIRowDescriptor& row, int width, pz::FontRenderer* font, eRenderStage stage)
{
    if (stage == eFit && row.penX + width > row.innerRight)
        return false;
    // Only the first and the third icon have their widths kept, because GetIconXPos needs both to
    // centre the middle one of three. Drawing counts the icons again from zero, so iconsPlaced has
    // to be back at 0 by then while these widths stay.
    if (row.iconsPlaced == 0)
        row.firstIconWidth = width;
    else if (row.iconsPlaced == 2)
        row.lastIconWidth = width;
    row.iconsPlaced = static_cast<uint8_t>(row.iconsPlaced + 1);
    row.penX += width;
    row.placed = true;
    // The collected string stands for the row in the width fitting: dots as wide as the icon at
    // the row's text size.
    pz::FontRenderer::PFontRestore restore(font);
    // The callers may have left the font at the size found for a shield or an exit number, so the
    // dots are measured at the row's own text size. The restore object puts the caller's size back
    // on return.
    if (font)
        font->SetFontInsideLine(font->m_pCurFont, m_nCurrentTextHeight, pz::FontRenderer::PFontStyle(1));
    std::u16string dots;
    const int dot = std::max(1, GetTextWidth(pz::StringW(u"."), font));
    // Rounds up, so the dots are not narrower than the icon: a width of 50 with dots of 8 gives
    // (50 + 7) / 8 = 7 dots. The loop below adds more if the whole run measures less than its dots
    // taken one by one.
    dots.assign(static_cast<size_t>(std::max(0, (width + dot - 1) / dot)), u'.');
    while (!dots.empty() && GetTextWidth(ToStringW(dots), font) < width)
        dots.push_back(u'.');
    m_RowString = ToStringW(Units(m_RowString) + dots);
    return true;
}

void CSignpostIcon::DrawIcon(TSIRowDescriptor& row, const pz::Offscreen& picture, int y,
                             const pz::Envelope<int>& clip, pz::SoftDrawContext32& dc) const
{
    const pz::Envelope<int> box(0, 0, picture.GetWidth(), picture.GetHeight(), false);
    // GetIconXPos also counts the icon as placed, so it must be called once for each icon, and
    // PlaceIcon must not count the same icon again. The pen moves on by the picture's width even
    // when the icon was centred elsewhere in the row.
    const int x = GetIconXPos(row, box, clip);
    dc.AlphaBlendBlt(x, y, picture.GetWidth(), picture.GetHeight(), picture, 0, 0, 1.0f);
    row.penX += picture.GetWidth();
    row.placed = true;
}

// Returns the string to show and its width. When the text is too wide it is cut one unit at a
// time, longest form first, so the first form that fits is also the longest: "Berlin" is tried as
// "Berli…", then "Berl…", and so on.
pz::StringW CSignpostIcon::FitText(const pz::StringW& text, int space, pz::FontRenderer* font, bool& fits,
                                   int& width) const
{
    std::u16string visual = Units(text);
    // A non-null result is a buffer that this method has to free; a null one means the text is
    // used as it stands. The conversion comes before measuring, so width belongs to the string
    // that is painted.
    if (char16_t* converted = CVisualStringHandling::GetVisualString(visual.c_str())) {
        visual = converted;
        pz::HeapFree(converted);
    }
    pz::StringW shown = ToStringW(visual);
    width = GetTextWidth(shown, font);
    fits = true;
    if (width <= space)
        return shown;
    // In visual order the beginning of a right-to-left text is at its right end. The cut therefore
    // keeps the tail of the string and puts the ellipsis on the left.
    const bool rightToLeft = pz::wcs_is_R2L(visual.c_str());
    fits = false;
    for (size_t k = visual.empty() ? 0 : visual.size() - 1; k >= 1; --k) {
        std::u16string form;
        if (rightToLeft)
            form = kEllipsis + visual.substr(visual.size() - k);
        else
            form = visual.substr(0, k) + kEllipsis;
        shown = ToStringW(form);
        width = GetTextWidth(shown, font);
        if (width <= space) {
            // One character with an ellipsis says too little to count as fitting, so fits stays
            // false although that form is returned with its width. The same happens when no form
            // is narrow enough, and for a single wide character, which is returned uncut.
            fits = k >= 2;
            break;
        }
    }
    return shown;
}

// Returns true even when the text is left out of the row; whether it was taken shows only in penX
// and row.placed. The stages share the highlight rules, because a box decided during layout
// changes the row's height.
bool CSignpostIcon::RenderText(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip,
                               TSIRowDescriptor& row, pz::SoftDrawContext32& dc, pz::FontRenderer* font,
                               eRenderStage stage)
{
    if (row.IsEmpty())
        return true;
    const pz::StringW text(item.GetText().GetData());
    if (stage != eDraw) {
        // The full text is collected, not the shortened one, so the width fitting sees what the
        // row would need uncut.
        m_RowString = ToStringW(Units(m_RowString) + Units(text));
        if (stage == eFit && Units(text).size() <= 1)
            return true;
    }
    bool fits = false;
    int width = 0;
    const pz::StringW shown = FitText(text, row.innerRight - row.penX, font, fits, width);
    // Only fitting rejects a text for lack of room. Measuring and drawing go on with the shortest
    // form that FitText returned.
    if (!fits && stage == eFit)
        return true;

    const bool other = IsOtherDestination(item);
    // A highlight comes either from the row's road code or from an "other destination" text. When
    // both apply, the road code decides the fill, so that the box matches the shield.
    const bool roadHighlight = row.roadCodes > 0 && !row.merged && row.roadCodeHighlight;
    const bool highlight = roadHighlight || (other && row.highlightPending);
    const int sideAfter = (row.merged || (other && row.plainItemKind == 0)) ? 1 : 3;
    if (stage == eDraw) {
        uint32_t colour = row.textColor;
        if (highlight) {
            colour = row.highlightTextColor;
            // A side other than 0 means the row already has its box, so a second text in the row
            // does not paint over the first. The box must be filled before DrawText, or it would
            // cover the letters.
            if (row.side == 0) {
                int left = row.rowLeft, right = row.rowRight;
                // The box normally spans the whole row. In a merged row, or when other items stand
                // before this text, it shrinks to the text with a margin of Mm(0.25f) on both
                // sides, 3 pixels at 96 dpi.
                if (row.merged || (other && row.plainItemKind != 0)) {
                    left = row.penX - Mm(0.25f);
                    right = row.penX + width + Mm(0.25f);
                }
                const uint32_t fill = roadHighlight ? row.highlightFillColor : PlainHighlightFill();
                FillBox(dc, left, y - row.spacing, right, y + row.height + row.spacing, fill);
                row.side = sideAfter;
            }
        }
        DrawText(shown, row.penX, y + row.baselineOffset, dc, static_cast<int>(colour), clip, font);
    } else if (row.side == 0 && highlight) {
        row.side = sideAfter;
    }
    row.penX += width;
    row.placed = true;
    return true;
}

// Looks for the largest text that fits a square panel, going down from nearly the row's height.
// With a row of 40 at 96 dpi, p is 4, side 38, room 32 and step 3, so sizes 36, 33, 30 and so on
// are tried until one fits or they fall below the second text height.
bool CSignpostIcon::RenderExitNumber(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip,
                                     TSIRowDescriptor& row, uint32_t background, pz::SoftDrawContext32& dc,
                                     pz::FontRenderer* font, eRenderStage stage)
{
    if (row.IsEmpty() || !font)
        return true;
    const pz::StringW text(item.GetText().GetData());
    if (Units(text).empty())
        return true;
    const int p = Mm(0.5f);
    const int side = row.height - p / 2;
    const int room = row.height - 2 * p;
    const int step = Mm(0.25f);
    pz::FontRenderer::PFontRestore restore(font);
    int size = -1, w = 0, a = 0, d = 0;
    for (int candidate = row.height - p; candidate >= static_cast<int>(m_nSecondTextHeight) && candidate > 0;
         candidate -= step) {
        if (!font->SetFontInsideLine(font->m_pCurFont, static_cast<unsigned>(candidate),
                                     pz::FontRenderer::PFontStyle(1)))
            continue;
        GetTextSize(text, w, a, d, font);
        // The panel is square, so the larger of text width and text height decides. The descent
        // may come with either sign, hence abs.
        if (std::max(w, a + std::abs(d)) <= room) {
            size = candidate;
            break;
        }
    }
    // No readable size fits, so the number is left out without an error and the pen stays where it
    // was.
    if (size < 0)
        return true;

    if (stage != eDraw) {
        if (row.texts > 0 && row.highlightPending && row.side == 0)
            row.side = 1;
        PlaceIcon(row, side, font, stage);
        return true;
    }
    pz::Offscreen panel;
    if (!MakePicture(panel, side, side, dc) || !m_pService ||
        m_pService->Render(panel, icon::IconImpl(kExitPanelIcon)) != 0)
        return false;
    // The box goes under the panel and under any text that follows, so it is filled before both.
    // On a white sign a white box would not show, so another fill is taken there.
    if (row.highlightPending && row.texts > 0 && !row.merged && row.side == 0) {
        FillBox(dc, row.rowLeft, y - row.spacing, row.rowRight, y + row.height + row.spacing,
                background == kWhite ? kHighlightOnWhite : kWhite);
        row.side = 1;
    }
    const pz::Envelope<int> all(0, 0, side, side, false);
    // These are panel coordinates. The baseline centres the ascent alone: with side 38 and ascent
    // 20 it lies at 29, leaving 9 above the digits and 9 below. The font still has the size the
    // search ended with.
    DrawText(text, (side - w) / 2, (side + a) / 2, panel, static_cast<int>(kBlack), all, font);
    DrawIcon(row, panel, y + p / 4, clip, dc);
    return true;
}

// A missing scheme or a symbol without an icon just leaves the pictogram out and returns true.
// False is kept for a picture that could not be made or rendered while drawing.
bool CSignpostIcon::RenderPictogram(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip,
                                    TSIRowDescriptor& row, pz::SoftDrawContext32& dc, pz::FontRenderer* font,
                                    eRenderStage stage)
{
    if (row.IsEmpty())
        return true;
    const int p = Mm(0.5f);
    const int side = row.height - p;
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> schemes = SDK::GetMapScheme();
    if (!schemes || !schemes->GetData() || schemes->GetSchemeCount() == 0)
        return true;
    const mapcustomization::CChainInfo& symbol =
        schemes->GetDefScheme().GetSymbolInfo(static_cast<unsigned>(item.GetPictogramType()));
    if (!symbol.HasIcon())
        return true;
    const int indentLeft = row.penX - Mm(0.25f);
    if (stage != eDraw) {
        if (row.texts > 0 && row.highlightPending && row.side == 0)
            row.side = indentLeft > row.rowLeft ? 3 : 1;
        PlaceIcon(row, side, font, stage);
        return true;
    }
    pz::Offscreen picture;
    const icon::CProtofileIcon pictogram(symbol.GetIcon(), 31, 0, 0);
    if (!MakePicture(picture, side, side, dc) || !pictogram.Render(picture))
        return false;
    // The box runs to the row's right edge, so it also covers the text that follows. Setting side
    // keeps RenderText from filling again, while it still picks the highlight text colour.
    if (row.highlightPending && row.texts > 0 && row.side == 0) {
        const int left = (row.iconsPlaced > 0 || row.plainItemKind != 0) ? indentLeft : row.rowLeft;
        FillBox(dc, left, y - row.spacing, row.rowRight, y + row.height + row.spacing, PlainHighlightFill());
        row.side = indentLeft != row.rowLeft ? 3 : 1;
    }
    DrawIcon(row, picture, y + p / 4, clip, dc);
    return true;
}

// Works out the smallest shield whose text rectangle holds the lines at the font's current size.
// The caller must set the size first and call again after each change.
bool CSignpostIcon::GetShieldGeometry(const pz::Envelope<float>& rect, pz::FontRenderer* font,
                                      const pz::StringW* lines, int lineCount, TShieldGeometry& out)
{
    const float rw = rect.right - rect.left, rh = rect.bottom - rect.top;
    // The rectangle is a fraction of the shield. One larger than the shield makes the shield
    // smaller than its own text: the size search would then climb through enormous font sizes
    // before any shield outgrew the row.
    constexpr float kLargestFraction = 1.001f;
    if (!font || !font->m_pCurFont || !std::isfinite(rw) || !std::isfinite(rh) || !(rw > 0.0f) || !(rh > 0.0f) ||
        rw > kLargestFraction || rh > kLargestFraction)
        return false;
    // The width of "88" is the minimum, so a one-digit road does not get a narrower shield than a
    // two-digit one.
    float w = static_cast<float>(font->GetTextWidthFT_(u"88", -1, -1, nullptr, nullptr, nullptr, nullptr));
    for (int i = 0; i < lineCount; ++i)
        w = std::max(w, static_cast<float>(
                            font->GetTextWidthFT_(lines[i].GetPtr(), -1, -1, nullptr, nullptr, nullptr, nullptr)));
    const float ascent = static_cast<float>(font->m_pCurFont->nAscent);
    const float h = lineCount > 1 ? static_cast<float>(font->m_pCurFont->nSize) + ascent : ascent;
    if (!(h > 0.0f))
        return false;
    // The box's aspect lies between that of the rectangle and that of the text, weighted by the
    // rectangle's area. With rw 0.8, rh 0.5 and a text of 60 x 20: 1.6 * 0.6 + 0.4 * 3 = 2.16.
    // That is below 3, so the width stays 60, the height grows to 27.8, and the shield becomes 75
    // x 55.6.
    const float a = (rw / rh) * (1.0f - rw * rh) + rw * rh * (w / h);
    float boxW = w, boxH = h;
    if (a < w / h)
        boxH = w / a;
    else
        boxW = h * a;
    out.height = boxH / rh;
    out.width = boxW / rw;
    out.textWidth = w;
    out.textHeight = h;
    out.textLeft = rect.left * out.width + (boxW - w) / 2;
    out.textTop = rect.top * out.height + (boxH - h) / 2;
    // A degenerate aspect (a <= 0) gives no shield that could ever outgrow a row.
    return std::isfinite(out.width) && std::isfinite(out.height) && out.height > 0.0f && out.width > 0.0f;
}

// The prefix is removed before the hyphen is looked for. Without prefix "RN-12" becomes "12" on
// one line; with prefix and two lines allowed, "A7-E20" becomes "A7" and "E20", the hyphen
// dropped. A text without digits ends up empty when the prefix is not wanted.
int CSignpostIcon::SplitShieldText(const pz::StringW& source, bool usePrefix, bool twoLines, pz::StringW (&lines)[2])
{
    std::u16string text = Units(source);
    if (!usePrefix) {
        const size_t digit = text.find_first_of(u"0123456789");
        text.erase(0, digit == std::u16string::npos ? text.size() : digit);
    }
    const size_t hyphen = text.find(u'-');
    if (twoLines && hyphen != std::u16string::npos) {
        lines[0] = ToStringW(text.substr(0, hyphen));
        lines[1] = ToStringW(text.substr(hyphen + 1));
        return 2;
    }
    lines[0] = ToStringW(text);
    lines[1] = pz::StringW();
    return 1;
}

bool CSignpostIcon::RenderRoadCode(const qor::ISignpostItem& item, int y, pz::Envelope<int> clip,
                                   TSIRowDescriptor& row, pz::SoftDrawContext32& dc, pz::FontRenderer* font,
                                   eRenderStage stage)
{
    if (row.IsEmpty() || !font)
        return true;
    const uint32_t country = m_pSignpost ? m_pSignpost->GetCountryIsoCode() : 0;
    const TIso3 iso(country);
    const CCountryData::Shield shield =
        CCountryDataResource::GetShieldForCountry(iso, static_cast<int>(item.GetShieldType()));
    if (!shield.IsValid()) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Invalid ISO code: %s", "SDK", PZ_FUNC_NAME, iso.GetText());
        return false;
    }

    pz::StringW lines[2];
    const int lineCount = SplitShieldText(pz::StringW(item.GetText().GetData()), shield.UsePrefix(),
                                          shield.AllowTextOnTwoLines(), lines);
    // Two lines share the height of one shield, so each may go down to half the usual minimum.
    const unsigned minimum = lineCount == 2 ? m_nSecondTextHeight / 2 : m_nSecondTextHeight;

    // The largest size whose shield still fits the row, found upwards from a guess scaled to it.
    pz::FontRenderer::PFontRestore restore(font);
    const pz::Envelope<float>& rect = shield.GetTextRectangle();
    const float step = static_cast<float>(Mm(0.25f));
    float v = 140.0f, previous = 140.0f;
    bool rescaled = false, raised = false, chosen = false;
    unsigned fontSize = 0;
    TShieldGeometry geometry;
    for (;;) {
        // v moves in small steps, and about 18 units of it make one font size: 140 gives 10 and
        // 158 gives 11. Several passes in a row can therefore measure the same size.
        fontSize = static_cast<unsigned>(static_cast<int>(v) * 1.4 / 25.4 + 0.5) + 2;
        if (!font->SetFont(font->m_pCurFont, fontSize, pz::FontRenderer::fsRegular) ||
            !GetShieldGeometry(rect, font, lines, lineCount, geometry)) {
            PZ_ASSERT(false);
            return false;
        }
        const bool tall = geometry.height > static_cast<float>(row.height);
        // Even the smallest allowed size is too high for the row, so fitting leaves the shield out
        // without an error.
        if (stage == eFit && fontSize <= minimum && tall)
            return true;
        // The chosen size is measured once more before the loop ends, so that font and geometry
        // both belong to it. The text drawn further down relies on the font keeping this size.
        if (chosen)
            break;
        float next = v;
        if (!rescaled) {
            rescaled = true;
            const float target = stage == eMeasure ? static_cast<float>(m_nSecondTextHeight + 2 * Mm(0.5f))
                                                   : static_cast<float>(row.height);
            // The guess aims at three quarters of the target so that the search normally climbs: a
            // shield 20 high with a target of 60 gives 140 * 0.75 * 3 = 315.
            next = v * 0.75f * target / geometry.height;
        }
        if (fontSize >= minimum && (!raised || tall)) {
            if (!raised) {
                raised = true;
                // Records the shield's height at the first size that reaches the minimum.
                // AdjustLineHeight takes it as a lower limit for icon rows.
                row.iconHeight = std::max(row.iconHeight, static_cast<int>(geometry.height));
            }
            if (tall) {
                v = previous;
                chosen = true;
                continue;
            }
        }
        previous = next;
        v = next + step;
    }

    const int width = static_cast<int>(geometry.width), height = static_cast<int>(geometry.height);
    const bool highlight = row.roadCodeHighlight && !row.merged;
    pz::Offscreen picture;
    uint32_t dominant = kBlack;
    // Fitting renders the shield too, only to learn its main colour, which RenderText later uses
    // for the box. Measuring needs just the width and skips the work.
    if (stage != eMeasure) {
        const icon::CProtofileIcon art(shield.GetShield(), 31, 0, 0);
        bool drawn = MakePicture(picture, width, height, dc) && art.IsValid();
        if (drawn) {
            // The shield's edges are blended over the sign's own background, not white.
            const uint32_t saved = pz::CCVGRenderer::GetBackground();
            // The background is shared by everything that uses the renderer, so the old value is
            // put back whether or not Render succeeds.
            pz::CCVGRenderer::SetBackground(m_nBackgroundColor & 0xFFFFFFu);
            drawn = art.Render(picture);
            pz::CCVGRenderer::SetBackground(saved);
        }
        if (!drawn) {
            PZ_ASSERT(false);
            return false;
        }
        dominant = FindDominantColor(picture);
    }
    if (stage != eDraw) {
        if (stage == eFit && highlight) {
            row.highlightFillColor = dominant;
            row.highlightTextColor = shield.GetTextColor();
        }
        if (row.texts > 0 && highlight && row.side == 0)
            row.side = 1;
        PlaceIcon(row, width, font, stage);
        return true;
    }
    if (row.texts > 0 && highlight && row.side == 0) {
        // A box in the sign's own colour would not show, so none is filled. The side is set all
        // the same, which keeps RenderText from filling one.
        if (dominant != m_nBackgroundColor) {
            FillBox(dc, row.rowLeft, y - row.spacing, row.rowRight, y + row.height + row.spacing, dominant);
            row.highlightTextColor = shield.GetTextColor();
        }
        row.side = 1;
    }
    const pz::Envelope<int> all(0, 0, width, height, false);
    const int colour = static_cast<int>(shield.GetTextColor());
    for (int i = 0; i < lineCount; ++i) {
        const float lineWidth = static_cast<float>(GetTextWidth(lines[i], font));
        const float x = (geometry.width - lineWidth) / 2;
        // The first of two lines is cut to a whole pixel and the others are rounded: an x of 10.5
        // gives 10 for the first and 11 for the second.
        const int lineX = (lineCount == 2 && i == 0) ? static_cast<int>(x) : RoundHalfAway(x);
        const float baseline = lineCount == 2
                                   ? geometry.textTop + static_cast<float>(font->m_pCurFont->nSize) * float(i + 1)
                                   : geometry.textTop + static_cast<float>(font->m_pCurFont->nAscent);
        DrawText(lines[i], lineX, static_cast<int>(baseline), picture, colour, all, font);
    }
    // Centres the shield in the row: a height of 35 in a row of 40 leaves 2.5, rounded to 3 pixels
    // above it.
    DrawIcon(row, picture, y + RoundHalfAway(static_cast<float>(row.height - height) / 2), clip, dc);
    return true;
}

} // namespace qorImpl
