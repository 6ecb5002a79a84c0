#pragma once
// The terrain profile of a calculated route: its elevation figures, elevation samples for a
// chart, and the route split into climb, surface, road-type and steepness sections. The profile
// is borrowed from its route and lives as long as the route does. Distances are metres from the
// route's start. The operations answer "no profile" here (-1, -14 for the section lists, zeros);
// the route object implements them.
#include <API/List.h>

#include <cstdint>

namespace qor {

enum class EClimbGrade : int32_t {
    CategoryHC = 0,
    Category1 = 1,
    Category2 = 2,
    Category3 = 3,
    Category4 = 4,
};

enum class ESurfaceType : int32_t {
    Asphalt = 0,
    Paved = 1,
    Unpaved = 2,
    Unknown = 3,
};

enum class ERoadType : int32_t {
    Motorways = 0,
    StateRoad = 1,
    Road = 2,
    Street = 3,
    Cycleway = 4,
    Path = 5,
    SingleTrack = 6,
};

// A climb from startDistance to endDistance of average grade slope (percent).
struct ClimbSection {
    int32_t startDistance = 0;
    int32_t endDistance = 0;
    float slope = 0.0f;
    EClimbGrade grade = EClimbGrade::CategoryHC;
};

// Surface, road-type and steepness sections run from their start to the next section's start,
// the last one to the route's end.
struct SurfaceSection {
    int32_t startDistance = 0;
    ESurfaceType type = ESurfaceType::Asphalt;
};

struct RoadTypeSection {
    int32_t startDistance = 0;
    ERoadType type = ERoadType::Motorways;
};

// category: the index of the steepness class among the caller's class boundaries.
struct SteepSection {
    int32_t startDistance = 0;
    int32_t category = 0;
};

class IRouteTerrainProfile {
public:
    virtual ~IRouteTerrainProfile() = default;
    // Metres.
    virtual float GetMinElevation() const { return 0.0f; }
    virtual float GetMaxElevation() const { return 0.0f; }
    // Where the extremes lie.
    virtual int GetMinElevationDistance() const { return 0; }
    virtual int GetMaxElevationDistance() const { return 0; }
    // Over the whole route.
    virtual float GetTotalUp() const { return 0.0f; }
    virtual float GetTotalDown() const { return 0.0f; }
    // Between two distances: 0; -1 without a profile, -15 when to < from, from < 0 or to is past
    // the route's end (out untouched).
    virtual int GetTotalUp(int from, int to, float& up) const { return (void)from, (void)to, (void)up, -1; }
    virtual int GetTotalDown(int from, int to, float& down) const { return (void)from, (void)to, (void)down, -1; }
    // count elevations evenly spread over the whole route (or from..to) appended to samples, their
    // spacing in step; errors as above.
    virtual int GetElevationSamples(int count, IList<float>& samples, float& step) const
    {
        return (void)count, (void)samples, (void)step, -1;
    }
    virtual int GetElevationSamples(int count, int from, int to, IList<float>& samples, float& step) const
    {
        return (void)count, (void)from, (void)to, (void)samples, (void)step, -1;
    }
    // 0; -1 without a profile, -12 for a distance off the route.
    virtual int GetElevation(int distance, float& elevation) const { return (void)distance, (void)elevation, -1; }
    // A new list owned by the caller and 0; null and -14 when none can be made.
    virtual int GetClimbSections(IList<ClimbSection>*& sections) const { return sections = nullptr, -14; }
    virtual int GetSurfaceSections(IList<SurfaceSection>*& sections) const { return sections = nullptr, -14; }
    virtual int GetRoadTypeSections(IList<RoadTypeSection>*& sections) const { return sections = nullptr, -14; }
    // categories: the ascending slope boundaries (percent) of the classes.
    virtual int GetSteepSections(const IList<float>& categories, IList<SteepSection>*& sections) const
    {
        return (void)categories, sections = nullptr, -14;
    }
};

} // namespace qor
