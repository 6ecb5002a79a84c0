#pragma once
// The live route object as the API objects of this library see it: the public route handle, its
// segments and instructions and the routing service ask the route through it and so name no
// operation of the live route's own class.
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/TimeDistance.h>
#include <Engine/ApiImpl/PTInformation.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class BinMem;
}
namespace qor {
class ICoordinates;
class IDataBuffer;
class ILandmark;
class IParameter;
class IPath;
class IRoadInfo;
class IRouteInstruction;
class IRouteSegment;
class IRouteTerrainProfile;
class IRouteTrafficEvent;
class IString;
struct TimeDistanceCoordinate;
template <class T> class IList;
}
namespace qorImpl {
class CAbstractGeometry;
class CRoutePreferences;
class CSignpostDetails;
class CTime;
}

class IRouteObject {
public:
    virtual ~IRouteObject() = default;

    // The whole route, or with remaining what is still ahead while it is navigated.
    virtual qor::TimeDistance GetTimeDistance(bool remaining) const = 0;
    // With byDistance, the point distance metres along the route from the start of route link
    // fromLink (-1: the first): 0, -12 outside the route, -18 without a computed route.
    virtual int GetPositionOnRoute(int distance, pz::Vec2<int>& position, int fromLink, bool byDistance,
                                   pz::pair<uint32, uint32>* linkInfo) const = 0;
    // The route as its terrain profile while its description has one; null otherwise.
    virtual const qor::IRouteTerrainProfile* GetTerrainProfile() const = 0;
    // Refreshes the waypoints' names and addresses from the map.
    virtual void UpdateWaypointsAddress() = 0;
    virtual void SetUserRoadblockHashCode(uint64 hash) = 0;
    virtual uint64 GetUserRoadblockHashCode() const = 0;

    // What the public route object forwards.
    // Whether a computed route is there to answer.
    virtual bool IsReady() const = 0;
    // The calculation's state, -1 (failed) to 6 (ready).
    virtual int GetEngineState() const = 0;
    // 0 a route, 1 a range.
    virtual int GetResultType() const = 0;
    virtual void GetSummary(pz::StringW& text) const = 0;
    virtual bool HasFerryConnections(int instruction) const = 0;
    virtual bool HasTollRoads(int instruction) const = 0;
    virtual int GetClosestSegment(const qor::ICoordinates& coordinate) const = 0;
    // Metres from coordinate, placed on the route, to the destination: 0, -11, -18 (metres left).
    virtual int GetDistanceToDest(const qor::ICoordinates& coordinate, unsigned& metres) const = 0;
    virtual int GetPath(int from, int to, qor::IPath*& path) const = 0;
    virtual int GetTrack(qor::IPath*& path) const = 0;
    virtual int GetTimeDistanceCoordinates(int from, int to, int step, bool byDistance,
                                           qor::IList<qor::TimeDistanceCoordinate>*& list) const = 0;
    // Appends every link's points, (longitude, latitude) in degrees.
    virtual void GetPolygon(pz::vector<pz::Vec2<double>>& points) const = 0;
    virtual pz::Envelope<int> GetRectEnclosePath() const = 0;
    virtual pz::Envelope<int> GetRectEnclosePath(unsigned int from, unsigned int to) const = 0;
    virtual int Dump(qor::IDataBuffer& buffer) const = 0;
    // The route in format written into stream; false when it cannot be written.
    virtual bool ExportRoute(pz::BinMem& stream, int format) const = 0;
    virtual int GetExtraInfo(qor::IList<qor::IParameter>& list) const = 0;
    virtual int SetExtraInfo(const qor::IList<qor::IParameter>& list) = 0;
    virtual const qorImpl::CRoutePreferences& GetPreferences() const = 0;
    // The application's listener of the route's changes, replacing the previous one.
    virtual void SetRouteListener(const qor::Listener<qor::IRouteListener>& listener) = 0;
    virtual qor::Listener<qor::IRouteListener> GetRouteListener() const = 0;
    // The public-transport summary: resets the outputs (offers emptied), then, once the route is
    // ready, sets isPT and fills the rest for a valid public-transport route. False while the
    // route is not ready, so that the caller asks again.
    virtual bool GetPTInformationRoute(qorImpl::CString& fare, uint16& frequency, bool& respectsAllConditions,
                                       bool& isPT, qorImpl::CPTBuyTicketInformationList& offers) const = 0;
    // Appends every waypoint (leg -1) or a leg's two as landmarks; nothing for a leg past the route.
    virtual void GetWaypoints(qor::IList<qor::ILandmark>& list, int leg) const = 0;
    // Appends every waypoint with via inserted next to the leg it lies on: 0, -11 when no leg is
    // near it (or the route is not ready), -12 when that leg lies past the waypoint list.
    virtual int GetWaypoints(qor::IList<qor::ILandmark>& list, const qor::ILandmark& via) const = 0;
    // A new list (the caller's) of the traffic events along the route: 0, or -14 (out null).
    virtual int GetTrafficEvents(qor::IList<qor::IRouteTrafficEvent>*& out) const = 0;
    // Appends one segment per leg of a ready route; false, nothing appended, otherwise.
    virtual bool PopulateSegmentsList(qor::IList<qor::IRouteSegment>& list) const = 0;
    // Appends the grid ids of the map tiles the route crosses (of a range: the level-12 tiles its
    // area covers).
    virtual void GetTilesList(pz::vector<uint32>& tiles) const = 0;
    // The labels of the route's dominant roads, owned by the route; empty when it has none.
    virtual const qor::IList<qor::IString>& GetDominantRoads() const = 0;

