#include <Platform/Threads/ThreadSync.h>
#include <Sphere/MapSchemeResource.h>

namespace mapcustomization {

namespace mapscheme_detail {

// Installed at start-up and removed at shut-down while workers may still ask for the instance.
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

} // namespace mapscheme_detail

pz::shared_ptr<CMapSchemeResource> CMapSchemeResource::Instance(const char16_t* path)
{
    if (path)
        return pz::shared_ptr<CMapSchemeResource>();
    TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(mapscheme_detail::CallbackSync());
        callback = mapscheme_detail::Callback();
    }
    // Called outside the lock: the callback may load the resource.
    return callback.obj_ref() ? callback() : pz::shared_ptr<CMapSchemeResource>();
}

void CMapSchemeResource::SetCreateCallback(const TCreateCallback& callback)
{
    pz::ThreadSyncLock lock(mapscheme_detail::CallbackSync());
    mapscheme_detail::Callback() = callback;
}

void CMapSchemeResource::RemoveCreateCallback()
{
    SetCreateCallback(TCreateCallback());
}

void CMapSchemeResource::SelectLanguage(const pz::TLanguageCode& language)
{
    (void)language;
}

} // namespace mapcustomization
