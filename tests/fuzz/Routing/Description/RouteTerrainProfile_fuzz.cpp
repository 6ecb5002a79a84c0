// Outside bytes as the terrain profile's stream form of an online reply, behind a header of the
// target's own: covered length, spacing, transport mode, steepness window and one distance range.
// The decoded profile is then read the ways the route queries read it.
//
//   0..3 covered length (LE, mod 2^20)  4 spacing (1 + b % 64)  5 mode  6..7 window (LE)
//   8..11 from  12..15 to (LE, both mod covered + 1)  16.. the stream form
#include "support/FuzzPlatform.h"

#include <Platform/IO/MemStream.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/TerrainProfile.h>

#include <algorithm>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 16)
        return 0;
    const uint32_t covered = Le32(data) % (1u << 20);
    const unsigned spacing = 1u + data[4] % 64u;
    const int mode = int(data[5] % 6) - 1;
    const unsigned window = unsigned(data[6]) | unsigned(data[7]) << 8;
    uint32_t from = Le32(data + 8) % (covered + 1), to = Le32(data + 12) % (covered + 1);
    if (from > to)
        std::swap(from, to);

    CTerrainProfile profile(spacing, 1.0f);
    pz::BinMem in(const_cast<uint8_t*>(data + 16), static_cast<unsigned long>(size - 16), false);
    if (!profile.Deserialize(in, covered))
        return 0;
    qorfuzz::Check(!profile.GetElevations().empty());
    qorfuzz::Check(profile.GetTotalUp() >= 0.0f && profile.GetTotalDown() >= 0.0f);
    qorfuzz::Check(profile.GetMinElevation() <= profile.GetMaxElevation());

    const pz::pair<float, float> totals = profile.GetTotalUpDown(int(from), int(to));
    qorfuzz::Check(totals.first >= 0.0f && totals.second >= 0.0f);
    if (from < to)
        qorfuzz::Check(profile.GetTotalUpDown(0, int(covered)).first >= 0.0f);

    // More samples than the covered length needs may carry a climb past it, never past both.
    const int64_t reach = std::max<int64_t>(covered, int64_t(profile.GetElevations().size() - 1) * spacing);
    CDefRoutingParams parameters;
    for (const ITerrainProfile::TClimbSection& c : profile.GetClimbSections(parameters, mode))
        qorfuzz::Check(c.m_range.low >= 0 && c.m_range.low <= c.m_range.high && c.m_range.high <= reach);

    pz::vector<float> thresholds;
    for (float t : {-6.0f, 2.0f, 6.0f, 10.0f})
        thresholds.push_back(t);
    int32 last = -1;
    for (const ITerrainProfile::TSteepSection& s : profile.GetSteepSections(thresholds, window)) {
        qorfuzz::Check(s.m_start > last && s.m_category >= 0 && s.m_category <= 4);
        last = s.m_start;
    }

    pz::BinMem out;
    qorfuzz::Check(profile.Serialize(out));
    return 0;
}
