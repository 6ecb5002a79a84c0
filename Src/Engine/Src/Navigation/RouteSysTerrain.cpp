// The route as its own terrain profile: the profile's figures with the route's argument checks,
// distances mapped onto the profile's samples, elevations resampled for a chart, and the climb,
// steep, surface and road-type sections as API lists. A profile without samples counts as none.
#include <Engine/Navigation/RouteSys.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RoutingParams.h>
#include <Routing/TerrainProfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The averaging distances the steep sections take when the parameters give none: (route length
// limit, averaging distance) in metres.
const pz::pair<uint32, uint32> kDefaultSteepnessIntervals[] = {
    {1000, 90}, {10000, 150}, {50000, 300}, {130000, 900}, {2147483647, 1800}};

// LinkSections casts these numbers straight to the API's section type, so they must keep the
// values of the API's enumeration.
enum : int32_t { kAsphalt = 0, kPaved = 1, kUnpaved = 2, kUnknown = 3 };
constexpr int32_t kSingleTrack = 6;
// Road type of map draw types 0 to 20.
constexpr int32_t kRoadTypeOfDrawType[21] = {0, 1, 1, 2, 2, 2, 2, 2, 0, 1, 1, 2, 2, 2, 5, 6, 6, 6, 2, 5, 4};

// The route's profile with what its queries need; profile null when there is none to read.
struct TProfile {
    // Profile and samples point into the route's own description. A TProfile is therefore built
    // anew for each query and not kept beyond it.
    const CTerrainProfile* profile = nullptr;
    double spacing = 0.0;    // metres between samples
    double offset = 0.0;     // profile position of the route's start
    int64_t length = 0;      // the route's total length, metres
    size_t last = 0;         // index of the last sample
    const pz::deque<float>* samples = nullptr;
    // An index past the end gives the last sample, so interpolation may ask for index + 1 without
    // a check.
    float Sample(size_t i) const { return (*samples)[i < last ? i : last]; }
};

TProfile ProfileOf(const CRouteSys& route, const pz::shared_ptr<CDBTools>& tools)
{
    TProfile out;
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
    const CTerrainProfile* profile = description ? description->GetTerrainProfile() : nullptr;
    // A profile whose bytes could not be read has no samples to answer from.
    if (!profile || profile->GetElevations().empty())
        return out;
    const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    // The map's sample distance; without a map the one the profile was built with.
    const unsigned spacing = values && values->ELEVATION_STEP ? values->ELEVATION_STEP : profile->GetSpacing();
    // The spacing is a divisor in the resampling, so a profile without one counts as none.
    if (spacing == 0)
        return out;
    out.profile = profile;
    out.spacing = double(spacing);
    out.offset = double(profile->GetRezidualStartLength());
    out.length = description->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
    out.samples = &profile->GetElevations();
    // The samples are known not to be empty here, so this does not wrap below zero.
    out.last = out.samples->size() - 1;
    return out;
}

// Where the sample at index lies: its profile position, the route's length for the last sample.
int ExtremeDistance(const TProfile& p, uint32 index)
{
    if (!p.profile)
        return 0;
    // With samples 50 m apart the index 3 lies at 150. The last sample stands for the route's end,
    // which need not fall on a multiple of the spacing.
    return index < p.last ? int(double(index) * p.spacing) : int(p.length);
}

// An empty range, from equal to to, is allowed. The length is compared in 64 bits, so a long one
// is not cut.
bool BadRange(const TProfile& p, int from, int to) { return to < from || from < 0 || int64_t(to) > p.length; }

int64_t Rnd(double x) { return int64_t(std::llround(x)); }

// The link's surface type decides when it is known. The value 255 carries no answer, and the
// surface is then guessed from the map draw type; draw types in none of the groups, such as 7 or
// 16, give kUnknown.
int32_t SurfaceOf(const IRDRouteLinkAttributes& a)
{
    const uint32 t = a.GetSurfaceType();
    if (t == 0)
        return kAsphalt;
    if (t <= 2)
        return kPaved;
    if (t < 255)
        return kUnpaved;
    const uint8 d = a.GetMapDrawTypeFromClass();
    if (d <= 4 || (d >= 8 && d <= 12))
        return kAsphalt;
    if (d == 5 || d == 6 || d == 13 || d == 14 || (d >= 18 && d <= 20))
        return kPaved;
    if (d == 15 || d == 21 || d == 23 || d == 24)
        return kUnpaved;
    return kUnknown;
}

