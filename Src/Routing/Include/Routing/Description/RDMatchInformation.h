#pragma once
// Where a point fell on a route link: the projected point, its distance from the given position,
// distance, time and share from the link's start, the matched segment and its bearings. One
// record per thread serves every route link; each match resets it first.
#include <Platform/Types.h>
#include <Routing/Module/Coordinate.h>

#include <new>

class IRDMatchInformation {
public:
    virtual ~IRDMatchInformation() = default;
    // At least one requested value was stored.
    virtual bool IsValid() const = 0;
    virtual const CCoordinate& GetProjectedCoordinate() const = 0;
    virtual double GetProjectedDistanceM() const = 0;
    virtual double GetPartialDistanceM() const = 0;
    virtual double GetPartialTimeS() const = 0;
    // Degrees in [0, 360), with and against the link's direction.
    virtual double GetForwardAngle() const = 0;
    virtual double GetReverseAngle() const = 0;
    virtual uint32 GetSegment() const = 0;
    // Of the link's distance, at most 1.
    virtual double GetRatio() const = 0;
};

class CRDMatchInformation : public IRDMatchInformation {
public:
    bool IsValid() const override { return m_bValid; }
    const CCoordinate& GetProjectedCoordinate() const override { return m_projectedCoordinate; }
    double GetProjectedDistanceM() const override { return m_dProjectedDistanceM; }
    double GetPartialDistanceM() const override { return m_dPartialDistanceM; }
    double GetPartialTimeS() const override { return m_dPartialTimeS; }
    double GetForwardAngle() const override { return m_dForwardAngle; }
    double GetReverseAngle() const override { return m_dReverseAngle; }
    uint32 GetSegment() const override { return m_nSegment; }
    double GetRatio() const override { return m_dRatio; }
    // All numbers 0, the coordinate as made (no altitude, nothing set), not valid.
    void Reset()
    {
        // A coordinate's assignments only add flags: it is made anew.
        m_projectedCoordinate.~CCoordinate();
        ::new (static_cast<void*>(&m_projectedCoordinate)) CCoordinate();
        m_dProjectedDistanceM = m_dPartialDistanceM = m_dPartialTimeS = 0.0;
        m_dForwardAngle = m_dReverseAngle = m_dRatio = 0.0;
        m_nSegment = m_nFlags = 0;
        m_bValid = false;
    }

    CCoordinate m_projectedCoordinate;
    double m_dProjectedDistanceM = 0.0;
    double m_dPartialDistanceM = 0.0;
    double m_dPartialTimeS = 0.0;
    double m_dForwardAngle = 0.0;
    double m_dReverseAngle = 0.0;
    double m_dRatio = 0.0;
    uint32 m_nSegment = 0;
    // The request flags of the last match.
    uint32 m_nFlags = 0;
    bool m_bValid = false;
};
