// The public-transport details of a route for the route API: the ride facts of a leg and the stop
// of an instruction, copied from the description (the route's fare and ticket offers are
// RouteSysApi.cpp's). The description's texts are UTF-8; the API's are wide.
#include <Engine/Navigation/RouteSys.h>

#include <Engine/ApiImpl/PTDetailsImpl.h>
#include <Engine/ApiImpl/PTRoute.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Routing/Description/RDPTInformation.h>
#include <Routing/Module/BaseRoute.h>

#include <memory>

namespace {

// Source bytes are UTF-8 with their length passed along; out is overwritten, so callers may hand
// in a string that already holds text.
void Widen(qorImpl::CString& out, const pz::StringA& utf8)
{
    // A text without a buffer yields a null pointer; the empty literal stands in, so Assign gets a
    // valid pointer either way.
    out.Assign(utf8.GetPtr() ? utf8.GetPtr() : "", int(utf8.GetLength()));
}

// The 32-bit colour value as the API lays it out: red in bits 0-7, alpha in bits 24-31.
qor::Rgba ToRgba(uint32 value)
{
    // Each cast to uint8 keeps the lowest eight bits after the shift: 0xFF332211 gives 0x11, 0x22,
    // 0x33 and 0xFF, in that order.
    return qor::Rgba(uint8(value), uint8(value >> 8), uint8(value >> 16), uint8(value >> 24));
}

// SetValues takes text and language together, so both are widened into locals first.
qorImpl::CPTTranslation Translation(const IRDPTTranslation& from)
{
    qorImpl::CString text, language;
    Widen(text, from.GetText());
    Widen(language, from.GetLanguage());
    qorImpl::CPTTranslation to;
    to.SetValues(text, language);
    return to;
}

} // namespace

// Despite its name, first indexes m_pathSegments. On false no output has been touched; on true all
// are set. The alerts are appended, so entries already in the caller's list stay in front of the
// new ones.
bool CRouteSys::GetPTInformation(int first, qorImpl::CString& name, qorImpl::CString& shortName,
                                 qorImpl::CString& routeUrl, qorImpl::CString& agencyName,
                                 qorImpl::CString& agencyPhone, qorImpl::CString& agencyUrl,
                                 qorImpl::CString& agencyFareUrl, qorImpl::CString& lineFrom,
                                 qorImpl::CString& lineTowards, qorImpl::CTime& arrival, int& arrivalDelay,
                                 qorImpl::CTime& departure, int& departureDelay, bool& wheelchair, bool& bicycle,
                                 bool& staySameTransit, int& lineBlockId, qor::Rgba& lineColor,
                                 qor::Rgba& lineTextColor, qor::ETransitType& transitType,
                                 qor::ERealtimeStatus& realtimeStatus, qorImpl::CPTAlertList& alerts) const
{
    // With three path segments, 0 to 2 pass and 3 is refused. The sign is tested before the cast
    // to size_t, which would turn -1 into a huge index.
    if (!IsReady() || first < 0 || size_t(first) >= m_pathSegments.size())
        return false;
    // A borrowed pointer: the path segment keeps the ownership, so it must stay in place until the
    // copying below is done.
    const IRDSegment* leg = m_pathSegments[size_t(first)].m_segment.get();
    const pz::shared_ptr<IBaseRoute>& computed = GetBaseRoute();
    // Only a ride leg carries line and timetable facts.
    if (!leg || !computed || !computed->GetPTRoute().IsValid() || leg->GetSegmentType() != 1)
        return false;
    const IRDPTInformation& ride = leg->GetPTInformation();

    // Null alerts are skipped without leaving a gap: if the second of three is null, the third
    // becomes the second one appended.
    for (const pz::shared_ptr<IRDPTAlert>& alert : ride.GetAlerts()) {
        if (!alert)
            continue;
        std::unique_ptr<qorImpl::CPTAlert> item(new qorImpl::CPTAlert());
        // The three translation lists are filled alike: order is kept and null entries are
        // dropped. An alert whose lists all end up empty is still appended.
        for (const pz::shared_ptr<IRDPTTranslation>& t : alert->GetUrlTranslations())
            if (t)
                item->AppendUrlTranslation(Translation(*t));
        for (const pz::shared_ptr<IRDPTTranslation>& t : alert->GetHeaderTextTranslations())
            if (t)
                item->AppendHeaderTextTranslation(Translation(*t));
        for (const pz::shared_ptr<IRDPTTranslation>& t : alert->GetDescriptionTextTranslations())
            if (t)
                item->AppendDescriptionTextTranslation(Translation(*t));
        // Ownership moves to the list here, so item must be complete by now and must not be used
        // afterwards.
        alerts.Append(std::move(item));
    }
    Widen(name, ride.GetName());
    Widen(shortName, ride.GetShortName());
    Widen(routeUrl, ride.GetRouteUrl());
    Widen(agencyName, ride.GetAgencyName());
    Widen(agencyPhone, ride.GetAgencyPhone());
    Widen(agencyUrl, ride.GetAgencyUrl());
    Widen(agencyFareUrl, ride.GetAgencyFareUrl());
    Widen(lineFrom, ride.GetLineFrom());
    Widen(lineTowards, ride.GetLineTowards());
    arrival.Assign(ride.GetArrivalTime());
    // Delays are signed 16-bit seconds stored in unsigned fields.
    arrivalDelay = int16(ride.GetArrivalDelayInSeconds());
    departure.Assign(ride.GetDepartureTime());
    // The cast to int16 restores the sign: a stored 65476 becomes -60, while 90 stays 90.
    departureDelay = int16(ride.GetDepartureDelayInSeconds());
    wheelchair = ride.GetHasWheelchairSupport();
    bicycle = ride.GetHasBicycleSupport();
    staySameTransit = ride.GetStayOnSameTransit();
    lineBlockId = ride.GetLineBlockID();
    lineColor = ToRgba(ride.GetLineColor());
    lineTextColor = ToRgba(ride.GetLineTextColor());
    // The casts translate nothing, so the description's numbers must match the API's enumerators,
    // here and for the realtime status.
    transitType = qor::ETransitType(ride.GetTransitType());
    realtimeStatus = qor::ERealtimeStatus(ride.GetRealtimeStatus());
    return true;
}

// Reads the route element of the entry rather than its segment, so it needs no ride leg. The
// outputs stay untouched on false.
bool CRouteSys::GetPTInformationBase(int instruction, qorImpl::CString& name, qorImpl::CString& platformCode,
                                     qorImpl::CTime& arrival, qorImpl::CTime& departure, bool& wheelchair) const
{
    if (!IsReady() || instruction < 0 || size_t(instruction) >= m_pathSegments.size())
        return false;
    const IRDRouteElement* element = m_pathSegments[size_t(instruction)].m_routeElement.get();
    // An entry may have no route element, so null is tested before the type; other element types
    // have no stop to report.
    if (!element || element->GetElementType() != IRDRouteElement::EETPublicTransport)
        return false;
    const IRDPTInformationBase& stop = element->GetGuidance().GetPTInformationBase();
    Widen(name, stop.GetName());
    Widen(platformCode, stop.GetPlatformCode());
    arrival.Assign(stop.GetArrivalTime());
    departure.Assign(stop.GetDepartureTime());
    wheelchair = stop.GetHasWheelchairSupport();
    return true;
}
