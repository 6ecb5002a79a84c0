// The traffic-and-routing parameters resource: its path, signature and framing, the routing part
// of its decoder (the root's fields 4 and 5), the copies of the built-in defaults made before
// decoding and the fallbacks applied after it, and the store CRoutingParams over the record.
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/RoutingParams.h>

#include <cstring>
#include <mutex>
#include <new>

TRoutingParamsData* TrafficAndRoutingParams::_RoutingParams = nullptr;

namespace {

using pz::StructDecoder;
using IRP = IRoutingParameters;
using TProfiles = decltype(TRoutingParamsData::m_bikeProfiles);
using TProfileIt = TProfiles::iterator;
using TCriteria = pz::deque<IRP::TClimbCategParams::TCriterion>;
using TSteepness = decltype(TRoutingParamsData::m_steepnessIntervals);
using TTopicList = pz::vector<pz::pair<pz::StringA, TRidesharingTopic>>;

const char16_t kResourcePath[] = u"Data\\Res\\Traffic.proto";
const char kResHeader[] = "q47traffic";
constexpr unsigned long kResHeaderSize = 10;

// One lock over the weak instance reference and the load: the API thread and the routing worker
// both make their first call at start-up.
std::recursive_mutex& StoreLock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Guarded by StoreLock.
pz::TextW<4096> kResourceBasePath;
TTrafficParamsData* _TrafficParams = nullptr;
pz::weak_ptr<CRoutingParams> _RoutingSettingsInstance;

// What is left of the records at exit: freed while a platform still runs (the lists return to
// its heap); after the last platform has stopped the routing record is left to process exit, as
// the platform leaves the blocks that outlive it.
struct TRecordOwner {
    ~TRecordOwner()
    {
        if (TrafficAndRoutingParams::_RoutingParams && pz::Platform::GetPlatformDataPtr()) {
            delete TrafficAndRoutingParams::_RoutingParams;
            TrafficAndRoutingParams::_RoutingParams = nullptr;
        }
        delete _TrafficParams;
        _TrafficParams = nullptr;
    }
} gRecordOwner;

template <class From, class To> StructDecoder::PCastVal<From, To> Cast(To& target)
{
    return StructDecoder::PCastVal<From, To>(target);
}

// ---- Records shared by several modes ----

bool MapCriterion(StructDecoder& d, TCriteria::iterator c)
{
    return d.add(1, c->m_minLengthM) && d.add(2, c->m_minGradePercent) && d.add(3, c->m_category);
}

bool MapClimb(StructDecoder& d, IRP::TClimbCategParams& climb)
{
    return d.add_struct_array(1, climb.m_criteria, &MapCriterion) && d.add(2, climb.m_windowLengthM) &&
           d.add(3, climb.m_minGradePercent) && d.add(4, climb.m_minVariation);
}

bool MapAltLimits(StructDecoder& d, IRP::TAlternativeLimits& l)
{
    return d.add(1, l.m_maxPlateauCostSec) && d.add(2, l.m_maxUniqueLengthM) && d.add(3, l.m_maxCostIncreaseSec) &&
           d.add(4, l.m_fastestCostDiffSec) && d.add(5, l.m_shortestCostDiffM) && d.add(6, l.m_maxRouteLengthKm);
}

bool MapMaxDist(StructDecoder& d, IRP::TMaxDistConstraint& m)
{
    return d.add(1, m.m_maxWaypointDistM) && d.add(2, m.m_maxWaypointDistDraftM);
}

// ---- Bicycle ----

// Fields 2 to 10 travel as doubles; 3, 4, 6, 7 and 8 are the profiles' generic factors.
bool MapBikeGeneric(StructDecoder& d, TRoutingParamsData& data)
{
    IRP::TBikeParams& b = data.m_bike;
    float* generic = data.m_genericProfileFactors;
    return d.add(2, Cast<double>(b.m_pushSpeedFactor)) && d.add(3, Cast<double>(generic[0])) &&
           d.add(4, Cast<double>(generic[1])) && d.add(5, Cast<double>(b.m_footwayFactor)) &&
           d.add(6, Cast<double>(generic[2])) && d.add(7, Cast<double>(generic[3])) &&
           d.add(8, Cast<double>(generic[4])) && d.add(9, Cast<double>(b.m_class2WalkFactor)) &&
           d.add(10, Cast<double>(b.m_class4Factor)) && d.add_array(11, Cast<double>(b.m_slopes)) &&
           d.add_array(12, Cast<double>(b.m_slopeSpeedFactors)) &&
           d.add_array(13, Cast<double>(b.m_slopeHillPenalties)) && d.add(14, b.m_fastRoadSpeedKmh) &&
           d.add_struct<IRP::TClimbCategParams>(15, b.m_climb, &MapClimb) &&
           d.add_struct<IRP::TAlternativeLimits>(16, b.m_altLimits, &MapAltLimits) &&
           d.add_struct<IRP::TMaxDistConstraint>(17, b.m_maxDist, &MapMaxDist) && d.add(18, b.m_defaultRiderMassKg) &&
           d.add(19, b.m_dragCoefficient) && d.add(20, b.m_astarSpeedKmh) && d.add(21, b.m_astarErrorPercent);
}

bool MapEBike(StructDecoder& d, IRP::TEBikeParams& e)
{
    return d.add(1, e.m_auxPowerDayW) && d.add(2, e.m_auxPowerNightW) && d.add(3, e.m_motorEfficiency) &&
           d.add(4, e.m_drivetrainEfficiency) && d.add(5, e.m_type1EnergyReduction);
}

// A new profile: its road-class factors marked for the generic ones, its tuning for the built-in.
bool BeginProfile(TProfileIt p, bool& skip)
{
    skip = false;
    IRP::TBikeProfileParams& profile = p->second;
    for (float* f : {&profile.m_laneFactor, &profile.m_laneMinorFactor, &profile.m_class0Factor,
                     &profile.m_class1Factor, &profile.m_class3Factor})
        *f = -1.0f;
    profile.m_onlineTuningValue = 0;
    return true;
}

bool MapProfileFields(StructDecoder& d, IRP::TBikeProfileParams& p)
{
    return d.add(2, p.m_defaultSpeedKmh) && d.add_array(3, Cast<double>(p.m_surfaceSpeedFactors)) &&
           d.add(4, p.m_bikeMassKg) && d.add_array(5, p.m_rollingResistance) && d.add(6, p.m_onlineTuningValue) &&
           d.add(7, p.m_laneFactor) && d.add(8, p.m_laneMinorFactor) && d.add(9, p.m_class0Factor) &&
           d.add(10, p.m_class1Factor) && d.add(11, p.m_class3Factor);
}

// "BP_" and "EBP_" names give the ids; any other name leaves the id as it is (0 for a new one).
unsigned ProfileId(const pz::StringA& name, unsigned id)
{
    static const char* const kNames[] = {"Road", "Cross", "City", "Mountain"};
    const char* n = name.GetString();
    const uint32 length = name.GetLength();
    if (std::strlen(n) != length)
        return id;
    if (std::strncmp(n, "BP_", 3) == 0)
        n += 3;
    else if (std::strncmp(n, "EBP_", 4) == 0)
        n += 4;
    else
        return id;
    for (unsigned k = 0; k < 4; ++k)
        if (std::strcmp(n, kNames[k]) == 0)
            return k;
    return id;
}

// ---- The other modes and records ----

bool MapCar(StructDecoder& d, IRP::TCarParams& c)
{
    return d.add(1, c.m_defaultSpeedKmh) && d.add_struct<IRP::TClimbCategParams>(2, c.m_climb, &MapClimb) &&
           d.add_struct<IRP::TAlternativeLimits>(3, c.m_altLimits, &MapAltLimits) &&
           d.add_struct<IRP::TMaxDistConstraint>(4, c.m_maxDist, &MapMaxDist);
}

bool MapCarSettings(StructDecoder& d, IRP::TCarParams& c)
{
    return d.add_struct<IRP::TCarParams>(1, c, &MapCar);
}

// Fields 2 and 3 travel as doubles.
bool MapPedestrian(StructDecoder& d, IRP::TPedestrianParams& p)
{
    return d.add(1, p.m_defaultSpeedKmh) && d.add(2, Cast<double>(p.m_stairsFactor)) &&
           d.add(3, Cast<double>(p.m_roadWalkFactor)) &&
           d.add_struct<IRP::TClimbCategParams>(4, p.m_climb, &MapClimb) &&
           d.add_struct<IRP::TAlternativeLimits>(5, p.m_altLimits, &MapAltLimits) &&
           d.add_struct<IRP::TMaxDistConstraint>(6, p.m_maxDist, &MapMaxDist) &&
           d.add_array(7, Cast<double>(p.m_slopes)) && d.add_array(8, Cast<double>(p.m_slopeSpeedFactors)) &&
           d.add(9, p.m_astarErrorPercent);
}

bool MapPedestrianSettings(StructDecoder& d, IRP::TPedestrianParams& p)
{
    return d.add_struct<IRP::TPedestrianParams>(1, p, &MapPedestrian);
}

bool MapPT(StructDecoder& d, IRP::TPTParams& p)
{
    return d.add_struct<IRP::TMaxDistConstraint>(1, p.m_maxDist, &MapMaxDist);
}

bool MapPTSettings(StructDecoder& d, IRP::TPTParams& p)
{
    return d.add_struct<IRP::TPTParams>(1, p, &MapPT);
}

bool MapTrack(StructDecoder& d, IRP::TTrackParams& t)
{
    return d.add(1, t.m_aroundPathRadius) && d.add(2, t.m_aroundPathAngle) && d.add(4, t.m_mergeDistance) &&
           d.add(5, t.m_trackFlag) && d.add(6, t.m_aroundPathFactor) && d.add(7, t.m_aroundPathLimit) &&
           d.add(8, t.m_trimDistance) && d.add(9, t.m_splitGeometryA) && d.add(10, t.m_splitGeometryB) &&
           d.add(11, t.m_splitGeometryC) && d.add(12, t.m_favLinkA) && d.add(13, t.m_favLinkB) &&
           d.add(14, t.m_favLinkC) && d.add(15, t.m_favLinkD) && d.add(16, t.m_onlineTrackValue) &&
           d.add(18, t.m_splitLengthA) && d.add(19, t.m_splitLengthB);
}

bool MapAltThresholds(StructDecoder& d, IRP::TAlternativeThresholds& t)
{
    return d.add(1, t.m_plateauCostPercent) && d.add(2, t.m_uniqueLengthPercent) && d.add(3, t.m_plateauKeepPercent) &&
           d.add(4, t.m_costIncreasePercent);
}

bool AddNav(StructDecoder& d, uint32 field, uint32& v) { return d.add(field, v); }
bool AddNav(StructDecoder& d, uint32 field, bool& v) { return d.add(field, v); }
// The one float of the record travels as a double.
bool AddNav(StructDecoder& d, uint32 field, float& v) { return d.add(field, Cast<double>(v)); }

bool MapNav(StructDecoder& d, TNavigationParams& nav)
{
    bool ok = true;
#define QOR_NAVIGATION_FIELD(type, name, field, initial) ok = ok && AddNav(d, field, nav.m_##name);
    QOR_NAVIGATION_PARAMS(QOR_NAVIGATION_FIELD)
#undef QOR_NAVIGATION_FIELD
    return ok;
}

bool MapSteepness(StructDecoder& d, TSteepness::iterator s)
{
    return d.add(1, s->first) && d.add(2, s->second);
}

bool MapEnv(StructDecoder& d, IRP::TEnvironmentParams& e)
{
    return d.add(1, e.m_gravity) && d.add(2, e.m_seaLevelPressurePa) && d.add(3, e.m_gasConstant) &&
           d.add(4, e.m_frontalAreaM2) && d.add(5, e.m_defaultTemperatureC);
}

bool MapTopic(StructDecoder& d, TTopicList::iterator t)
{
    return d.add(1, t->first) && d.add(2, t->second.m_topic) && d.add(3, t->second.m_path) &&
           d.add(4, t->second.m_level);
}

// The root decoder of one load: the routing record's fields, the topics in resource order and the
// name of the bicycle profile being decoded (kept across profiles: one without a name takes the
// id of the last name read).
class TResDecoder {
public:
    TResDecoder(TRoutingParamsData& data, const CDefRoutingParams& defaults) : m_data(data), m_def(defaults) {}

