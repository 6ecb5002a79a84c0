#pragma once
// A view whose every operation answers a neutral value (a simple view without renderer, at 96 DPI,
// with an empty rectangle), so that a test view overrides only the few operations its test watches.
#include <Sphere/SimpleView.h>

namespace qortest {

class NeutralView : public SimpleView {
public:
    NeutralView(float x = 0.0f, float y = 0.0f, float width = 0.0f, float height = 0.0f)
        : SimpleView(0, x, y, width, height, nullptr, nullptr, 96, 1.0, nullptr)
    {
    }
};

} // namespace qortest
