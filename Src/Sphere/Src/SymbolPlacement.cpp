// The placement of one label's icon and text: the text's lines and position around the icon, the
// occupancy tests, the depth test in 3D, fading and the queued draw commands; and the group bubble.
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/MapScheme.h>
#include <Sphere/MapSchemeResource.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr char16_t kBreakChar = 0x0008; // a forced line break inside a label text
constexpr int kDefaultCharsPerLine = 15;
constexpr int kMaxLines = 3;

// Only a width or height of exactly zero counts as no area, so an inverted rectangle still passes.
// The placement code uses this to tell a rectangle that was set from one that was not.
bool HasArea(const pz::Envelope<float>& r) { return r.right - r.left != 0.0f && r.bottom - r.top != 0.0f; }
bool HasArea(const pz::Envelope<int>& r) { return r.right - r.left != 0 && r.bottom - r.top != 0; }

// The conversion cuts towards zero instead of rounding down: 10.9 becomes 10, but -0.5 becomes 0.
pz::Envelope<int> Truncated(const pz::Envelope<float>& r)
{
    return pz::Envelope<int>(int(r.left), int(r.top), int(r.right), int(r.bottom), false);
}

// Works on a copy, so the caller's rectangle keeps its size. Top is the smaller y, as everywhere
// in this file.
pz::Envelope<int> Grown(pz::Envelope<int> r, int margin)
{
    r.left -= margin;
    r.top -= margin;
    r.right += margin;
    r.bottom += margin;
    return r;
}

void Offset(pz::Envelope<float>& r, const pz::Vec2<int32>& by)
{
    if (by.x == 0 && by.y == 0)
        return;
    r.left += float(by.x);
    r.right += float(by.x);
    r.top += float(by.y);
    r.bottom += float(by.y);
}

// Replaces the top byte and keeps the other three: 0xFF123456 with alpha 0x80 gives 0x80123456.
// Any alpha the colour had before is lost.
uint32 WithAlpha(uint32 colour, uint8 alpha) { return (colour & 0xFFFFFFu) | uint32(alpha) << 24; }

CSphereDataCameraSpecific* ViewData(IRenderLayer* layer) { return layer ? layer->m_pCameraSpecific : nullptr; }

int32 GroupNumber(IRenderLayer* layer) { return layer ? layer->m_labelGroup : 0; }

} // namespace

pz::shared_ptr<qor::IIcon> CSymbolRenderer::CloneIcon(const qor::IIcon& icon)
{
    qor::IIcon* clone = icon.Clone();
    if (!clone)
        return pz::shared_ptr<qor::IIcon>();
    // The clone is this command's alone: its one reference ends with the command. The API's
    // release lives above the globe, so the object is deleted here as that release would.
    return pz::shared_ptr<qor::IIcon>(clone, [](qor::IIcon* p) { delete p; });
}

// Without a font renderer every width is 0. GetTextRectangleByPosition then finds no rectangle
// with an area and leaves its output untouched.
float CSymbolRenderer::TextWidth(const char16_t* text, int count) const
{
    if (!m_fontRenderer || !text)
        return 0.0f;
    return float(m_fontRenderer->GetTextWidth(text, count, nullptr, false));
}

icon::CProtofileIcon CSymbolRenderer::GetCityIcon(unsigned int cityType)
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> resource =
        mapcustomization::CMapSchemeResource::Instance(nullptr);
    if (!resource)
        return icon::CProtofileIcon();
    // The lookup uses the full city type, while the icon keeps only its low 16 bits.
    const mapcustomization::CLabelInfo& info = resource->GetDefScheme().GetCityLabelInfo(cityType);
    return icon::CProtofileIcon(info.GetIcon(), 2, (unsigned short)cityType, 0);
}

icon::CProtofileIcon CSymbolRenderer::GetPoiIcon(unsigned short chainId, unsigned short category,
                                                 unsigned short attribute) const
{
    pz::shared_ptr<mapcustomization::CMapSchemeResource> resource =
        mapcustomization::CMapSchemeResource::Instance(nullptr);
    if (!resource)
        return icon::CProtofileIcon();
    const mapcustomization::CScheme& scheme = resource->GetDefScheme();
    const mapcustomization::CChainInfo& chain = scheme.GetChainInfo(chainId);
    // A chain's own icon wins over the category's. The attribute matters only for the category
    // icon.
    if (chain.HasIcon())
        return icon::CProtofileIcon(chain.GetIcon(), 4, chainId, 0);
    return icon::CProtofileIcon(scheme.GetPoiLabelInfo(category).GetIcon(), 1, category, attribute);
}

