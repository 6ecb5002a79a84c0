/*
 * Builds the default routing parameters for all transport modes and shares one object among its
 * users. Shared hands out the living object, found through a weak pointer, or constructs a new
 * one, which is published only after IsComplete has found every list full. The constructor fills
 * the tables through the Fill helpers, most of which take their values by position. s_defLock
 * guards the weak pointer, both when it is read or set and when the deleter clears it.
 */
#include <Routing/Dijkstra/DefRoutingParams.h>

std::recursive_mutex CDefRoutingParams::s_defLock;
pz::weak_ptr<CDefRoutingParams> CDefRoutingParams::_DefRoutingParams;

namespace {

// Appends, so out has to be empty at the start. A refused append shows only in the final size,
// which is what IsComplete compares.
void Assign(pz::vector<float>& out, std::initializer_list<float> values)
{
    out.reserve(values.size());
    for (float v : values)
        out.push_back(v);
}

// Every list got all its rows: a heap that refused one of them would leave defaults that read as
// valid with rows missing.
bool IsComplete(const IRoutingParameters& p)
{
    // 15 is the number of rows in FillClimb's table. The counts in this function must change along
    // with the lists they describe, otherwise Shared returns an empty pointer.
    for (const IRoutingParameters::TClimbCategParams* climb :
         {&p.GetCarParams().m_climb, &p.GetBikeParams().m_climb, &p.GetPedestrianParams().m_climb})
        if (climb->m_criteria.size() != 15)
            return false;
    // The slope tables pair up by position: slope 0 is the seventh entry, as are its speed factor
    // 1 and its penalty 0.05. Unequal lengths would break that pairing.
    const IRoutingParameters::TBikeParams& bike = p.GetBikeParams();
    if (bike.m_slopes.size() != 16 || bike.m_slopeSpeedFactors.size() != 16 || bike.m_slopeHillPenalties.size() != 16)
        return false;
    const IRoutingParameters::TPedestrianParams& walk = p.GetPedestrianParams();
    if (walk.m_slopes.size() != 20 || walk.m_slopeSpeedFactors.size() != 20)
        return false;
    // Walks the profile ids as consecutive numbers, so a new profile is checked only if its id
    // lies between these two.
    for (unsigned id = CDefRoutingParams::eBikeRoad; id <= CDefRoutingParams::eBikeMountain; ++id) {
        const IRoutingParameters::TBikeProfileParams& profile = p.GetBikeProfileParams(id);
        if (profile.m_surfaceSpeedFactors.size() != 8 || profile.m_rollingResistance.size() != 9)
            return false;
    }
    return true;
}

} // namespace

pz::shared_ptr<CDefRoutingParams> CDefRoutingParams::Shared()
{
    // Held during lookup, construction and publishing, so two first callers cannot each make an
    // object.
    std::lock_guard<std::recursive_mutex> lock(s_defLock);
    pz::shared_ptr<CDefRoutingParams> params = _DefRoutingParams.lock();
    if (!params) {
        // A block of its own, and the weak reference dropped with the last owner: a block shared
        // with the counts would stay on the platform heap for as long as the reference does. The
        // lock is recursive for that release, which may happen here.
        CDefRoutingParams* made = new CDefRoutingParams();
        if (!made)
            return params;
        // The count is already zero when the deleter runs, so lock() on the weak pointer yields
        // nothing and another thread may build a new object at the same time.
        params = pz::shared_ptr<CDefRoutingParams>(made, [](CDefRoutingParams* p) {
            delete p;
            std::lock_guard<std::recursive_mutex> forget(s_defLock);
            // Not a newer object made meanwhile.
            if (_DefRoutingParams.expired())
                _DefRoutingParams.reset();
        });
        // Dropping the incomplete object runs the deleter at once, on this thread and with
        // s_defLock already held; a plain mutex would deadlock here.
        if (params && !IsComplete(*params))
            params.reset();
        if (params)
            _DefRoutingParams = params;
    }
    return params;
}

