/*
 * Relates world units to the screen through a distance test, the current view's scale and a
 * millimetre conversion.
 */
#include <Engine/ApiImpl/ScreenScale.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qorImpl {

bool CScreenThinner::FarOnScreen(const pz::Vec2<int>& p, const pz::Vec2<int>& q, float f)
{
    const auto far = [f](int64_t d) {
        // The product is truncated before the test: at f = 1 a difference of 96 gives 3 and
        // passes, 95 gives 2 and fails.
        return static_cast<uint64_t>(static_cast<float>(std::llabs(d >> 5)) * f) > 2u;
    };
    return far(int64_t(p.x) - q.x) || far(int64_t(p.y) - q.y);
}

bool CurrentViewWorldToScreen(float& factor)
{
    const CMapView* view = SDK::GetCurrentMapView();
    if (!view)
        return false;
    const CMapView::TFactor wts = view->GetWTS();
    // On a false return the caller's factor keeps its old value.
    if (wts.valid)
        factor = wts.value;
    return wts.valid;
}

double MillimetresToWorld(double mm, int dpi, float stw)
{
    // Rounding comes before stw, so the result steps in multiples of stw / 32.
    return static_cast<double>(std::round(static_cast<float>(mm) * static_cast<float>(dpi) / 2.54f) * stw * 0.03125f);
}

} // namespace qorImpl
