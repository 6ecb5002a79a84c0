#pragma once
// The routes one map view shows, in drawing order, each with its render settings and optional
// label text and icons; the last one is the main route. After every change each route's data
// provider brings the route's layers on the view up to date.
//
// The API thread changes the collection while the route layers read it by route system on the
// data provider framework's workers, so the list and its index change under the collection's
// lock and the readers by route system answer copies (settings and icons as shared const copies
// that a change replaces and never edits). The pointer forms of the interface are for the API
// thread only.
#include <API/RouteCollection.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Icon/IconContainer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace qorImpl {

class CMapView;

class CRoutesCollection : public qor::IRouteCollection, public pzAlloc {
public:
    // The label icons as the route layers read them.
    using TIcons = pz::vector<pz::shared_ptr<qor::IIcon>>;
    using TIconList = CObjListImpl<qor::IIcon, icon::CIconContainer, qor::Image>;

    // One shown route. The route shares its live route object, which it keeps alive.
    struct TRoute {
        CRoute m_route;
        // Empty: no text.
        CString m_labelText;
        // Empty: no icons.
        TIconList m_labelIcons;
        qor::RouteRenderSettings m_renderSettings;
        // What readers off the API thread are handed: replaced, never changed in place.
        pz::shared_ptr<const qor::RouteRenderSettings> m_sharedSettings;
        // Empty while there are no icons.
        pz::shared_ptr<const TIcons> m_sharedIcons;
    };
    using TRoutes = CListImpl<pz::shared_ptr<TRoute>, pz::shared_ptr<TRoute>>;

    // A copy of one entry for readers on any thread.
    struct TShown {
        pz::shared_ptr<CRouteSys> m_route;
        pz::StringW m_labelText;
        // Empty when the route has no icons.
        pz::shared_ptr<const TIcons> m_labelIcons;
        pz::shared_ptr<const qor::RouteRenderSettings> m_renderSettings;
    };

    // The view hears of every entry added and removed; null logs an assertion and leaves the
    // list without a listener.
    explicit CRoutesCollection(CMapView* mapView);
    // Empties the list (the view hears of it); the routes' layers are the view's to remove.
    ~CRoutesCollection() override;
    CRoutesCollection(const CRoutesCollection&) = delete;
    CRoutesCollection& operator=(const CRoutesCollection&) = delete;

    // qor::IRouteCollection.
    int GetCount() const override;
    qor::IRoute* GetRoute(int index) override;
    int GetIndex(const qor::IRoute& route) const override;
    bool IsMainRoute(int index) const override;
    qor::IRoute* GetMainRoute() override;
    int SetMainRoute(int index) override;
    const qor::RouteRenderSettings* GetRenderSettings(int index) override;
    int SetRenderSettings(int index, const qor::RouteRenderSettings& settings) override;
    const qor::IString* GetLabelText(int index) const override;
    int SetLabelText(int index, const qor::IString* text) override;
    const qor::IList<qor::IIcon>* GetLabelIcons(int index) const override;
    int SetLabelIcons(int index, const qor::IList<qor::IIcon>* icons) override;
    int AddRoute(const qor::IRoute& route, const qor::RouteRenderSettings& settings, const qor::IString* label,
                 const qor::IList<qor::IIcon>* icons) override;
    int RemoveRoute(int index) override;
    int RemoveRoute(const qor::IRoute& route) override;
    bool ExistRoute(const qor::IRoute& route) const override;
    void RemoveAll() override;
    qor::MapViewRoute GetMapViewRoute(int index) const override;

    // Readers by route system, safe on any thread.
    // The entries in list order.
    pz::vector<TShown> GetRoutes() const;
    // Whether f(const CRouteSys&) answers true for a shown route, asked in list order until one
    // does, with the collection locked: f must not change it.
    template <class F> bool AnyRoute(F f) const
    {
        pz::ThreadSyncLock lock(m_sync);
        for (const pz::shared_ptr<TRoute>& entry : m_routes.ToStd())
            if (const pz::shared_ptr<CRouteSys> route = entry->m_route.GetRoutePtr())
                if (f(static_cast<const CRouteSys&>(*route)))
                    return true;
        return false;
    }
    // Empty when the route is not shown.
    pz::StringW GetLabelText(const CRouteSys* route) const;
    // Empty when the route is not shown or has no icons.
    pz::shared_ptr<const TIcons> GetLabelIcons(const CRouteSys* route) const;
    // Shown, and last.
    bool IsMainRoute(const CRouteSys* route) const;
    // The settings as stored; empty when the route is not shown.
    pz::shared_ptr<const qor::RouteRenderSettings> GetRenderSettings(const CRouteSys* route) const;
    // Shown with a non-empty text or icon list.
    bool HasLabel(const CRouteSys* route) const;
    static bool HasLabel(const TShown& entry);
    bool ExistRoute(const CRouteSys& route) const;

private:
    // Layer updates after a change: 0 membership or order, 2 labels, 3 render settings.
    enum ELayerFlags : unsigned { eMembership = 0, eLabels = 2, eSettings = 3 };

    // The list index of the route, -11 when absent. Called with m_sync held.
    int Find(const CRouteSys* route) const;
    // The entry at index; null out of range.
    TRoute* Entry(int index) const;
    // The stored settings of the entry at index (in range) with Main set exactly on the last one.
    qor::RouteRenderSettings InLineWithIndex(int index) const;
    // Refills the route index from the list. Called with m_sync held.
    void RecreateRouteToIndex();
    // Each shown route's provider brings its layers on the view up to date, in list order. Not
    // under the lock: the providers make and drop layers whose workers read the collection.
    void SetLayerInformation(unsigned flags);
    // The provider of the entry's route forgets the view (before the entry goes).
    void RemoveFromMapView(const TRoute& entry);
    // Stores settings in the entry and publishes their copy; false without memory.
    static bool StoreSettings(TRoute& entry, const qor::RouteRenderSettings& settings);
    // Replaces the entry's icons (null: none) and publishes their copy; false without memory.
    static bool StoreIcons(TRoute& entry, const qor::IList<qor::IIcon>* icons);
    static void StoreText(TRoute& entry, const qor::IString* text);

    mutable pz::ThreadSync m_sync;
    TRoutes m_routes;
    // (route system, list index), ascending by pointer.
    pz::vector<pz::pair<const CRouteSys*, int>> m_index;
    CMapView* m_mapView;
};

} // namespace qorImpl
