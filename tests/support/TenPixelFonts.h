#pragma once
// A text renderer of fixed metrics for label placement: every character 10 pixels wide, lines 12
// pixels high with a descent of 3 and an ascent of 9; nothing is drawn.
#include <support/NullFontRenderer.h>

namespace qortest {

class TenPixelFonts : public NullFontRenderer {
public:
    static constexpr int kAdvance = 10, kLineHeight = 12, kDescent = 3, kAscent = 9;

    int GetTextWidth(const char16_t* text, int count, int* advances, bool) override
    {
        if (count < 0)
            for (count = 0; text[count]; ++count) {
            }
        for (int i = 0; advances && i < count; ++i)
            advances[i] = kAdvance;
        return kAdvance * count;
    }
    int GetTextHeight() override { return kLineHeight; }
    int GetTextDescent() override { return kDescent; }
    int GetTextAscent() override { return kAscent; }
};

} // namespace qortest
