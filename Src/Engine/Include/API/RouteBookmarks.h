#pragma once
// The application's stored routes in a bookmarks database: named trips of waypoints with the
// preferences to calculate them with, listed by time of last update or by name. Freed by its own
// Release(). Pointers the getters answer stay valid until the next call on the store.
#include <API/ApiObject.h>
#include <API/Landmark.h>
#include <API/List.h>
#include <API/RoutePreferences.h>
#include <API/String.h>
#include <API/Time.h>

#include <functional>

namespace qor {

// 0: newest update first; any other value: by name, byte-wise ascending.
enum ERouteBookmarksSortOrder : int { ERouteBookmarksSortOrder_Date = 0, ERouteBookmarksSortOrder_Name = 1 };

class IRouteBookmarks {
public:
    // One stored trip: its name, waypoints, preferences and time of last update.
    using TFullRouteCollector = std::function<bool(const IString& name, const IList<ILandmark>& waypoints,
                                                   const IRoutePreferences& preferences, const ITime& updated)>;

    virtual ~IRouteBookmarks() = default;
    // The database path; empty while the store is closed.
    virtual void GetFilePath(IString& path) const = 0;
    virtual bool SetSortOrder(ERouteBookmarksSortOrder order) = 0;
    virtual int GetCount() const = 0;
    // Positions are 0-based in the current order; null without a trip there.
    virtual const IString* GetName(int index) = 0;
    virtual const IRoutePreferences* GetPreferences(int index) = 0;
    virtual const IList<ILandmark>* GetWaypoints(int index) = 0;
    virtual const ITime* GetTimestamp(int index) = 0;
    // Null arguments keep the stored values. 0, -15 (empty name or list), -11 (no trip), -1.
    virtual int Update(int index, const IString* name, const IList<ILandmark>* waypoints,
                       const IRoutePreferences* preferences) = 0;
    // 0, -15 for an empty name, -1 when the name is taken (without replace) or the write fails.
    virtual int Add(const IString& name, const IList<ILandmark>& waypoints, const IRoutePreferences* preferences,
                    bool replace) = 0;
    // Moves every trip of another bookmarks database here under free names: their number, or -15.
    virtual int AddTrips(const IString& path) = 0;
    virtual int RemoveItem(int index) = 0;
    // The position of name in the current order; -11 unknown, -21 when the query fails.
    virtual int Find(const IString& name) = 0;
    virtual bool Iterate(TFullRouteCollector collector) = 0;
    virtual void RemoveAll() = 0;
    // Writes one trip into a new bookmarks database at path: 0, -11 (no trip), -6.
    virtual int Export(int index, const IString& path) = 0;
    virtual bool GetAutoDelete() const = 0;
    // A store set so deletes its database file when it is destroyed.
    virtual void SetAutoDelete(bool autoDelete) = 0;
    virtual void Release() = 0;
};

class RouteBookmarks : public ApiObject<IRouteBookmarks, false> {
public:
    using ApiObject<IRouteBookmarks, false>::ApiObject;
};

} // namespace qor
