// The symbol renderer's text operations: anchors of text positions, words and balanced lines,
// the fading clock arithmetic, rotated rectangles, and a symbol's text drawn at once.
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <cmath>

namespace {

// Truncates value + 0.5, within 0..maxAlpha.
uint8 RoundAlpha(double value, uint8 maxAlpha)
{
    const double rounded = double(int64(value + 0.5));
    // The limits are applied before narrowing to uint8, so a value of 300 gives maxAlpha instead
    // of wrapping round to 44. Adding 0.5 makes 127.5 come out as 128 and 127.4 as 127.
    if (rounded >= maxAlpha)
        return maxAlpha;
    if (rounded <= 0.0)
        return 0;
    return uint8(rounded);
}

// Other white space, such as a tab, stays inside its word.
bool IsWordSeparator(char16_t c) { return c == u' ' || c == u';'; }

} // namespace

// The alignment is coded as 3 * column + row, with columns left, centre, right and rows top,
// middle, bottom. Alignment 5 is column 1, row 2: the middle of the bottom edge.
pz::Vec2<double>& CSymbolRenderer::GetLabelRenderingPosition(TTextAlignment alignment, pz::Vec2<double>& out,
                                                             pz::Envelope<float> rect)
{
    // Codes past 8 have no anchor; both coordinates then get the largest int32 value as a mark,
    // which callers must not use as a position.
    if (alignment > 8) {
        out = pz::Vec2<double>(2147483647.0, 2147483647.0);
        return out;
    }
    const int column = alignment / 3, row = alignment % 3;
    const float xs[3] = {rect.left, (rect.left + rect.right) / 2, rect.right};
    const float ys[3] = {rect.top, (rect.top + rect.bottom) / 2, rect.bottom};
    out = pz::Vec2<double>(xs[column], ys[row]);
    return out;
}

// Gives the point beside the icon centre where the text is attached, and which point of the text
// goes there, in the codes of GetLabelRenderingPosition. For position 3 the point lies dx to the
// right and alignment 1 puts the text's left middle on it. In positions 5 to 8 the text's side
// edge is flush with the same side of the icon: position 5 goes to the lower left with the text's
// left top corner.
void CSymbolRenderer::GetIconTextPos(uint8 position, const pz::Vec2<float>& c, float dx, float dy,
                                     pz::Vec2<float>& out, TTextAlignment& alignment)
{
    switch (position) {
    case 1: out = pz::Vec2<float>(c.x, c.y + dy); alignment = 3; break;
    case 2: out = pz::Vec2<float>(c.x, c.y - dy); alignment = 5; break;
    case 3: out = pz::Vec2<float>(c.x + dx, c.y); alignment = 1; break;
    case 4: out = pz::Vec2<float>(c.x - dx, c.y); alignment = 7; break;
    case 5: out = pz::Vec2<float>(c.x - dx, c.y + dy); alignment = 0; break;
    case 6: out = pz::Vec2<float>(c.x + dx, c.y - dy); alignment = 8; break;
    case 7: out = pz::Vec2<float>(c.x + dx, c.y + dy); alignment = 6; break;
    case 8: out = pz::Vec2<float>(c.x - dx, c.y - dy); alignment = 2; break;
    case 9: out = c; alignment = 4; break;
    // Nothing is assigned here, so out and alignment keep what the caller put in them;
    // DrawSymbolText presets the centre and alignment 4 for this.
    default: PZ_ASSERT(false); break;
    }
}

uint8 CSymbolRenderer::GetPoiTextDirFlags(uint8 position)
{
    // The bits follow the alignments of GetIconTextPos: 16 for a top row, 8 for a bottom row, 4
    // for a centred column, 2 for a left one and 1 for a right one. Position 5 has alignment 0,
    // left and top, hence 2 + 16 = 18. The middle row has no bit, so positions 3 and 4 carry the
    // column alone.
    static const uint8 kFlags[9] = {0, 20, 12, 2, 1, 18, 9, 17, 10};
    return position >= 1 && position <= 8 ? kFlags[position] : 0;
}

int CSymbolRenderer::GetNumberOfWords(const char16_t* text, pz::vector<pz::StringW>& words)
{
    if (!text)
        return 0;
    // The vector may already hold entries, so the two-word test below must index from here and not
    // from 0.
    const std::size_t first = words.size();
    int count = 0;
    for (const char16_t* p = text; *p;) {
        while (*p && IsWordSeparator(*p))
            ++p;
        const char16_t* start = p;
        while (*p && !IsWordSeparator(*p))
            ++p;
        // Leading, trailing and repeated separators give no empty words: "a;;b" counts as two.
        if (p > start) {
            pz::StringW word;
            word.Append(start, int32(p - start));
            words.push_back(word);
            ++count;
        }
    }
    // A short second word ("Le Mans") reads better kept with the first.
    if (count == 2 && std::min(words[first].GetLength(), words[first + 1].GetLength()) <= 3) {
        // Either of the two words may be the short one. "Le Mans" has lengths 2 and 4, the smaller
        // is at most 3, and the whole text goes back as one entry with its separator unchanged.
        words.clear();
        words.push_back(pz::StringW(text));
        return 1;
    }
    return count;
}

