/*
 * Samples elevations along a route at a fixed spacing and derives climb and fall totals, extremes,
 * climb sections and steepness sections from them. A profile grows link by link through Add and is
 * closed by Finish, or is read whole by Deserialize. Deserialize, Truncate and Merge replace or
 * edit the samples and then call RebuildMinMax, which recomputes totals and extremes from them.
 * Distances map to samples through m_spacing and m_residualStart: during Add the latter is the gap
 * to the next sample, afterwards the distance from the first sample to the profile's start.
 */
#include <Routing/TerrainProfile.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Math.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {

// The counting reference's "none yet": the smallest normal float.
constexpr float kNoReference = FLT_MIN;
// Works with kNoMaximum: the first ordinary sample beats both, so it becomes minimum and maximum
// at once.
constexpr float kNoMinimum = FLT_MAX;
// Below every elevation, also those at or under 0 m.
constexpr float kNoMaximum = -FLT_MAX;

// Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested before the cast
// because converting an out-of-range double to an integer is undefined; written as negated
// comparisons they also catch NaN, which ends as INT32_MIN.
int32 RoundHalfAway(double v)
{
    const double r = v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
    if (!(r > -2147483648.0))
        return INT32_MIN;
    if (!(r < 2147483647.0))
        return INT32_MAX;
    return int32(r);
}

// Elevation at distance p along a link: linear between the samples around p, the end samples'
// own elevations outside them.
float ElevationAt(const CTerrainProfile::TElvSample* samples, unsigned long count, double p)
{
    unsigned long i = 0;
    while (i < count && !(double(samples[i].m_distance) > p))
        ++i;
    if (i == 0)
        return samples[0].m_elevation;
    if (i == count)
        return samples[count - 1].m_elevation;
    // Here samples[i - 1].m_distance <= p < samples[i].m_distance, so the divisor is above zero
    // even when samples share a distance. With 100 m at 0 and 110 m at 50, p = 20 gives 100 + 10 *
    // 20 / 50 = 104.
    const double d0 = samples[i - 1].m_distance, d1 = samples[i].m_distance;
    const double e0 = samples[i - 1].m_elevation, e1 = samples[i].m_elevation;
    return float(e0 + (e1 - e0) * (p - d0) / (d1 - d0));
}

// Interleaves the signs, 0, -1, 1, -2 becoming 0, 1, 2, 3, so that small differences of either
// sign stay small unsigned values: -64 to 63 fit in one varint byte.
uint32 Zigzag(int32 v) { return (uint32(v) << 1) ^ uint32(v >> 31); }

int32 Unzigzag(uint32 u) { return int32((u >> 1) ^ (0u - (u & 1u))); }

// Centimetres, truncated toward zero and held to the 32-bit range.
int32 Centimetres(float elevation)
{
    const double c = double(elevation) * 100.0;
    // NaN fails this comparison too, and c != c singles it out: it becomes 0 instead of the lower
    // limit.
    if (!(c > -2147483648.0))
        return c != c ? 0 : INT32_MIN;
    if (!(c < 2147483647.0))
        return INT32_MAX;
    return int32(c);
}

// One byte at a time through the stream's byte operations: virtual for any stream, called directly
// (and inlined) on a stream known to be exactly a BinMem.
bool PutByte(pz::Stream& stream, unsigned char b) { return stream.Write(b); }
bool PutByte(pz::BinMem& stream, unsigned char b) { return stream.pz::BinMem::Write(b); }
bool GetByte(pz::Stream& stream, unsigned char& b) { return stream.Read(b); }
bool GetByte(pz::BinMem& stream, unsigned char& b) { return stream.pz::BinMem::Read(b); }

// Seven bits a byte, lowest first, with 0x80 set on every byte but the last. 2500 is written as C4
// 13: the low bits 44 with the flag, then 2500 >> 7 = 19. On a failed write the bytes already put
// stay in the stream.
template <class Out> bool WriteVarint(Out& stream, uint32 value)
{
    while (value >= 0x80) {
        if (!PutByte(stream, static_cast<unsigned char>((value & 0x7F) | 0x80)))
            return false;
        value >>= 7;
    }
    return PutByte(stream, static_cast<unsigned char>(value));
}

