#pragma once
// The search service as the API sees it: the SDK's one service, made on first use, answers both
// interfaces and stays the SDK's. Every search call returns at once: 0 when the search started, its
// outcome then reaching the listener once, or the reason it was refused.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Shared.h>

namespace qor {

class IAddressInfo;
class ICoordinates;
class IGeographicArea;
class IGuidedAddressSearchPreferences;
class ILandmark;
class IRoute;
class ISearchPreferences;
class IString;
class ITransferStatistics;
template <class T> class IList;

// The levels of an address, as the guided address search descends them.
enum EAddressDetailLevel : int {
    EAddressDetailLevel_NoDetail = 0,
    EAddressDetailLevel_Country = 1,
    EAddressDetailLevel_State = 2,
    EAddressDetailLevel_County = 3,
    EAddressDetailLevel_District = 4,
    EAddressDetailLevel_City = 5,
    EAddressDetailLevel_Settlement = 6,
    EAddressDetailLevel_PostalCode = 7,
    EAddressDetailLevel_Street = 8,
    EAddressDetailLevel_StreetSection = 9,
    EAddressDetailLevel_StreetLane = 10,
    EAddressDetailLevel_StreetAlley = 11,
    EAddressDetailLevel_HouseNumber = 12,
    EAddressDetailLevel_Crossing = 13,
};

class ISearchService : public ISdkOwner {
public:
    virtual ~ISearchService() = default;
    // By address: it names a country (or its code) and a city or street, else -15.
    virtual int Search(IList<ILandmark>& results, Listener<IProgressListener> listener, const IAddressInfo& address,
                       const IGeographicArea* locationHint, const ISearchPreferences& preferences) = 0;
    // By free text near the preferences' reference point, or in the hint without one (-15 with neither).
    virtual int Search(IList<ILandmark>& results, Listener<IProgressListener> listener, const IString& text,
                       const IGeographicArea* locationHint, const ISearchPreferences& preferences) = 0;
    // -15 for a route that is not calculated.
    virtual int SearchAlongRoute(IList<ILandmark>& results, Listener<IProgressListener> listener, const IRoute& route,
                                 const IString* text, const ISearchPreferences& preferences) = 0;
    virtual int SearchAroundPosition(IList<ILandmark>& results, Listener<IProgressListener> listener,
                                     const ICoordinates& position, const IString* text,
                                     const ISearchPreferences& preferences) = 0;
    virtual int SearchInArea(IList<ILandmark>& results, Listener<IProgressListener> listener,
                             const IGeographicArea& area, const ICoordinates& reference, const IString* text,
                             const ISearchPreferences& preferences) = 0;
    // Completes the details of the landmarks; the list is held while the request is pending.
    virtual int SearchLandmarkDetails(IList<ILandmark>& landmarks, Listener<IProgressListener> listener) = 0;
    // Cancels the request that reports to listener; its completion then says -3.
    virtual void CancelRequest(Listener<IProgressListener> listener) = 0;
    // Requests and bytes of the online search service.
    virtual ITransferStatistics* GetTransferStatistics() const = 0;
};

class IGuidedAddressSearchService : public ISdkOwner {
public:
    virtual ~IGuidedAddressSearchService() = default;
    // The service's own preferences of the guided search, lent to the application.
    virtual IGuidedAddressSearchPreferences& Preferences() = 0;
    // One step down from parent (none: the top) to level; the results carry their place in the
    // address hierarchy.
    virtual int Search(IList<ILandmark>& results, const ILandmark* parent, const IString* text,
                       EAddressDetailLevel level, Listener<IProgressListener> listener) = 0;
    virtual void CancelRequest(Listener<IProgressListener> listener) = 0;
    // The level of a guided result; NoDetail for any other landmark.
    virtual EAddressDetailLevel GetAddressDetailLevel(const ILandmark* landmark) const = 0;
    // A new list (the caller's) of the levels a guided search may descend to from landmark.
    virtual IList<int>* GetNextAddressDetailLevel(const ILandmark* landmark) const = 0;
    // A new landmark (the caller's) standing for the country of a three-letter code at the top of a
    // guided search.
    virtual ILandmark* GetCountryLevelItem(const IString& isoCode) const = 0;
    virtual ITransferStatistics* GetTransferStatistics() const = 0;
};

} // namespace qor
