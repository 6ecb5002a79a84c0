#pragma once
// qor::RenderSettings: the API's record of how a highlight is drawn, handed unchanged from the
// map view to its selection tool. The template arguments are the defaults of the options, of the
// two colours (32-bit values, red in the lowest byte) and of the inner and outer sizes in
// hundredths of a millimetre; the arguments left out give the highlight form.
#include <API/Rgba.h>

#include <cstdint>

namespace qor {

template <class TOptions = int, int kOptions = 1, int kInnerColor = -16751873, int kOuterColor = -16751873,
          int kInnerSizeHundredthsMM = 150, int kOuterSizeHundredthsMM = 0>
struct RenderSettings {
    static Rgba ColorOf(int value)
    {
        const uint32_t v = uint32_t(value);
        return Rgba(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24));
    }

    TOptions options = TOptions(kOptions);
    Rgba innerColor = ColorOf(kInnerColor);
    Rgba outerColor = ColorOf(kOuterColor);
    double innerSizeMM = kInnerSizeHundredthsMM / 100.0;
    double outerSizeMM = kOuterSizeHundredthsMM / 100.0;
    // Used only when positive.
    double imageSizeMM = 0.0;
    double textSizeMM = 0.0;
    // Used only when not 0.
    Rgba textColor;
    uint32_t reserved = 0;
};

} // namespace qor
