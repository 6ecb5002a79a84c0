// The map view's immediate drawing controls, issued at once on its screen's renderer, font
// renderer and screen-space drawer.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/OpenGLContext.h>
#include <API/String.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>

#include <algorithm>

namespace qorImpl {

namespace {

// The renderer's pipeline flags the rectangles must not leave changed.
constexpr int kRectFlagA = 0x10;
constexpr int kRectFlagB = 0x20;
constexpr int kTransparentFlag = 1;
// Opaque black, and the text state's bold style anchored at anchor 4: the text's centre.
constexpr uint32 kTextColour = 0xFF000000u;
constexpr uint8 kTextStyleBits = 0x21;
constexpr double kTextBaseSize = 16.0;
constexpr int kTextSizeExtra = 2;

struct TBitmapFormat {
    renderer::IRenderer::TColorFormat format;
    int bytesPerPixel;
};

// The renderer's colour format of a bitmap encoding; false for an encoding we cannot size.
bool BitmapFormat(int encoding, TBitmapFormat& out)
{
    switch (encoding) {
    case 1: out = {renderer::IRenderer::EClr_RGB24_8_8_8, 3}; return true;
    case 3: out = {renderer::IRenderer::EClr_RGBA32_8_8_8_8, 4}; return true;
    case 5: out = {renderer::IRenderer::EClr_RGB16_5_6_5, 2}; return true;
    default: return false;
    }
}

pz::Envelope<int> RectEnvelope(const qor::RectType<int>& r)
{
    return pz::Envelope<int>(r.x, r.y, r.x + r.width, r.y + r.height, false);
}

int RoundHalfAwayInt(double v)
{
    return static_cast<int>(v < 0 ? v - 0.5 : v + 0.5);
}

// The text state's font size is a byte: from a pixel ratio near 16 on, the scaled size would
// wrap round to a tiny one, so it stops at the largest the byte holds (and at 0 below).
uint8 TextFontSize(double pixelRatio)
{
    constexpr double kLargest = 255.0 - kTextSizeExtra;
    double scaled = kTextBaseSize * pixelRatio;
    if (!(scaled < kLargest))
        scaled = kLargest;
    if (!(scaled > 0.0))
        scaled = 0.0;
    return uint8(std::min(RoundHalfAwayInt(scaled) + kTextSizeExtra, 255));
}

} // namespace

renderer::IRenderer* CMapView::ControlsRenderer() const
{
    // Drawing needs the scene view too: without it the screen draws no frame for this view.
    return m_screen != nullptr && m_view ? m_screen->GetRenderer() : nullptr;
}

unsigned int CMapView::CreateTexture(qor::IBitmap* bitmap) const
{
    renderer::IRenderer* renderer = ControlsRenderer();
    if (renderer == nullptr || bitmap == nullptr)
        return renderer::kNoGLObject;
    TBitmapFormat format{};
    if (!BitmapFormat(int(bitmap->encoding()), format)) {
        // Reading it by another size per pixel would run past the bitmap's bytes: no texture.
        ::pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
        return renderer::kNoGLObject;
    }
    renderer::IRenderer::TTextureParam parameters;
    const qor::SizeType<int> size = bitmap->size();
    parameters.width = size.width;
    parameters.height = size.height;
    parameters.format = format.format;
    const void* pixels = bitmap->begin();
    return renderer->LoadTexture(parameters, &pixels);
}

void CMapView::DeleteTexture(unsigned int id) const
{
    if (renderer::IRenderer* renderer = ControlsRenderer())
        renderer->DeleteTexture(id);
}

void CMapView::DrawTexture(unsigned int id, const qor::RectType<int>& rect, double u, double v) const
{
    if (ControlsRenderer() == nullptr)
        return;
    if (NCScreenRenderer* drawer = GetScreenRenderer()) {
        const pz::Vec2<double> extent(u, v);
        drawer->DrawTexture(RectEnvelope(rect), id, &extent);
    }
}

void CMapView::DrawText(const qor::IString& text, int x, int y) const
{
    renderer::IRenderer* renderer = ControlsRenderer();
    renderer::IFontRenderer* fonts = m_screen != nullptr ? m_screen->GetFontRenderer() : nullptr;
    if (renderer == nullptr || fonts == nullptr)
        return;
    const renderer::TColor colour = renderer->GetColor();
    const float penWidth = renderer->GetPenWidth();
    renderer::IFontRenderer::TTextState state;
    state.m_color = renderer::TColor(kTextColour);
    state.m_outlineColor = renderer::TColor(0);
    state.m_outlineWidth = 0.0f;
    state.m_scale = 1.0f;
    state.m_fontSize = TextFontSize(m_screen->GetPixelRatio());
    state.m_styleBits = kTextStyleBits;
    state.m_extra = 0;
    fonts->SetTextState(state);
    const renderer::IFontRenderer::TPosition at{float(x), float(y)};
    fonts->DrawString(text.GetData(), at, pz::Vec2<float>(1.0f, 0.0f), 0, -1.0f);
    renderer->SetColor(colour);
    renderer->SetPenWidth(penWidth);
}

void CMapView::DrawRect(const qor::RectType<int>& rect, bool fill) const
{
    renderer::IRenderer* renderer = ControlsRenderer();
    NCScreenRenderer* drawer = GetScreenRenderer();
    if (renderer == nullptr || drawer == nullptr)
        return;
    const bool hadA = renderer->IsFlagSet(kRectFlagA);
    const bool hadB = renderer->IsFlagSet(kRectFlagB);
    renderer->ResetFlag(kRectFlagA);
    drawer->DrawRect(RectEnvelope(rect), fill);
    if (hadA)
        renderer->SetFlag(kRectFlagA);
    if (hadB)
        renderer->SetFlag(kRectFlagB);
}

void CMapView::SetPenColor(qor::Rgba colour)
{
    if (renderer::IRenderer* renderer = ControlsRenderer())
        renderer->SetColor(renderer::TColor(colour.Value()));
}

void CMapView::SetTransparent(bool transparent)
{
    renderer::IRenderer* renderer = ControlsRenderer();
    if (renderer == nullptr)
        return;
    if (transparent)
        renderer->SetFlag(kTransparentFlag);
    else
        renderer->ResetFlag(kTransparentFlag);
}

} // namespace qorImpl