    // The root group: copies of the built-in defaults before its first field; one group only.
    bool begin(bool& skip)
    {
        skip = false;
        if (++m_groups != 1)
            return false;
        CopyDefaults();
        return true;
    }
    bool map(StructDecoder& d);
    bool end()
    {
        ApplyFallbacks();
        return true;
    }

    // Step 7: the records and values the resource may override, from the built-in defaults.
    void CopyDefaults();
    // What stays unset after a failed load: the values no copy reaches, from the built-in defaults.
    void FillUnsetFromDefaults();
    // Step 9, in order.
    void ApplyFallbacks();

private:
    bool MapRouting(StructDecoder& d);
    bool MapBikeSettings(StructDecoder& d);
    bool MapRidesharing(StructDecoder& d);

    TRoutingParamsData& m_data;
    const CDefRoutingParams& m_def;
    TTopicList m_topics;
    pz::StringA m_profileName;
    int m_groups = 0;
};

bool TResDecoder::map(StructDecoder& d)
{
    // Fields 1 to 3 are the traffic part: registered by nobody here, they are passed over.
    d.add_struct<TResDecoder>(4, *this, [](StructDecoder& n, TResDecoder& r) { return r.MapRouting(n); });
    d.add_struct<TResDecoder>(5, *this, [](StructDecoder& n, TResDecoder& r) { return r.MapRidesharing(n); });
    return true;
}

bool TResDecoder::MapRouting(StructDecoder& d)
{
    TRoutingParamsData& r = m_data;
    return d.add(1, r.m_restricted4[0]) && d.add(2, r.m_restricted4[1]) && d.add(3, r.m_restricted2[0]) &&
           d.add(4, r.m_restricted2[1]) && d.add(5, r.m_restricted1[0]) && d.add(6, r.m_restricted1[1]) &&
           d.add(7, r.m_nttFromOutside[0]) && d.add(8, r.m_nttFromOutside[1]) && d.add(9, r.m_ferryPenalty) &&
           d.add(10, r.m_nttLeaving[0]) && d.add(11, r.m_nttLeaving[1]) &&
           d.add_struct<TResDecoder>(12, *this, [](StructDecoder& n, TResDecoder& self) { return self.MapBikeSettings(n); }) &&
           d.add_struct<IRP::TCarParams>(13, r.m_car, &MapCarSettings) &&
           d.add_struct<IRP::TPedestrianParams>(14, r.m_pedestrian, &MapPedestrianSettings) &&
           d.add_struct<IRP::TTrackParams>(15, r.m_track, &MapTrack) &&
           d.add_struct<IRP::TAlternativeThresholds>(16, r.m_altThresholds, &MapAltThresholds) &&
           d.add_struct<TNavigationParams>(17, r.m_nav, &MapNav) && d.add_struct<IRP::TPTParams>(18, r.m_pt, &MapPTSettings) &&
           d.add_struct_array(19, r.m_steepnessIntervals, &MapSteepness) &&
           d.add_struct<IRP::TEnvironmentParams>(20, r.m_env, &MapEnv) && d.add(21, r.m_astarFastestSpeed) &&
           d.add(22, r.m_fallbackMultiplier);
}

bool TResDecoder::MapBikeSettings(StructDecoder& d)
{
    pz::StringA* name = &m_profileName;
    const pz::function<bool, StructDecoder&, TProfileIt> mapProfile = [name](StructDecoder& n, TProfileIt p) {
        return n.add(1, *name) && MapProfileFields(n, p->second);
    };
    const pz::function<bool, TProfileIt> endProfile = [name](TProfileIt p) {
        p->first = ProfileId(*name, p->first);
        return true;
    };
    return d.add_struct<TRoutingParamsData>(3, m_data, &MapBikeGeneric) &&
           d.add_struct_array(4, m_data.m_bikeProfiles, mapProfile, endProfile,
                              pz::function<bool, TProfileIt, bool&>(&BeginProfile)) &&
           d.add_struct<IRP::TEBikeParams>(5, m_data.m_ebike, &MapEBike);
}

bool TResDecoder::MapRidesharing(StructDecoder& d)
{
    return d.add_struct_array(1, m_topics, &MapTopic) && d.add(2, m_data.m_driversLowGeoIdLevel) &&
           d.add(3, m_data.m_driversHighGeoIdLevel);
}

void TResDecoder::CopyDefaults()
{
    TRoutingParamsData& r = m_data;
    r.m_track = m_def.GetTrackParams();
    r.m_altThresholds = m_def.GetAlternativeThresholds();
    const IRP::TCarParams& car = m_def.GetCarParams();
    const IRP::TBikeParams& bike = m_def.GetBikeParams();
    const IRP::TPedestrianParams& walk = m_def.GetPedestrianParams();
    r.m_car.m_altLimits = car.m_altLimits;
    r.m_bike.m_altLimits = bike.m_altLimits;
    r.m_pedestrian.m_altLimits = walk.m_altLimits;
    r.m_car.m_climb.m_minVariation = car.m_climb.m_minVariation;
    r.m_bike.m_climb.m_minVariation = bike.m_climb.m_minVariation;
    r.m_pedestrian.m_climb.m_minVariation = walk.m_climb.m_minVariation;
    r.m_bike.m_defaultRiderMassKg = bike.m_defaultRiderMassKg;
    r.m_bike.m_dragCoefficient = bike.m_dragCoefficient;
    r.m_bike.m_astarSpeedKmh = bike.m_astarSpeedKmh;
    r.m_bike.m_astarErrorPercent = bike.m_astarErrorPercent;
    r.m_ebike = m_def.GetEBikeParams();
    r.m_pedestrian.m_astarErrorPercent = walk.m_astarErrorPercent;
    r.m_env = m_def.GetEnvParams();
    // No waypoint distance limit for full results, none allowed for drafts, until the resource says.
    for (IRP::TMaxDistConstraint* m : {&r.m_car.m_maxDist, &r.m_bike.m_maxDist, &r.m_pedestrian.m_maxDist, &r.m_pt.m_maxDist}) {
        m->m_maxWaypointDistM = 0xFFFFFFFF;
        m->m_maxWaypointDistDraftM = 0;
    }
}

void TResDecoder::FillUnsetFromDefaults()
{
    TRoutingParamsData& r = m_data;
    const IRP::TBikeParams& bike = m_def.GetBikeParams();
    r.m_bike.m_pushSpeedFactor = bike.m_pushSpeedFactor;
    r.m_bike.m_footwayFactor = bike.m_footwayFactor;
    r.m_bike.m_class2WalkFactor = bike.m_class2WalkFactor;
    r.m_bike.m_class4Factor = bike.m_class4Factor;
    r.m_bike.m_fastRoadSpeedKmh = bike.m_fastRoadSpeedKmh;
    r.m_car.m_defaultSpeedKmh = m_def.GetCarParams().m_defaultSpeedKmh;
    const IRP::TPedestrianParams& walk = m_def.GetPedestrianParams();
    r.m_pedestrian.m_defaultSpeedKmh = walk.m_defaultSpeedKmh;
    r.m_pedestrian.m_stairsFactor = walk.m_stairsFactor;
    r.m_pedestrian.m_roadWalkFactor = walk.m_roadWalkFactor;
    // The generic factors are those the built-in Road, Cross and City profiles share.
    const IRP::TBikeProfileParams& city = m_def.GetBikeProfileParams(CDefRoutingParams::eBikeCity);
    const float generic[5] = {city.m_laneFactor, city.m_laneMinorFactor, city.m_class0Factor, city.m_class1Factor,
                              city.m_class3Factor};
    std::memcpy(r.m_genericProfileFactors, generic, sizeof(generic));
    // The climb windows and grades come with the built-in criteria of the fallbacks.
}

// Empty criteria take the built-in ones with their window, grade and minimum variation.
void ClimbFallback(IRP::TClimbCategParams& climb, const IRP::TClimbCategParams& def)
{
    if (climb.m_criteria.empty())
        climb = def;
}

void VectorFallback(pz::vector<float>& v, const pz::vector<float>& def)
{
    if (v.empty())
        v = def;
}

void SortByCategory(TCriteria& criteria)
{
    using TCriterion = IRP::TClimbCategParams::TCriterion;
    pz::hsort(criteria.begin(), criteria.end(),
              [](const TCriterion& a, const TCriterion& b) { return a.m_category < b.m_category; });
}

void TResDecoder::ApplyFallbacks()
{
    TRoutingParamsData& r = m_data;
    const IRP::TBikeParams& bike = m_def.GetBikeParams();
    VectorFallback(r.m_bike.m_slopes, bike.m_slopes);
    VectorFallback(r.m_bike.m_slopeSpeedFactors, bike.m_slopeSpeedFactors);
    VectorFallback(r.m_bike.m_slopeHillPenalties, bike.m_slopeHillPenalties);
    ClimbFallback(r.m_bike.m_climb, bike.m_climb);

    if (r.m_bikeProfiles.empty())
        r.m_bikeProfiles.push_back(pz::pair<unsigned, IRP::TBikeProfileParams>(
            0, m_def.GetBikeProfileParams(CDefRoutingParams::eBikeCity)));
    for (auto& entry : r.m_bikeProfiles) {
        IRP::TBikeProfileParams& p = entry.second;
        const IRP::TBikeProfileParams& def = m_def.GetBikeProfileParams(entry.first);
        VectorFallback(p.m_rollingResistance, def.m_rollingResistance);
        if (p.m_onlineTuningValue == 0)
            p.m_onlineTuningValue = def.m_onlineTuningValue;
        float* factors[] = {&p.m_laneFactor, &p.m_laneMinorFactor, &p.m_class0Factor, &p.m_class1Factor, &p.m_class3Factor};
        for (int k = 0; k < 5; ++k)
            if (*factors[k] == -1.0f)
                *factors[k] = r.m_genericProfileFactors[k];
    }

    ClimbFallback(r.m_car.m_climb, m_def.GetCarParams().m_climb);
    const IRP::TPedestrianParams& walk = m_def.GetPedestrianParams();
    ClimbFallback(r.m_pedestrian.m_climb, walk.m_climb);
    VectorFallback(r.m_pedestrian.m_slopes, walk.m_slopes);
    VectorFallback(r.m_pedestrian.m_slopeSpeedFactors, walk.m_slopeSpeedFactors);

    SortByCategory(r.m_car.m_climb.m_criteria);
    SortByCategory(r.m_bike.m_climb.m_criteria);
    SortByCategory(r.m_pedestrian.m_climb.m_criteria);

    if (r.m_steepnessIntervals.empty()) {
        static const pz::pair<uint32, uint32> kIntervals[] = {
            {1000, 90}, {10000, 150}, {50000, 300}, {130000, 900}, {0x7FFFFFFF, 1800}};
        for (const auto& interval : kIntervals)
            r.m_steepnessIntervals.push_back(interval);
    }
    pz::hsort(r.m_steepnessIntervals.begin(), r.m_steepnessIntervals.end(),
              [](const pz::pair<uint32, uint32>& a, const pz::pair<uint32, uint32>& b) { return a.first < b.first; });

    // The first topic of a name wins; a node that cannot be had ends the list there.
    for (const auto& topic : m_topics) {
        if (r.m_topics.find(topic.first) != r.m_topics.end())
            continue;
        r.m_topics.insert(pz::pair<const pz::StringA, TRidesharingTopic>(topic.first, topic.second));
        if (r.m_topics.is_alloc_failed()) {
            r.m_topics.get_allocator().set_alloc_failed(false);
            break;
        }
    }
}

void LogDecodeFail()
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA_("<%s><%s> Decode fail !", "TrafficAndRoutingParams", "LoadResouce");
}

