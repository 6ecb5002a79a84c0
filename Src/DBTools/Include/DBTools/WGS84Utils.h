#pragma once
// A flat local plane in half-metre units (local pixels) over map units of 1/3,200,000 degree:
// latitude scaled by a fixed factor, longitude also by the cosine of one reference latitude.
// The forward transforms and local distances are 64-bit fixed point (28 fraction bits) so that
// per-point work needs no trigonometry; whole-globe distances use the WGS84 functions of pz::Math.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>

class CWGS84Utils {
public:
    // Local pixels per degree of latitude (111,229 m per degree, two pixels per metre).
    static constexpr double kPixelsPerDegree = 222458.0;
    // Local pixels per map unit of latitude, and that in 2^28 fixed point.
    static constexpr double kPixelsPerUnit = kPixelsPerDegree / 3200000.0;
    static constexpr double kFixedOne = 268435456.0;
    static constexpr double kFixedScale = kPixelsPerUnit * kFixedOne;
    // kFixedScale rounded: the integer latitude factor.
    static constexpr long long kLatitudeFactor = 18661130;
    static constexpr double kDefaultCosine = 0.5735;
    static constexpr int kDefaultFactor = 10702158;
    // Above about 70.1 degrees the cosine is held here.
    static constexpr double kCosineFloor = 0.34;
    static constexpr int kFloorFactor = 6344784;

    CWGS84Utils() = default;

    // latitude in map units; INT_MAX takes cosine as the reference (when positive, with no floor)
    // or the default cosine. Always true.
    bool Init(int latitude, double cosine);

    pz::Vec2<int> TransformWGS84ToPixel(pz::Vec2<int> p) const;
    pz::Vec2<double> TransformWGS84ToPixel(pz::Vec2<double> p) const;
    pz::Vec2<double> TransformPixelToWGS84(pz::Vec2<double> p) const;
    pz::Vec2<int> TransformPixelToWGS84(pz::Vec2<int> p) const;
    // Both corners transformed; out covers them.
    void TransformWGS84ToPixel(const pz::Envelope<int>& in, pz::Envelope<int>& out) const;
    void TransformPixelToWGS84(const pz::Envelope<int>& in, pz::Envelope<int>& out) const;

    // Bearing on the local plane in [0, 360), 0 north, 90 east; equal points give 0.
    double GetArc(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const;
    // p moved by metres on the local plane.
    pz::Vec2<int> Translate(const pz::Vec2<int>& p, int eastMeters, int northMeters) const;
    // Metres spanned by units map units at p along one axis, and back.
    unsigned int TransformWGS84ToMeter(const pz::Vec2<int>& p, unsigned int units, bool xAxis) const;
    unsigned int TransformMeterToWGS84(const pz::Vec2<int>& p, unsigned int meters, bool xAxis) const;

    // Flat distance in whole metres at the two points' mean latitude, and its square.
    static unsigned int GetDistMFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b);
    static long GetSquareDistMFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b);
    // The same for points already in local pixels.
    static unsigned int GetDistMFromPixel(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    static long GetSquareDistMFromPixel(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // WGS84 ellipsoid distance, truncated to metres.
    static unsigned int GetGlobalDistMWGS84(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // Spherical law of cosines, metres.
    static double EarthDistFromWGS(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
    // The terms of that distance that one point alone gives: measuring from many points to one,
    // its sine and cosine are taken once (the distance is the same to the last bit).
    struct TEarthPoint {
        double sinLat = 0.0;
        double cosLat = 1.0;
        double lon = 0.0;
    };
    static TEarthPoint EarthPointFromWGS(const pz::Vec2<int>& p);
    static double EarthDistFromWGS(const pz::Vec2<int>& a, const TEarthPoint& b);
    // WGS84 bearing from a to b, degrees clockwise from north.
    static double GetAngleFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b);
    // Area of a closed ring (last point repeating the first) in squares of 1/100,000 degree of
    // latitude, for ranking; 0 for an open or too short ring.
    static long GetAreaMWGS84(const pz::Vec2<int>* points, int count);
    // The rectangle reaching the half sizes in metres around centre, at centre's own latitude.
    static pz::Envelope<int> GetWGSRectangle(pz::Vec2<int> centre, unsigned int halfWidthMeters,
                                             unsigned int halfHeightMeters);
    static double GetDefArcCosMedian() { return kDefaultCosine; }

    double GetCosine() const { return m_Cosine; }
    int GetLongitudeFactor() const { return m_LongitudeFactor; }

private:
    double m_PixelsPerDegree = 0.0;
    double m_FixedOne = 0.0;
    double m_FixedScale = 0.0;
    double m_FixedHalf = 0.0;
    double m_Cosine = 1.0;
    int m_LongitudeFactor = 0;
};