// Folds every alignment other than 2 into 0. Callers compare with 2 to find icons that stand with
// their bottom edge on the point.
int CSymbolRenderer::GetIconAlignment(unsigned int iconUid)
{
    return icon::Service::GetIconAlignmentY(iconUid) == 2 ? 2 : 0;
}

// Splits the text into at most kMaxLines lines, estimates its size and takes the first position
// around the icon that is free. split is filled in any case. If no position fits, textRect stays
// as the caller passed it, which the caller detects through HasArea.
void CSymbolRenderer::GetTextRectangleByPosition(pz::Envelope<float>& textRect, const char16_t* text,
                                                 TSymbolProperties& properties, NCTROL* occupancy,
                                                 TTextSplit& split, ILabelItem* item, int margin,
                                                 pz::Size<float> iconAspect)
{
    // The width of one K stands for every character, so the rectangle is an estimate from
    // character counts and not the measured width of the lines.
    const float e = TextWidth(u"K", 1);
    const int maxChars = properties.m_charsPerLine > 0.0 ? int(properties.m_charsPerLine) : kDefaultCharsPerLine;
    const int lineHeight = m_fontRenderer ? m_fontRenderer->GetTextHeight() : 0;
    split.m_lineCount = 0;

    // One walk: a line breaks at the last space before it passes maxChars, or at every U+0008.
    int lineStart = 0, candidate = 0, i = 0;
    bool stopped = false;
    for (; text && text[i]; ++i) {
        const char16_t c = text[i];
        if (c != u' ' && c != kBreakChar)
            continue;
        if (i - lineStart > maxChars || c == kBreakChar) {
            // A fourth line would be needed, so the walk ends here and the third line is later
            // drawn with dots.
            if (split.m_lineCount == kMaxLines) {
                split.m_truncated = true;
                stopped = true;
                break;
            }
            if (c != kBreakChar && candidate > lineStart) {
                split.m_lineEnds[split.m_lineCount++] = candidate - 1;
                lineStart = candidate;
            } else {
                // Reached at a forced break, or when the line is a single word longer than the
                // limit. Words are never cut, so such a line stays too long.
                split.m_lineEnds[split.m_lineCount++] = i;
                lineStart = i + 1;
            }
        }
        // The space just passed becomes the break candidate of whichever line is now current, even
        // if a line was closed above.
        candidate = i + 1;
    }
    if (!stopped) {
        const int length = i;
        if (split.m_lineCount == kMaxLines) {
            // A break closing the third line leaves nothing over: the name fits as it is.
            split.m_truncated = length > lineStart;
        } else if (length - lineStart > maxChars && candidate > lineStart) {
            // The last word passes the limit, so the line ends before it and the word gets a line
            // of its own. If that was already the third line, the word is dropped and the text
            // marked as truncated.
            split.m_lineEnds[split.m_lineCount++] = candidate - 1;
            if (length > candidate) {
                if (split.m_lineCount == kMaxLines)
                    split.m_truncated = true;
                else
                    split.m_lineEnds[split.m_lineCount++] = length;
            }
        } else if (length > lineStart) {
            split.m_lineEnds[split.m_lineCount++] = length;
        }
    }

    // The first line starts at 0, so its end is its length. For later lines the break character is
    // taken off: ends 9, 20 and 28 give lengths 9, 10 and 7, so longest is 10.
    int longest = split.m_lineCount > 0 ? split.m_lineEnds[0] : 0;
    for (int k = 1; k < split.m_lineCount; ++k)
        longest = std::max(longest, split.m_lineEnds[k] - split.m_lineEnds[k - 1] - 1);
    const float E = e * float(longest);
    const int T = int((double(lineHeight) + properties.m_lineSpacing) * split.m_lineCount);

    const bool hasIcon = properties.m_icon && properties.m_icon->IsValid();
    // A position from 1 to 9 set by the caller is tried alone. Otherwise the position the label
    // had last time is tried alone, so its text does not jump around the icon. Only a label
    // without such a memory tries the positions in turn, and position 9, on the point itself, only
    // when there is no icon.
    const bool fixed = properties.m_textPosition >= 1 && properties.m_textPosition <= 9;
    int candidates[9];
    int candidateCount = 0;
    if (fixed)
        candidates[candidateCount++] = properties.m_textPosition;
    else if (item && item->m_lastTextPosition >= 1 && item->m_lastTextPosition <= 8)
        candidates[candidateCount++] = item->m_lastTextPosition;
    else
        for (int p = 1; p <= (hasIcon ? 8 : 9); ++p)
            candidates[candidateCount++] = p;

    // Indexed by position; entry 0 is never read, as positions start at 1.
    static const uint8 kAlignments[10] = {0, 5, 3, 1, 7, 2, 6, 8, 0, 4};
    const float x = float(properties.m_position.x), y = float(properties.m_position.y);
    const float s = float(properties.m_iconSize / 2.0);
    const float sx = s * iconAspect.width, sy = s * iconAspect.height;
    // The gap between the icon and a text beside it, half a K in whole pixels: a width of 9.6
    // gives 4.
    const float h = float(int(e) / 2);
    const float fT = float(T);
    // With the tests off, or without an occupancy object, the first candidate that has an area
    // wins.
    const bool test = !properties.m_skipPlacementTests && !properties.m_textIgnorePlacement && occupancy;
    for (int n = 0; n < candidateCount; ++n) {
        const int position = candidates[n];
        pz::Envelope<float> r;
        // Since y grows downwards, 1 is below the icon, 2 above, 3 right, 4 left, 5 to 8 the
        // corners and 9 the centre. With the point at (100, 100), half an icon of 10, E = 60, T =
        // 12 and h = 5, position 1 gives (70, 110, 130, 122) and position 3 gives (115, 94, 175,
        // 106).
        switch (position) {
        case 1: r.left = x - E / 2; r.top = y + sy; r.right = x + E / 2; r.bottom = r.top + fT; break;
        case 2: r.left = x - E / 2; r.bottom = y - sy; r.right = x + E / 2; r.top = r.bottom - fT; break;
        case 3: r.left = x + sx + h; r.top = y - fT / 2; r.right = r.left + E; r.bottom = y + fT / 2; break;
        case 4: r.right = x - sx - h; r.top = y - fT / 2; r.left = r.right - E; r.bottom = y + fT / 2; break;
        case 5: r.left = x + sx; r.top = y + sy; r.right = r.left + E; r.bottom = r.top + fT; break;
        case 6: r.right = x - sx; r.bottom = y - sy; r.left = r.right - E; r.top = r.bottom - fT; break;
        case 7: r.right = x - sx; r.top = y + sy; r.left = r.right - E; r.bottom = r.top + fT; break;
        case 8: r.left = x + sx; r.bottom = y - sy; r.right = r.left + E; r.top = r.bottom - fT; break;
        default: r.left = x - E / 2; r.top = y - fT / 2; r.right = x + E / 2; r.bottom = y + fT / 2; break;
        }
        // A fixed position keeps the alignment the caller chose, except 9, which has its own. This
        // is written before the tests, so a rejected candidate also leaves its alignment behind.
        if (!fixed || position == 9)
            properties.m_textAlignment = kAlignments[position];
        if (!HasArea(r))
            continue;
        if (test) {
            const pz::Envelope<float> grown(r.left - margin, r.top - margin, r.right + margin, r.bottom + margin,
                                            false);
            if (occupancy->Intersects(Truncated(grown)))
                continue;
        }
        // The position is stored only on success. In the properties it acts as a fixed position if
        // they are used again, in the item as the one to try first next time.
        properties.m_textPosition = position;
        if (item)
            item->m_lastTextPosition = position;
        textRect = r;
        return;
    }
}

