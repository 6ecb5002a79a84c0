#pragma once
// The holder of a canvas's or map view's listener: the application's listener, found anew for
// every call, and a hook listener told after it. A copy shares the references.
#include <API/Canvas.h>
#include <API/Listener.h>

#include <memory>

namespace qor {
class IMapViewListener;
}

namespace qorImpl {

template <class I> class TCanvasListener {
public:
    TCanvasListener() = default;
    explicit TCanvasListener(qor::Listener<I> listener) : m_listener(std::move(listener)) {}

    // Calls notice on the application's listener (the weakly held one while it lives, else the
    // plain pointer, else nobody), then on the hook listener.
    template <class Notice> void Notify(Notice notice) const
    {
        std::shared_ptr<I> hold;
        if (I* listener = m_listener.getLockedPointer(hold))
            notice(*listener);
        if (m_hookListener)
            notice(*m_hookListener);
    }
    void Reset()
    {
        m_listener = {};
        m_hookListener.reset();
    }

    qor::Listener<I> m_listener;
    std::shared_ptr<I> m_hookListener;
};

using CanvasListener = TCanvasListener<qor::ICanvasListener>;
// A map view's holder: the same lookup over the map view's listener interface (API/MapViewListener.h).
using MapViewListener = TCanvasListener<qor::IMapViewListener>;

} // namespace qorImpl
