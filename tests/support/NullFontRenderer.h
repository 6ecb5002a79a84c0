/*
 * Three settings, the text coordinate requirements, the sub-pixel factor and the text state, are
 * kept and handed back by their getters. The other calls ignore their arguments and answer
 * constants, so a test sees no state beyond what was set.
 */
#pragma once
// A text renderer that draws and measures nothing: a base for tests that need an
// IFontRenderer object and override only what they observe.
#include <Renderer/IFontRenderer.h>

namespace qortest {

class NullFontRenderer : public renderer::IFontRenderer {
public:
    bool Construct(renderer::IRenderer*) override { return false; }
    void Destroy() override {}
    void SetTextCoordinateRequirements(const TTextCoordinateRequirements& req) override { m_Req = req; }
    const TTextCoordinateRequirements& GetTextCoordinateRequirements() const override { return m_Req; }
    void SetSubPixelFactor(float factor) override { m_Factor = factor; }
    float GetSubPixelFactor() const override { return m_Factor; }
    // The request is dropped and refused, so GetDisplayType goes on answering CommonDisplay
    // whatever was asked.
    bool SetDisplayParams(TDisplay, pz::pair<float, bool>) override { return false; }
    TDisplay GetDisplayType() const override { return CommonDisplay; }
    pz::pair<double, bool> GetCustomModifiers() const override { return pz::pair<double, bool>(1.0, false); }
    void SetTextState(const TTextState& state) override { m_State = state; }
    const TTextState& GetTextState() const override { return m_State; }
    // Ascent and descent of -1 each add up to the height of -2, so the three answers agree with
    // each other.
    int GetTextAscent() override { return -1; }
    int GetTextDescent() override { return -1; }
    int GetTextHeight() override { return -2; }
    int GetTextWidth(const char16_t*, int, int*, bool) override { return 0; }
    int GetTextWidthFit(const char16_t*, int, int*) override { return 0; }
    void DrawString(const char16_t*, const TPosition&, const pz::Vec2<float>&, int, float) override {}
    void DrawString(const char16_t*, const pz::Mat3<float>&, int) override {}
    void DrawString(const char16_t*, const TPosition&, const TPosition&) override {}
    void ContextReset() override {}

    // Answered until the first SetTextCoordinateRequirements; the getter returns a reference to
    // this member, so a later set shows through a reference taken earlier.
    TTextCoordinateRequirements m_Req{-32768.0f, 32767.0f, 1.0f / 1024};
    float m_Factor = 1.0f;
    TTextState m_State;
};

} // namespace qortest
