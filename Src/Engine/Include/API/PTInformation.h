#pragma once
// The public-transport side of a route across the API: the translated texts of a service alert,
// the alert, a ticket offer, the route's fare and frequency, and the views of a ride (a segment)
// and a stop (an instruction). Value objects and views owned by the objects that hand them out;
// they carry no reference count of their own.
#include <API/List.h>
#include <API/Rgba.h>
#include <API/String.h>
#include <API/Time.h>

#include <cstdint>

namespace qor {

// The transit types and real-time states of a ride, as the route description numbers them.
enum ETransitType : int {
    ETT_Walk = 0,
    ETT_Bus = 1,
    ETT_Underground = 2,
    ETT_Railway = 3,
    ETT_Tram = 4,
    ETT_WaterTransport = 5,
    ETT_Other = 6,
    ETT_SharedBike = 7,
    ETT_SharedScooter = 8,
    ETT_SharedCar = 9,
    ETT_Unknown = 10,
};
enum ERealtimeStatus : int { ERS_Delay = 0, ERS_OnTime = 1, ERS_NotAvailable = 2 };

class IPTTranslation {
public:
    virtual ~IPTTranslation() = default;
    virtual int Assign(const IPTTranslation& other) = 0;
    virtual const IString& GetText() const = 0;
    virtual const IString& GetLanguage() const = 0;
};

class IPTAlert {
public:
    virtual ~IPTAlert() = default;
    virtual int Assign(const IPTAlert& other) = 0;
    virtual int GetCountUrlTranslations() const = 0;
    virtual int GetCountHeaderTextTranslations() const = 0;
    virtual int GetCountDescriptionTextTranslations() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTTranslation* GetUrlTranslation(int index) const = 0;
    virtual const IPTTranslation* GetHeaderTextTranslation(int index) const = 0;
    virtual const IPTTranslation* GetDescriptionTextTranslation(int index) const = 0;
};

class IPTBuyTicketInformation {
public:
    virtual ~IPTBuyTicketInformation() = default;
    virtual int Assign(const IPTBuyTicketInformation& other) = 0;
    virtual const IString& GetBuyTicketURL() const = 0;
    // The route parts the ticket covers.
    virtual const IList<int>& GetSolutionPartIndexes() const = 0;
};

class IPTInformationRoute {
public:
    virtual ~IPTInformationRoute() = default;
    virtual const IString& GetPTFare() const = 0;
    virtual uint16_t GetPTFrequency() const = 0;
    virtual bool GetPTRespectsAllConditions() const = 0;
    virtual int GetCountBuyTicketInformation() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTBuyTicketInformation* GetBuyTicketInformation(int index) const = 0;
};

// A stop of a public-transport route: empty texts, invalid times and false until the route has one.
class IPTInformationBase {
public:
    virtual ~IPTInformationBase() = default;
    virtual const IString& GetName() const = 0;
    virtual const IString& GetPlatformCode() const = 0;
    virtual const ITime& GetArrivalTime() const = 0;
    virtual const ITime& GetDepartureTime() const = 0;
    virtual bool GetHasWheelchairSupport() const = 0;
};

// A ride (or walk) of a public-transport route: the line, its operator, its times and alerts.
class IPTInformation : public IPTInformationBase {
public:
    virtual const IString& GetShortName() const = 0;
    virtual const IString& GetRouteUrl() const = 0;
    virtual const IString& GetAgencyName() const = 0;
    virtual const IString& GetAgencyPhone() const = 0;
    virtual const IString& GetAgencyUrl() const = 0;
    virtual const IString& GetAgencyFareUrl() const = 0;
    virtual const IString& GetLineFrom() const = 0;
    virtual const IString& GetLineTowards() const = 0;
    virtual int GetArrivalDelayInSeconds() const = 0;
    virtual int GetDepartureDelayInSeconds() const = 0;
    virtual bool GetHasBicycleSupport() const = 0;
    virtual bool GetStayOnSameTransit() const = 0;
    virtual int GetLineBlockID() const = 0;
    virtual Rgba GetLineColor() const = 0;
    virtual Rgba GetLineTextColor() const = 0;
    virtual ETransitType GetTransitType() const = 0;
    virtual ERealtimeStatus GetRealtimeStatus() const = 0;
    virtual int GetCountAlerts() const = 0;
    // Null for an index outside 0..count-1.
    virtual const IPTAlert* GetAlert(int index) const = 0;
    virtual bool IsSignificant() const = 0;
    // A walk between two stations of the ride's network.
    virtual bool IsStationWalk() const = 0;
};

} // namespace qor
