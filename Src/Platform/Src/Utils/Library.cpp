#include <Platform/IO/Log.h>
#include <Platform/STL/map.h>
#include <Platform/Strings/StrOps.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/Library.h>
#include <Platform/Utils/Platform.h>
#include <dlfcn.h>

namespace pz {
namespace library_registry {

// Names compare by UTF-16 units: "libm.so.6" and "./libm.so.6" are different entries.
struct NameLess {
    bool operator()(const StringW& a, const StringW& b) const { return pz::wcscmp(a.GetString(), b.GetString()) < 0; }
};
using Map = map<StringW, weak_ptr<Library>, NameLess>;

// Made by static initialisation, before the platform starts, and kept to process exit.
ThreadSync _LoadedLibsSync;
shared_ptr<Map> _LoadedLibs;

} // namespace library_registry

using library_registry::_LoadedLibs;
using library_registry::_LoadedLibsSync;

Library::Library(PToken, const wchar* name, void* handle) : m_Name(name), m_pHandle(handle) {}

Library::~Library()
{
    // After platform shut-down the loader may be tearing down too: leave the library open.
    if (!Platform::GetPlatformDataPtr())
        return;
    if (m_pHandle)
        dlclose(m_pHandle);
    ThreadSyncLock lock(_LoadedLibsSync);
    if (!_LoadedLibs)
        return;
    if (_LoadedLibs.use_count() == 1) {
        _LoadedLibs.reset();
        return;
    }
    library_registry::Map::iterator it = _LoadedLibs->find(m_Name);
    if (it != _LoadedLibs->end())
        _LoadedLibs->erase(it);
}

void* Library::FindSymbol(const char* symbol) const
{
    if (!m_pHandle || !symbol)
        return nullptr;
    return dlsym(m_pHandle, symbol);
}

shared_ptr<Library> Library::Produce(const wchar* name)
{
    if (!name || !*name)
        return shared_ptr<Library>();
    ThreadSyncLock lock(_LoadedLibsSync);
    StringW key(name);
    if (_LoadedLibs) {
        library_registry::Map::iterator it = _LoadedLibs->find(key);
        // A dead entry means the library is being destroyed right now: load nothing.
        if (it != _LoadedLibs->end())
            return it->second.lock();
    }
    StringA utf8(name);
    void* handle = dlopen(utf8.GetString(), RTLD_LAZY);
    if (!handle) {
        const char* reason = dlerror();
        LogHelper(Log::eInfo, "Src/Platform/Src/Utils/SystemP", 178, "E")
            .LogA("<%s><%s> Failed, reason %s", "Platform",
                  ConvertFuncName("static pz::shared_ptr<pz::Library> pz::Library::Produce(const wchar*)", "Produce"),
                  reason ? reason : "");
        return shared_ptr<Library>();
    }
    shared_ptr<Library> library = make_shared<Library>(PToken(), name, handle);
    if (!library) {
        dlclose(handle);
        return library;
    }
    if (!_LoadedLibs)
        _LoadedLibs = make_shared<library_registry::Map>();
    // Without memory for the registry the library still works, only unshared.
    if (_LoadedLibs) {
        pair<library_registry::Map::iterator, bool> made = _LoadedLibs->insert(library_registry::Map::value_type(key, weak_ptr<Library>(library)));
        if (made.first != library_registry::Map::iterator() && !made.second)
            made.first->second = weak_ptr<Library>(library);
    }
    return library;
}

shared_ptr<System::PLibraryProc> System::GetLibraryProc(const wchar* library, const char* symbol)
{
    shared_ptr<Library> lib = Library::Produce(library);
    if (!lib)
        return shared_ptr<PLibraryProc>();
    return make_shared<PLibraryProc>(lib->FindSymbol(symbol), lib);
}

} // namespace pz
