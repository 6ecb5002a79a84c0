#pragma once
// What the SDK's factories share: how a made object, an absent one and a refusal are answered.
// Each owning subsystem's factories live in their own SdkFactories<Owner>.cpp.
#include <memory>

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