// c (0 or 1) ? a : b through the bits, so that the compiler keeps no branch on an unpredictable c.
inline float Pick(uint32 c, float a, float b)
{
    uint32 ua, ub;
    std::memcpy(&ua, &a, sizeof ua);
    std::memcpy(&ub, &b, sizeof ub);
    // 0u - 1 wraps to all ones and 0u - 0 stays zero, so a c other than 0 or 1 would mix the bits
    // of both values.
    const uint32 mask = 0u - c;
    const uint32 r = (ua & mask) | (ub & ~mask);
    float out;
    std::memcpy(&out, &r, sizeof out);
    return out;
}

// The elements of the store's block at node, a run of adjacent elements: the first and last
// blocks only in part. Spares the iterator's per-element node check.
inline void Block(const pz::deque<float>& samples, float* const* node, const float*& begin, const float*& end)
{
    begin = node == samples._start.node ? samples._start.cur : *node;
    end = node == samples._finish.node ? samples._finish.cur : *node + (samples._start.last - samples._start.first);
}

enum class EVarint { eValue, eEnd, eTooLong };

// One value; eEnd when the stream ends before its last byte (a cut value is no value). More
// than 5 bytes, or bits above 32 in the fifth, cannot be a 32-bit value.
template <class In> EVarint ReadVarint(In& stream, uint32& value)
{
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        unsigned char byte;
        if (!GetByte(stream, byte))
            return EVarint::eEnd;
        // The fifth byte lands at shift 28, where only its low four bits fit into 32; 0x70 covers
        // the three that would be lost.
        if (shift == 28 && (byte & 0x70))
            return EVarint::eTooLong;
        value |= uint32(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return EVarint::eValue;
        if (shift == 28)
            return EVarint::eTooLong;
    }
}

} // namespace

CTerrainProfile::CTerrainProfile(unsigned int spacing, float minimumVariation)
    : m_minElevation(kNoMinimum), m_maxElevation(kNoMaximum), m_spacing(spacing), m_minVariation(minimumVariation),
      m_reference(kNoReference)
{
}

CTerrainProfile::~CTerrainProfile() = default;

// Adds a step only once the elevation is more than m_minVariation away from the reference, which
// then moves there. With a variation of 10, the samples 100, 106 and 111 count nothing at 106 and
// 11 m up at 111. The reference stays put in between, so slow climbs still add up while small
// ripples do not.
void CTerrainProfile::Count(float elevation, float& reference, float& up, float& down) const
{
    const float d = elevation - reference;
    if (d < -m_minVariation) {
        down -= d;
        reference = elevation;
    } else if (d > m_minVariation) {
        up += d;
        reference = elevation;
    }
}

// Strict comparisons keep the index of the first of several equal elevations; RebuildMinMax
// follows the same rule.
void CTerrainProfile::Extremes(float elevation, uint32 index)
{
    if (elevation > m_maxElevation) {
        m_maxElevation = elevation;
        m_maxIdx = index;
    }
    if (elevation < m_minElevation) {
        m_minElevation = elevation;
        m_minIdx = index;
    }
}

// Indexes past the end repeat the last elevation, so interpolating callers may ask for the sample
// after the last one.
float CTerrainProfile::Sample(size_t i) const
{
    if (m_elevations.empty())
        return 0.0f;
    return m_elevations[std::min(i, m_elevations.size() - 1)];
}

// Counts whole blocks between the first and last node, however full they are, plus the block map.
// Three blocks and a map of 8 entries give 3 * 512 + 8 * 8 = 1600 bytes.
uint32 CTerrainProfile::GetMemorySize() const
{
    if (!m_elevations._map)
        return 0;
    const uint64 blocks = uint64(m_elevations._finish.node - m_elevations._start.node + 1);
    const uint64 entries = uint64(m_elevations._map_end - m_elevations._map);
    return uint32(blocks * 512u + entries * 8u);
}

