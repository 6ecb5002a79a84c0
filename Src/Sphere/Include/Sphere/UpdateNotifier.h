#pragma once
// Change notices of cameras, scenes and views: an UpdateNotifier calls, synchronously and in
// registration order, the UpdateListeners registered for a notice type. Listeners are borrowed.
#include <Platform/STL/map.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>

class IGraphicObject;

class UpdateListener {
public:
    enum Type : int {
        eUpdateScene = 0, // what the view shows changed: update before the next render
        eRedrawScene = 1, // draw again without new content
        eUpdateData = 2,  // data of a provider or data set changed
    };
    // The detail of a notice that has none: the 32-bit pattern of -1 widened without sign, so a
    // listener comparing with -1 does not match it.
    static constexpr long kNoDetail = long(0xFFFFFFFFul);

    virtual ~UpdateListener() = default;
    virtual void StateChanged(Type type, unsigned long value, long detail) = 0;
    // Answers 0.
    virtual int StateChangedByObject(IGraphicObject* object, Type type, int value)
    {
        (void)object;
        (void)type;
        (void)value;
        return 0;
    }
};

class UpdateNotifier {
public:
    // Appends to the list of type; duplicates are kept. Dropped when the list cannot be made (the
    // map's allocation-failed flag is raised).
    void RegisterUpdateListener(UpdateListener* listener, UpdateListener::Type type);
    // Removes the first occurrence from the list of type, if any.
    void UnregisterUpdateListener(UpdateListener* listener, UpdateListener::Type type);
    // StateChanged on the listeners of type present when the notice starts, in registration order,
    // skipping those unregistered meanwhile; then the render-update callback when set. Without a
    // list for type one is made empty; when that is refused the notice is dropped.
    void NotifyListeners(UpdateListener::Type type, unsigned long value, long detail);
    // The same walk with StateChangedByObject(object, type, value) in place of StateChanged.
    void NotifyListenersByObject(IGraphicObject* object, UpdateListener::Type type, int value);
    // Called after every notification; an empty function removes it.
    void SetRenderUpdateCallback(const pz::function<void>& callback) { m_RenderUpdateCallback = callback; }

protected:
    pz::map<int, pz::vector<UpdateListener*>> m_Listeners;
    pz::function<void> m_RenderUpdateCallback;

private:
    // A notice in progress. It reads its list in place until the list first changes; the change
    // first copies the list, as it was when the notice started, into snapshot.
    struct Walk;
    // One notice: its type and what each listener is told.
    struct Notice;

    // The list of type, made empty when missing; null when its node is refused.
    pz::vector<UpdateListener*>* ListOf(UpdateListener::Type type);
    // Called before list changes: the notices walking it keep what they started with.
    void BeforeChange(const pz::vector<UpdateListener*>* list);
    // The walk of a notice over the list of its type, then the render-update callback.
    void Notify(const Notice& notice);
    // The notice told to the listeners of walk that its list still holds.
    void Run(Walk& walk, const Notice& notice);

    // The lists of the three notice types once looked up: a view tells its listeners on every
    // redraw request, and the map lookup was the larger part of a notice. The nodes stay while the
    // notifier lives, so the pointers do; a copy starts without them, as they name the original's.
    struct KnownLists {
        static constexpr int kTypes = 3;
        pz::vector<UpdateListener*>* list[kTypes] = {};
        KnownLists() = default;
        KnownLists(const KnownLists&) {}
        // Assigned over, the notifier's own nodes may be gone too.
        KnownLists& operator=(const KnownLists&)
        {
            for (auto*& known : list)
                known = nullptr;
            return *this;
        }
    } m_KnownLists;

    // The innermost notice in progress, on its caller's stack. A copy of the notifier starts with
    // none: the notices belong to the original.
    struct Walks {
        Walk* top = nullptr;
        Walks() = default;
        Walks(const Walks&) {}
        Walks& operator=(const Walks&) { return *this; }
    } m_Walks;
};