    // What the route's segments and instructions ask. A segment asks by its leg index (waypoints,
    // instructions, the live time and distance) or by its first instruction index (the leg's
    // facts and public-transport ride); an instruction by its index. Out-of-range indexes give
    // false, 0, -1 or the empty record.
    // Appends one instruction per route element of leg; false, nothing appended, when not ready.
    virtual bool PopulateSegmentInstructions(qor::IList<qor::IRouteInstruction>& list, unsigned leg) const = 0;
    // The navigation's time and distance to the next waypoint while it navigates leg.
    virtual qor::TimeDistance GetDistanceToNextWaypoint(unsigned leg) const = 0;
    virtual bool IsCommonSegment(unsigned first) const = 0;
    virtual bool IsStationWalk(unsigned first) const = 0;
    // significant := the leg's flag (true when unknown); false when there is no such leg.
    virtual bool GetIsSignificant(unsigned first, bool& significant) const = 0;
    // The ride leg starting at instruction first, alerts appended; false, outputs as they were,
    // while the route is not ready or the leg has no ride.
    virtual bool GetPTInformation(int first, qorImpl::CString& name, qorImpl::CString& shortName,
                                  qorImpl::CString& routeUrl, qorImpl::CString& agencyName,
                                  qorImpl::CString& agencyPhone, qorImpl::CString& agencyUrl,
                                  qorImpl::CString& agencyFareUrl, qorImpl::CString& lineFrom,
                                  qorImpl::CString& lineTowards, qorImpl::CTime& arrival, int& arrivalDelay,
                                  qorImpl::CTime& departure, int& departureDelay, bool& wheelchair, bool& bicycle,
                                  bool& staySameTransit, int& lineBlockId, qor::Rgba& lineColor,
                                  qor::Rgba& lineTextColor, qor::ETransitType& transitType,
                                  qor::ERealtimeStatus& realtimeStatus, qorImpl::CPTAlertList& alerts) const = 0;
    // The stop ending a public-transport instruction; false as above.
    virtual bool GetPTInformationBase(int instruction, qorImpl::CString& name, qorImpl::CString& platformCode,
                                      qorImpl::CTime& arrival, qorImpl::CTime& departure, bool& wheelchair) const = 0;
    // Bit 0 turn, 1 follow-road, 3 signpost information.
    virtual uint8 GetValidInstructions(unsigned instruction) const = 0;
    // The turn icon's id, -1 out of range; roundaboutExit := the exit number.
    virtual int GetInstructionIconIndex(unsigned instruction, int& roundaboutExit) const = 0;
    // These clear their output first.
    virtual void GetAbstractGeometry(qorImpl::CAbstractGeometry& out, unsigned instruction) const = 0;
    virtual void GetSignpostDetails(qorImpl::CSignpostDetails& out, unsigned instruction) const = 0;
    virtual void GetCountryCodeISO(pz::StringW& out, unsigned instruction) const = 0;
    // The texts the routing engine formats for the instruction; false without a turn text.
    virtual bool GetTurnInstruction(pz::StringW& out, unsigned int index) const = 0;
    virtual void GetFollowRoadInstruction(pz::StringW& out, unsigned index) const = 0;
    virtual void GetSignpostInstruction(pz::StringW& out, unsigned index) const = 0;
    // point := the entry point of the instruction's element (x, height in 1/32 m, y); false out
    // of range.
    virtual bool GetEntryInfo(unsigned instruction, pz::Vec3<int>& point, bool& isWaypoint, int& pathLink) const = 0;
    // Appends the road names of the instruction: 0, -15 out of range, -14.
    virtual int GetRoadInfo(qor::IList<qor::IRoadInfo>& list, unsigned instruction) const = 0;
    virtual bool IsCommonInstruction(unsigned instruction) const = 0;
    virtual qor::TimeDistance GetTimeDistanceToNextTurn(unsigned instruction) const = 0;
    virtual qor::TimeDistance GetRemainingTravelTimeDistance(unsigned instruction) const = 0;
    virtual qor::TimeDistance GetRemainingTravelTimeDistanceToNextWaypoint(unsigned instruction) const = 0;
    virtual qor::TimeDistance GetTraveledTimeDistance(unsigned instruction) const = 0;

    // What the SDK's shut-down calls to free the route objects' process-wide data: set when the
    // first route is made, null before (nothing to free).
    using TReleaseStaticData = void (*)();
    static TReleaseStaticData& ReleaseStaticDataHook()
    {
        static TReleaseStaticData hook = nullptr;
        return hook;
    }
    static void ReleaseStaticData()
    {
        if (TReleaseStaticData release = ReleaseStaticDataHook())
            release();
    }
};
