#pragma once
// A map scheme resource of n POI categories ("poi0", "poi1", ...) over the stub scheme's labels,
// the process-wide one through the create callback while the guard lives, and a store manager
// that holds the map POI store: the map's points of interest as the landmark stores collection
// and the map views see them. Made once the platform's heap is up.
#include "support/StubMapScheme.h"

#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <Sphere/MapSchemeResource.h>

#include <string>
#include <vector>

namespace qortest {

class StubPoiSchemeResource : public mapcustomization::CMapSchemeResource {
public:
    explicit StubPoiSchemeResource(int count)
    {
        m_Names.reserve(size_t(count));
        for (int id = 0; id < count; ++id) {
            const std::string name = "poi" + std::to_string(id);
            m_Names.emplace_back(name.begin(), name.end());
        }
        for (const std::u16string& name : m_Names)
            m_Categories.emplace_back(name.c_str(), std::vector<StubPoiSubcategory>{});
    }
    const mapcustomization::CScheme& GetDefScheme() const override { return m_Scheme; }
    uint32 GetPoiCategoriesCount() const override { return uint32(m_Categories.size()); }
    const mapcustomization::CPoiCategory& GetPoiCategory(unsigned index) const override { return m_Categories[index]; }

private:
    StubScheme m_Scheme;
    std::vector<std::u16string> m_Names;
    std::vector<StubPoiCategory> m_Categories;
};

class ScopedStubPoiScheme {
public:
    explicit ScopedStubPoiScheme(int count) : m_pScheme(pz::make_shared<StubPoiSchemeResource>(count))
    {
        pz::shared_ptr<mapcustomization::CMapSchemeResource> scheme = m_pScheme;
        mapcustomization::CMapSchemeResource::SetCreateCallback(
            mapcustomization::CMapSchemeResource::TCreateCallback([scheme]() { return scheme; }));
    }
    ~ScopedStubPoiScheme() { mapcustomization::CMapSchemeResource::RemoveCreateCallback(); }
    ScopedStubPoiScheme(const ScopedStubPoiScheme&) = delete;
    ScopedStubPoiScheme& operator=(const ScopedStubPoiScheme&) = delete;

private:
    pz::shared_ptr<StubPoiSchemeResource> m_pScheme;
};

// A manager with the map POI store registered and nothing else.
class PoiStoreMgr : public qorImpl::CLandmarkStoreMgr {
public:
    PoiStoreMgr()
    {
        (void)AddLandmarkStore(
            TStore(new qorImpl::CMapPoiLandmarkStore(unsigned(kMapPoisStoreId)), [](qorImpl::CLandmarkStoreBase* s) { delete s; }));
    }
    qorImpl::CLandmarkStoreBase& PoiStore() { return *GetLandmarkStoreInfo(kMapPoisStoreId)->get(); }
};

} // namespace qortest
