#pragma once
// The holder of a canvas's or map view's listener: the application's listener, found anew for
// every call, and a hook listener told after it. A copy shares the references.
#include <API/Canvas.h>
#include <API/List.h>
#include <API/Listener.h>
#include <API/MapViewListener.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace qor {
class Landmark;
class MapSceneObject;
class OverlayItem;
class Path;
class Route;
class TrafficEvent;
} // namespace qor

namespace qorImpl {

// Whether object's class overrides the virtual member of I, or leaves it at I's own (empty)
// implementation. Reads the vtable slot the member names under the x86-64 Itanium C++ ABI (GCC
// and Clang on the platform): a pointer to a virtual member holds 1 + the slot's byte offset and
// the this adjustment. Where that layout is not known, or a default is not recognised (an inline
// default copied into another module), the answer is "overrides": the empty default is then
// called, which does nothing. I must be constructible, as the listener interfaces are, or D given:
// a constructible class of I that keeps I's own member (an interface with pure members).
template <class D = void, class I, class R, class... P> bool OverridesMember(const I& object, R (I::*member)(P...))
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(_MSC_VER)
    static_assert(sizeof(member) == sizeof(std::uintptr_t) + sizeof(std::ptrdiff_t), "Itanium member pointer");
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } raw;
    std::memcpy(&raw, &member, sizeof(raw));
    if ((raw.ptr & 1) == 0)
        return true;
    using Defaults = typename std::conditional<std::is_void<D>::value, I, D>::type;
    static const I* const defaults = new Defaults();
    const auto slot = [&raw](const I& o) {
        const char* base = reinterpret_cast<const char*>(&o) + raw.adj;
        const char* table;
        std::memcpy(&table, base, sizeof(table));
        const void* entry;
        std::memcpy(&entry, table + raw.ptr - 1, sizeof(entry));
        return entry;
    };
    return slot(object) != slot(*defaults);
#else
    (void)object;
    (void)member;
    return true;
#endif
}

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
    // Calls member with args on the application's listener when its class overrides member (a
    // method left at the interface's empty default is not called), then on the hook listener.
    template <class B, class R, class... P, class... A> void NotifyMember(R (B::*member)(P...), A&&... args) const
    {
        R (I::*own)(P...) = member;
        std::shared_ptr<I> hold;
        if (I* listener = m_listener.getLockedPointer(hold))
            if (OverridesMember(*listener, own))
                (listener->*own)(args...);
        NotifyHook(own, args...);
    }
    // Calls member on the hook listener, held for the call, when one is set.
    template <class R, class... P, class... A> void NotifyHook(R (I::*member)(P...), A&&... args) const
    {
        if (std::shared_ptr<I> hook = m_hookListener)
            ((*hook).*member)(args...);
    }
    // A raw listener, or a weak one still alive.
    bool HasListener() const { return !m_listener.isEmpty(); }
    void Reset()
    {
        m_listener = {};
        m_hookListener.reset();
    }

    qor::Listener<I> m_listener;
    std::shared_ptr<I> m_hookListener;
};

using CanvasListener = TCanvasListener<qor::ICanvasListener>;

// A map view's holder: the same lookup over the map view's listener interface, with the notices of
// the view's selection tool. Each notice works on its own copy of the holder, so a listener that
// replaces the view's listener from inside a callback does not pull the holder from under it.
// The handles lend the tool's lists: nothing is copied.
class MapViewListener : public TCanvasListener<qor::IMapViewListener> {
public:
    using TCanvasListener<qor::IMapViewListener>::TCanvasListener;

    void MapCursorSelectionUpdated() const;
    void MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::Landmark>>& landmarks) const;
    void MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::OverlayItem>>& items) const;
    void MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::TrafficEvent>>& events) const;
    void MapCursorSelectionUpdated(const qor::ApiRef<qor::List<qor::Route>>& routes) const;
    void MapCursorSelectionUpdated(std::shared_ptr<qor::MapSceneObject> object) const;
    void HoveredMapLabelHighlighted(const qor::ApiRef<qor::Landmark>& landmark) const;
    void HoveredMapLabelHighlighted(const qor::ApiRef<qor::OverlayItem>& item) const;
    void HoveredMapLabelHighlighted(const qor::ApiRef<qor::TrafficEvent>& event) const;
    // The selected path (the default path when none).
    void MapCursorSelectionUpdated(const qor::Path& path) const;
};

} // namespace qorImpl
