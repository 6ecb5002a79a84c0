#pragma once
// Roots of the API objects that are neither shared nor copied and free themselves through their own
// Release (scenes, cameras, scene objects, screens, canvases ...). Such an object knows the handle
// that holds it in a standard shared pointer, so that the engine can hand out that same handle
// again (the default scene, a scene's position tracker).
#include <memory>

namespace qor {

class BaseApiObjectRef {
public:
    virtual ~BaseApiObjectRef() = default;
};

template <class H> class ApiObjectRef : public BaseApiObjectRef {
public:
    // The handle holding this object; std::bad_weak_ptr when it is gone or was never set.
    std::shared_ptr<H> GetApiHandle() const { return std::shared_ptr<H>(m_handle); }
    // Set by the produce that makes the handle.
    void SetApiHandle(const std::shared_ptr<H>& handle) { m_handle = handle; }

private:
    std::weak_ptr<H> m_handle;
};

} // namespace qor