int32_t RoadTypeOf(const IRDRouteLinkAttributes& a)
{
    const uint8 d = a.GetMapDrawTypeFromClass();
    // The comparison also guards the table, which ends at 20; higher draw types count as single
    // tracks.
    return d <= 20 ? kRoadTypeOfDrawType[d] : kSingleTrack;
}

// One section per run of links of equal category, at the distance where the run starts.
template <class T, class Category>
int LinkSections(const CRouteSys& route, qor::IList<T>*& out, Category category)
{
    // Walks the route's links and opens a section where the category changes: links of 100, 200
    // and 50 m with the categories 0, 0 and 2 give sections at 0 and 300. A route without a
    // description gives an empty list and the result 0. On success the caller owns the list; on
    // failure out stays null.
    out = nullptr;
    qorImpl::CListImpl<T, T>* list = new qorImpl::CListImpl<T, T>();
    if (!list)
        return -14;
    const pz::shared_ptr<IBaseRoute>& computed = route.GetBaseRoute();
    const IRouteDescription* description = computed ? computed->GetDescription() : nullptr;
    if (description) {
        int64_t d = 0;
        bool any = false;
        int32_t previous = 0;
        const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it) {
            const int32_t c = category(it->GetAttributes());
            // The first link opens a section even when its category is 0, the value previous
            // starts with; that is what any is for.
            if (!any || c != previous) {
                T* section = list->AppendItem();
                if (!section) {
                    list->Release();
                    return -14;
                }
                section->startDistance = int32_t(d);
                section->type = decltype(section->type)(c);
                previous = c;
                any = true;
            }
            // Added after the check, so a section starts where its first link begins and not where
            // it ends.
            d += it->GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll);
        }
    }
    out = list;
    return 0;
}

// A new list of one record per item, filled by fill; null when the list cannot be made or grow.
template <class T, class Items, class Fill> qor::IList<T>* SectionList(const Items& items, Fill fill)
{
    qorImpl::CListImpl<T, T>* list = new qorImpl::CListImpl<T, T>();
    if (!list)
        return nullptr;
    for (const auto& item : items) {
        T* section = list->AppendItem();
        if (!section) {
            // A list that cannot grow is given up as a whole, so the caller gets a complete list
            // or none.
            list->Release();
            return nullptr;
        }
        fill(item, *section);
    }
    return list;
}

} // namespace

const qor::IRouteTerrainProfile* CRouteSys::GetTerrainProfile() const
{
    // The route is its own profile object, so the pointer is valid as long as the route is and
    // must not be released separately.
    return ProfileOf(*this, m_dbTools).profile ? this : nullptr;
}

float CRouteSys::GetMinElevation() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    return p.profile ? p.profile->GetMinElevation() : 0.0f;
}

float CRouteSys::GetMaxElevation() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    return p.profile ? p.profile->GetMaxElevation() : 0.0f;
}

int CRouteSys::GetMinElevationDistance() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    // 0 is also the answer without a profile; GetTerrainProfile tells the two apart.
    return p.profile ? ExtremeDistance(p, p.profile->GetMinElevationIdx()) : 0;
}

int CRouteSys::GetMaxElevationDistance() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    return p.profile ? ExtremeDistance(p, p.profile->GetMaxElevationIdx()) : 0;
}

float CRouteSys::GetTotalUp() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    return p.profile ? p.profile->GetTotalUp() : 0.0f;
}

float CRouteSys::GetTotalDown() const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    return p.profile ? p.profile->GetTotalDown() : 0.0f;
}

int CRouteSys::GetTotalUp(int from, int to, float& up) const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    // -1 stands for no profile and -15 for a range outside the route; in both cases up keeps its
    // value.
    if (!p.profile)
        return -1;
    if (BadRange(p, from, to))
        return -15;
    up = p.profile->GetTotalUpDown(from, to).first;
    return 0;
}

int CRouteSys::GetTotalDown(int from, int to, float& down) const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    if (!p.profile)
        return -1;
    if (BadRange(p, from, to))
        return -15;
    down = p.profile->GetTotalUpDown(from, to).second;
    return 0;
}

