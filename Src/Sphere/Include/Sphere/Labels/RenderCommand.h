#pragma once
// One queued draw of a label part: an icon through the label atlas, a texture, or one line of
// text. The labeller's lists own copies of the commands the label kinds queue.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Renderer/IFontRenderer.h>

namespace qor {
class IIcon;
}

struct RenderCommand {
    pz::StringW m_text;
    pz::shared_ptr<qor::IIcon> m_icon;               // drawn through the atlas into m_screenRect
    uint32 m_color = 0;                              // alpha on top, red low: as renderer::TColor
    uint32 m_textureId = 0xFFFFFFFFu;                // -1: none; else drawn into m_screenRect
    pz::Envelope<float> m_textureRect;               // normalised, for m_textureId
    pz::Vec2<double> m_textPosition = pz::Vec2<double>(0.0, 0.0);
    pz::Envelope<float> m_screenRect;
    pz::Vec2<float> m_textDirection = pz::Vec2<float>(1.0f, 0.0f);
    int32 m_charCount = 0;                           // 0: the whole text
    float m_textWidth = -1.0f;                       // DrawString's width on the ordinary list
    renderer::IFontRenderer::TTextState m_textState = MakeDefaultTextState();

    static renderer::IFontRenderer::TTextState MakeDefaultTextState()
    {
        renderer::IFontRenderer::TTextState state;
        state.m_color = renderer::TColor();
        state.m_outlineColor = renderer::TColor();
        state.m_outlineWidth = 0.0f;
        state.m_scale = 1.0f;
        state.m_fontSize = 10;
        state.m_styleBits = 0;
        state.m_extra = 0;
        return state;
    }
};
