#pragma once
// Services that note when they go: installed into a running SDK's registry, each one records its
// name, and what the test asked it to look at, as shut-down frees it.
#include <API/Sdk.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKResources.h>
#include <Icon/IconService.h>
#include <Sphere/MainController.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// One service gone: its name and what the test's look said at that moment.
struct Farewell {
    std::string name;
    bool seen;
    bool operator==(const Farewell& o) const { return name == o.name && seen == o.seen; }
};

// Where the recorded services write, and what each one looks at as it goes.
struct FarewellBook {
    std::vector<Farewell> gone;
    std::function<bool()> look = [] { return true; };
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Farewell& f : gone)
            names.push_back(f.name);
        return names;
    }
};

template <class Base> class Recorded : public Base {
public:
    template <class... A>
    Recorded(FarewellBook& book, const char* name, A&&... args) : Base(std::forward<A>(args)...), m_Book(book), m_Name(name)
    {
    }
    ~Recorded() override { m_Book.gone.push_back({m_Name, m_Book.look()}); }

private:
    FarewellBook& m_Book;
    const char* m_Name;
};

// The services that shut-down frees one by one, in the order it frees them.
inline const std::vector<std::string>& ShutdownOrder()
{
    static const std::vector<std::string> order = {
        "icons",      "categories", "content store", "scene configuration", "sphere",
        "resource updater", "debug", "search",     "navigation",          "alarm 1",
        "alarm 2",    "position",   "landmarks",     "overlays",            "traffic",
        "world map"};
    return order;
}

// Puts a recorded service in place of each one that shut-down frees by itself.
inline void InstallRecordedServices(sdk_internal::TCollection& r, FarewellBook& book)
{
    using namespace qorImpl;
    r.m_pIconService.reset(new Recorded<icon::Service>(book, "icons"));
    r.m_pGenericCategories.reset(new Recorded<CGenericCategoriesMapping>(book, "categories"));
    r.m_pContentStore.reset(new Recorded<CContentStore>(book, "content store"));
    r.m_pMapSceneConfiguration.reset(new Recorded<CMapSceneConfiguration>(book, "scene configuration"));
    r.m_pSphereRender = pz::make_shared<Recorded<MainController>>(book, "sphere");
    r.m_pResourceUpdater.reset(new Recorded<sdk_internal::CResourceUpdater>(book, "resource updater"));
    r.m_pDebug.reset(new Recorded<CDebug>(book, "debug"));
    r.m_pSearchService.reset(new Recorded<CSearchService>(book, "search"));
    r.m_pNavigationService.reset(new Recorded<CNavigationService>(book, "navigation"));
    r.m_AlarmServices.push_back(new Recorded<CAlarmService>(book, "alarm 1"));
    r.m_AlarmServices.push_back(new Recorded<CAlarmService>(book, "alarm 2"));
    r.m_pPositionService.reset(new Recorded<CPositionService>(book, "position"));
    r.m_pLandmarkStoreMgr.reset(new Recorded<CLandmarkStoreMgr>(book, "landmarks"));
    r.m_pOverlayService.reset(new Recorded<COverlayService>(book, "overlays"));
    r.m_pTraffic.reset(new Recorded<CTraffic>(book, "traffic"));
    r.m_pWorldMap = pz::make_shared<Recorded<CWorldMapDB>>(book, "world map");
}

} // namespace qortest
