// Tracks and track parameters from outside through both track splitters: every cut must index a
// remaining point, the cuts start at 0, the loop cuts keep one altitude per remaining point and
// the length cuts end at the last point with every point kept.
//
// Input: [flags: bit 0 loops, bit 1 altitudes] [step - 20: u8] [min loop: u16] [part / 4 - 25:
// u16] [pieces: u8] [min piece: u16] then steps [dx, dy: i16] in map units (a leg of at most
// 2.3 km), little-endian, from 48 N 11 E. The step stays at least 20 m and parts at least 100 m, so that
// the sampling and the loop search stay within what a real track asks of them.
#include <Engine/ApiImpl/TrackSplitter.h>
#include <Routing/RoutingParams.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHeader = 9;
    if (size < kHeader + 4)
        return 0;
    IRoutingParameters::TTrackParams params;
    params.m_splitGeometryA = 20u + data[1];
    params.m_splitGeometryB = U16(data + 2);
    params.m_splitGeometryC = 4u * (25u + U16(data + 4));
    params.m_splitLengthA = data[6];
    params.m_splitLengthB = U16(data + 7);
    const pz::shared_ptr<CRoutingParams> store = CRoutingParams::Instance();
    if (!store)
        return 0;
    store->SetTrackParams(params);

    pz::vector<pz::Vec2<int>> points;
    pz::vector<float> altitudes;
    pz::Envelope<int> bounds;
    pz::Vec2<int> p(11 * 3200000, 48 * 3200000);
    for (size_t at = kHeader; at + 4 <= size; at += 4) {
        p.x += int16_t(U16(data + at));
        p.y += int16_t(U16(data + at + 2));
        points.push_back(p);
        altitudes.push_back(float(points.size()));
        bounds.Compute(p);
    }
    const size_t count = points.size();
    const bool loops = data[0] & 1;
    pz::vector<float>* heights = (data[0] & 2) ? &altitudes : nullptr;
    pz::vector<uint32> cuts;
    const bool ok = loops ? TrackTools::CTrackSplitter::SplitOverGeometry(points, bounds, cuts, heights)
                          : TrackTools::CTrackSplitter::SplitOverLength(points, bounds, cuts, heights);
    if (!ok || cuts.empty() || cuts[0] != 0)
        std::abort();
    for (uint32 cut : cuts)
        if (cut >= points.size())
            std::abort();
    if (loops) {
        if (points.empty() || points.size() > count || (heights && heights->size() != points.size()))
            std::abort();
    } else if (points.size() != count || altitudes.size() != count || cuts.back() != count - 1) {
        std::abort();
    }
    store->SetTrackParams(IRoutingParameters::TTrackParams());
    return 0;
}