int CRouteSys::GetElevationSamples(int count, qor::IList<float>& samples, float& step) const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    if (!p.profile)
        return -1;
    // The whole route is the range from 0 to its length, so the other overload does the work and
    // its checks on count apply.
    return GetElevationSamples(count, 0, int(p.length), samples, step);
}

int CRouteSys::GetElevationSamples(int count, int from, int to, qor::IList<float>& samples, float& step) const
{
    const TProfile p = ProfileOf(*this, m_dbTools);
    if (!p.profile)
        return -1;
    // Fewer than two samples have no spacing: one would divide by zero, none reserve a negative
    // size.
    if (BadRange(p, from, to) || count < 2)
        return -15;
    const double s = p.spacing;
    const double p0 = p.offset + from, p1 = p.offset + to;
    // Both ends of the range get a value, hence count - 1 steps: 5 values over 1000 m lie 250 m
    // apart.
    const double delta = (p1 - p0) / double(count - 1);
    step = float(delta);

    pz::vector<float> values;
    values.reserve(size_t(count));
    // A reserve that failed shows in the capacity, and the pushes below rely on the room being
    // there.
    if (values.capacity() < size_t(count))
        return -14;
    // The elevation at position, and the index of the sample at or before it.
    const auto at = [&p, s](double position, size_t& index) {
        index = size_t(position / s);
        if (index >= p.last)
            return double(p.Sample(p.last));
        // Weights the two neighbours by nearness: with samples 100 m apart, the position 130 takes
        // 0.7 of sample 1 and 0.3 of sample 2.
        return (((double(index) + 1.0) * s - position) * p.Sample(index) +
                (position - double(index) * s) * p.Sample(index + 1)) /
               s;
    };
    double position = p0;
    double previous = 0.0;
    size_t q = 0;
    for (int k = 0; k < count; ++k, position += delta) {
        size_t i = 0;
        const double w = at(position, i);
        double value = w;
        // Steps wider than the sample spacing would skip samples, so those values are averaged.
        // The first value has no previous position to average from.
        if (delta > s && k > 0) {
            if (i < p.last) {
                // The mean over the samples passed since the previous position, both ends
                // interpolated.
                double sum = previous + w;
                const auto first = p.samples->begin() + std::ptrdiff_t(q + 1);
                const auto end = p.samples->begin() + std::ptrdiff_t(i + 1);
                for (auto it = first; it != end; ++it)
                    sum += *it;
                // With samples 100 m apart and a step of 250, the second value covers 0 to 250: q
                // is 0 and i is 2, so the samples 1 and 2 and the two ends make 4 values, which is
                // i - q + 2.
                value = sum / double(i - q + 2);
            } else {
                value = p.Sample(p.last);
            }
        }
        values.push_back(float(value));
        // The interpolated elevation is kept, not the mean, because it is the end point of the
        // next stretch.
        previous = w;
        q = i;
    }

    // The extremes stand at the indexes nearest their positions, whatever the averaging did.
    const auto pin = [&](int distance, float elevation) {
        const double m = double(std::min<int64_t>(distance, p.length));
        if (m < p0 || m > p1)
            return;
        // For an empty range delta is 0 and the division is avoided; the first value takes the
        // extreme. Otherwise the nearest index wins: 620 m past the start at steps of 250 gives
        // 2.48 and so index 2.
        const int64_t index = delta > 0.0 ? Rnd((m - p0) / delta) : 0;
        values[size_t(std::min<int64_t>(index, count - 1))] = elevation;
    };
    // The maximum comes second, so it stays when both extremes fall on the same index.
    pin(ExtremeDistance(p, p.profile->GetMinElevationIdx()), p.profile->GetMinElevation());
    pin(ExtremeDistance(p, p.profile->GetMaxElevationIdx()), p.profile->GetMaxElevation());
    // A range that starts or ends with the route takes the first or last sample itself. This
    // follows the extremes and overrules them at the two ends.
    if (p.offset == p0)
        values.front() = p.Sample(0);
    if (double(p.length) + p.offset == p1)
        values.back() = p.Sample(p.last);

    // The values are appended; what the caller's list already held stays in front of them.
    samples.ToStd().reserve(samples.ToStd().size() + values.size());
    for (const float v : values)
        if (samples.AppendItem(v) != 0)
            return -14;
    return 0;
}

