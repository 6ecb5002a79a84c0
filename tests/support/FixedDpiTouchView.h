#pragma once
// A view for the touch controller at a fixed density.
#include <Sphere/IViewTouchController.h>

#include <cmath>

namespace qortest {

// 254 dpi: ten pixels a millimetre, so that every threshold is a whole number of pixels.
class FixedDpiTouchView : public IViewTouchController {
public:
    static constexpr double kPixelsPerMM = 10.0;
    int mm2pix(double millimetres) const override { return static_cast<int>(std::lround(millimetres * kPixelsPerMM)); }
    double pix2mm(int pixels) const override { return pixels / kPixelsPerMM; }
};

} // namespace qortest
