#pragma once
// Stand-in for the route objects until they land here: they keep no static data yet, a route's
// alarm helper knows no route, and a route has no calculation, description, terrain profile,
// position along it or distance and time to its destination. Its owner replaces the bodies in this file.
#include <API/RouteTerrainProfile.h>
#include <API/TimeDistance.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>

#include <atomic>

class CRoutingEngine;
class CRouteDescription;

// A route calculation's error: 0 success, 5 cancelled, 8 failed, 16 network error, 18 busy.
using TAlgErrors = int32;

// A route's helper for alarms along it.
class CRouteAlarms {
public:
    virtual ~CRouteAlarms() = default;
    // The distance in metres along the route to point when it lies within radius of the route,
    // 0xFFFFFFFF otherwise.
    virtual uint32 IsAlarmPointNearRoute(pz::Vec2<int> point, uint32 radius, uint32* out, uint32, uint32)
    {
        (void)point, (void)radius, (void)out;
        return 0xFFFFFFFF;
    }
};

class IRouteDataProvider;

// A route keeps a weak reference to itself, through which holders of a plain pointer (a route
// label) reach a shared one: empty once the route is going. It is its own terrain profile.
class CRouteSys : public pz::enable_shared_from_this<CRouteSys>, public qor::IRouteTerrainProfile {
public:
    virtual ~CRouteSys() = default;
    // Frees the static data of the route objects.
    static void ReleaseStaticData() {}
    // The route's alarm helper; null when it cannot be initialised.
    virtual CRouteAlarms* GetAlarms() const { return nullptr; }
    // The route's map presentation; null until it is shown.
    virtual IRouteDataProvider* GetDataProvider() const { return nullptr; }

    // The online route exchange, called on the HTTP transfer thread. The next chunk of the
    // route reply; false when the chunk cannot be taken.
    virtual bool OnlineRouteResponseUpdated(const unsigned char* data, unsigned int size)
    {
        (void)data, (void)size;
        return false;
    }
    // Ends the online phase of the calculation with error (0 success).
    virtual void OnlineRouteResponseFinish(TAlgErrors error) { (void)error; }

    // Time and length of a route: unrestricted and restricted parts, and the restricted share at
    // the route's end.
    typedef qor::TimeDistance TTimeDistance;

    // With remaining: the part still ahead while the route is navigated (up to the fork for a
    // better-route candidate); otherwise the whole route.
    virtual TTimeDistance GetTimeDistance(bool remaining) const { return (void)remaining, TTimeDistance(); }
    // With byDistance, the point distance metres along the route from the start of route link
    // fromLink (-1: the first). 0; -12 for a distance that is negative or beyond the route; -18
    // without a computed route.
    virtual int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                                   pz::pair<uint32, uint32>* linkInfo) const
    {
        (void)distance, (void)position, (void)fromLink, (void)byDistance, (void)linkInfo;
        return -18;
    }
    // The first and last distance (metres from the start) of the stretch of the route inside area
    // whose points (map units) satisfy visible; two equal distances when there is none.
    virtual pz::pair<int, int> GetRouteIntervalInsideArea(pz::function<bool, const pz::Vec2<int>&> visible,
                                                          const pz::Envelope<int>& area) const
    {
        (void)visible, (void)area;
        return pz::pair<int, int>(0, 0);
    }
    // The route as its terrain profile while its description has one; null otherwise.
    virtual const qor::IRouteTerrainProfile* GetTerrainProfile() const { return nullptr; }
    // The route's calculation; null when it has none.
    virtual const CRoutingEngine* GetRoutingEngine() const { return nullptr; }
    // The computed route's description; null without a computed route.
    virtual const CRouteDescription* GetDescription() const { return nullptr; }
    // The requested result type of the preferences: 0 a route, 1 a range.
    int GetResultType() const { return m_preferences.GetResultType(); }
    const qorImpl::CRoutePreferences& GetPreferences() const { return m_preferences; }
    qorImpl::CRoutePreferences& GetPreferences() { return m_preferences; }

    // The distance (map units) from position (map units) to the route, negative when it cannot be
    // measured (no route path here yet), a detail value and the nearest route point; the outputs
    // are written only when measured. False when not measured.
    virtual bool GetDistanceFromRoute(const pz::Vec2<int>& position, int& distance, int* detail,
                                      pz::Vec2<int>* nearest) const
    {
        (void)position, (void)detail, (void)nearest;
        distance = -1;
        return false;
    }
    // The distance in metres and the time in seconds from position (map units) on the route to
    // its destination: 0, or -18 without a computed route (the output then left as it was).
    virtual int GetDistanceToDest(const pz::Vec2<int>& position, int& metres) const
    {
        return (void)position, (void)metres, -18;
    }
    virtual int GetTimeToDest(const pz::Vec2<int>& position, int& seconds) const
    {
        return (void)position, (void)seconds, -18;
    }
    // Gives the route the next value of a process-wide counter: a larger id was assigned later.
    void AssignOrderId()
    {
        static std::atomic<uint32> counter{0};
        m_orderId = ++counter;
    }
    uint32 GetOrderId() const { return m_orderId; }

private:
    qorImpl::CRoutePreferences m_preferences;
    uint32 m_orderId = 0;
};
