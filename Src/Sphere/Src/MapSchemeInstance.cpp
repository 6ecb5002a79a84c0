// The process-wide map scheme resource: a weak reference to the instance and the create callback
// that makes it, both behind one short lock. The lock is never held while a callback runs or an
// object dies: render, worker and API threads ask for the instance at first use. Making the
// instance (a load, the callback) runs one at a time under a second lock.
#include <Platform/Threads/ThreadSync.h>
#include <Sphere/MapSchemeData.h>

namespace mapcustomization {

namespace mapscheme_detail {

pz::ThreadSync& CallbackSync()
{
    static pz::ThreadSync sync;
    return sync;
}

CMapSchemeResource::TCreateCallback& Callback()
{
    static CMapSchemeResource::TCreateCallback callback;
    return callback;
}

pz::weak_ptr<CMapSchemeResource>& WeakInstance()
{
    static pz::weak_ptr<CMapSchemeResource> instance;
    return instance;
}

// Makes first use one load: threads asking at once would each run the callback, and the SDK's
// callback checks and sets its own reference without a lock. Held while the callback runs (it is
// recursive, as the callback loads through Instance on the same thread); never taken by the
// destructor, so an object may die under it.
pz::ThreadSync& CreateSync()
{
    static pz::ThreadSync sync;
    return sync;
}

// The registered object when it is alive; raises the strong count only while it is above 0, so a
// dying instance is never handed out.
pz::shared_ptr<CMapSchemeResource> LiveInstance()
{
    pz::weak_ptr<CMapSchemeResource> registered;
    {
        pz::ThreadSyncLock lock(CallbackSync());
        registered = WeakInstance();
    }
    return pz::shared_ptr<CMapSchemeResource>(registered);
}

// The SDK's callback loads through Instance with a path; a file that does not load would enter
// the callback again without end.
thread_local unsigned t_nCallbackDepth = 0;

} // namespace mapscheme_detail

using namespace mapscheme_detail;

CMapSchemeResource::CMapSchemeResource() = default;

CMapSchemeResource::~CMapSchemeResource()
{
    if (!m_bInstanceObject)
        return;
    // Dropped after the lock: the callback may hold the last reference of another resource.
    pz::weak_ptr<CMapSchemeResource> instance;
    TCreateCallback callback;
    pz::ThreadSyncLock lock(CallbackSync());
    // A live registration is another object (this one's count is already 0): a failed load whose
    // callback registered a good file, an instance replaced by SetInstance, or one registered by
    // another thread after this one expired. It keeps its registration and the callback.
    if (!WeakInstance().expired())
        return;
    instance.swap(WeakInstance());
    callback = Callback();
    Callback() = TCreateCallback();
}

pz::shared_ptr<CMapSchemeResource> CMapSchemeResource::Instance(const char16_t* path)
{
    pz::shared_ptr<CMapSchemeResource> live = LiveInstance();
    if (live)
        return live;
    pz::ThreadSyncLock creating(CreateSync());
    // Another thread may have made it while this one waited.
    live = LiveInstance();
    if (live)
        return live;
    // Released only after the callback has returned.
    pz::shared_ptr<CMapSchemeResource> failed;
    if (path) {
        pz::shared_ptr<CMapSchemeResource> loaded = pz::make_shared<CMapSchemeResource>();
        if (loaded) {
            loaded->m_bInstanceObject = true;
            if (loaded->Init(path)) {
                pz::weak_ptr<CMapSchemeResource> previous;
                pz::ThreadSyncLock lock(CallbackSync());
                previous.swap(WeakInstance());
                WeakInstance() = loaded;
                return loaded;
            }
        }
        failed = loaded;
    }
    TCreateCallback callback;
    if (t_nCallbackDepth == 0) {
        pz::ThreadSyncLock lock(CallbackSync());
        callback = Callback();
    }
    pz::shared_ptr<CMapSchemeResource> made;
    if (callback.obj_ref()) {
        ++t_nCallbackDepth;
        made = callback();
        --t_nCallbackDepth;
    }
    return made;
}

void CMapSchemeResource::SetInstance(const pz::shared_ptr<CMapSchemeResource>& resource)
{
    pz::weak_ptr<CMapSchemeResource> previous;
    if (resource)
        resource->m_bInstanceObject = true;
    pz::ThreadSyncLock lock(CallbackSync());
    previous.swap(WeakInstance());
    WeakInstance() = resource;
}

void CMapSchemeResource::SetCreateCallback(const TCreateCallback& callback)
{
    TCreateCallback previous;
    pz::ThreadSyncLock lock(CallbackSync());
    previous = Callback();
    Callback() = callback;
}

void CMapSchemeResource::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

} // namespace mapcustomization