// Samples the part of a link between two percentages of its length. The sampling grid runs on
// across links: the first sample stands m_residualStart past the start of the part, and the
// overshoot is left there for the next call. Links must therefore be added in route order.
void CTerrainProfile::Add(unsigned int linkLength, float startPercent, float endPercent, const TElvSample* samples,
                          unsigned long count)
{
    const float start = startPercent * float(linkLength) / 100.0f;
    const float end = endPercent * float(linkLength) / 100.0f;
    if (!samples)
        count = 0;
    // A link without samples keeps the route at the elevation it reached.
    const auto at = [&](double p) { return count ? ElevationAt(samples, count, p) : m_pendingElevation; };
    float p = float(m_residualStart) + start;
    // A zero spacing would never leave the link.
    const float step = float(m_spacing ? m_spacing : 1u);
    while (p < end) {
        const float elevation = at(p);
        const size_t index = m_elevations.size();
        m_elevations.push_back(elevation);
        // An append that did not grow the store failed; stopping here keeps totals and extremes
        // from counting a sample that is not stored.
        if (m_elevations.size() == index)
            break;
        Extremes(elevation, uint32(index));
        // The first sample only sets the reference, as there is no step to count yet.
        if (m_reference == kNoReference)
            m_reference = elevation;
        else
            Count(elevation, m_reference, m_totalUp, m_totalDown);
        p += step;
    }
    // m_pendingElevation is what Finish appends and what a following link without samples
    // continues with: the elevation at the next grid position if that is still on this link,
    // otherwise the link's last sample.
    if (p > float(linkLength))
        m_pendingElevation = count ? samples[count - 1].m_elevation : m_pendingElevation;
    else
        m_pendingElevation = at(p);
    if (end > start)
        m_coveredLength += int32(end - start);
    // With a spacing of 50 on a whole 120 m link, samples fall at 0, 50 and 100, p ends at 150 and
    // 30 m carry over. The next link is first sampled 30 m in.
    m_residualStart = p > end ? uint32(p - end) : 0u;
}

// Closes the profile after the last Add by appending the pending elevation as its end sample.
void CTerrainProfile::Finish()
{
    m_elevations.push_back(m_pendingElevation);
    // The last step counts whatever its size.
    if (m_reference != kNoReference) {
        const float d = m_pendingElevation - m_reference;
        if (d > 0.0f)
            m_totalUp += d;
        else
            m_totalDown -= d;
        m_reference = m_pendingElevation;
    }
    // The carry-over of Add ends here. From now on the field tells how far the profile's start
    // lies past the first sample, which is nothing until Truncate or Merge moves it.
    m_residualStart = 0;
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Terrain profile mem size: %.2f KB", "Routing", PZ_FUNC_NAME,
               double(GetMemorySize()) / 1024.0);
}

// Recomputes totals, extremes and their indexes from the stored samples alone. An empty store
// leaves zero totals and the "none yet" extremes. m_reference is not touched, since the walk uses
// its own reference.
void CTerrainProfile::RebuildMinMax()
{
    m_totalUp = m_totalDown = 0.0f;
    m_minElevation = kNoMinimum;
    m_maxElevation = kNoMaximum;
    m_minIdx = m_maxIdx = 0;
    if (m_elevations.empty())
        return;
    // The same steps as Extremes and Count, on locals and without branches: the reference
    // moves unpredictably, and member updates through references would be stored every sample.
    const float variation = m_minVariation;
    float reference = m_elevations.front();
    float up = 0.0f, down = 0.0f;
    float lo = kNoMinimum, hi = kNoMaximum;
    uint32 loIdx = 0, hiIdx = 0;
    uint32 index = 0;
    // The last block is walked too before the loop ends; if it holds no elements, the inner loop
    // simply does not run. index runs on across the blocks.
    for (float* const* node = m_elevations._start.node;; ++node) {
        const float *e, *end;
        Block(m_elevations, node, e, end);
        for (; e != end; ++e, ++index) {
            const float v = *e;
            const bool higher = v > hi, lower = v < lo;
            hi = higher ? v : hi;
            hiIdx = higher ? index : hiIdx;
            lo = lower ? v : lo;
            loIdx = lower ? index : loIdx;
            const float d = v - reference;
            // Bitwise, not && and ||: those become the very branches avoided here.
            const uint32 falls = uint32(d < -variation), rises = uint32(d > variation) & (falls ^ 1u);
            // Adding +0 leaves the sums as they are: both start at +0 and never turn -0.
            down -= Pick(falls, d, 0.0f);
            up += Pick(rises, d, 0.0f);
            reference = Pick(falls | rises, v, reference);
        }
        if (node == m_elevations._finish.node)
            break;
    }
    // As in Finish, the remaining difference to the last sample counts whatever its size.
    const float d = m_elevations.back() - reference;
    if (d > 0.0f)
        up += d;
    else
        down -= d;
    m_totalUp = up;
    m_totalDown = down;
    m_minElevation = lo;
    m_maxElevation = hi;
    m_minIdx = loIdx;
    m_maxIdx = hiIdx;
}

