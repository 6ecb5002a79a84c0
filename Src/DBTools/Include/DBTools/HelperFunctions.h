#pragma once
// Point and polyline helpers of the map data tools on engine map coordinates (1/3,200,000
// degree): the nearest point of a segment, a bearing, the position of a point along a polyline
// and the point at a percentage or a distance in metres along it. Stateless; the WGS84 utilities
// handed in are only read.
//
// And the texts: distances in the user's unit system (with the rounding of spoken navigation and
// the unit kind its phrasing needs), durations, coordinates, street names of the location index,
// bit counts. Unit words are translated strings of the toolbox's reader.
#include <DBTools/WGS84Utils.h>

#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CDBTools;

class CHelperFunctions {
public:
    enum q47UnitSystem : int32 {
        eMetric = 0, // also every value other than 1 and 2
        eImperialUK = 1, // yards and miles
        eImperialUS = 2, // feet and miles
    };
    // What a distance text names, for the phrasing of spoken navigation; 0 outside it.
    enum q47UnitType : int32 {
        eUnitNone = 0,        // display texts; feet in navigation
        eUnitYard = 1,        // rounded value at most 1
        eUnitYards = 2,
        eUnitMileAbout = 3,   // 0.95 < miles < 1.05
        eUnitMiles = 4,
        eUnitMetreFew = 5,    // 0 or 1 m
        eUnitMetres = 6,
        eUnitKilometre = 7,   // below 1.05 km
        eUnitKilometres = 8,
    };

    CHelperFunctions() {}
    ~CHelperFunctions() {}

    // The distance text in the unit system and its unit type; navigation rounds as spoken. The
    // unit word comes from pUIString's reader; without it the number stands alone (display texts
    // report that).
    static q47UnitType _GetDistText(pz::StringW& text, uint32 meters, q47UnitSystem system, CDBTools* pUIString,
                                    bool bForNavigation, pz::TLanguageCode language);
    static q47UnitType _GetDistText(pz::StringWS& text, uint32 meters, q47UnitSystem system, CDBTools* pUIString,
                                    bool bForNavigation, pz::TLanguageCode language);
    // value with group separators, then the unit word.
    static void FormatDist_Int32(pz::StringW& text, uint32 value, CDBTools* pUIString, uint32 unitId,
                                 pz::TLanguageCode language);
    static void FormatDist_Int32(pz::StringWS& text, uint32 value, CDBTools* pUIString, uint32 unitId,
                                 pz::TLanguageCode language);
    // The number of GetDistText_Double, then the unit word; unitFormat is not used.
    static void FormatDist_Double(pz::StringW& text, double value, char16_t const* numberFormat,
                                  char16_t const* unitFormat, CDBTools* pUIString, uint32 unitId, bool oneDecimal,
                                  pz::TLanguageCode language);
    static void FormatDist_Double(pz::StringWS& text, double value, char16_t const* numberFormat,
                                  char16_t const* unitFormat, CDBTools* pUIString, uint32 unitId, bool oneDecimal,
                                  pz::TLanguageCode language);
    // value with "%d" in language, then group separators.
    static void GetDistText_Int32(pz::StringW& text, uint32 value, pz::TLanguageCode language);
    // value with numberFormat in language, with the system's decimal and group separators.
    static void GetDistText_Double(pz::StringW& text, double value, char16_t const* numberFormat, bool oneDecimal,
                                   pz::TLanguageCode language);
    // "1 h 2 min", "0 min 45 s"; empty for 0. The words come from pUIString's reader.
    static void _GetTimeText(pz::StringW& text, uint32 seconds, CDBTools* pUIString, pz::TLanguageCode language);
    // "-13.50 W  52.25 N": longitude, then latitude, in degrees.
    static void WgsToText(pz::Vec2<int> const& position, pz::StringW& text);
    // Strips the numeric prefix the location index puts before street names ("12,3,Main Street").
    static void _ProcessStreetName(pz::StringWBase& name);
    static uint8 CountBits(uint64 bits);

    // The distance from point to its nearest point foot of segment ab; footToA, footToB and the
    // segment's length in map units.
    static int _DistPointToLine(pz::Vec2<int> point, pz::Vec2<int> a, pz::Vec2<int> b, pz::Vec2<int>& foot, int& footToA,
                                int& footToB, int& length);
    // Bearing from a to b on map coordinates in degrees, 0 north (growing y), 90 east: in
    // (-180, 180], or [0, 360) with positive; equal points 0.
    static double _CalcArc(pz::Vec2<int> a, pz::Vec2<int> b, bool positive);
    // Where point, taken to lie on segment (points segment and segment + 1), lies along the whole
    // polyline as a fraction of its length; segmentRatio gets the fraction along the segment.
    // 0 for an empty polyline or a segment beyond its points.
    static double _CalcLineRatio(pz::Vec2<int>* points, uint32 count, pz::Vec2<int> point, uint32 segment,
                                 float& segmentRatio);
    // The point at percent (0..100) of the polyline's length measured on utils' plane, and the
    // segment it lies on (never below 0); (0, 0) and segment 0 for no points. Instances for
    // pz::vector and pz::deque.
    template <class TPoints>
    static pz::Vec2<int> _GetPointFromPercent(CWGS84Utils* utils, TPoints const& points, double percent, int& segment);
    static pz::Vec2<int> _GetPointFromPercent(CWGS84Utils* utils, pz::Vec2<int> const* points, int count, double percent,
                                              int& segment);
    // The point meters along the polyline from its start, or from its end with fromEnd, and its
    // segment (never below 0); (0, 0) and segment 0 for no points. utils is not used.
    static pz::Vec2<int> _GetPointFromDistanceMeters(CWGS84Utils* utils, pz::Vec2<int> const* points, int count, int meters,
                                                     int& segment, bool fromEnd);
};
