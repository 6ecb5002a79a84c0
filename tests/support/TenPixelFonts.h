#pragma once
// Text renderers of fixed metrics for label placement: every character Advance pixels wide, lines
// LineHeight pixels high with the given descent and ascent; nothing is drawn. TenPixelFonts: 10
// wide, lines of 12, descent 3, ascent 9.
#include <support/NullFontRenderer.h>

namespace qortest {

template <int Advance, int LineHeight, int Descent, int Ascent> class FixedMetricFonts : public NullFontRenderer {
public:
    static constexpr int kAdvance = Advance, kLineHeight = LineHeight, kDescent = Descent, kAscent = Ascent;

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

using TenPixelFonts = FixedMetricFonts<10, 12, 3, 9>;

} // namespace qortest