// The file's bytes after the signature, decoded; false for a missing or short file, another
// signature or a message that does not decode completely.
bool DecodeFile(const pz::StringW& path, TResDecoder& reader)
{
    if (path.IsEmpty())
        return false;
    pz::BinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead))
        return false;
    char header[kResHeaderSize];
    if (file.Read(header, kResHeaderSize) != kResHeaderSize || std::memcmp(header, kResHeader, kResHeaderSize) != 0)
        return false;
    const long size = file.GetSize();
    if (size <= long(kResHeaderSize))
        return false;
    // Decoded from memory: the codec takes whole values straight from the bytes.
    pz::vector<unsigned char> bytes;
    bytes.resize(static_cast<std::size_t>(size) - kResHeaderSize);
    if (bytes.size() != static_cast<std::size_t>(size) - kResHeaderSize ||
        file.Read(bytes.data(), static_cast<unsigned long>(bytes.size())) != bytes.size())
        return false;
    pz::BinMem in(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    pz::unique_ptr<StructDecoder> decoder(StructDecoder::create(reader));
    return decoder && decoder->decode_all(in) == pz::eDone;
}

bool LoadLocked()
{
    if (_TrafficParams)
        return true;
    _TrafficParams = new (std::nothrow) TTrafficParamsData;
    if (!_TrafficParams)
        return false;
    TRoutingParamsData*& record = TrafficAndRoutingParams::_RoutingParams;
    if (!record)
        record = new (std::nothrow) TRoutingParamsData;
    // The load's own built-in defaults, let go when it ends: the shared object's weak reference
    // would keep its block on the platform heap past the last user, and every value needed
    // afterwards is copied into the record.
    const uint64 refusals = pz::MemMgr::GetThreadRefusals();
    pz::shared_ptr<CDefRoutingParams> defaults = pz::make_shared<CDefRoutingParams>();
    if (pz::MemMgr::GetThreadRefusals() != refusals)
        defaults.reset(); // rows missing for want of memory would read as valid
    if (!record || !defaults) {
        delete _TrafficParams;
        _TrafficParams = nullptr;
        return false;
    }
    record->m_builtinCity = defaults->GetBikeProfileParams(CDefRoutingParams::eBikeCity);
    bool loaded;
    {
        TResDecoder reader(*record, *defaults);
        loaded = DecodeFile(TrafficAndRoutingParams::GetResourcePath(), reader);
    }
    if (!loaded) {
        LogDecodeFail();
        // Nothing of a cut decode stays: the initial values, the copies, then the defaults of
        // what no copy reaches and the fallbacks, so that no value is left unset.
        record->~TRoutingParamsData();
        ::new (static_cast<void*>(record)) TRoutingParamsData;
        record->m_builtinCity = defaults->GetBikeProfileParams(CDefRoutingParams::eBikeCity);
        TResDecoder reader(*record, *defaults);
        reader.CopyDefaults();
        reader.FillUnsetFromDefaults();
        reader.ApplyFallbacks();
    }
    _TrafficParams->m_loaded = loaded;
    return loaded;
}

} // namespace

