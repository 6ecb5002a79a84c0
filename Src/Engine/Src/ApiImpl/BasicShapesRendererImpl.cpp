#include <Engine/ApiImpl/BasicShapesRendererImpl.h>

#include "SdkFactories.h"

#include <API/Canvas.h>
#include <API/String.h>
#include <Renderer/ModeSelector.h>

#include <cstring>

namespace qorImpl {

namespace {
constexpr int kOutOfRange = -15;
constexpr int kNoRenderer = -40;
constexpr unsigned kNoTexture = 0xFFFFFFFF;

CStreamingRenderer::TVertex Vertex(const qor::XyType<float>& p) { return {p.x, p.y}; }
} // namespace

std::pair<CBasicShapesRenderer*, int> CBasicShapesRenderer::Produce(std::shared_ptr<qor::Canvas> canvas,
                                                                    renderer::IRenderer* renderer)
{
    CBasicShapesRenderer* made = new CBasicShapesRenderer(std::move(canvas), renderer);
    if (made && !made->Init()) {
        delete made;
        made = nullptr;
    }
    return {made, made ? 0 : -14};
}

CBasicShapesRenderer::CBasicShapesRenderer(std::shared_ptr<qor::Canvas> canvas, renderer::IRenderer* renderer)
    : m_canvas(std::move(canvas)), m_renderer(renderer), m_streaming(renderer)
{
}

CBasicShapesRenderer::~CBasicShapesRenderer()
{
    if (m_renderer && RendererAlive())
        m_streaming.DeleteTextures();
    else
        m_streaming.ForgetRenderer();
}

bool CBasicShapesRenderer::RendererAlive() const
{
    return sdk_factories_screen::ScreenRenderer(m_canvas) == m_renderer;
}

void CBasicShapesRenderer::Release() { delete this; }

bool CBasicShapesRenderer::IsKnownColorFormat(int format)
{
    switch (format) {
    case 0x1080: case 0x1100: case 0x1200: case 0x2100: case 0x2200: case 0x2400: case 0x3080:
    case 0x3100: case 0x3180: case 0x4100: case 0x4101: case 0x4102: case 0x4200:
        return true;
    default:
        return false;
    }
}

int CBasicShapesRenderer::CreateTexture(const void* pixels, unsigned width, unsigned height, qor::EColorFormat format)
{
    if (!m_renderer)
        return kNoRenderer;
    if (!IsKnownColorFormat(format))
        return kOutOfRange;
    const unsigned id =
        m_streaming.CreateTexture(pixels, width, height, renderer::IRenderer::TColorFormat(int32(format)));
    return id == kNoTexture ? -1 : int(id);
}

int CBasicShapesRenderer::CreateTexture(const qor::IString&, qor::EImageFileFormat, qor::EColorFormat)
{
    return m_renderer ? kOutOfRange : kNoRenderer;
}

void CBasicShapesRenderer::DeleteTexture(unsigned texture)
{
    if (m_renderer)
        m_streaming.DeleteTexture(texture);
}

void CBasicShapesRenderer::DrawCircle(const qor::XyType<float>& centre, float radius, unsigned colour, bool filled)
{
    if (!m_renderer)
        return;
    const TSState state{colour, kNoTexture, 1.0f};
    if (filled)
        m_streaming.DrawFilledEllipse(state, Vertex(centre), radius, radius);
    else
        m_streaming.DrawEllipse(state, Vertex(centre), radius, radius);
}

void CBasicShapesRenderer::DrawLine(const qor::XyType<float>& start, const qor::XyType<float>& end, unsigned colour,
                                    float thickness)
{
    if (m_renderer)
        m_streaming.DrawLine(TSState{colour, kNoTexture, thickness}, Vertex(start), Vertex(end));
}

void CBasicShapesRenderer::DrawTexturedRectangle(unsigned texture, const qor::XyType<float>& corner1,
                                                 const qor::XyType<float>& corner2, unsigned colour, bool filled,
                                                 float thickness)
{
    if (!m_renderer)
        return;
    if (filled)
        m_streaming.DrawFilledRectangle(TSState{colour, texture, thickness}, Vertex(corner1), Vertex(corner2));
    else
        m_streaming.DrawRectangle(TSState{colour, kNoTexture, thickness}, Vertex(corner1), Vertex(corner2));
}

void CBasicShapesRenderer::DrawRectangle(const qor::XyType<float>& corner1, const qor::XyType<float>& corner2,
                                         unsigned colour, bool filled, float thickness)
{
    DrawTexturedRectangle(kNoTexture, corner1, corner2, colour, filled, thickness);
}

renderer::IFontRenderer::TTextState CBasicShapesRenderer::getRenderTextState(qor::TextState style)
{
    unsigned char in[sizeof(qor::TextState)];
    std::memcpy(in, &style, sizeof in);
    renderer::IFontRenderer::TTextState out;
    std::memcpy(static_cast<void*>(&out), in, 16);
    int32 size;
    std::memcpy(&size, in + 16, 4);
    out.m_fontSize = uint8(size);
    // Byte 20: a signed 2-bit modifier field and a signed 4-bit anchor field.
    const int modifiers = int(in[20] & 3u) - ((in[20] & 2u) ? 4 : 0);
    const int anchor = int((in[20] >> 2) & 15u) - ((in[20] & 0x20u) ? 16 : 0);
    const uint32 style3 = modifiers == 0 ? 0u : modifiers == 1 ? 1u : 2u;
    const uint32 anchor4 = anchor < 0 ? 8u : uint32(anchor);
    out.m_styleBits = uint8(style3 | anchor4 << 3);
    out.m_extra = in[21];
    return out;
}

void CBasicShapesRenderer::DrawTextWithStyle(const qor::IString& text, qor::XyType<float> position,
                                             qor::TextState style)
{
    if (!m_renderer)
        return;
    const renderer::IFontRenderer::TTextState state = getRenderTextState(style);
    const char16_t* units = text.GetData();
    if (!units)
        return;
    // Runs of line feeds separate lines; empty lines are dropped. The step is the full size,
    // not the size capped for drawing.
    float y = position.y;
    for (const char16_t* p = units; *p;) {
        if (*p == u'\n') {
            ++p;
            continue;
        }
        const char16_t* end = p;
        while (*end && *end != u'\n')
            ++end;
        const pz::StringW line(p, uint32(end - p));
        m_streaming.DrawText(state, line, CStreamingRenderer::TVertex{position.x, y});
        y += float(style.fontSize);
        p = end;
    }
}

int CBasicShapesRenderer::GetTextWidth(const qor::IString& text, qor::TextState style)
{
    const char16_t* units = text.GetData();
    return m_streaming.GetTextWidth(getRenderTextState(style), pz::StringW(units ? units : u""));
}

int CBasicShapesRenderer::GetTextAscent(qor::TextState style)
{
    return m_streaming.GetTextAscent(getRenderTextState(style));
}

int CBasicShapesRenderer::GetTextDescent(qor::TextState style)
{
    return m_streaming.GetTextDescent(getRenderTextState(style));
}

bool CBasicShapesRenderer::preRender(qor::XyType<float> translation, qor::XyType<float> scale)
{
    if (!m_renderer)
        return false;
    const qor::ICanvas* canvas = m_canvas ? m_canvas->get() : nullptr;
    const qor::RectType<int> viewport = canvas ? canvas->GetViewport() : qor::RectType<int>();
    pz::Mat4<float> projection = pz::Mat4<float>::Ident();
    if (viewport.width > 0 && viewport.height > 0)
        projection.SetOrtographic(0.0f, float(viewport.width), float(viewport.height), 0.0f, -1.0f, 1.0f, true);
    pz::Mat4<float> view = pz::Mat4<float>::Ident();
    view.ApplyTranslation(pz::Vec4<float>(translation.x, translation.y, 0.0f, 1.0f), true);
    view.ApplyScaling(pz::Vec4<float>(scale.x, scale.y, 0.0f, 1.0f), true);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_Projection, projection);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_View, view);
    m_renderer->LoadMatrix(renderer::IRenderer::EMatrix_Model, pz::Mat4<float>::Ident());
    return true;
}

void CBasicShapesRenderer::RenderShapes(qor::XyType<float> translation, qor::XyType<float> scale)
{
    if (!m_renderer)
        return;
    renderer::Helper::ModeSelector modes(m_renderer, true, true);
    preRender(translation, scale);
    m_streaming.ExecuteCommands();
}

} // namespace qorImpl