// The modes share this table and differ only in minVariation: 10 for car, 8 for bike, 5 for
// pedestrian. The profile's climb search takes the first row that fits, so the order matters: 4000
// m at 6 % meets {4000, 4, 3} before {2000, 6, 4} and gets category 3.
void CDefRoutingParams::FillClimb(TClimbCategParams& climb, float minVariation)
{
    // (minimum length m, minimum grade %, category), category 0 first, within one as listed.
    static const TClimbCategParams::TCriterion kCriteria[] = {
        {15000, 8, 0}, {20000, 3, 0}, {5000, 12, 0},                //
        {10000, 6, 1}, {5000, 8, 1},  {3000, 14, 1},                //
        {10000, 3, 2}, {5000, 5, 2},  {1000, 14, 2},                //
        {4000, 4, 3},  {3000, 6, 3},  {2000, 8, 3},  {1000, 12, 3}, //
        {4000, 3, 4},  {2000, 6, 4},
    };
    for (const TClimbCategParams::TCriterion& c : kCriteria)
        climb.m_criteria.push_back(c);
    // The climb search also uses this length as the limit a climb must exceed and as the longest
    // gap it bridges between two climbs.
    climb.m_windowLengthM = 500;
    climb.m_minGradePercent = 3;
    climb.m_minVariation = minVariation;
}

// Values go to the fields in the order of the pointer array, not by name. There must be no more
// than six; with fewer, the remaining fields keep what they had. For the car, 10800 becomes
// m_maxPlateauCostSec and 500 m_maxRouteLengthKm.
void CDefRoutingParams::FillLimits(TAlternativeLimits& limits, std::initializer_list<uint32> values)
{
    uint32* fields[] = {&limits.m_maxPlateauCostSec,  &limits.m_maxUniqueLengthM, &limits.m_maxCostIncreaseSec,
                        &limits.m_fastestCostDiffSec, &limits.m_shortestCostDiffM, &limits.m_maxRouteLengthKm};
    uint32** field = fields;
    for (uint32 v : values)
        **field++ = v;
}

void CDefRoutingParams::FillProfile(TBikeProfileParams& profile, uint32 speedKmh, float massKg,
                                    std::initializer_list<float> surfaceFactors, uint32 tuning,
                                    std::initializer_list<float> factors)
{
    profile.m_defaultSpeedKmh = speedKmh;
    profile.m_bikeMassKg = massKg;
    Assign(profile.m_surfaceSpeedFactors, surfaceFactors);
    Assign(profile.m_rollingResistance, {0.003f, 0.003f, 0.0043f, 0.0043f, 0.0079f, 0.0079f, 0.0117f, 0.0285f, 0.0285f});
    profile.m_onlineTuningValue = tuning;
    // Read by index, so the list needs at least five values. The last one belongs to class 3;
    // class 2 has no entry here.
    const float* f = factors.begin();
    profile.m_laneFactor = f[0];
    profile.m_laneMinorFactor = f[1];
    profile.m_class0Factor = f[2];
    profile.m_class1Factor = f[3];
    profile.m_class3Factor = f[4];
}

