#pragma once
// pz::OrthoMappingi: the orthographic view of the globe from far above a geographic centre, as a
// disc of pixels, in 16.16 fixed point with the integer trigonometry of pz::Trigi. MapP projects a
// geographic point to a pixel offset from the disc's centre, IMapP takes a pixel offset back.
//
// Geographic points are (longitude, latitude) in units of 1/unitsPerDegree degree; pixel offsets
// are relative to the disc's centre with y north unless flipped. Degrees become fixed-point radians
// by 1144 per degree, so points exactly 90 degrees from the centre fall just beyond the rim.
//
// Row protocol: a caller walking the disc row by row sets precisionState to 1 before the first
// pixel of a row; that IMapP takes the floating-point formulas (state becomes 2), the following
// ones the fixed-point formulas, falling back to the floating-point ones where the longitude jumps
// by more than 9000000 units from the previous pixel's (across the antimeridian, near the poles).
// State 0 never takes the floating-point formulas. IMapP changes the state: one thread at a time.
//
// Results left open by the design:
// - unitsPerDegree <= 0: MapP and IMapP answer false and change nothing.
// - A negative radius counts as 0 (only the centre pixel maps back).
// - Discs of radius above 32767 pixels would overflow the 64-bit fixed-point products of IMapP, so
//   its fixed-point path maps them with the floating-point formulas (and still clamps the latitude).
// - The pixel's squared distance is formed in 64 bits: far pixels never wrap into the disc.
// - Fixed-point latitudes, the centre pixel's included, stay within [minLat, maxLat]; those of the
//   floating-point formulas within +-90 degrees.
#include <Platform/Math/Vectors/Vector2.h>

namespace pz {

class OrthoMappingi {
public:
    OrthoMappingi(bool bFlipX, bool bFlipY, int unitsPerDegree);

    // Sets the disc and the geographic centre (longitude clamped to +-180 degrees, latitude to
    // +-90); may run again at any time to move the view. Leaves precisionState alone.
    void Initialize(const Vec2<int>& center, int radius, const Vec2<int>& geoCenter);

    // The pixel offset of geo; false (pixel unchanged) on the hidden hemisphere. A point exactly
    // on the rim is visible.
    bool MapP(const Vec2<int>& geo, Vec2<int>& pixel) const;
    // The geographic point under a pixel offset; false (geo unchanged) outside the disc. The
    // longitude is not wrapped into +-180 degrees.
    bool IMapP(const Vec2<int>& pixel, Vec2<int>& geo) const;

    // The members are set by the constructor and Initialize; users read center and radius and
    // write precisionState.
    Vec2<int> center;
    int radius;
    bool bFlipX, bFlipY;
    int unitsPerDegree;
    int lon0, lat0; // 16.16 radians
    int sinLat0, cosLat0;
    int radiusSq; // saturated at the int range
    bool bNorthPole, bSouthPole;
    int minLat, maxLat; // the fixed-point path clamps latitudes into [minLat, maxLat]
    mutable int precisionState; // 0 fixed point only, 1 next call precise, 2 watching for jumps

    // The floating-point set, for the precise path.
    Vec2<int> centerF;
    int radiusF;
    bool bFlipXF, bFlipYF;
    float unitsPerDegreeF;
    float lon0F, lat0F; // radians
    float sinLat0F, cosLat0F;
    int radiusSqF;
    bool bNorthPoleF, bSouthPoleF;

    mutable int lastLongitude; // the previous result's longitude in state 2

private:
    // The floating-point formulas without the state changes; false outside the disc.
    bool PreciseGeo(const Vec2<int>& pixel, Vec2<int>& geo) const;
    bool IMapPrecise(const Vec2<int>& pixel, Vec2<int>& geo) const;
};

} // namespace pz