// Fills lines greedily from left to right and replaces the words by the finished lines, so
// afterwards the size of the vector is a number of lines. Width and targetWidth are in the units
// of GetTextWidth.
void CSymbolRenderer::BalanceNameMultipleLines(int width, pz::vector<pz::StringW>& words, int wordCount,
                                               bool fontFlag, unsigned int targetWidth)
{
    if (words.empty())
        return;
    if (targetWidth == 0) {
        // More words mean more lines and so a narrower target. With a width of 200, five words
        // give 200 * 1.4 / 3 = 93, three give 140, and two give 280, wider than the whole text.
        const float d = wordCount > 4 ? 3.0f : (wordCount >= 3 ? 2.0f : 1.0f);
        targetWidth = unsigned(int(float(width) * 1.4f / d));
    }
    // Without a font renderer each width is 0, the test w > 0 below fails, and the words are
    // joined into one line.
    auto widthOf = [&](const pz::StringW& word) {
        return m_fontRenderer ? float(m_fontRenderer->GetTextWidth(word.GetPtr(), -1, nullptr, fontFlag)) : 0.0f;
    };
    pz::vector<pz::StringW> lines;
    pz::StringW line = words[0];
    float w = widthOf(words[0]);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const float ww = widthOf(words[i]);
        // A word of three characters or fewer does not start a line; it is added to the current
        // one even past the target. With a target of 93, widths 60 and 50 reach 110 and break
        // before the second word if it is longer than that.
        if (w > 0.0f && words[i].GetLength() > 3 && w + ww >= float(targetWidth)) {
            lines.push_back(line);
            line = words[i];
            w = ww;
        } else {
            line += u' ';
            line += words[i].GetPtr();
            // The joining space is not counted, so a finished line is a little wider than w.
            w += ww;
        }
    }
    if (!line.IsEmpty())
        lines.push_back(line);
    words.swap(lines);
}

// The meaning of referenceTime depends on fadingOut: the start of the fade while fading in, its
// end while fading out. False is returned once, when a fade-out has reached alpha 0, and the state
// is reset then.
bool CSymbolRenderer::DoFading(bool& fadingOut, long now, long& referenceTime, long& endTime, uint8& alpha,
                               CSphereDataCameraSpecific* sphere, uint8 maxAlpha)
{
    if (!fadingOut) {
        alpha = RoundAlpha(double(now - referenceTime) / double(kFadeInMs) * maxAlpha, maxAlpha);
        return true;
    }
    alpha = RoundAlpha(double(referenceTime - now) / double(kFadeOutMs) * maxAlpha, maxAlpha);
    if (alpha > 0) {
        // The picture has to be drawn again for the next, lower alpha, or the fade would stop
        // halfway.
        if (sphere)
            sphere->SetNeedRedraw();
        return true;
    }
    fadingOut = false;
    // The value -1 means that no fade is running; CheckAndStartFade relies on it to start a new
    // one.
    endTime = -1;
    return false;
}

bool CSymbolRenderer::CheckAndStartFade(long& endTime, long& now, bool start, uint8& alpha, uint8 maxAlpha)
{
    alpha = maxAlpha;
    if (endTime == -1) {
        if (!start)
            return false;
        // The end is stored rather than the start, so the remaining time gives alpha directly: at
        // this moment the quotient is 1 and alpha is maxAlpha.
        endTime = now + long(kFadeOutMs);
    } else if (endTime < now - long(kFadeOutMs)) {
        // A fade still counts as running for kFadeOutMs after its end, with RoundAlpha turning the
        // negative quotient into 0. Past that the entry is stale and goes back to idle.
        endTime = -1;
        return false;
    }
    alpha = RoundAlpha(double(endTime - now) / double(kFadeOutMs) * maxAlpha, maxAlpha);
    return true;
}

// Here startTime is the state and -1 means not started. With running false an idle fade starts at
// alpha 0; with running true a started one advances. The other two combinations return false and
// leave alpha untouched.
bool CSymbolRenderer::CheckAndStartFadeIn(long& startTime, long now, bool running, uint8& alpha, uint8 maxAlpha)
{
    if (!running) {
        if (startTime != -1)
            return false;
        startTime = now;
        alpha = 0;
        return true;
    }
    if (startTime == -1)
        return false;
    alpha = RoundAlpha(double(now - startTime) / double(kFadeInMs) * maxAlpha, maxAlpha);
    return true;
}