// The lists are still empty when this runs, as Assign and FillClimb need. Nothing here reports a
// refused append, so the object is not ready for use until it has passed IsComplete.
CDefRoutingParams::CDefRoutingParams()
{
    m_car.m_defaultSpeedKmh = 70;
    FillClimb(m_car.m_climb, 10.0f);
    FillLimits(m_car.m_altLimits, {10800, 300000, 5400, 300, 5000, 500});
    m_car.m_maxDist = {0, 0};

    m_bike.m_pushSpeedFactor = 0.5f;
    m_bike.m_footwayFactor = 0.5f;
    m_bike.m_class2WalkFactor = 1.0f;
    m_bike.m_class4Factor = 0.55f;
    Assign(m_bike.m_slopes, {-10, -8, -6.5f, -5, -3, -1.5f, 0, 1.5f, 3, 5, 6.5f, 8, 10, 11.5f, 13, 15});
    Assign(m_bike.m_slopeSpeedFactors,
           {2.5f, 2.25f, 2, 1.7f, 1.4f, 1.2f, 1, 0.95f, 0.85f, 0.75f, 0.65f, 0.55f, 0.5f, 0.45f, 0.4f, 0.3f});
    Assign(m_bike.m_slopeHillPenalties,
           {1, 0.5f, 0.1f, 0.05f, 0.025f, 0, 0.05f, 0.1f, 0.15f, 0.3f, 0.6f, 1.2f, 2.5f, 5, 7.5f, 10});
    m_bike.m_fastRoadSpeedKmh = 55;
    FillClimb(m_bike.m_climb, 8.0f);
    FillLimits(m_bike.m_altLimits, {3600, 50000, 2700, 120, 1000, 80});
    m_bike.m_maxDist = {0x7FFFFFFF, 40000};
    m_bike.m_defaultRiderMassKg = 80.0f;
    m_bike.m_dragCoefficient = 1.15f;
    m_bike.m_astarSpeedKmh = 15;
    m_bike.m_astarErrorPercent = 10;

    m_ebike = {2.0f, 6.0f, 0.45f, 0.98f, 0.1f};

    // A named list keeps its values alive until the constructor ends, so three profiles can use
    // it; the mountain bike passes its own.
    const std::initializer_list<float> kLanes = {0.95f, 0.9f, 0.75f, 0.7f, 0.5f};
    m_bikeProfiles[eBikeRoad].first = eBikeRoad;
    FillProfile(m_bikeProfiles[eBikeRoad].second, 25, 18.0f, {1, 1, 0.9f, 0.6f, 0, 0, 0, 0}, 400, kLanes);
    m_bikeProfiles[eBikeCross].first = eBikeCross;
    FillProfile(m_bikeProfiles[eBikeCross].second, 20, 22.0f, {1, 1, 1, 0.8f, 0.7f, 0.5f, 0, 0}, 200, kLanes);
    m_bikeProfiles[eBikeCity].first = eBikeCity;
    FillProfile(m_bikeProfiles[eBikeCity].second, 19, 25.0f, {1, 1, 1, 0.8f, 0.5f, 0, 0, 0}, 60, kLanes);
    m_bikeProfiles[eBikeMountain].first = eBikeMountain;
    FillProfile(m_bikeProfiles[eBikeMountain].second, 16, 27.0f, {1, 1, 1, 1, 0.9f, 0.8f, 0.7f, 0}, 120,
                {0.7f, 0.6f, 0.5f, 0.4f, 1.6f});

    m_pedestrian.m_defaultSpeedKmh = 5;
    m_pedestrian.m_stairsFactor = 0.5f;
    m_pedestrian.m_roadWalkFactor = 0.75f;
    // As for the bike, the two tables match by position: slope 0 and factor 1 are both the
    // eleventh entry. The fastest entry is 1.2 at -5, a gentle descent.
    Assign(m_pedestrian.m_slopes,
           {-173, -119, -84, -58, -47, -36, -27, -18, -9, -5, 0, 2, 9, 18, 27, 36, 47, 58, 84, 119});
    Assign(m_pedestrian.m_slopeSpeedFactors,
           {0.0034f, 0.0222f, 0.0758f, 0.1877f, 0.276f, 0.4055f, 0.5556f, 0.7613f, 1.0432f, 1.2f, 1, 0.94f,
            0.7352f, 0.5365f, 0.3915f, 0.2857f, 0.1944f, 0.1323f, 0.0533f, 0.0156f});
    FillClimb(m_pedestrian.m_climb, 5.0f);
    FillLimits(m_pedestrian.m_altLimits, {1800, 15000, 1200, 120, 500, 50});
    m_pedestrian.m_maxDist = {0x7FFFFFFF, 20000};
    m_pedestrian.m_astarErrorPercent = 10;

    m_pt.m_maxDist = {0, 0};
    m_track = TTrackParams();
    m_env = {9.80665f, 101325.0f, 287.058f, 0.55f, 20.0f};
    m_altThresholds = {25, 30, 70, 25};
}