// Climb and fall between two distances in metres from the profile's start, with the same threshold
// as the totals. Both ends are interpolated, and a range that is empty, reversed or outside the
// covered length gives zeros.
pz::pair<float, float> CTerrainProfile::GetTotalUpDown(int from, int to) const
{
    float up = 0.0f, down = 0.0f;
    if (from < 0 || from >= to || to > m_coveredLength || m_spacing == 0 || m_elevations.empty())
        return pz::pair<float, float>(up, down);
    const int64 s = m_spacing;
    const int64 a = int64(from) + m_residualStart, b = int64(to) + m_residualStart;
    // i is the sample at or before the start, e the metres past it, and g the last sample strictly
    // before the end. With a spacing of 50 and no residual, 30 to 150 gives i = 0, e = 30 and g =
    // 149 / 50 = 2: samples 1 and 2 are counted between the ends.
    const int64 i = a / s, e = a % s, g = (b - 1) / s;
    const float sf = float(s);
    float reference = (float(e) * Sample(size_t(i + 1)) + float(s - e) * Sample(size_t(i))) / sf;
    for (int64 k = i + 1; k <= g; ++k)
        Count(Sample(size_t(k)), reference, up, down);
    // Because of the b - 1 above, this lies in 1 to s. An end exactly on a sample takes that
    // sample's elevation through full weight and counts in the final step, free of the threshold.
    const int64 dEnd = b - g * s;
    const float last = (float(dEnd) * Sample(size_t(g + 1)) + float(s - dEnd) * Sample(size_t(g))) / sf;
    const float d = last - reference;
    if (d > 0.0f)
        up += d;
    else
        down -= d;
    return pz::pair<float, float>(up, down);
}

// Cuts the front of the profile so that newLength metres remain, for example as the route is
// travelled.
void CTerrainProfile::Truncate(unsigned int previousLength, unsigned int newLength)
{
    // Distance from the first sample to the new start. With a spacing of 50, a residual of 20 and
    // a cut from 1000 to 880 m, this is 140: two samples go and the new residual is 40.
    const int64 cut = int64(previousLength) + m_residualStart - int64(newLength);
    if (cut < 0 || m_spacing == 0) {
        PZ_ASSERT(cut >= 0 && m_spacing != 0);
        return;
    }
    const uint32 n = uint32(cut / m_spacing);
    const uint32 rest = uint32(cut - int64(n) * m_spacing);
    // The numbers of this cut go into the last-error record before the samples are touched, and
    // the eNoError below is set once the rebuild is done, so they are on record while that work
    // runs.
    if (pz::Exception* record = pz::Platform::GetLastErrorData()) {
        record->Set(0, pz::Exception::eGeneral, __LINE__, __FILE__, nullptr);
        pz::BinMem details(record->m_Details, sizeof record->m_Details, true);
        const uint32 numbers[7] = {previousLength, newLength, m_residualStart, uint32(cut), n,
                                   uint32(m_elevations.size()), rest};
        for (uint32 v : numbers)
            details.Write(static_cast<unsigned int>(v));
    }
    // The cut may reach past the stored samples; without the limit, erase would run beyond the
    // end.
    const size_t drop = std::min<size_t>(n, m_elevations.size());
    m_elevations.erase(m_elevations.begin(), m_elevations.begin() + std::ptrdiff_t(drop));
    m_residualStart = rest;
    RebuildMinMax();
    PZ_SET_LAST_ERROR(pz::Exception::eNoError, 0, __FILE__, nullptr);
    m_coveredLength = int32(newLength);
}

