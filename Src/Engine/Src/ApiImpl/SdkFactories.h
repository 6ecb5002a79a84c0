#pragma once
// What the SDK's factories share: how a made object, an absent one and a refusal are answered.
// Each owning subsystem's factories live in their own SdkFactories<Owner>.cpp.
#include <memory>

namespace qor {
class Canvas;
}
namespace renderer {
class IRenderer;
}

namespace qorImpl::sdk_factories_screen {
// The renderer of the screen the canvas is attached to; null for a canvas on no screen.
renderer::IRenderer* ScreenRenderer(const std::shared_ptr<qor::Canvas>& canvas);
} // namespace qorImpl::sdk_factories_screen

namespace sdk_factories {

// 0 and the object, or -14 and null when it could not be allocated (or, for a service, when the
// SDK has none).
template <class I, class C> int Made(I*& out, C* made)
{
    out = made;
    return made ? 0 : -14;
}

// Nothing to hand out: null and the code (-45 for a capability this SDK lacks or whose owner is
// not built yet, -4 for one not supported).
template <class I> int Nothing(I*& out, int code = -45)
{
    out = nullptr;
    return code;
}

} // namespace sdk_factories