namespace TrafficAndRoutingParams {

bool LoadResource()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    return LoadLocked();
}

pz::StringW GetResourcePath()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    pz::StringW path;
    if (!kResourceBasePath.IsEmpty()) {
        path = kResourceBasePath;
        pz::Files::MakePath(path, kResourcePath);
    } else {
        pz::System::GetAppropriateFilePath(kResourcePath, path);
    }
    return path;
}

void ReleaseResource()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    delete _TrafficParams;
    _TrafficParams = nullptr;
    delete _RoutingParams;
    _RoutingParams = nullptr;
}

} // namespace TrafficAndRoutingParams

pz::shared_ptr<CRoutingParams> CRoutingParams::Instance()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    pz::shared_ptr<CRoutingParams> store = _RoutingSettingsInstance.lock();
    if (store) {
        // After the traffic side let its data go, the next ask reads the resource again.
        if (!_TrafficParams)
            LoadLocked();
        if (TrafficAndRoutingParams::_RoutingParams)
            return store;
        return pz::shared_ptr<CRoutingParams>();
    }
    store = pz::make_shared<CRoutingParams>();
    if (!store)
        return store;
    _RoutingSettingsInstance = store;
    LoadLocked();
    // Without a record no getter could answer.
    if (!TrafficAndRoutingParams::_RoutingParams) {
        _RoutingSettingsInstance.reset();
        store.reset();
    }
    return store;
}