// Appends other behind this profile. The joined samples keep other's grid, so this profile is
// resampled onto it and put in front. Spacings must match. Afterwards other holds this profile's
// former store, while its totals and covered length are unchanged.
void CTerrainProfile::Merge(CTerrainProfile& other)
{
    if (other.m_spacing != m_spacing || m_spacing == 0) {
        PZ_ASSERT(other.m_spacing == m_spacing && m_spacing != 0);
        return;
    }
    if (m_elevations.empty()) {
        m_elevations.swap(other.m_elevations);
        m_residualStart = other.m_residualStart;
    } else {
        const int64 s = m_spacing;
        // The grid position one step before other's first sample, in metres along this profile.
        // With a spacing of 50, 120 m covered and no residual in other, c runs 70, 20, -30: two
        // interpolated samples, then the front one.
        int64 c = int64(m_coveredLength) - int64(other.m_residualStart) - s;
        // This profile's elevations at other's sample positions, back to front.
        for (; c > 0; c -= s) {
            const int64 k = c / s;
            const float e =
                float((double(s * (k + 1) - c) * Sample(size_t(k)) + double(c % s) * Sample(size_t(k + 1))) / double(s));
            other.m_elevations.insert(other.m_elevations.begin(), e);
        }
        // The first grid position at or before this profile's start has nothing before it to
        // interpolate from, so it takes the first elevation. In the example it lies at -30, which
        // makes the residual 30.
        other.m_elevations.insert(other.m_elevations.begin(), m_elevations.front());
        m_residualStart = uint32(-c);
        m_elevations.swap(other.m_elevations);
    }
    RebuildMinMax();
    m_coveredLength += other.m_coveredLength;
}

namespace {

// Writes each elevation as the zigzag varint of its difference in centimetres to the one before.
// 12.5 m and 12.25 m become 1250 and -25, then 2500 and 49: three bytes in all. The store must not
// be empty, as the walk starts by reading its first block.
template <class Out> bool SerializeSamples(const pz::deque<float>& elevations, Out& stream)
{
    // The first value is the first elevation itself: a difference to 0.
    uint32 base = 0;
    for (float* const* node = elevations._start.node;; ++node) {
        const float *e, *end;
        Block(elevations, node, e, end);
        for (; e != end; ++e) {
            const int32 c = Centimetres(*e);
            // The differences wrap like the reader's running value.
            const uint32 value = Zigzag(int32(uint32(c) - base));
            base = uint32(c);
            if (!WriteVarint(stream, value))
                return false;
        }
        if (node == elevations._finish.node)
            return true;
    }
}

// Values until the stream delivers no more bytes; false on an overlong value or a sample that
// cannot be stored.
template <class In> bool DecodeSamples(In& stream, pz::deque<float>& samples)
{
    uint32 running = 0;
    for (;;) {
        uint32 u;
        const EVarint read = ReadVarint(stream, u);
        if (read == EVarint::eTooLong)
            return false;
        if (read == EVarint::eEnd)
            return true;
        // The running value wraps in 32 bits, as the writer's differences do.
        running += uint32(Unzigzag(u));
        // A failed append leaves the end where it was; any other moves it (also to a new block).
        const float* before = samples._finish.cur;
        samples.push_back(float(double(int32(running)) / 100.0));
        if (samples._finish.cur == before)
            return false;
    }
}

} // namespace

// Neither a count nor the spacing, residual or covered length is written. The reader takes values
// until the stream ends, so nothing else may follow the samples there.
bool CTerrainProfile::Serialize(pz::Stream& stream) const
{
    if (m_elevations.empty())
        return true;
    // Only a stream of exactly that type: a derived one may write its bytes its own way.
    if (typeid(stream) == typeid(pz::BinMem))
        return SerializeSamples(m_elevations, static_cast<pz::BinMem&>(stream));
    return SerializeSamples(m_elevations, stream);
}

