// The polyline tiler on polylines from outside bytes (QTreeFuzzInput.h) at levels 0..12, with or
// without values and a cancel at some crossing. Every cut must end; a finished cut must give
// pieces of at least two points with one value each, chained end to start through neighbouring
// tiles, from the first point's tile to the last point's.
#include "QTreeTools/QTreeFuzzInput.h"
#include <QTreeTools/QTPolylineTiler.h>

#include <cstdint>
#include <cstdlib>

using namespace qttools;

namespace {

constexpr int64_t kMaxCrossings = 4096;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

int Fold(int v, int low, int high)
{
    const int64_t span = int64_t(high) - low;
    return int(low + ((int64_t(v) % span) + span) % span);
}

uint32 Column(uint32 id, uint32 level)
{
    return id & (0xFFFFFFFFu >> (28 - level));
}

uint32 Row(uint32 id, uint32 level)
{
    return (id & (TTileIdOps::Marker(level) - 1u)) >> (level + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::QTPolylineInput in;
    if (!in.Decode(data, size))
        return 0;
    TPointsPolyline points;
    pz::vector<float> values;
    for (const pz::Vec2<int>& p : in.points) {
        pz::Vec2<int> q = p;
        if (in.flags & in.kFold)
            q = pz::Vec2<int>(Fold(p.x, CQTDef::Qtree_Left, CQTDef::Qtree_Right),
                              Fold(p.y, CQTDef::Qtree_Top, CQTDef::Qtree_Bottom));
        points.push_back(q);
        values.push_back(float(values.size()));
    }
    // Bounds one input's work: the cut makes a piece per border crossed.
    const CQTDef& grid = CQTOps::m_QTDefs;
    int64_t steps = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        // a point outside the domain refuses the whole cut before any walk
        if (!grid.GetMapRect().PointInEnvelope(points[i - 1]) || !grid.GetMapRect().PointInEnvelope(points[i])) {
            steps = 0;
            break;
        }
        const uint32 a = grid.GetTileId(points[i - 1], int(in.level)), b = grid.GetTileId(points[i], int(in.level));
        steps += std::abs(int64_t(Column(a, in.level)) - Column(b, in.level)) +
                 std::abs(int64_t(Row(a, in.level)) - Row(b, in.level));
    }
    if (steps > kMaxCrossings)
        return 0;
    unsigned asked = 0;
    pz::function<bool> cancel;
    if (in.flags & in.kCancel)
        cancel = pz::function<bool>([&asked, &in]() { return ++asked > in.cancelAt; });
    TTilePolylines out;
    const bool done = CQTPolylineTiler::ClipPolylineToTiles(points, out, (in.flags & in.kValues) ? &values : nullptr,
                                                            in.level, cancel);
    if (!done)
        return 0;
    Check(points.size() >= 2);
    for (size_t k = 0; k < out.size(); ++k) {
        const TTilePolyline& piece = out[k];
        Check(piece.m_Points.size() >= 2);
        Check(piece.m_Values.size() == ((in.flags & in.kValues) ? piece.m_Points.size() : 0));
        Check(TTileIdOps::GetLevel(piece.m_TileId) == in.level);
        if (k == 0)
            continue;
        const TTilePolyline& prev = out[k - 1];
        Check(prev.m_Points[prev.m_Points.size() - 1] == piece.m_Points[0]);
        const int dc = int(Column(piece.m_TileId, in.level)) - int(Column(prev.m_TileId, in.level));
        const int dr = int(Row(piece.m_TileId, in.level)) - int(Row(prev.m_TileId, in.level));
        Check(dc >= -1 && dc <= 1 && dr >= -1 && dr <= 1);
    }
    if (!out.empty()) {
        Check(out.back().m_TileId == grid.GetTileId(points[points.size() - 1], int(in.level)));
        Check(out.back().m_Points[out.back().m_Points.size() - 1] == points[points.size() - 1]);
    }
    return 0;
}
