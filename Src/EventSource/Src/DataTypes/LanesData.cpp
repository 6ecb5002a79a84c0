/*
 * Lane descriptions with hashing, comparison and a binary stream form, nested in three levels: a
 * LanesData holds lanes, and a lane holds lane types and directions. Serialize, Deserialize and
 * GetHash each walk down the same levels. Reading has to follow the writing order exactly, since
 * lists are preceded by a count and nothing else marks where a field begins. A failed read returns
 * false and leaves what was already read in the object.
 */
#include <EventSource/LanesData.h>

#include "StreamFields.h"

namespace esm {
namespace datatypes {

using streamfields::ReadFlag;
using streamfields::WriteFlag;

namespace lanestream {

constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;

// The fold of the lane and lanes hashes: the first non-zero hash is taken as it is, each later one
// is shifted one place further. Shifts wrap at 64 so that long lists never shift by 64 or more.
struct THashFold {
    uint64_t m_value = 0;
    unsigned m_shift = 1;

    // The result depends on order. Hashes 5, 3, 1 give 5, then 5 ^ (3 << 1) = 3, then 3 ^ (1 << 2)
    // = 7, while 3 followed by 5 gives 3 ^ (5 << 1) = 9. Taking a hash as it is does not advance
    // the shift, so leading zero hashes leave no trace.
    void AddHash(uint64_t h)
    {
        if (m_value == 0) {
            m_value = h;
            return;
        }
        Add(h);
    }
    void Add(uint64_t v)
    {
        m_value ^= v << (m_shift % 64);
        ++m_shift;
    }
    // Uses the current shift without advancing it. The value is sign-extended first, so a negative
    // one sets the high bits as well.
    uint64_t Shifted(int32_t v) const { return uint64_t(int64_t(v)) << (m_shift % 64); }
};

// Counts are 64-bit, codes one signed byte, flags one byte 1 (set) or 0.
bool WriteCount(pz::Stream& s, size_t n) { return s.Write(static_cast<unsigned long>(n)); }
// Values outside -128 to 127 do not survive the narrowing to one byte. Negative codes do, because
// ReadCode reads the byte back as signed.
bool WriteCode(pz::Stream& s, int32_t v) { return s.Write(static_cast<signed char>(v)); }

bool ReadCount(pz::Stream& s, unsigned long& n) { return s.Read(n); }
template <class E> bool ReadCode(pz::Stream& s, E& v)
{
    signed char c = 0;
    if (!s.Read(c))
        return false;
    v = E(c);
    return true;
}

// Room for a hostile count is never taken: at most what the bytes left can hold.
template <class T> void ReserveFor(pz::vector<T>& list, const pz::Stream& s, unsigned long count, long unitBytes)
{
    const long left = s.GetSize() - s.Tell();
    if (left <= 0)
        return;
    // unitBytes is the smallest encoded size of one element. With 20 bytes left and 17 per lane,
    // room for 1 lane is reserved whatever the count says. The count itself is not rejected; the
    // caller's loop ends at the first read that fails.
    const unsigned long most = static_cast<unsigned long>(left / unitBytes);
    list.reserve(count < most ? count : most);
}

} // namespace lanestream

// FNV-1a over five bytes: the selected flag, then the direction code from its low byte up. Taking
// the code apart by shifts keeps the hash independent of the machine's byte order. The last step
// folds the high half into the low half.
uint64_t LaneDirection::BitwiseHash() const
{
    uint64_t h = lanestream::kFnvBasis;
    auto mix = [&h](uint8_t byte) {
        h ^= byte;
        h *= lanestream::kFnvPrime;
    };
    mix(m_selected ? 1 : 0);
    const uint32_t code = static_cast<uint32_t>(m_direction);
    for (int i = 0; i < 4; ++i)
        mix(static_cast<uint8_t>(code >> (8 * i)));
    return h ^ (h >> 32);
}

bool LaneDirection::Serialize(pz::Stream& stream) const
{
    return lanestream::WriteCode(stream, m_direction) && WriteFlag(stream, m_selected);
}

bool LaneDirection::Deserialize(pz::Stream& stream)
{
    return lanestream::ReadCode(stream, m_direction) && ReadFlag(stream, m_selected);
}

uint64_t SingleLaneData::GetHash() const
{
    lanestream::THashFold fold;
    for (const LaneDirection& d : m_directions)
        fold.AddHash(d.BitwiseHash());
    // Lane types are mixed in even when zero, and the separator is OR-ed in, not XOR-ed.
    for (ELaneType t : m_laneTypes)
        fold.Add(uint64_t(int64_t(t)));
    // The separator's shift depends on how much was folded before it: one direction with a
    // non-zero hash and two lane types leave the shift at 3, so a separator of 2 enters as 16.
    return fold.m_value | fold.Shifted(m_separator);
}

bool SingleLaneData::operator==(const SingleLaneData& other) const
{
    if (m_separator != other.m_separator || m_laneTypes.size() != other.m_laneTypes.size() ||
        m_directions.size() != other.m_directions.size())
        return false;
    for (size_t i = 0; i < m_laneTypes.size(); ++i)
        if (m_laneTypes[i] != other.m_laneTypes[i])
            return false;
    for (size_t i = 0; i < m_directions.size(); ++i)
        if (m_directions[i] != other.m_directions[i])
            return false;
    return true;
}

bool SingleLaneData::HasOnlyStraightDirs() const
{
    // A lane without directions, or with two straight ones, does not count.
    return m_directions.size() == 1 && m_directions[0].m_direction == LD_Straight;
}

// A lane with no directions at all passes as valid.
bool SingleLaneData::IsDirectionValid() const
{
    for (const LaneDirection& d : m_directions)
        if (d.m_direction == LD_NoDirection)
            return false;
    return true;
}

bool SingleLaneData::Serialize(pz::Stream& stream) const
{
    if (!lanestream::WriteCount(stream, m_laneTypes.size()))
        return false;
    for (ELaneType t : m_laneTypes)
        if (!lanestream::WriteCode(stream, t))
            return false;
    if (!lanestream::WriteCount(stream, m_directions.size()))
        return false;
    for (const LaneDirection& d : m_directions)
        if (!d.Serialize(stream))
            return false;
    return lanestream::WriteCode(stream, m_separator);
}

bool SingleLaneData::Deserialize(pz::Stream& stream)
{
    // Both lists are emptied first so that a reused object does not keep old entries in front of
    // the new ones.
    m_laneTypes.clear();
    m_directions.clear();
    unsigned long count = 0;
    if (!lanestream::ReadCount(stream, count))
        return false;
    lanestream::ReserveFor(m_laneTypes, stream, count, 1);
    for (unsigned long i = 0; i < count; ++i) {
        ELaneType t = LT_Unknown;
        if (!lanestream::ReadCode(stream, t))
            return false;
        m_laneTypes.push_back(t);
    }
    if (!lanestream::ReadCount(stream, count))
        return false;
    // A direction takes two bytes, its code and its flag.
    lanestream::ReserveFor(m_directions, stream, count, 2);
    for (unsigned long i = 0; i < count; ++i) {
        LaneDirection d(LD_Straight, false);
        if (!d.Deserialize(stream))
            return false;
        m_directions.push_back(d);
    }
    return lanestream::ReadCode(stream, m_separator);
}

// The two flags are left out although equality compares them, so lanes that differ just in a flag
// share a hash and an equal hash does not prove equality. An empty list gives 0.
uint64_t LanesData::GetHash() const
{
    lanestream::THashFold fold;
    for (const SingleLaneData& lane : m_lanes)
        fold.AddHash(lane.GetHash());
    return fold.m_value;
}

bool LanesData::HasOnlyStraightDirs() const
{
    // Without this test an empty list would pass the loop and return true.
    if (m_lanes.empty())
        return false;
    for (const SingleLaneData& lane : m_lanes)
        if (!lane.HasOnlyStraightDirs())
            return false;
    return true;
}

bool LanesData::operator==(const LanesData& other) const
{
    if (m_displayable != other.m_displayable || m_separatorOnLeft != other.m_separatorOnLeft ||
        m_lanes.size() != other.m_lanes.size())
        return false;
    for (size_t i = 0; i < m_lanes.size(); ++i)
        if (m_lanes[i] != other.m_lanes[i])
            return false;
    return true;
}

bool LanesData::Serialize(pz::Stream& stream) const
{
    if (!lanestream::WriteCount(stream, m_lanes.size()))
        return false;
    for (const SingleLaneData& lane : m_lanes)
        if (!lane.Serialize(stream))
            return false;
    return WriteFlag(stream, m_separatorOnLeft) && WriteFlag(stream, m_displayable);
}

bool LanesData::Deserialize(pz::Stream& stream)
{
    m_lanes.clear();
    unsigned long count = 0;
    if (!lanestream::ReadCount(stream, count))
        return false;
    // A lane takes at least its two counts and its separator.
    lanestream::ReserveFor(m_lanes, stream, count, 17);
    for (unsigned long i = 0; i < count; ++i) {
        // The position before the lane tells a lane that failed at once from one that broke off
        // partway; the latter stays in the list with the fields it received.
        const long at = stream.Tell();
        m_lanes.emplace_back();
        if (!m_lanes.back().Deserialize(stream)) {
            // A lane of which nothing came is not kept.
            if (stream.Tell() == at)
                m_lanes.pop_back();
            return false;
        }
    }
    // Reached only after a complete lane list, so an earlier failure leaves both flags at their
    // previous values.
    return ReadFlag(stream, m_separatorOnLeft) && ReadFlag(stream, m_displayable);
}

} // namespace datatypes
} // namespace esm
