#pragma once
// Stand-in for the collection of the routes a map view shows until the route presentation lands
// here: the entries with their labels, render settings and the main route, as the route label
// provider reads them. The entries change on the API thread while the providers read them on the
// data provider framework's threads, so every call takes the collection's lock and hands out
// copies. Its owner completes this file.
#include <API/RouteCollection.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace qor {
class IIcon;
}

namespace qorImpl {

class CRoutesCollection : public qor::IMapViewRouteCollection {
public:
    using TIcons = pz::vector<pz::shared_ptr<qor::IIcon>>;

    // A route's render settings in this view: colours 0 and sizes 0 or less mean unset.
    struct TRenderSettings {
        int innerColor = 0;
        int textColor = 0;
        double textSizeMM = 0;
        double imageSizeMM = 0;
        int turnArrowInnerColor = 0;
        int turnArrowOuterColor = 0;
        double turnArrowInnerSizeMM = 0;
        double turnArrowOuterSizeMM = 0;
    };

    // One shown route: the API route, its label (text and icons; an empty icon pointer: no list)
    // and its render settings (empty: none).
    struct TRoute {
        pz::shared_ptr<CRoute> m_route;
        pz::StringW m_labelText;
        pz::shared_ptr<const TIcons> m_labelIcons;
        pz::shared_ptr<const TRenderSettings> m_renderSettings;
    };

    // Appends the entry; a route already in the collection has its entry replaced in place.
    void Add(const TRoute& entry);
    // Removes the entry of the route; nothing when it is not shown.
    void Remove(const CRouteSys* route);
    void RemoveAll();
    // Null clears the main route.
    void SetMainRoute(const pz::shared_ptr<CRouteSys>& route);

    // The entries in collection order.
    pz::vector<TRoute> GetRoutes() const;
    // Whether f(const TRoute&) answers true for an entry, asked in collection order until one does,
    // with the collection locked: f must not change it.
    template <class F> bool AnyRoute(F f) const
    {
        pz::ThreadSyncLock lock(m_sync);
        for (const TRoute& entry : m_routes)
            if (f(entry))
                return true;
        return false;
    }
    // The label text; empty when the route is not in the collection.
    pz::StringW GetLabelText(const CRouteSys* route) const;
    // The label icons; empty when the route is not in the collection or has no icon list.
    pz::shared_ptr<const TIcons> GetLabelIcons(const CRouteSys* route) const;
    bool IsMainRoute(const CRouteSys* route) const;
    // Empty when the route is not in the collection or has none.
    pz::shared_ptr<const TRenderSettings> GetRenderSettings(const CRouteSys* route) const;
    // A non-empty label text or a non-empty icon list.
    bool HasLabel(const CRouteSys* route) const;
    static bool HasLabel(const TRoute& entry);

private:
    // The entry of the route; null when none. Called with m_sync held.
    const TRoute* Find(const CRouteSys* route) const;

    mutable pz::ThreadSync m_sync;
    pz::vector<TRoute> m_routes;
    pz::weak_ptr<CRouteSys> m_mainRoute;
};

} // namespace qorImpl
