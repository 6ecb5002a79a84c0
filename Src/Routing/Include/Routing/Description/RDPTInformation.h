/*
 * Holds the data of a public-transport ride and of a stop as plain records behind read-only
 * interfaces. Filling code works on the concrete classes, whose fields are public, while readers
 * go through getters that hand back the fields unchanged, with no check or conversion. Texts of
 * service alerts are reached in steps: a ride lists its alerts, an alert lists its translations,
 * and both lists hold shared pointers. Reset exists only on the concrete classes and takes a
 * record back to its starting state for the next use. Nothing here locks, so a record must be
 * filled before another thread reads it.
 */
#pragma once
// Public-transport records: one ride (line, agency, timetable, delays, accessibility, colours,
// service alerts) held by a segment, and the stop at a guidance point. The code that fills them
// writes their fields directly.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

// One text in one language.
class IRDPTTranslation : public pzAlloc {
public:
    virtual ~IRDPTTranslation() = default;
    virtual const pz::StringA& GetText() const = 0;
    // A language code.
    virtual const pz::StringA& GetLanguage() const = 0;
};

class CRDPTTranslation : public IRDPTTranslation {
public:
    CRDPTTranslation() = default;
    CRDPTTranslation(const pz::StringA& text, const pz::StringA& language) : m_strText(text), m_strLanguage(language) {}
    const pz::StringA& GetText() const override { return m_strText; }
    const pz::StringA& GetLanguage() const override { return m_strLanguage; }
    // Not part of the interface, so code holding only an IRDPTTranslation cannot empty it. A
    // reference obtained earlier from GetText or GetLanguage names the same field and reads empty
    // afterwards.
    void Reset()
    {
        m_strText.Empty();
        m_strLanguage.Empty();
    }

    pz::StringA m_strText;
    pz::StringA m_strLanguage;
};

// The list is not keyed by language: a reader has to compare GetLanguage entry by entry, and
// nothing here stops two entries from having the same language.
typedef pz::vector<pz::shared_ptr<IRDPTTranslation>> TRDPTTranslations;

// One service alert.
class IRDPTAlert : public pzAlloc {
public:
    virtual ~IRDPTAlert() = default;
    virtual const TRDPTTranslations& GetUrlTranslations() const = 0;
    virtual const TRDPTTranslations& GetHeaderTextTranslations() const = 0;
    virtual const TRDPTTranslations& GetDescriptionTextTranslations() const = 0;
};

class CRDPTAlert : public IRDPTAlert {
public:
    const TRDPTTranslations& GetUrlTranslations() const override { return m_urlTranslations; }
    const TRDPTTranslations& GetHeaderTextTranslations() const override { return m_headerTextTranslations; }
    const TRDPTTranslations& GetDescriptionTextTranslations() const override
    {
        return m_descriptionTextTranslations;
    }
    // Releases this alert's shares of its translations.
    void Reset()
    {
        // Clearing drops one share per entry: a translation also held elsewhere lives on with its
        // text, one held only here is destroyed.
        m_urlTranslations.clear();
        m_headerTextTranslations.clear();
        m_descriptionTextTranslations.clear();
    }

    TRDPTTranslations m_urlTranslations;
    TRDPTTranslations m_headerTextTranslations;
    TRDPTTranslations m_descriptionTextTranslations;
};

// The stop at a guidance point. Times 0 are not set.
class IRDPTInformationBase {
public:
    virtual ~IRDPTInformationBase() = default;
    // UTF-8.
    virtual const pz::StringA& GetName() const = 0;
    virtual const pz::StringA& GetPlatformCode() const = 0;
    // Returned by value, unlike the texts, so a time already read does not change when the record
    // is reset or refilled.
    virtual pz::Time GetArrivalTime() const = 0;
    virtual pz::Time GetDepartureTime() const = 0;
    virtual bool GetHasWheelchairSupport() const = 0;
};

class CRDPTInformationBase : public IRDPTInformationBase {
public:
    const pz::StringA& GetName() const override { return m_strName; }
    const pz::StringA& GetPlatformCode() const override { return m_strPlatformCode; }
    pz::Time GetArrivalTime() const override { return m_arrivalTime; }
    pz::Time GetDepartureTime() const override { return m_departureTime; }
    bool GetHasWheelchairSupport() const override { return m_bHasWheelchairSupport; }
    void Reset();

    pz::StringA m_strName;
    // The 0 marks a time as not set, so a reader must test for it before showing or subtracting
    // the time; the getter passes it on as it is.
    pz::Time m_arrivalTime = pz::Time(int64(0));
    pz::Time m_departureTime = pz::Time(int64(0));
    bool m_bHasWheelchairSupport = false;
    pz::StringA m_strPlatformCode;
};

// Copying such a list copies the shares and not the alerts, so a change to one alert shows in
// every ride that lists it.
typedef pz::vector<pz::shared_ptr<IRDPTAlert>> TRDPTAlerts;

// A public-transport ride.
class IRDPTInformation : public IRDPTInformationBase {
public:
    // Transit types, the numbers of the public API.
    enum ETransitType : int32 {
        eTransitWalk = 0,
        eTransitBus = 1,
        eTransitUnderground = 2,
        eTransitRailway = 3,
        eTransitTram = 4,
        eTransitWater = 5,
        eTransitOther = 6,
        eTransitSharedBike = 7,
        eTransitSharedScooter = 8,
        eTransitSharedCar = 9,
        // Unknown has its own number because 0 already means walking: a type merely filled with
        // zero would read as a walk.
        eTransitUnknown = 10,
    };
    // Here too 0 is a real state, delayed, so a ride without realtime data has to carry 2
    // explicitly.
    enum ERealtimeStatus : int32 { eRealtimeDelayed = 0, eRealtimeOnTime = 1, eRealtimeNotAvailable = 2 };

