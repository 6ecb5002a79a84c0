#pragma once
// A map scheme of six POI categories ("eng poi0" .. "eng poi5", and "deu ..." in German) with three
// generic categories, written by the map scheme writer and loaded as the process-wide instance; a
// landmark store manager holding the map POI store, and the SDK's generic categories mapping.
//
//   position  name        POI categories   variant ids: own   twice       no catch-all
//   0         "Food"      2, 0             5                  2, 0        2, 0
//   1         "Fuel"      4                20                 4, 2        4
//   2         "Other"     (catch-all)      (none: 1002)       (catch-all) left out
// (the spare variant puts "Spare", without POI categories, at 2 and "Other" at 3; the variant
// without generics has none)
#include "LandmarkStoreFileSupport.h"

#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapPoiLandmarkStoreImpl.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeResource.h>

#include <fstream>
#include <string>
#include <vector>

namespace qortest {

struct TGenericScheme {
    bool ownIds = false;
    bool twice = false;
    bool catchAll = true;
    // No generic category at all.
    bool generics = true;
    // A record without POI categories before the catch-all: its list stays empty.
    bool spare = false;
};

inline mapschemewriter::TMapScheme GenericScheme(const TGenericScheme& v)
{
    namespace msw = mapschemewriter;
    msw::TMapScheme m;
    m.schemes.resize(1);
    m.schemes[0].id = std::string("day");
    m.schemes[0].defPoi = msw::TLabel();
    const int pois = 6;
    for (int id = 0; id < pois; ++id)
        m.poiCategories.push_back({uint32_t(id), {}});
    std::vector<std::string> names;
    if (v.generics) {
        msw::TGenericCategory food, fuel, empty;
        food.categories = {2, 0};
        fuel.categories = v.twice ? std::vector<uint16_t>{4, 2} : std::vector<uint16_t>{4};
        if (v.ownIds) {
            food.id = 5;
            fuel.id = 20;
        }
        m.genericCategories = {food, fuel};
        names = {"Food", "Fuel"};
        if (v.spare) {
            m.genericCategories.push_back(empty);
            names.push_back("Spare");
        }
        if (v.catchAll) {
            m.genericCategories.push_back(empty);
            names.push_back("Other");
        }
    }
    std::vector<msw::TLanguage> languages;
    for (const std::string code : {"eng", "deu"}) {
        msw::TLanguage l;
        l.code = code;
        l.strings = {code + " day"};
        for (int id = 0; id < pois; ++id)
            l.strings.insert(l.strings.end(), {code + " poi" + std::to_string(id), ""});
        for (const std::string& name : names)
            l.strings.insert(l.strings.end(), {code + " " + name, ""});
        languages.push_back(l);
    }
    m.translations = languages;
    return m;
}

class GenericCategoriesTest : public StoreFileTest {
protected:
    void SetUp() override
    {
        StoreFileTest::SetUp();
        ClearSchemeStatics();
        // Their containers take memory of the platform's heap.
        m_pManager = std::make_unique<qorImpl::CLandmarkStoreMgr>();
        m_pMapping = std::make_unique<qorImpl::CGenericCategoriesMapping>();
        m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, m_pManager.get());
        m_Registry->Lend(m_Registry->m_pGenericCategories, m_pMapping.get());
        ASSERT_EQ(Manager().AddLandmarkStore(qorImpl::CLandmarkStoreMgr::TStore(
                      new qorImpl::CMapPoiLandmarkStore(0x18000000u), [](qorImpl::CLandmarkStoreBase* s) { delete s; })),
                  0);
    }
    void TearDown() override
    {
        m_Scheme.reset();
        ClearSchemeStatics();
        // Taken back from the registry and freed while the platform's heap is up.
        m_Registry->Lend(m_Registry->m_pGenericCategories, static_cast<qorImpl::CGenericCategoriesMapping*>(nullptr));
        m_Registry->Lend(m_Registry->m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
        m_pMapping.reset();
        m_pManager.reset();
        StoreFileTest::TearDown();
    }
    static void ClearSchemeStatics()
    {
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        mapcustomization::CMapSchemeResource::SetInstance(pz::shared_ptr<mapcustomization::CMapSchemeResource>());
    }
    // Loads the scheme as the process-wide instance, its names in language.
    void Load(const TGenericScheme& variant = TGenericScheme(), const char* language = "eng")
    {
        const std::string path = File("MapScheme.proto");
        std::ofstream(path, std::ios::binary) << mapschemewriter::WriteMapScheme(GenericScheme(variant));
        m_Scheme.reset();
        ClearSchemeStatics();
        m_Scheme = mapcustomization::CMapSchemeResource::Instance(Wide(path).c_str());
        ASSERT_TRUE(m_Scheme);
        ASSERT_TRUE(Select(language));
    }
    bool Select(const char* language)
    {
        return m_Scheme->SelectLanguage(pz::TLanguageCode(language, pz::TLanguageCode::eNormalizeResource));
    }
    qorImpl::CLandmarkStoreMgr& Manager() { return *m_pManager; }
    qorImpl::CGenericCategoriesMapping& Mapping() { return *m_pMapping; }
    qorImpl::CLandmarkStoreBase& PoiStore() { return *Manager().GetLandmarkStoreInfo(0x18000000)->get(); }
    static std::vector<int> Ids(const qor::IList<qor::ILandmarkCategory>* list)
    {
        std::vector<int> ids;
        for (int i = 0; list && i < list->GetCount(); ++i)
            ids.push_back(list->GetItem(i)->GetId());
        return ids;
    }

    std::unique_ptr<qorImpl::CLandmarkStoreMgr> m_pManager;
    std::unique_ptr<qorImpl::CGenericCategoriesMapping> m_pMapping;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_Scheme;
};

} // namespace qortest
