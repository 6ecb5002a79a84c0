#pragma once
// The process-wide permissions hub: listeners registered in order, each held until the shut-down
// releases the hub, and told of every change of the operating system's permission status.
#include <API/PermissionsListener.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl {

// A permissions listener that runs one function at each change.
class PermissionsListenerImplLambda : public qor::IPermissionsListener {
public:
    explicit PermissionsListenerImplLambda(pz::function<void> onChanged) : m_onChanged(std::move(onChanged)) {}
    void onPermissionsStatusChanged() override
    {
        if (m_onChanged)
            m_onChanged();
    }

private:
    pz::function<void> m_onChanged;
};

class PermissionsHelperImpl : public pzAlloc {
public:
    virtual ~PermissionsHelperImpl() = default;

    // Made on first use; it lives until ReleaseInstance.
    static PermissionsHelperImpl* GetInstance()
    {
        pz::ThreadSyncLock lock(InstanceLock());
        if (!m_instance)
            m_instance = new PermissionsHelperImpl();
        return m_instance;
    }
    // Frees the process-wide instance when there is one (the SDK's shut-down).
    static void ReleaseInstance()
    {
        PermissionsHelperImpl* instance;
        {
            pz::ThreadSyncLock lock(InstanceLock());
            instance = m_instance;
            m_instance = nullptr;
        }
        delete instance;
    }

    // 0 appended; -5 when the same object is registered already (nothing added).
    int AddListener(pz::shared_ptr<qor::IPermissionsListener> listener)
    {
        pz::ThreadSyncLock lock(m_lock);
        for (const pz::shared_ptr<qor::IPermissionsListener>& held : m_listeners)
            if (held.get() == listener.get())
                return -5;
        m_listeners.push_back(std::move(listener));
        return 0;
    }

    // In registration order, over a snapshot taken under the lock and called without it: a
    // listener starts sensors, whose locks are held by callers that register here.
    void NotifyOnPermissionsStatusChanged()
    {
        pz::vector<pz::shared_ptr<qor::IPermissionsListener>> snapshot;
        {
            pz::ThreadSyncLock lock(m_lock);
            snapshot = m_listeners;
        }
        for (const pz::shared_ptr<qor::IPermissionsListener>& listener : snapshot)
            if (listener)
                listener->onPermissionsStatusChanged();
    }

    static inline PermissionsHelperImpl* m_instance = nullptr;

protected:
    PermissionsHelperImpl() = default;

private:
    static pz::ThreadSync& InstanceLock()
    {
        static pz::ThreadSync lock;
        return lock;
    }

    pz::ThreadSync m_lock;
    pz::vector<pz::shared_ptr<qor::IPermissionsListener>> m_listeners;
};

} // namespace qorImpl
