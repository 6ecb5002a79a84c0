#pragma once
// The completion callback of the map view's camera flights: tells the application's progress
// listener how one flight ended, then goes.
#include <API/Canvas.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/Alloc/MemMgr.h>
#include <Sphere/ICameraMovementEventCompletedCallback.h>

namespace qorImpl {

// The camera calls exactly one of its two operations, once.
class CSphereCameraListener : public ICameraMovementEventCompletedCallback, public pzAlloc {
public:
    // Null without animation or without a listener (no raw pointer, no live weak reference);
    // otherwise the application hears the start at once.
    static CSphereCameraListener* Produce(const qor::Listener<qor::IProgressListener>& listener,
                                          qor::EAnimation animation)
    {
        if (static_cast<int>(animation) == 0 || listener.isEmpty())
            return nullptr;
        CSphereCameraListener* made = new CSphereCameraListener(listener);
        if (made != nullptr)
            made->m_notifier.NotifyStart(false, false);
        return made;
    }
    void onComplete() override { Finish(0); }
    void onCanceled() override { Finish(-3); }

private:
    explicit CSphereCameraListener(const qor::Listener<qor::IProgressListener>& listener) : m_notifier(listener) {}
    void Finish(int result)
    {
        m_notifier.NotifyComplete(result, qor::String(), false);
        delete this;
    }

    SafeProgressListener m_notifier;
};

} // namespace qorImpl
