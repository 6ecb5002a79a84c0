#pragma once
// The instruction of a guidance point: its direction (0..25, 26 none), the extension carried from
// online replies, and the roundabout exit to take. 22 and 23 leave a waypoint (the start, an
// intermediate one), 24 and 25 arrive at one (an intermediate one, the destination).
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class CDBTools;

class IRDGuidanceDirection {
public:
    enum EDirection : uint32 {
        EDUTurnLeft = 0,
        EDLeftLeft = 1, // left, then immediately left
        EDSharpLeft = 2,
        EDLeft = 3,
        EDLeftRight = 4, // left, then immediately right
        EDHalfLeft = 5,
        EDBearLeft = 6,
        EDStraight = 7,
        EDBearRight = 8,
        EDHalfRight = 9,
        EDRight = 10,
        EDRightLeft = 11,
        EDSharpRight = 12,
        EDRightRight = 13,
        EDUTurnRight = 14,
        EDRoundaboutExit = 15,
        EDRoundaboutLeft = 16,
        EDRoundaboutRight = 17,
        EDExitLeft = 18,
        EDExitRight = 19,
        EDFerry = 20,
        EDCarTrain = 21,
        EDDeparture = 22,         // from the start of the route
        EDDepartureWaypoint = 23, // from an intermediate waypoint
        EDArrivalWaypoint = 24,   // at an intermediate waypoint
        EDArrival = 25,           // at the destination
        EDNone = 26,              // a guidance point without instruction
        eDirectionNone = EDNone,
    };
    // Whose side a direction turns to.
    enum ESense : uint32 { eSenseLeft = 0, eSenseRight = 1, eSenseNone = 2 };
    // The text ids of the waypoint directions, which everything reading a path segment's kind
    // takes from here: leaving a waypoint (22, 23) and arriving at one (24, 25).
    static constexpr uint32 kDepartureLegacy = 0xC6D9E12E;
    static constexpr uint32 kArrivalLegacy = 0x066A21B6;

    virtual ~IRDGuidanceDirection() = default;
    virtual EDirection GetDirection() const = 0;
    // The id of the direction's translated text; 0xEBAFF84B (an empty text, with an assertion)
    // beyond 25.
    virtual uint32 GetDirectionLegacy() const = 0;
    // The double turns 1 and 13 count as neither side.
    virtual ESense GetDirectionSense() const = 0;
    virtual uint32 GetExtension() const = 0;
    virtual uint32 GetRoundaboutExit() const = 0;
    virtual bool IsDeparture() const = 0;
    virtual bool IsDestination() const = 0;
    virtual bool IsWaypoint() const = 0;
};

class CRDGuidanceDirection : public IRDGuidanceDirection {
public:
    EDirection GetDirection() const override { return m_eDirection; }
    uint32 GetDirectionLegacy() const override;
    ESense GetDirectionSense() const override;
    uint32 GetExtension() const override { return m_nExtension; }
    uint32 GetRoundaboutExit() const override { return m_nRoundaboutExit; }
    bool IsDeparture() const override { return GetDirection() == EDDeparture || GetDirection() == EDDepartureWaypoint; }
    bool IsDestination() const override { return GetDirection() == EDArrivalWaypoint || GetDirection() == EDArrival; }
    bool IsWaypoint() const override { return IsDeparture() || IsDestination(); }
    // name becomes the direction's short text from the map tools' translations, first letter
    // upper-cased and trailing dots cut; beyond 25 name keeps what it held. An empty result
    // asserts. The drive side is not used.
    void GetShortName(pz::StringW& name, CDBTools* tools, uint32 driveSide) const;

    EDirection m_eDirection = EDNone;
    // Carried as received from online replies.
    uint32 m_nExtension = 19;
    uint32 m_nRoundaboutExit = 0;
};