void CRoutingParams::InitInstance(pz::shared_ptr<CRoutingParams> object)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    _RoutingSettingsInstance = object;
    LoadLocked();
}

void CRoutingParams::SetResourceBasePath(const char16_t* folder)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    kResourceBasePath = folder ? folder : u"";
}

CRoutingParams::~CRoutingParams()
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    // A store installed meanwhile keeps its reference.
    if (_RoutingSettingsInstance.expired())
        _RoutingSettingsInstance.reset();
}

const CRoutingParams::TTopic* CRoutingParams::GetRidesharingTopic(const char* name) const
{
    if (!name)
        return nullptr;
    const std::size_t length = std::strlen(name);
    for (const auto& topic : D().m_topics)
        if (topic.first.GetLength() == length && std::memcmp(topic.first.GetString(), name, length) == 0)
            return &topic.second;
    return nullptr;
}

void CRoutingParams::SetAlongRouteRadius(uint32 metres)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (TRoutingParamsData* record = TrafficAndRoutingParams::_RoutingParams)
        record->m_nav.m_AlongRouteRadius = metres;
}

void CRoutingParams::SetTrackParams(const TTrackParams& params)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (TRoutingParamsData* record = TrafficAndRoutingParams::_RoutingParams)
        record->m_track = params;
}

void CRoutingParams::SetDominantRoadMinLengthPercent(uint32 percent)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (TRoutingParamsData* record = TrafficAndRoutingParams::_RoutingParams)
        record->m_nav.m_DominantRoadMinLengthPercent = percent;
}

void CRoutingParams::SetDownloadDataAheadDistance(uint32 metres)
{
    std::lock_guard<std::recursive_mutex> lock(StoreLock());
    if (TRoutingParamsData* record = TrafficAndRoutingParams::_RoutingParams)
        record->m_nav.m_DownloadDataAheadDistance = metres;
}

// Last in this file: its assertion reports this file and line 1222, which logs are matched
// against; the line directive keeps that number whatever this file grows by above it.
uint32 CRoutingParams::GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const
{
    const int k = shortest ? 0 : 1;
    switch (kind) {
    case eRestrictionRestricted:
        return D().m_restricted4[k];
    case eRestrictionNoRouting:
        return D().m_restricted2[k];
    case eRestrictionAvoided:
        return D().m_restricted1[k];
    }
#line 1222
    PZ_ASSERT(false);
    return 0xFFFFFFFF;
}
