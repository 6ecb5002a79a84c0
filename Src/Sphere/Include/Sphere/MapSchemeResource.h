#pragma once
// The map scheme resource: schemes, textures, categories, icon blobs and their translated texts,
// reached through one shared instance that a create callback supplies.
//
// Until the resource's reader lands nothing is loaded: a path loads no resource and selecting a
// language changes nothing.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/LanguageCode.h>

namespace mapcustomization {

class CMapSchemeResource : public pzAlloc {
public:
    using TCreateCallback = pz::function<pz::shared_ptr<CMapSchemeResource>>;

    virtual ~CMapSchemeResource() = default;

    // With a path, the resource of that file (empty on failure); with null, the shared instance
    // from the create callback (empty without one).
    static pz::shared_ptr<CMapSchemeResource> Instance(const char16_t* path);
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Loads the translated texts of that language.
    virtual void SelectLanguage(const pz::TLanguageCode& language);
};

} // namespace mapcustomization
