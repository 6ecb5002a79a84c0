#pragma once
// The road of a route link or of the road taken at a guidance point: names, class, region, drive
// side, surface, yes/no properties, restriction marks of the request, the speed the route assumes
// and the legal speed limit, which may depend on the weekday and the time of day.
#include <DBReader/LinkName.h>
#include <DBReader/LinkRoutingData.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class IRDRouteLinkAttributes {
public:
    // Road class 0..29 from the map's draw type; 28 raw-track pieces; 30 no class.
    enum EClass : uint32 { eClassNone = 30 };
    enum EDriveSide : uint32 { eDriveRight = 0, eDriveLeft = 1, eDriveNotSet = 2 };
    // Restriction marks for the current request.
    enum ERAFlags : uint16 {
        ERAAvoided = 0x01,        // a feature the request asks to avoid
        ERANoAccess = 0x02,       // closed to the transport mode
        ERARestrictedMode = 0x04, // restricted for the transport mode
        ERARestrictedFoot = 0x08, // as 0x04 where pedestrians are restricted too
        ERARouteBegin = 0x10,     // the restricted stretch lies at the route's beginning
        ERARouteEnd = 0x20,       // ... at its end
    };

    virtual ~IRDRouteLinkAttributes() = default;
    virtual EClass GetClass() const = 0;
    // In the map reader's name order.
    virtual const pz::vector<DBReader::TLinkName>& GetNames() const = 0;
    // Zero-terminated region code, up to 3 characters; empty when unknown.
    virtual const char* GetRegion() const = 0;
    virtual EDriveSide GetDriveSide() const = 0;
    // Each direction is a link of its own.
    virtual bool GetMultiply() const = 0;
    virtual bool GetMultiLane() const = 0;
    virtual bool GetRamp() const = 0;
    virtual bool GetTunnel() const = 0;
    virtual bool GetBridge() const = 0;
    virtual bool GetTollway() const = 0;
    virtual bool GetOneWay() const = 0;
    // Part of a roundabout.
    virtual bool GetCircular() const = 0;
    // The link is joined to the next one (the two count as one road piece).
    virtual bool GetJoinedLink() const = 0;
    virtual bool GetPartOfIntersection() const = 0;
    // The calculation link marks restricted access.
    virtual bool GetRestrictedAccess() const = 0;
    // Any of the marks f is set.
    virtual bool IsRestrictedAccess(ERAFlags f) const = 0;
    // No U-turn in the driving direction.
    virtual bool GetNoUturn() const = 0;
    // m/s.
    virtual double GetSpeedMS() const = 0;
    // m/s at the date-time (year 0: not set, the fallback); -1.0 when none is known.
    virtual double GetSpeedLimitMS(const pz::Time::PDateTime& when) const = 0;
    // 5 (with an assertion) for a class outside the table.
    virtual uint8 GetMapDrawTypeFromClass() const = 0;
    // The map's surface code; 255 not set.
    virtual uint32 GetSurfaceType() const = 0;
};

class CRDRouteLinkAttributes : public IRDRouteLinkAttributes {
public:
    // One entry of the conditional speed table: day mask (0 every day; bit 0 Monday .. bit 6
    // Sunday), a window of minutes of the day (an end at or before the start wraps midnight) and
    // the speed in 1/100 m/s.
    struct TConditionalSpeed {
        uint32 m_nDayMask : 8;
        uint32 m_nStart : 11;
        uint32 m_nEnd : 11;
        int16 m_nSpeed;
    };

    CRDRouteLinkAttributes();
    // Copies as operator= does (a conditional limit becomes its fallback), the surface type too.
    CRDRouteLinkAttributes(const CRDRouteLinkAttributes& other);
    ~CRDRouteLinkAttributes() override;
    CRDRouteLinkAttributes& operator=(const CRDRouteLinkAttributes& other);
    // Through other's accessors; the surface type and marks 0x01, 0x10, 0x20 are not copied, and
    // the limit is other's at an unset date-time (a plain limit).
    CRDRouteLinkAttributes& operator=(const IRDRouteLinkAttributes& other);

    EClass GetClass() const override { return m_eClass; }
    const pz::vector<DBReader::TLinkName>& GetNames() const override { return m_names; }
    const char* GetRegion() const override { return m_region.GetPtr(); }
    EDriveSide GetDriveSide() const override { return m_eDriveSide; }
    bool GetMultiply() const override { return m_bMultiply; }
    bool GetMultiLane() const override { return m_bMultiLane; }
    bool GetRamp() const override { return m_bRamp; }
    bool GetTunnel() const override { return m_bTunnel; }
    bool GetBridge() const override { return m_bBridge; }
    bool GetTollway() const override { return m_bTollway; }
    bool GetOneWay() const override { return m_bOneWay; }
    bool GetCircular() const override { return m_bCircular; }
    bool GetJoinedLink() const override { return m_bJoinedLink; }
    bool GetPartOfIntersection() const override { return m_bPartOfIntersection; }
    bool GetRestrictedAccess() const override { return m_bRestrictedAccess; }
    bool IsRestrictedAccess(ERAFlags f) const override { return (m_nRestrictedAccess & f) != 0; }
    bool GetNoUturn() const override { return m_bNoUturn; }
    double GetSpeedMS() const override { return m_dSpeedMS; }
    double GetSpeedLimitMS(const pz::Time::PDateTime& when) const override;
    uint8 GetMapDrawTypeFromClass() const override;
    uint32 GetSurfaceType() const override { return m_nSurfaceType; }

    // The plain limit speedMS, or with count conditions the table: speedMS as its fallback, then
    // the conditions in order. A table that cannot grow keeps the entries it took.
    void SetSpeedLimitMS(double speedMS, const DBReader::TLinkConditionalSpeeds* conditions, uint32 count);
    // Draw types 0..27, 100 and 101 give their class; any other value asserts and leaves 30.
    void SetClassFromLegacy(uint8 drawType);
    void Reset();
    // The conditional table while there is one (entry 0 the fallback); null otherwise.
    const pz::vector<TConditionalSpeed>* GetConditionalSpeeds() const;

    double m_dSpeedMS = 0.0;

private:
    struct TConditionalTable;
    // The plain limit in m/s (-1.0 none), or while m_bConditional the owned table.
    union {
        double m_dSpeedLimitMS;
        TConditionalTable* m_pConditional;
    };

public:
    pz::vector<DBReader::TLinkName> m_names;
    pz::TextA<4> m_region;
    uint16 m_nRestrictedAccess = 0;
    EClass m_eClass = eClassNone;
    EDriveSide m_eDriveSide = eDriveNotSet;
    uint32 m_nSurfaceType = 255;
    uint32 m_bMultiply : 1;
    uint32 m_bMultiLane : 1;
    uint32 m_bRamp : 1;
    uint32 m_bTunnel : 1;
    uint32 m_bBridge : 1;
    uint32 m_bTollway : 1;
    uint32 m_bOneWay : 1;
    uint32 m_bCircular : 1;
    uint32 m_bJoinedLink : 1;
    uint32 m_bPartOfIntersection : 1;
    uint32 m_bRestrictedAccess : 1;
    uint32 m_bNoUturn : 1;

private:
    uint32 m_bConditional : 1;

    void FreeConditional();
};