// Turns the four corners about the centre and returns the upright box round them: a 4 by 2
// rectangle turned by 90 degrees gives one of 2 by 4. The rectangle is passed by value, so out may
// be the caller's same envelope.
void CSymbolRenderer::RotateRectangle(pz::Envelope<double> rect, pz::Envelope<double>& out, int angle)
{
    const double radians = double(angle) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double cx = (rect.left + rect.right) / 2, cy = (rect.top + rect.bottom) / 2;
    const double xs[4] = {rect.left, rect.right, rect.right, rect.left};
    const double ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
    for (int i = 0; i < 4; ++i) {
        const double dx = xs[i] - cx, dy = ys[i] - cy;
        const float x = float(cx + dx * c - dy * s), y = float(cy + dx * s + dy * c);
        if (i == 0) {
            // The first corner sets the box, so the earlier contents of out do not count.
            out = pz::Envelope<double>(x, y, x, y, false);
        } else {
            out.left = std::min(out.left, double(x));
            out.top = std::min(out.top, double(y));
            out.right = std::max(out.right, double(x));
            out.bottom = std::max(out.bottom, double(y));
        }
    }
}

bool CSymbolRenderer::DrawSymbolText(const char16_t* text, TSymbolProperties& properties,
                                     const pz::Envelope<float>& iconRect, pz::Envelope<float>& textRect,
                                     NCTROL* occupancy, pz::Vec2<float> direction)
{
    if (!text || !m_fontRenderer)
        return false;
    pz::StringW copy(text);
    // The value selects the letter case: 1 for lower, 2 for upper, anything else keeps the text as
    // given. It is applied before measuring, since the case changes the widths.
    if (properties.m_textPlacement == 1)
        copy.ToLower();
    else if (properties.m_textPlacement == 2)
        copy.ToUpper();
    pz::Envelope<int32> viewport;
    if (m_renderer)
        m_renderer->GetViewport(viewport);
    const int ascent = m_fontRenderer->GetTextAscent(), descent = m_fontRenderer->GetTextDescent();

    pz::vector<pz::StringW> words;
    const int wordCount = GetNumberOfWords(copy.GetPtr(), words);
    // The m_charsPerLine value arrives as a target width and is compared with measured text
    // widths; 0 lets the balancing derive its own target.
    if (wordCount > 1)
        BalanceNameMultipleLines(int(TextWidth(copy.GetPtr())), words, wordCount, false,
                                 unsigned(int(properties.m_charsPerLine)));
    // The entries are lines by now. A text of separators alone has none, skips both loops below
    // and returns true with a reset textRect.
    if (words.size() > 5)
        return false;

    const pz::Vec2<float> centre((iconRect.left + iconRect.right) / 2, (iconRect.top + iconRect.bottom) / 2);
    pz::Vec2<float> anchor = centre;
    TTextAlignment alignment = 4;
    GetIconTextPos(uint8(properties.m_textPosition), centre, (iconRect.right - iconRect.left) / 2,
                   float(ascent) + (iconRect.bottom - iconRect.top) / 2, anchor, alignment);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const float w = TextWidth(words[i].GetPtr());
        m_lineWidths[i] = w;
        m_lineRects[i] = pz::Envelope<float>(anchor.x - w / 2, anchor.y, anchor.x + w / 2,
                                             anchor.y + float(ascent + descent), false);
        const pz::Envelope<float>& r = m_lineRects[i];
        // Every line is tested before the first is drawn, so a refused symbol leaves no partial
        // text on the screen, though the line rectangles of this attempt stay in the members.
        if (r.left < float(viewport.left) || r.top < float(viewport.top) || r.right > float(viewport.right) ||
            r.bottom > float(viewport.bottom))
            return false;
        if (occupancy &&
            occupancy->Intersects(pz::Envelope<int>(int(r.left), int(r.top), int(r.right), int(r.bottom), false)))
            return false;
        // The step is larger than a line is high: ascent 10 and descent 4 give lines of 14 and a
        // step of 10 + 7 = 17, a gap of 3.
        anchor.y += float(ascent) + float(ascent + descent) / 2;
    }

    // An opacity of exactly 255 stands for the text alpha.
    const double opacity = properties.m_opacity == 255.0 ? double(properties.m_alpha) : properties.m_opacity;
    auto scaled = [&](uint32 colour) {
        // The top byte is the colour's own alpha and is scaled by the opacity: 128 with opacity 51
        // gives 25. The cap keeps an opacity above 255 from overflowing the byte.
        const uint32 a = uint32(double(colour >> 24) * opacity / 255.0);
        return (colour & 0xFFFFFFu) | (a > 255 ? 255u : a) << 24;
    };
    renderer::IFontRenderer::TTextState state = m_fontRenderer->GetTextState();
    state.m_outlineWidth = float(properties.m_textOutlineWidth);
    state.m_color = renderer::TColor(scaled(properties.m_textColor));
    state.m_outlineColor = renderer::TColor(scaled(properties.m_textOutlineColor));
    if (m_renderer)
        m_renderer->SetColor(state.m_color);
    m_fontRenderer->SetTextState(state);
    textRect = pz::Envelope<float>();
    for (std::size_t i = 0; i < words.size(); ++i) {
        renderer::IFontRenderer::TPosition at;
        at.x = m_lineRects[i].left + float(properties.m_textOffset.x);
        at.y = m_lineRects[i].top + float(properties.m_textOffset.y);
        m_fontRenderer->DrawString(words[i].GetPtr(), at, direction, 0, -1.0f);
        textRect.SetUnion(m_lineRects[i]);
    }
    return true;
}
