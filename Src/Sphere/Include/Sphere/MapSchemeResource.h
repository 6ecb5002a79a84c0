#pragma once
// The map scheme resource: schemes, textures, categories, icon blobs and their translated texts,
// reached through one shared instance that a create callback supplies.
//
// Until the resource's reader lands nothing is loaded: a path loads no resource, selecting a
// language changes nothing and there are no point-of-interest categories.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Sphere/MapScheme.h>

namespace mapcustomization {

// A point-of-interest subcategory: its translated name.
class CPoiSubcategory {
public:
    CPoiSubcategory() = default;
    explicit CPoiSubcategory(const pz::StringW& name) : m_Name(name) {}
    const pz::StringW& GetName() const { return m_Name; }

private:
    pz::StringW m_Name;
};

// A point-of-interest category: its name and its subcategories (index 0 is "none").
class CPoiCategory {
public:
    CPoiCategory() = default;
    CPoiCategory(const pz::StringW& name, const pz::vector<CPoiSubcategory>& subcategories)
        : m_Name(name), m_Subcategories(subcategories)
    {
    }
    const pz::StringW& GetName() const { return m_Name; }
    unsigned GetSubcategoriesCount() const { return unsigned(m_Subcategories.size()); }
    // An empty subcategory past the count.
    const CPoiSubcategory& GetSubcategory(unsigned index) const
    {
        static const CPoiSubcategory kNone;
        return index < m_Subcategories.size() ? m_Subcategories[index] : kNone;
    }

private:
    pz::StringW m_Name;
    pz::vector<CPoiSubcategory> m_Subcategories;
};

class CMapSchemeResource : public pzAlloc {
public:
    using TCreateCallback = pz::function<pz::shared_ptr<CMapSchemeResource>>;
    // The content of one loaded file (Sphere/MapSchemeData.h).
    struct TData;

    virtual ~CMapSchemeResource() = default;

    // With a path, the resource of that file (empty on failure); with null, the shared instance
    // from the create callback (empty without one).
    static pz::shared_ptr<CMapSchemeResource> Instance(const char16_t* path);
    static void SetCreateCallback(const TCreateCallback& callback);
    static void RemoveCreateCallback();

    // Loads the file at path, replacing any data held before; false (and no data at all) when the
    // file cannot be read or is not a valid map scheme resource.
    bool Init(const char16_t* path);
    // The loaded data; null before a successful Init.
    const TData* GetData() const { return m_pData.get(); }

    // Loads the translated texts of that language.
    virtual void SelectLanguage(const pz::TLanguageCode& language);

    // The default scheme.
    virtual const CMapScheme& GetDefScheme() const { return m_DefScheme; }

    virtual unsigned GetPoiCategoriesCount() const { return 0; }
    // An empty category past the count.
    virtual const CPoiCategory& GetPoiCategory(unsigned index) const
    {
        static const CPoiCategory kNone;
        return (void)index, kNone;
    }

private:
    CMapScheme m_DefScheme;
    pz::shared_ptr<TData> m_pData;
};

} // namespace mapcustomization
