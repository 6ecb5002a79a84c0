// The process-wide map scheme resource: a weak reference to the instance and the create callback
// that makes it, both behind one short lock. The lock is never held while a callback runs or an
// object dies: render, worker and API threads ask for the instance at first use.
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
    instance.swap(WeakInstance());
    callback = Callback();
    Callback() = TCreateCallback();
}

pz::shared_ptr<CMapSchemeResource> CMapSchemeResource::Instance(const char16_t* path)
{
    pz::weak_ptr<CMapSchemeResource> registered;
    {
        pz::ThreadSyncLock lock(CallbackSync());
        registered = WeakInstance();
    }
    // Raises the strong count only while it is above 0: a dying instance is never handed out.
    pz::shared_ptr<CMapSchemeResource> live(registered);
    if (live)
        return live;
    // Released only after the callback has returned.
    pz::shared_ptr<CMapSchemeResource> failed;
    if (path) {
        pz::shared_ptr<CMapSchemeResource> loaded = pz::make_shared<CMapSchemeResource>();
        if (loaded) {
            loaded->m_bInstanceObject = true;
            if (loaded->Init(path)) {
                pz::ThreadSyncLock lock(CallbackSync());
                registered = WeakInstance();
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