// Decodes into a local store and swaps it in only on success, so a failure leaves the profile as
// it was. The covered length comes from the caller, and the profile starts on its first sample.
bool CTerrainProfile::Deserialize(pz::Stream& stream, unsigned int coveredLength)
{
    pz::deque<float> samples;
    const bool decoded = typeid(stream) == typeid(pz::BinMem)
                             ? DecodeSamples(static_cast<pz::BinMem&>(stream), samples)
                             : DecodeSamples(stream, samples);
    if (!decoded)
        return false;
    // An empty profile serializes to no bytes at all, so it does not read back as a profile but
    // ends here.
    if (samples.empty())
        return false;
    m_elevations.swap(samples);
    m_residualStart = 0;
    m_coveredLength = int32(coveredLength);
    RebuildMinMax();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> Terrain profile mem size: %u", "Routing", PZ_FUNC_NAME, unsigned(GetMemorySize()));
    return true;
}

// The list is built at the first call and kept; later calls return it whatever parameters and mode
// they pass. Modes 0 and 1 use the car criteria, 2 the pedestrian and 3 the bike ones; any other
// leaves it empty.
const pz::deque<ITerrainProfile::TClimbSection>& CTerrainProfile::GetClimbSections(const IRoutingParameters& parameters,
                                                                                   int transportMode) const
{
    if (m_climbSections)
        return *m_climbSections;
    m_climbSections.reset(new pz::deque<TClimbSection>());
    switch (transportMode) {
    case 0:
    case 1:
        BuildClimbSections(parameters.GetCarParams().m_climb);
        break;
    case 2:
        BuildClimbSections(parameters.GetPedestrianParams().m_climb);
        break;
    case 3:
        BuildClimbSections(parameters.GetBikeParams().m_climb);
        break;
    default:
        break;
    }
    return *m_climbSections;
}

// Slides a window of N sample steps along the profile, opens a candidate climb when the window
// gets steep enough and closes it when it no longer is, then rates the candidates by the criteria.
void CTerrainProfile::BuildClimbSections(const IRoutingParameters::TClimbCategParams& parameters) const
{
    const size_t count = m_elevations.size();
    const int64 s = m_spacing;
    const int64 W = parameters.m_windowLengthM;
    if (count < 2 || s == 0 || W == 0)
        return;
    // W rounded up to whole steps: a 500 m window at a spacing of 30 gives 17 steps and V = 510.
    const size_t N = size_t((W - 1) / s + 1);
    const int64 V = int64(N) * s;
    const int64 T = parameters.m_minGradePercent;

    struct TCandidate {
        int64 start, end;
    };
    pz::vector<TCandidate> candidates;
    pz::deque<int32> window;
    int64 sum = 0, windowStart = 0;
    bool climbing = false;

    // sum, window and windowStart must move together: windowStart is the distance at which the
    // first step in the window begins.
    const auto dropFront = [&]() {
        sum -= window.front();
        window.erase(window.begin());
        windowStart += s;
    };
    // Ends the climb after the window's last step of more than 50 cm, so a flat tail does not
    // lengthen it. The candidate is taken off the list and returns only if it is long enough,
    // alone or joined to the previous one.
    const auto endClimb = [&](bool atEnd) {
        size_t steep = 0;
        for (size_t k = 0; k < window.size(); ++k)
            if (window[k] > 50)
                steep = k + 1;
        while (steep--)
            dropFront();
        climbing = false;
        TCandidate c = candidates.back();
        candidates.pop_back();
        c.end = atEnd ? int64(m_coveredLength) : windowStart;
        // W is both the shortest climb and the longest gap inside one.
        if (c.end - c.start <= W)
            return;
        if (!candidates.empty() && c.start - candidates.back().end <= W)
            candidates.back().end = c.end;
        else
            candidates.push_back(c);
    };

    for (size_t k = 1; k < count; ++k) {
        const int32 d = RoundHalfAway((double(m_elevations[k]) - double(m_elevations[k - 1])) * 100.0);
        window.push_back(d);
        sum += d;
        if (window.size() < N)
            continue;
        if (!climbing) {
            // Centimetres over metres are percent, cut toward zero: over 500 m, 1500 cm give 3 and
            // 1499 cm give 2.
            if (sum / V >= T) {
                climbing = true;
                // The climb begins at its first step of more than 50 cm. This shortens the window,
                // so the grade is not tested again until N steps have gathered.
                while (!window.empty() && window.front() <= 50)
                    dropFront();
                candidates.push_back({windowStart, windowStart});
            }
        } else if (sum / V < T) {
            endClimb(false);
        }
        if (window.size() == N)
            dropFront();
    }
    if (climbing)
        endClimb(true);

    for (const TCandidate& c : candidates) {
        const int64 J = c.start, L = c.end;
        double rise = 0.0;
        for (int64 j = J / s; j < L / s; ++j)
            rise += (double(Sample(size_t(j + 1))) - double(Sample(size_t(j)))) * 100.0;
        // Again centimetres over metres: 4800 cm of rise on 800 m is 6 %.
        const double grade = L > J ? rise / double(L - J) : 0.0;
        const int32 R = RoundHalfAway(grade);
        for (const IRoutingParameters::TClimbCategParams::TCriterion& criterion : parameters.m_criteria) {
            // The first criterion met wins, so the order of the list decides the category. The
            // test uses the rounded grade, 5.5 counting as 6, while the section stores the exact
            // one. A candidate that meets none yields no section.
            if (R >= int64(criterion.m_minGradePercent) && L - J >= int64(criterion.m_minLengthM)) {
                TClimbSection section;
                section.m_range = pz::Interval<int>(int(J), int(L));
                section.m_category = int32(criterion.m_category);
                section.m_grade = float(grade);
                m_climbSections->push_back(section);
                break;
            }
        }
    }
}

