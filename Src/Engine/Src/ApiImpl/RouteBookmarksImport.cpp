// Merging a store's neighbours into it: the other bookmarks databases of its folder and the old
// trip files (".wpt"). Each trip goes in under a free name in a transaction of its own; a file
// is deleted only once all of it went over.
#include <Engine/ApiImpl/RouteBookmarksImpl.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/SQL/SQLDatabase.h>
#include <Routing/WaypointsList.h>

#define BOOKMARKS_IMPORT_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

namespace qorImpl {

namespace {

std::string BookmarkImportPath(const wchar* path) { return CString(path, -1).ConvertToString(0, -1); }

// A maker set on the seam takes over the whole conversion, and its result decides whether the trip
// is accepted. Without one, position and name are copied, the altitude becomes 0.0 and the
// conversion cannot fail.
bool ConvertOldTripWaypoint(qor::ILandmark& landmark, const TWayPoint& waypoint)
{
    if (const auto& convert = CRoutesBookmarks::TConvertWaypointSeam::GetMaker())
        return convert(landmark, waypoint, true);
    landmark.SetCoordinates(CCoordinates(waypoint.GetCoordinate(), 0.0));
    const pz::StringW& name = waypoint.GetName();
    landmark.SetName(CString(name.GetPtr(), static_cast<int>(name.GetLength())));
    return true;
}

} // namespace

// The two passes are independent: neither returns a result, and a file that fails in the first
// does not keep the second from running.
void CRoutesBookmarks::ImportSiblingBookmarks()
{
    ImportOldFormatRoutes();
    ImportExternalRoutes();
}

void CRoutesBookmarksImport::ImportSiblings(qor::IRouteBookmarks& bookmarks)
{
    // Another implementation of the interface fails the cast and is left as it is, with no error.
    if (auto* store = dynamic_cast<CRoutesBookmarks*>(&bookmarks))
        store->ImportSiblingBookmarks();
}

void CRoutesBookmarks::ImportExternalRoutes()
{
    const pz::StringW own = GetPath();
    if (own.IsEmpty())
        return;
    pz::FolderData folder(pz::Files::RemoveFileName(own.GetPtr()).GetPtr());
    folder.GetFileData(u"*.db");
    for (folder.MoveFirstFile(); const wchar* file = folder.GetFile(); folder.MoveNextFile()) {
        // The store's own file matches "*.db" as well. Without this test it would be opened a
        // second time, merged into itself and then deleted.
        if (pz::Files::ComparePaths(file, own.GetPtr()) == 0)
            continue;
        CRoutesBookmarks other;
        // A failed open skips the move, yet CloseDB runs in both cases and before the delete, so
        // this object no longer holds the file when it is removed.
        const bool ok = other.OpenDB(file, false, false) && MoveTripsFrom(other);
        other.CloseDB();
        if (ok)
            pz::SQLDatabase::DeleteDB(file);
        else
            BOOKMARKS_IMPORT_LOG(eError).LogA("<%s><%s> Error loading external routes from: %s", "SDK",
                                              "ImportExternalRoutes", BookmarkImportPath(file).c_str());
    }
}

void CRoutesBookmarks::ImportOldFormatRoutes()
{
    const pz::StringW own = GetPath();
    // The loop below uses the record as its work area, so without one nothing can be imported.
    if (own.IsEmpty() || !m_record)
        return;
    pz::FolderData folder(pz::Files::RemoveFileName(own.GetPtr()).GetPtr());
    folder.GetFileData(u"*.wpt");
    // Ascending date order means that of two trips with the same name, the one from the earlier
    // file is offered that name first.
    folder.Sort(pz::FolderData::SortNone, pz::FolderData::SortAscending, pz::FolderData::SortByDate, false);
    pz::Time now;
    now.SetUniversalTime();
    TRecord& r = *m_record;
    for (folder.MoveFirstFile(); const wchar* file = folder.GetFile(); folder.MoveNextFile()) {
        // The record is the scratch trip: whatever position it held is gone.
        r.m_cachedPosition = -1;
        CWaypointsList list;
        // A file that does not load is passed over without a log entry and stays in the folder;
        // its preferences are read straight into the record.
        if (!list.Load(pz::StringW(file), &r.m_preferences))
            continue;
        const pz::StringW& trip = list.GetTripName();
        r.m_name.Assign(trip.GetPtr(), static_cast<int>(trip.GetLength()));
        r.m_waypoints.RemoveAll();
        bool converted = true;
        // The first waypoint that cannot be appended or converted ends the loop with converted
        // false. The insert is then skipped, so a trip is never stored with some of its waypoints
        // missing.
        for (int i = 0; converted && i < list.GetCount(); ++i) {
            qor::ILandmark* landmark = r.m_waypoints.AppendItem();
            converted = landmark && ConvertOldTripWaypoint(*landmark, *list.GetWaypoint(i));
        }
        // Name and preferences are passed as copies, so the insert's arguments hold whatever
        // happens to those record fields meanwhile. The waypoints are passed as the record's own
        // list.
        const CString name(r.m_name);
        const CRoutePreferences preferences(r.m_preferences);
        if (converted && InsertTripWithProperName(name, r.m_waypoints, preferences, now))
            pz::Files::DeleteFile(file);
        else
            BOOKMARKS_IMPORT_LOG(eError).LogA("<%s><%s> Import %s old route failed", "SDK", "ImportOldFormatRoutes",
                                              BookmarkImportPath(file).c_str());
        // Runs after success and failure alike, so no waypoint or name of this trip is left in the
        // record for the next file or the next user of it.
        r.m_waypoints.RemoveAll();
        r.m_name.Assign(u"", 0);
    }
}

} // namespace qorImpl
