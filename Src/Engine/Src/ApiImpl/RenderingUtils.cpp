/*
 * Draws a line of text into a caller's bitmap and measures text, both with the font renderer of
 * the primary map view; without a view or renderer the result is -2. The renderer is shared with
 * the view, so a font guard is set up before a size is selected. DrawText works on the bitmap's
 * own pixels, turns the position by the angle and shortens text that is too wide.
 */
#include <Engine/ApiImpl/RenderingUtilsImpl.h>

#include <API/OpenGLContext.h>
#include <API/String.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Platform/Graphics/Offscreen.h>

#include <climits>
#include <cmath>

namespace qorImpl {
namespace rendering_utils_detail {

// The primary map view's text renderer with the regular font at fontSize selected; null
// without one.
pz::FontRenderer* ViewFontRenderer()
{
    CMapView* view = SDK::GetPrimaryMapView();
    renderer::IFontRenderer* gpu = view ? view->GetFontRenderer() : nullptr;
    return gpu ? gpu->GetInternalFontRenderer() : nullptr;
}

void SelectFont(pz::FontRenderer& r, int fontSize)
{
    pz::FontRenderer::PCachedFont* cur = r.m_pCurFont;
    if (!cur || cur->nSize != uint32(fontSize) || cur->nStyle != pz::FontRenderer::fsRegular)
        r.SetFont(r.m_pCurFont, uint32(fontSize), pz::FontRenderer::fsRegular);
}

// Half away from zero, through float.
int RoundThroughFloat(double v) { return int(std::round(float(v))); }

} // namespace rendering_utils_detail

using namespace rendering_utils_detail;

// Space along a slanted line: width 100 with cosine 0.5 gives 200. Near 90 degrees the quotient is
// huge or infinite, and converting it to int would be undefined, so it becomes INT_MAX, in effect
// no limit.
int CRenderingUtils::AvailableWidth(int width, double cosine)
{
    const double q = double(width) / cosine;
    if (!std::isfinite(q) || q >= double(INT_MAX) || q <= double(INT_MIN))
        return INT_MAX;
    return int(q);
}

int CRenderingUtils::DrawText(qor::IBitmap& bitmap, const qor::IString& text, int fontSize,
                              const qor::XyType<int>& pos, const qor::Rgba& colour, int haloWidth,
                              qor::Rgba haloColour, float angle)
{
    pz::Offscreen::PColorDepth depth;
    // Decided before begin() is called, so the way out for an unsupported encoding needs no end().
    switch (int(bitmap.encoding())) {
    case 3:
        depth = pz::Offscreen::clrDepthRGBA;
        break;
    case 5:
        depth = pz::Offscreen::clrDepth64k;
        break;
    case 1:
        depth = pz::Offscreen::clrDepthRGB;
        break;
    default:
        return -4;
    }
    const qor::SizeType<int> size = bitmap.size();
    const pz::Offscreen::POffscreenInfo info(size.width, size.height, depth, pz::Offscreen::ctBGR, 0, false);
    pz::Offscreen image;
    image.Attach(static_cast<const unsigned char*>(bitmap.begin()), info);
    // The pixels stay the bitmap's on every way out.
    struct PRelease {
        pz::Offscreen& image;
        qor::IBitmap& bitmap;
        ~PRelease()
        {
            // release is declared after image and so destroyed before it, while image is still
            // there to detach; end() then pairs the begin() above.
            image.Detach(false);
            bitmap.end();
        }
    } release{image, bitmap};

    pz::FontRenderer* r = ViewFontRenderer();
    if (!r)
        return -2;
    pz::FontRenderer::PFontRestore restore(r);
    SelectFont(*r, fontSize);

    const int ascent = r->m_pCurFont ? r->m_pCurFont->nAscent : -1;
    // The ascent moves y from the top of the text down to its baseline: 20 with an ascent of 12
    // becomes 32.
    int x = pos.x, y = pos.y + ascent;
    int available = size.width - pos.x;
    const double theta = double(angle) * 0.017453292519943295;
    const double s = std::sin(theta), c = std::cos(theta);
    if (angle != 0) {
        // The originals are kept because the new y still needs the unrotated x. At 90 degrees (10,
        // 32) turns into (-32, 10).
        const int x0 = x, y0 = y;
        x = RoundThroughFloat(c * x0 - s * y0);
        y = RoundThroughFloat(s * x0 + c * y0);
        available = AvailableWidth(available, c);
    }

    // A negative length would turn into a huge unsigned count, hence the floor of 0.
    const pz::StringW whole(text.GetData(), uint32(text.GetLength() > 0 ? text.GetLength() : 0));
    int fit = 0;
    r->GetTextWidthFT_(whole.GetString(), -1, available, &fit, nullptr, nullptr, nullptr);
    pz::StringW drawn;
    if (fit < text.GetLength()) {
        // Three characters make room for the dots: a fit of 10 keeps 7, and a fit of 3 or less
        // leaves the dots alone.
        drawn.SetString(whole.GetString(), uint32(fit > 3 ? fit - 3 : 0));
        drawn += u"...";
    } else {
        drawn = whole;
    }
    if (!r->DrawTextFT_(drawn.GetString(), x, y, angle, float(c), float(-s), image, int(colour.Value()), haloWidth,
                        int(haloColour.Value()), pz::Envelope<int>(0, 0, 0, 0, false), false))
        return -1;
    return 0;
}

int CRenderingUtils::GetTextSize(const qor::IString& text, int fontSize, qor::SizeType<int>& size)
{
    pz::FontRenderer* r = ViewFontRenderer();
    if (!r)
        return -2;
    pz::FontRenderer::PFontRestore restore(r);
    SelectFont(*r, fontSize);
    const pz::StringW whole(text.GetData(), uint32(text.GetLength() > 0 ? text.GetLength() : 0));
    size.width = r->GetTextWidthFT_(whole.GetString(), -1, 0, nullptr, nullptr, nullptr, nullptr);
    // The height is the selected font's size and is not measured from the text.
    size.height = r->m_pCurFont ? int(r->m_pCurFont->nSize) : -1;
    return 0;
}

} // namespace qorImpl