// Unlike the climb sections, this list is refilled at every call, so a reference kept from an
// earlier call shows the newest result.
const pz::deque<ITerrainProfile::TSteepSection>& CTerrainProfile::GetSteepSections(const pz::vector<float>& thresholds,
                                                                                   unsigned int window) const
{
    if (!m_steepSections)
        m_steepSections.reset(new pz::deque<TSteepSection>());
    m_steepSections->clear();
    BuildSteepSections(thresholds, window);
    return *m_steepSections;
}

// Turns smoothed slopes into runs of equal steepness band. n thresholds make n + 1 bands, and each
// entry holds a start distance and a band that lasts until the next entry's start.
void CTerrainProfile::BuildSteepSections(const pz::vector<float>& thresholds, unsigned int window) const
{
    const size_t count = m_elevations.size();
    if (count < 2 || m_spacing == 0)
        return;
    pz::vector<float> sorted(thresholds);
    std::sort(sorted.begin(), sorted.end());
    const float s = float(m_spacing);
    pz::vector<float> slopes;
    slopes.reserve(count - 1);
    for (size_t k = 1; k < count; ++k)
        slopes.push_back(100.0f * (m_elevations[k] - m_elevations[k - 1]) / s);
    pz::vector<float> smoothed;
    pz::Math<float>::MovingAverage(slopes.data(), unsigned(slopes.size()), smoothed, window / m_spacing);

    const size_t bands = sorted.size();
    // The band is the number of thresholds below the slope, so a slope equal to a threshold stays
    // in the lower band. This relies on the sorted copy.
    const auto bandOf = [&](float slope) {
        size_t n = 0;
        while (n < bands && sorted[n] < slope)
            ++n;
        return n;
    };
    size_t band = 0;
    int32 start = 0;
    for (size_t i = 0; i < smoothed.size(); ++i) {
        const float slope = smoothed[i];
        if (i == 0) {
            band = bandOf(slope);
            continue;
        }
        // Hysteresis: a band holds its slopes one percent beyond its own thresholds.
        const bool below = band > 0 && slope < sorted[band - 1] - 1.0f;
        // With thresholds 3 and 6, a slope of 4 is in band 1, which is left below 2 or from 7
        // upward. The band tests come first because band 0 has no lower threshold and the last
        // band no upper one.
        const bool above = band < bands && !(slope < sorted[band] + 1.0f);
        if (!below && !above)
            continue;
        const size_t next = bandOf(slope);
        if (next == band)
            continue;
        m_steepSections->push_back({start, int32(band)});
        band = next;
        start = int32(i * m_spacing);
    }
    // The run still open at the end has no band change to store it.
    m_steepSections->push_back({start, int32(band)});
}