    virtual const pz::StringA& GetShortName() const = 0;
    virtual const pz::StringA& GetAgencyName() const = 0;
    virtual const pz::StringA& GetAgencyPhone() const = 0;
    virtual const pz::StringA& GetAgencyUrl() const = 0;
    virtual const pz::StringA& GetAgencyFareUrl() const = 0;
    virtual const pz::StringA& GetLineFrom() const = 0;
    virtual const pz::StringA& GetLineTowards() const = 0;
    virtual const pz::StringA& GetRouteUrl() const = 0;
    // Seconds, unsigned as stored; the route widens them as signed.
    virtual uint16 GetArrivalDelayInSeconds() const = 0;
    // Read as signed 16 bits, a stored 90 stays 90, while 65476 becomes -60 (65476 - 65536).
    // Values from 32768 up turn negative, which leaves 32767 seconds, a little over nine hours, as
    // the longest positive delay.
    virtual uint16 GetDepartureDelayInSeconds() const = 0;
    virtual bool GetHasBicycleSupport() const = 0;
    virtual bool GetStayOnSameTransit() const = 0;
    // A plain number and not ETransitType: a value outside the enum is passed on unchanged, so a
    // switch over it needs a default case.
    virtual int32 GetTransitType() const = 0;
    virtual int32 GetRealtimeStatus() const = 0;
    virtual int32 GetLineBlockID() const = 0;
    virtual uint32 GetLineColor() const = 0;
    virtual uint32 GetLineTextColor() const = 0;
    virtual const TRDPTAlerts& GetAlerts() const = 0;
};

// Keeps its own copies of the stop's five fields: it is no CRDPTInformationBase.
class CRDPTInformation : public IRDPTInformation {
public:
    // Runs after the member initialisers below, so where the two differ the values of Reset win. A
    // changed default has to be changed in both places.
    CRDPTInformation() { Reset(); }

    const pz::StringA& GetName() const override { return m_strName; }
    const pz::StringA& GetPlatformCode() const override { return m_strPlatformCode; }
    pz::Time GetArrivalTime() const override { return m_arrivalTime; }
    pz::Time GetDepartureTime() const override { return m_departureTime; }
    bool GetHasWheelchairSupport() const override { return m_bHasWheelchairSupport; }
    const pz::StringA& GetShortName() const override { return m_strShortName; }
    const pz::StringA& GetAgencyName() const override { return m_strAgencyName; }
    const pz::StringA& GetAgencyPhone() const override { return m_strAgencyPhone; }
    const pz::StringA& GetAgencyUrl() const override { return m_strAgencyUrl; }
    const pz::StringA& GetAgencyFareUrl() const override { return m_strAgencyFareUrl; }
    const pz::StringA& GetLineFrom() const override { return m_strLineFrom; }
    const pz::StringA& GetLineTowards() const override { return m_strLineTowards; }
    const pz::StringA& GetRouteUrl() const override { return m_strRouteUrl; }
    uint16 GetArrivalDelayInSeconds() const override { return m_nArrivalDelayS; }
    uint16 GetDepartureDelayInSeconds() const override { return m_nDepartureDelayS; }
    bool GetHasBicycleSupport() const override { return m_bHasBicycleSupport; }
    bool GetStayOnSameTransit() const override { return m_bStayOnSameTransit; }
    int32 GetTransitType() const override { return m_nTransitType; }
    int32 GetRealtimeStatus() const override { return m_nRealtimeStatus; }
    int32 GetLineBlockID() const override { return m_nLineBlockID; }
    uint32 GetLineColor() const override { return m_nLineColor; }
    uint32 GetLineTextColor() const override { return m_nLineTextColor; }
    const TRDPTAlerts& GetAlerts() const override { return m_alerts; }
    // Texts emptied, times and delays 0, flags false, transit unknown, realtime not available,
    // white line, black text, no alerts.
    void Reset();

    pz::StringA m_strName;
    pz::StringA m_strShortName;
    pz::StringA m_strPlatformCode;
    pz::StringA m_strAgencyName;
    pz::StringA m_strAgencyPhone;
    pz::StringA m_strAgencyUrl;
    pz::StringA m_strAgencyFareUrl;
    pz::StringA m_strRouteUrl;
    pz::StringA m_strLineFrom;
    pz::StringA m_strLineTowards;
    pz::Time m_arrivalTime = pz::Time(int64(0));
    // Kept apart from the arrival time: neither getter adds one to the other, so a caller wanting
    // the delayed time has to combine them.
    uint16 m_nArrivalDelayS = 0;
    pz::Time m_departureTime = pz::Time(int64(0));
    uint16 m_nDepartureDelayS = 0;
    bool m_bHasWheelchairSupport = false;
    bool m_bHasBicycleSupport = false;
    bool m_bStayOnSameTransit = false;
    int32 m_nTransitType = eTransitUnknown;
    int32 m_nRealtimeStatus = eRealtimeNotAvailable;
    int32 m_nLineBlockID = 0;
    // The top byte is the opacity, FF in both colour defaults; a colour written with only its low
    // 24 bits would have opacity 0.
    uint32 m_nLineColor = 0xFFFFFFFFu;
    uint32 m_nLineTextColor = 0xFF000000u;
    TRDPTAlerts m_alerts;
};