// Places one label and queues its draw commands: measure, find room, test visibility, fade, then
// queue. On false nothing was queued and no room was taken, but the item may already have changed,
// for example its text case, anchor flags, last text position or fade times.
bool CSymbolRenderer::PrepareRenderSymbol(TSymbolProperties& properties, ILabelItem* item, NCLabeller* labeller,
                                          IRenderLayer* layer, Camera* camera, C3DCameraView* view,
                                          bool requireBoth, bool fade, pz::Envelope<float> contentBox)
{
    if (!item || !labeller)
        return false;
    const bool hasContentBox = contentBox.right - contentBox.left != 0.0f && contentBox.bottom - contentBox.top != 0.0f;

    // 1-3: the text, the clock, what was placed before.
    if (properties.m_textPlacement == 1)
        item->m_text.ToLower();
    else if (properties.m_textPlacement == 2)
        item->m_text.ToUpper();
    // The case change above touches only the item's own text; an auxiliary text is shown as it was
    // given.
    const pz::StringW& text = properties.m_auxText.IsEmpty() ? item->m_text : properties.m_auxText;
    const int64 now = labeller->GetElapsedTime();
    CSphereDataCameraSpecific* viewData = ViewData(layer);
    const bool is3D = viewData && viewData->Is3DMap();
    properties.m_fadingOut = (item->m_flags & ILabelItem::eFadingOut) != 0;
    properties.m_wasPlaced = item->m_placementRank != 0;
    // Kept because step 6-8 may move m_position for a while; the rest of the placement works from
    // this point.
    pz::Vec2<double> entry = properties.m_position;

    // 4: the text state the measures run with.
    renderer::IFontRenderer::TTextState state = m_fontRenderer ? m_fontRenderer->GetTextState()
                                                                : RenderCommand::MakeDefaultTextState();
    // Colours do not matter for measuring. The real ones are set in step 17, when the alpha is
    // known.
    state.m_color = renderer::TColor(0);
    state.m_outlineColor = renderer::TColor(0);
    state.m_outlineWidth = float(properties.m_textOutlineWidth);
    state.m_scale = 1.0f;
    // The size is cut to a whole number and stored in 8 bits, so it has to stay below 256.
    state.m_fontSize = uint8(int(properties.m_textSize));
    state.SetAnchor(properties.m_textAlignment);
    state.SetStyle(hasContentBox ? 1u : (properties.m_textStyle & 7u));
    if (m_fontRenderer)
        m_fontRenderer->SetTextState(state);

    // 5: the text's measures.
    bool textShown = properties.m_showText && !text.IsEmpty();
    float textWidth = 0.0f;
    int lineHeight = 0;
    if (textShown) {
        // A text size below 1 rejects the whole label, icon included, but only if there is a text
        // to show.
        if (int(properties.m_textSize) == 0)
            return false;
        textWidth = TextWidth(text.GetPtr());
        // A very short text such as "7" still gets the width of two digits, so its box does not
        // become too narrow.
        if (hasContentBox)
            textWidth = std::max(TextWidth(u"88"), textWidth);
        item->m_textSize = int(properties.m_textSize);
        lineHeight = m_fontRenderer ? m_fontRenderer->GetTextHeight() : 0;
    }

    // 6-8: the icon and the margins; newcomers keep more room around them than labels shown before.
    const bool hasIcon = properties.m_icon && properties.m_icon->IsValid();
    // Converts to pixels per millimetre, rounded. 160 dpi gives p = 6, so the text margin is 16
    // for a label shown before and 40 for a new one, and the icon margin 8 or 20. The higher
    // demand on newcomers keeps labels from flickering in and out where room is tight.
    const float dpi = view ? float(view->GetDPI()) : float(labeller->GetDPI());
    const int p = int(dpi / 25.4f + 0.5f);
    const bool ranked = item->m_placementRank != 0;
    const int textMargin =
        properties.m_textMargin > 0.0 ? int(properties.m_textMargin) : (ranked ? (p + 2) * 2 : (p + 2) * 5);
    const int iconMargin =
        properties.m_iconMargin > 0.0 ? int(properties.m_iconMargin) : (ranked ? p + 2 : int((p + 2) * 2.5f));
    bool bottomAnchored = false;
    // Without an icon there is nothing to arrange the text around, so it is centred on the point.
    if (!hasIcon) {
        properties.m_textPosition = 9;
    } else if (!hasContentBox && GetIconAlignment(uint32(properties.m_icon->GetUid())) == 2) {
        // The icon stands on the point, so its centre lies half an icon higher. Moving the
        // position there lets the text be arranged around the centre: y = 100 with a size of 20
        // becomes 90.
        bottomAnchored = true;
        item->m_flags = uint8((item->m_flags & ~ILabelItem::eAnchorModeMask) | (1 << 1));
        properties.m_position.y -= properties.m_iconSize / 2.0;
    }

    // 9: the text rectangle.
    TTextSplit split;
    pz::Envelope<float> textRect;
    const pz::pair<float, float> aspect = item->GetIconAspectRatio();
    if (textShown)
        GetTextRectangleByPosition(textRect, text.GetPtr(), properties, labeller->GetTrol(), split, item,
                                   textMargin, pz::Size<float>(aspect.first, aspect.second));
    // Undoes the shift for bottom-anchored icons, as the icon rectangle below handles that case
    // itself.
    properties.m_position = entry;

    // 10-11: the icon rectangle, stretched around the text for a content box.
    pz::Envelope<float> iconRect;
    const float x = float(entry.x), y = float(entry.y);
    if (hasIcon && !hasContentBox) {
        const float size = float(properties.m_iconSize), half = size / 2;
        iconRect.left = x - half;
        iconRect.right = x + half;
        iconRect.top = bottomAnchored ? y - size : y - half;
        iconRect.bottom = bottomAnchored ? y : y + half;
        // The aspect ratio scales the rectangle about its own centre: a size of 20 with a ratio of
        // 1.5 to 1 becomes 30 by 20.
        const float cx = (iconRect.left + iconRect.right) / 2, cy = (iconRect.top + iconRect.bottom) / 2;
        const float hw = (iconRect.right - iconRect.left) * aspect.first / 2;
        const float hh = (iconRect.bottom - iconRect.top) * aspect.second / 2;
        iconRect = pz::Envelope<float>(cx - hw, cy - hh, cx + hw, cy + hh, false);
    }
    if (hasContentBox && HasArea(textRect) && requireBoth) {
        // The content box gives the text's area as fractions, and the icon grows by W or H times
        // the fraction outside it on each side. With W = 40, H = 12, a box of (0.25, 0.25, 0.75,
        // 0.75) and the point at (100, 100), the icon covers (70, 91, 130, 109). For a
        // bottom-aligned icon, top and bottom are 82 and 100.
        const float W = std::fabs(std::max(textWidth, textRect.right - textRect.left));
        const float H = std::fabs(textRect.bottom - textRect.top);
        iconRect.left = x - W / 2 - W * contentBox.left;
        iconRect.right = x + W / 2 + W * (1 - contentBox.right);
        if (hasIcon && GetIconAlignment(uint32(properties.m_icon->GetUid())) == 2) {
            iconRect.bottom = y;
            iconRect.top = y - H - H * contentBox.top - H * (1 - contentBox.bottom);
            item->m_flags = uint8((item->m_flags & ~ILabelItem::eAnchorModeMask) | (1 << 1));
        } else {
            iconRect.top = y - H / 2 - H * contentBox.top;
            iconRect.bottom = y + H / 2 + H * (1 - contentBox.bottom);
        }
    }

    // 12-13: the occupancy rectangles keep the place before the offsets move the drawing.
    pz::Envelope<int> iconTrol = Truncated(iconRect);
    // An empty rectangle must not be grown, as the margin alone would give it an area and let it
    // collide with others.
    if (HasArea(iconTrol))
        iconTrol = Grown(iconTrol, iconMargin);
    const pz::Envelope<int> textTrol = HasArea(textRect) ? Grown(Truncated(textRect), textMargin) : pz::Envelope<int>();
    Offset(iconRect, properties.m_offset1);
    Offset(textRect, properties.m_textOffset);
    Offset(iconRect, properties.m_offset2);
    Offset(textRect, properties.m_textOffset2);

    // 14: placement tests.
    bool iconPlaced = true;
    if (!properties.m_skipPlacementTests) {
        // Without an area the icon counts as not placed, so a label with no icon fails here too.
        // That ends it at once only in 2D with requireBoth; otherwise its text can still be shown.
        iconPlaced = properties.m_iconIgnorePlacement ||
                     (HasArea(iconRect) && !labeller->TrolIntersects(iconTrol));
        // A text without room only clears textShown. Whether the label survives on its icon alone
        // is decided in step 15.
        if (!properties.m_textIgnorePlacement && (!HasArea(textRect) || labeller->TrolIntersects(textTrol)))
            textShown = false;
    }
    // Asks with the point before any offset, the same key AddLabelText stores at the end.
    if (textShown && properties.m_checkSameText)
        textShown = labeller->GetLabelTextAllowance(entry, text.GetPtr(), GroupNumber(layer));

    // 15: visibility; in 3D the terrain may stand before the label.
    bool iconVisible = false, iconDepthTested = false;
    if (!iconPlaced) {
        if (!is3D && requireBoth)
            return false;
    } else if (!is3D) {
        iconVisible = hasIcon;
    } else if (hasIcon) {
        // The test uses the centre of the rectangle after the offsets, where the icon is really
        // drawn.
        pz::Vec2<double> centre((iconRect.left + iconRect.right) / 2.0, (iconRect.top + iconRect.bottom) / 2.0);
        iconVisible = viewData->GetDepthTest(centre, item->m_point3D, view, camera);
        iconDepthTested = true;
    }
    if (is3D) {
        if (textShown) {
            // A text follows its icon's result, so one depth test serves both. Only a text whose
            // icon was not tested gets a test of its own.
            if (iconDepthTested) {
                textShown = iconVisible;
            } else {
                pz::Vec2<double> centre((textRect.left + textRect.right) / 2.0, (textRect.top + textRect.bottom) / 2.0);
                textShown = viewData->GetDepthTest(centre, item->m_point3D, view, camera);
            }
        }
        if (!textShown && requireBoth)
            return false;
    }
    bool iconShown;
    if (requireBoth) {
        // Both parts are shown or neither.
        iconShown = textShown = iconVisible && textShown;
        if (!iconShown)
            return false;
    } else {
        iconShown = iconVisible;
        if (hasIcon && !iconShown)
            return false; // a text is never shown without its icon
        if (!iconShown && !textShown)
            return false;
        // A missing icon that exists has already returned above, so m_iconMandatory matters here
        // only for labels that have no icon at all.
        if ((properties.m_textMandatory && !textShown) || (properties.m_iconMandatory && !iconShown))
            return false;
    }

    // 16: fading works on copies, so the fading-out flag it clears stays set in the properties.
    const uint8 textAlphaBefore = properties.m_alpha;
    // A time of -1 means that the fade has not been started, so its clock starts with the first
    // frame that gets this far. If DoFading refuses the label, the start values stay, but the
    // changed end time is not stored.
    if (fade) {
        if (item->m_fadeOutTime == -1)
            item->m_fadeOutTime = now + kFadeOutMs;
        if (item->m_fadeInTime == -1)
            item->m_fadeInTime = now + kFadeInMs;
        bool fadingOut = properties.m_fadingOut;
        long reference = long(item->m_fadeInTime), end = long(item->m_fadeOutTime);
        uint8 alpha = 0;
        if (!DoFading(fadingOut, long(now), reference, end, alpha, viewData, properties.m_alpha))
            return false;
        // m_alpha drives the text and m_fadeAlpha the icon and the background box. Without fading
        // both keep the values the caller set.
        properties.m_alpha = alpha;
        properties.m_fadeAlpha = alpha;
        item->m_fadeOutTime = end;
    }

    // 17: colours.
    properties.m_textColor = WithAlpha(properties.m_textColor, properties.m_alpha);
    properties.m_textOutlineColor = WithAlpha(properties.m_textOutlineColor, properties.m_alpha);
    // Starts from the state set in step 4. The anchor is set again because finding a position may
    // have changed the alignment since then.
    renderer::IFontRenderer::TTextState commandState = m_fontRenderer ? m_fontRenderer->GetTextState() : state;
    commandState.m_color = renderer::TColor(properties.m_textColor);
    commandState.m_outlineColor = renderer::TColor(properties.m_textOutlineColor);
    commandState.m_fontSize = uint8(int(properties.m_textSize));
    commandState.SetAnchor(properties.m_textAlignment);

    // One part that ignores placement sends both to the top list, so that icon and text stay
    // together in one list, in order.
    const bool top = properties.m_iconIgnorePlacement || properties.m_textIgnorePlacement;
    pz::vector<RenderCommand>& list = top ? labeller->GetTopCommands() : labeller->GetCommands();

    // 18: the icon.
    bool iconQueued = false;
    if (iconShown && hasIcon) {
        RenderCommand command;
        command.m_color = uint32(properties.m_fadeAlpha) << 24 | 0xFFFFFFu;
        command.m_screenRect = iconRect;
        // The icon becomes a square around the text with a rim of 2 pixels: a text of 60 by 12
        // gives half = 32, a square of 64.
        if (properties.m_iconBehindText && HasArea(textRect)) {
            const pz::Vec2<float> c((textRect.left + textRect.right) / 2, (textRect.top + textRect.bottom) / 2);
            const float half =
                std::max(textRect.right - textRect.left, textRect.bottom - textRect.top) / 2 + 2.0f;
            command.m_screenRect = pz::Envelope<float>(c.x - half, c.y - half, c.x + half, c.y + half, false);
        }
        command.m_icon = CloneIcon(*properties.m_icon);
        list.push_back(command);
        iconQueued = true;
        // The room is taken without the margin, which is added only when testing, so the gap
        // between two labels is not counted twice.
        if (!properties.m_iconIgnorePlacement)
            labeller->TrolAdd(Truncated(iconRect));
        // The cast to ISelectableLabel is valid only for items that report themselves selectable.
        if (item->IsSelectable())
            static_cast<ISelectableLabel*>(item)->m_iconSize = int(properties.m_iconSize);
        // An alpha still below the requested one means that the fade is running, so another frame
        // is needed to continue it.
        if (properties.m_fadeAlpha < textAlphaBefore && viewData)
            viewData->SetNeedRedraw();
    }

    // 19-21: the text lines, after their background box.
    if (!textShown || split.m_lineCount == 0)
        return iconQueued;
    const int descent = m_fontRenderer ? m_fontRenderer->GetTextDescent() : 0;
    // The lines are collected first because the background box needs the union of all of them, yet
    // has to be queued before them.
    pz::vector<RenderCommand> lines;
    pz::Envelope<int> textUnion;
    const char16_t* chars = text.GetPtr();
    // Each line starts after the previous end, so -1 makes the first one start at 0. Ends 9, 20
    // and 28 give the starts 0, 10 and 21, which skips the break characters.
    int previousEnd = -1;
    for (int i = 0; i < split.m_lineCount; ++i) {
        const float lineTop = textRect.top + float(i * lineHeight);
        const pz::Envelope<float> lineRect(textRect.left, lineTop, textRect.right,
                                           float(lineTop + lineHeight + properties.m_lineSpacing), false);
        RenderCommand command;
        GetLabelRenderingPosition(properties.m_textAlignment, command.m_textPosition, lineRect);
        int start = previousEnd + 1;
        const int end = split.m_lineEnds[i];
        while (start < end && (chars[start] == u' ' || chars[start] == kBreakChar))
            ++start;
        command.m_text.Append(chars + start, std::max(0, end - start));
        // The dots replace the last three characters instead of following them, so the line keeps
        // its length: "Modern Art" becomes "Modern ...". A line of two characters becomes two
        // dots.
        if (split.m_truncated && i == split.m_lineCount - 1) {
            const int length = int(command.m_text.GetLength());
            pz::StringW shown;
            shown.Append(command.m_text.GetPtr(), std::max(0, length - 3));
            for (int k = std::max(0, length - 3); k < length; ++k)
                shown += u'.';
            command.m_text = shown;
        }
        previousEnd = end;
        command.m_textState = commandState;
        // The highlight colours are fully opaque and replace the faded ones, so a highlighted text
        // does not fade.
        if (item->m_highlighted) {
            command.m_textState.m_color = renderer::TColor(0xFFFF8C2Eu);
            command.m_textState.m_outlineColor = renderer::TColor(0xFFFFFFFFu);
        }
        lines.push_back(command);
        textUnion.SetUnion(Truncated(lineRect));
    }
    // Adds one descent per line and one more for a background: two lines with a descent of 3 grow
    // by 6, or by 9 with a box. The enlarged rectangle is also the one stored in the item and
    // added to the occupancy.
    textUnion.bottom += split.m_lineCount * descent;
    // A background colour of 0 means no box. For any other value only the colour bits are used, as
    // the alpha comes from the fade.
    if (properties.m_textBackgroundColor != 0) {
        textUnion.bottom += descent;
        RenderCommand box;
        box.m_icon = CloneIcon(icon::IconImpl(kBoxIconUid));
        box.m_screenRect = pz::Envelope<float>(float(textUnion.left), float(textUnion.top), float(textUnion.right),
                                               float(textUnion.bottom), false);
        box.m_color = uint32(properties.m_fadeAlpha) << 24 | (properties.m_textBackgroundColor & 0xFFFFFFu);
        list.push_back(box);
    }
    for (RenderCommand& line : lines)
        list.push_back(line);
    if (properties.m_alpha < textAlphaBefore && viewData)
        viewData->SetNeedRedraw();
    if (item->IsSelectable())
        static_cast<ISelectableLabel*>(item)->m_textRect = textUnion;
    // Only a text that takes part in placement occupies room and is registered for the same-text
    // check of the labels that follow.
    if (!properties.m_textIgnorePlacement) {
        labeller->TrolAdd(textUnion);
        labeller->AddLabelText(entry, text.GetPtr(), GroupNumber(layer));
    }
    return true;
}

