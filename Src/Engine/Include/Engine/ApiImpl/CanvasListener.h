#pragma once
// The holder of a canvas's listener: the application's listener, found anew for every call, and a
// hook listener told after it. A copy shares the references.
#include <API/Canvas.h>
#include <API/Listener.h>

#include <memory>

namespace qorImpl {

class CanvasListener {
public:
    CanvasListener() = default;
    explicit CanvasListener(qor::Listener<qor::ICanvasListener> listener) : m_listener(std::move(listener)) {}

    // Calls notice on the application's listener while it lives, then on the hook listener.
    template <class Notice> void Notify(Notice notice) const
    {
        std::shared_ptr<qor::ICanvasListener> hold;
        if (qor::ICanvasListener* listener = m_listener.getLockedPointer(hold))
            notice(*listener);
        if (m_hookListener)
            notice(*m_hookListener);
    }
    void Reset()
    {
        m_listener = {};
        m_hookListener.reset();
    }

    qor::Listener<qor::ICanvasListener> m_listener;
    std::shared_ptr<qor::ICanvasListener> m_hookListener;
};

} // namespace qorImpl