int CRouteSys::GetElevation(int distance, float& elevation) const
{
    return CRoutingEngine::GetElevation(distance, elevation);
}

int CRouteSys::GetClimbSections(qor::IList<qor::ClimbSection>*& sections) const
{
    sections = nullptr;
    const TProfile p = ProfileOf(*this, m_dbTools);
    const pz::shared_ptr<CRoutingParams> parameters = CRoutingParams::Instance();
    // A route without a profile, missing parameters and a route without climbs all end in -14 with
    // sections null.
    if (!p.profile || !parameters)
        return -14;
    const pz::deque<ITerrainProfile::TClimbSection>& climbs =
        p.profile->GetClimbSections(*parameters, int(m_preferences.GetTransportMode()));
    if (climbs.empty())
        return -14;
    sections = SectionList<qor::ClimbSection>(climbs, [](const ITerrainProfile::TClimbSection& climb,
                                                        qor::ClimbSection& section) {
        section.startDistance = climb.m_range.low;
        section.endDistance = climb.m_range.high;
        section.slope = climb.m_grade;
        // Categories outside 0 to 3 become 4, so that the cast does not carry an unexpected number
        // into the API.
        section.grade = qor::EClimbGrade(climb.m_category >= 0 && climb.m_category <= 3 ? climb.m_category : 4);
    });
    return sections ? 0 : -14;
}

int CRouteSys::GetSurfaceSections(qor::IList<qor::SurfaceSection>*& sections) const
{
    // The sections come from the links' attributes, so they are available without elevation data
    // too.
    return LinkSections(*this, sections, SurfaceOf);
}

int CRouteSys::GetRoadTypeSections(qor::IList<qor::RoadTypeSection>*& sections) const
{
    return LinkSections(*this, sections, RoadTypeOf);
}

int CRouteSys::GetSteepSections(const qor::IList<float>& categories, qor::IList<qor::SteepSection>*& sections) const
{
    sections = nullptr;
    const TProfile p = ProfileOf(*this, m_dbTools);
    if (!p.profile)
        return -14;
    const TTimeDistance td = GetTimeDistance(true);
    const int64_t length = int64_t(td.unrestrictedDistance) + int64_t(td.restrictedDistance);

    const pz::shared_ptr<CRoutingParams> parameters = CRoutingParams::Instance();
    const pz::pair<uint32, uint32>* table = kDefaultSteepnessIntervals;
    size_t entries = std::size(kDefaultSteepnessIntervals);
    if (parameters && !parameters->GetSteepnessAvgDistanceIntervals().empty()) {
        // The table now points into the parameters, which the shared pointer above keeps alive
        // until the function ends. The empty list was ruled out, so entries is at least 1.
        table = parameters->GetSteepnessAvgDistanceIntervals().data();
        entries = parameters->GetSteepnessAvgDistanceIntervals().size();
    }
    // The last distance applies to routes longer than every limit. Otherwise the first limit that
    // is not below the length wins, so the limits must ascend: in the default table 25000 m passes
    // 1000 and 10000, stops at 50000 and averages over 300 m.
    uint32 window = table[entries - 1].second;
    for (size_t i = 0; i < entries; ++i)
        if (int64_t(table[i].first) >= length) {
            window = table[i].second;
            break;
        }

    // A negative count is taken as none, as the cast would turn it into a huge size.
    const size_t count = size_t(std::max(categories.GetCount(), 0));
    pz::vector<float> thresholds;
    thresholds.reserve(count);
    if (thresholds.capacity() < count)
        return -14;
    for (size_t i = 0; i < count; ++i)
        thresholds.push_back(*categories.GetItem(int(i)));
    const pz::deque<ITerrainProfile::TSteepSection>& steeps = p.profile->GetSteepSections(thresholds, window);
    if (steeps.empty())
        return -14;
    sections = SectionList<qor::SteepSection>(steeps, [](const ITerrainProfile::TSteepSection& steep,
                                                        qor::SteepSection& section) {
        section.startDistance = steep.m_start;
        section.category = steep.m_category;
    });
    return sections ? 0 : -14;
}