// Queues a round group marker with its count and returns its rectangle on the screen. The result
// is an empty rectangle, with nothing queued, if there is no labeller or the bubble does not lie
// fully inside the viewport. The occupancy is neither tested nor changed here.
pz::Envelope<int> CSymbolRenderer::DisplayGroupIcon(const pz::StringW& countText, const pz::Vec2<float>& centre,
                                                    const TSymbolProperties& properties, NCLabeller* labeller)
{
    if (!labeller)
        return pz::Envelope<int>();
    const uint8 alpha = properties.m_alpha;
    renderer::IFontRenderer::TTextState state = m_fontRenderer ? m_fontRenderer->GetTextState()
                                                                : RenderCommand::MakeDefaultTextState();
    state.m_color = renderer::TColor(uint32(alpha) << 24);
    state.m_outlineColor = renderer::TColor(uint32(alpha) << 24 | 0xFFFFFFu);
    state.m_outlineWidth = 1.0f;
    state.m_fontSize = uint8(int(properties.m_textSize));
    state.SetAnchor(4);
    // Has to come before the measuring below, which uses the renderer's current text state.
    if (m_fontRenderer)
        m_fontRenderer->SetTextState(state);

    // The larger of half the text width and half the line height, plus 30 percent, becomes the
    // radius. A width of 40 and a height of 16 give 20, then 26, so the square has sides of 52.
    const int textHalf = int(TextWidth(countText.GetPtr())) / 2;
    const int lineHalf = (m_fontRenderer ? m_fontRenderer->GetTextHeight() : 0) / 2;
    float r = float(std::max(textHalf, lineHalf));
    r += float(labelmath::RoundHalfAway(r * 0.3));

    const pz::Envelope<float> square(centre.x - r, centre.y - r, centre.x + r, centre.y + r, false);
    // The rounded rectangle serves the viewport test and the result, while the bubble is drawn
    // with the exact square.
    const pz::Envelope<int> onScreen(int(labelmath::RoundHalfAway(square.left)), int(labelmath::RoundHalfAway(square.top)),
                                     int(labelmath::RoundHalfAway(square.right)),
                                     int(labelmath::RoundHalfAway(square.bottom)), false);
    pz::Envelope<int32> viewport;
    if (m_renderer)
        m_renderer->GetViewport(viewport);
    // A bubble touching the viewport's edge still passes; one pixel beyond it is enough to leave
    // it out.
    if (onScreen.left < viewport.left || onScreen.top < viewport.top || onScreen.right > viewport.right ||
        onScreen.bottom > viewport.bottom)
        return pz::Envelope<int>();

    RenderCommand bubble;
    bubble.m_icon = CloneIcon(icon::IconImpl(kBubbleIconUid));
    bubble.m_screenRect = square;
    bubble.m_color = uint32(alpha) << 24 | 0xFFFFFFu;
    (properties.m_iconIgnorePlacement ? labeller->GetTopCommands() : labeller->GetCommands()).push_back(bubble);

    RenderCommand count;
    count.m_text = countText;
    count.m_textState = state;
    count.m_textPosition = pz::Vec2<double>(centre.x, centre.y);
    // The bubble goes to the top list only for its own flag, the count for either flag. So the
    // count never stays in the ordinary list, under a bubble that was put on top.
    const bool top = properties.m_textIgnorePlacement || properties.m_iconIgnorePlacement;
    (top ? labeller->GetTopCommands() : labeller->GetCommands()).push_back(count);
    return onScreen;
}
