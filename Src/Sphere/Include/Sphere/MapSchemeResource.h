#pragma once
// The map scheme resource: schemes, textures, categories, icon blobs and their translated texts,
// reached through one process-wide instance, held weakly; whoever asks for it to be made (the
// SDK's create callback) keeps the strong reference.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Sphere/MapScheme.h>

namespace mapcustomization {

class CMapSchemeResource : public pzAlloc {
public:
    using TCreateCallback = pz::function<pz::shared_ptr<CMapSchemeResource>>;
    // The content of one loaded file (Sphere/MapSchemeData.h).
    struct TData;

    CMapSchemeResource();
    // The process-wide instance, and an object whose load in Instance failed, empty the instance
    // and the create callback unless another live object is registered; any other object (a
    // clone) leaves both alone.
    virtual ~CMapSchemeResource();

    // The live instance (path ignored); else, with a path, that file loaded and registered; else
    // the create callback's result (not registered by Instance), or empty. The callback is not
    // entered again from a call it started. Threads making the instance at once wait for one
    // load, then share it.
    static pz::shared_ptr<CMapSchemeResource> Instance(const char16_t* path);
    // Registers resource as the instance through a weak reference only; empty unregisters.
    static void SetInstance(const pz::shared_ptr<CMapSchemeResource>& resource);
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Loads the file at path, replacing any data held before; false (and no data at all) when the
    // file cannot be read or is not a valid map scheme resource.
    bool Init(const char16_t* path);
    // The loaded data; null before a successful Init.
    const TData* GetData() const { return m_pData.get(); }

    // Rewrites every scheme and category name and synonym in the language of the translations
    // record that serves language best; nothing may read them meanwhile. False (one error line,
    // every name as it was) without translations, matching record or readable block.
    virtual bool SelectLanguage(const pz::TLanguageCode& language);
    // A separate object with deep copies of the records, sharing the open file, its names in
    // language; never registered as the instance. Empty when it cannot be made or the language
    // cannot be selected; this object is left as it was.
    pz::shared_ptr<CMapSchemeResource> Clone(const pz::TLanguageCode& language) const;

    // Member operations of a loaded object; indices below their counts.
    uint32 GetSchemeCount() const;
    const CScheme& GetScheme(unsigned index) const;
    // Exact, case-sensitive; null when no scheme has that id or id is null (asserted).
    const CScheme* GetSchemebyId(const char* id) const;
    // The first scheme.
    virtual const CScheme& GetDefScheme() const;
    virtual uint32 GetPoiCategoriesCount() const;
    virtual const CPoiCategory& GetPoiCategory(unsigned index) const;
    uint32 GetGenericPoiCategoriesCount() const;
    const CGenericPoiCategory& GetGenericPoiCategory(unsigned index) const;
    // The first in file order with that id, or null.
    const CGenericPoiCategory* GetGenericPoiCategoryById(uint32 id) const;
    // Exactly that id, or null (id null: asserted).
    const CTexture* GetTexture(const char* id) const;

private:
    pz::shared_ptr<TData> m_pData;
    // Made by Instance or registered: its end empties the instance and the callback while no
    // other live object is registered.
    bool m_bInstanceObject = false;
};

} // namespace mapcustomization
