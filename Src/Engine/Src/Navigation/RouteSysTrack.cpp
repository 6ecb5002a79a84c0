// The track a route follows: its legs between waypoints, cut at loops, handed to the
// preferences module once before the calculation.
#include <Engine/Navigation/RouteSys.h>

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/PathImpl.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/RoutePreferencesModule.h>

namespace {

// The worker and the API thread may both reach a request's first step: the track is taken once.
pz::ThreadSync& TrackSync()
{
    static pz::ThreadSync sync;
    return sync;
}

// The raw stretch first..last of the track, for a leg that could not be cut at loops.
void AppendRawStretch(const qor::IList<qor::ICoordinates>& coordinates, uint32 first, uint32 last,
                      TRouteTrackPoints& points, TRouteIndexList& controlPoints)
{
    for (uint32 i = first; i <= last && i < uint32(coordinates.GetCount()); ++i) {
        const qor::ICoordinates* c = coordinates.GetItem(int(i));
        if (c)
            points.push_back(pz::Vec2<int>(qorImpl::DegreesToUnits(c->GetLongitude()),
                                           qorImpl::DegreesToUnits(c->GetLatitude())));
    }
    controlPoints.push_back(first);
    controlPoints.push_back(last);
}

} // namespace

void CRouteSys::Preprocess()
{
    const qor::IPath* track = nullptr;
    {
        pz::ThreadSyncLock hold(TrackSync());
        track = m_track;
        m_track = nullptr;
    }
    if (!track)
        return;

    const qor::IList<qor::ICoordinates>* coordinates = track->GetCoordinates();
    const int count = coordinates ? coordinates->GetCount() : 0;
    // Without coordinates there is nothing to follow: the request follows no track.
    if (count > 0 && m_prefModule) {
        const pz::shared_ptr<CDBTools> tools = GetDBReader();
        const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
        const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
        const bool withElevations = m_preferences.GetBuildTerrainProfile() && values &&
                                    values->CheckExtendedMapCapability(DBReader::EMC_ElvInfoAndRutFlags);
        const bool accurate = m_preferences.GetAccurateTrackMatch();

        TRouteTrackPoints points;
        TRouteIndexList controlPoints;
        TRouteElevations elevations;
        // Fewer than two waypoint indexes: one leg over the whole track.
        pz::vector<uint32> legs;
        const std::vector<int>& waypoints = track->GetWayPoints().ToStd();
        for (int w : waypoints)
            legs.push_back(uint32(w));
        if (legs.size() < 2) {
            legs.clear();
            legs.push_back(0);
            legs.push_back(uint32(count - 1));
        }

        uint32 from = legs[0];
        for (size_t i = 1; i < legs.size(); ++i) {
            // The end of the previous leg is the start of this one and comes again.
            if (!points.empty()) {
                points.pop_back();
                if (!controlPoints.empty())
                    controlPoints.pop_back();
            }
            const uint32 to = legs[i];
            const size_t elevationsBefore = elevations.size();
            if (!tools || !qorImpl::CPath::SplitLoops(*coordinates, from, to, *tools, points, controlPoints,
                                                     withElevations ? &elevations : nullptr, accurate)) {
                AppendRawStretch(*coordinates, from, to, points, controlPoints);
                elevations.resize(elevationsBefore);
            }
            from = to;
        }
        m_prefModule->SetTrackData(&points, &controlPoints, withElevations ? &elevations : nullptr, false);
    }
    const_cast<qor::IPath*>(track)->Release();
}
