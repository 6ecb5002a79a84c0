// Geometry preparation over an outside route's points: the input is a spacing byte (signed, in
// 25 m steps; 0x80 is not a number), a tolerance byte (squared: b * b units; 0xFF none), a shift
// byte, the first point (two little-endian 32-bit offsets into the map domain) and then steps of
// two little-endian 16-bit deltas shifted left by the shift byte's low three bits, each point
// held inside the domain. Every call ends; simplification keeps an ascending index list of its
// output, every segment with the tile crossings lies within one level-12 tile, and sampling keeps
// the points it was given in order.
// With bit 3 of the shift byte set, the first point is taken as it stands and the steps are not
// held inside the domain (they wrap in 32 bits), so points lie anywhere an outside route may put
// them: the calls end, the crossings keep the first and last point and add at most one point per
// column and row between the tiles of each segment.
#include <DBTools/DBTools.h>

#include <QTreeTools/QTreeDef.h>

#include "support/FuzzPlatform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using qorfuzz::Check;

namespace {

typedef pz::Vec2<int> V;

// Enough for every path through the code; more only slows the sampling down.
constexpr size_t kMaxPoints = 64;

int32_t Word32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return int32_t(v);
}

int16_t Word16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return int16_t(v);
}

int Held(int64_t v, int low, int high)
{
    return int(std::max<int64_t>(low, std::min<int64_t>(high - 1, v)));
}

// The segment p-q within the closed envelope of the tile of its box's lower corner.
bool InOneTile(const V& p, const V& q)
{
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    pz::Envelope<int> e;
    grid.GetTileEnvelope(grid.GetTileId(V(std::min(p.x, q.x), std::min(p.y, q.y)), 12), e);
    return std::max(p.x, q.x) <= e.right && std::max(p.y, q.y) <= e.bottom;
}

void TileOf(const V& p, uint32_t& column, uint32_t& row)
{
    uint32 c = 0, r = 0, level = 0;
    qttools::TTileIdOps::UnbuildID(qttools::CQTOps::m_QTDefs.GetTileId(p, 12), c, r, level);
    column = c;
    row = r;
}

uint64_t Gap(uint32_t a, uint32_t b)
{
    return a < b ? b - a : a - b;
}

// Points beyond the map domain: only that the calls end and what holds for any tile ids.
void RawPoints(const uint8_t* data, size_t size)
{
    const unsigned shift = data[2] & 7;
    uint32_t x = uint32_t(Word32(data + 3)), y = uint32_t(Word32(data + 7));
    pz::vector<V> input;
    input.push_back(V(int32_t(x), int32_t(y)));
    for (size_t at = 11; at + 4 <= size && input.size() < kMaxPoints; at += 4) {
        x += uint32_t(int32_t(Word16(data + at)) * (1 << shift));
        y += uint32_t(int32_t(Word16(data + at + 2)) * (1 << shift));
        input.push_back(V(int32_t(x), int32_t(y)));
    }
    unsigned long tolerance = (unsigned long)data[1] * data[1];
    pz::vector<V> simplified;
    pz::vector<unsigned long> kept;
    CDBTools::SimplifyGeometry(&input[0], int(input.size()), simplified, &tolerance, &kept);
    Check(simplified.size() >= 1 && simplified.size() <= input.size());

    uint64_t bound = input.size();
    for (size_t i = 1; i < input.size(); ++i) {
        uint32_t c0, r0, c1, r1;
        TileOf(input[i - 1], c0, r0);
        TileOf(input[i], c1, r1);
        bound += Gap(c0, c1) + Gap(r0, r1);
    }
    pz::vector<V> crossed;
    CDBTools::InsertTileIntersections(input, crossed);
    Check(crossed.size() >= 1 && crossed.size() <= bound);
    Check(crossed[0] == input[0] && crossed[crossed.size() - 1] == input[input.size() - 1]);
    // Sampling has no tiles to wrap; its in-domain runs cover it.
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 11)
        return 0;
    if (data[2] & 8) {
        RawPoints(data, size);
        return 0;
    }
    const double spacing = data[0] == 0x80 ? std::numeric_limits<double>::quiet_NaN() : int8_t(data[0]) * 25.0;
    unsigned long tolerance = (unsigned long)data[1] * data[1];
    const bool simplify = data[1] != 0xFF;
    const unsigned shift = data[2] & 7;
    typedef qttools::CQTDef D;
    const int64_t width = int64_t(D::Qtree_Right) - D::Qtree_Left, height = int64_t(D::Qtree_Bottom) - D::Qtree_Top;
    pz::vector<V> input;
    V p(int(D::Qtree_Left + uint32_t(Word32(data + 3)) % width), int(D::Qtree_Top + uint32_t(Word32(data + 7)) % height));
    input.push_back(p);
    for (size_t at = 11; at + 4 <= size && input.size() < kMaxPoints; at += 4) {
        p = V(Held(int64_t(p.x) + int64_t(Word16(data + at)) * (1 << shift), D::Qtree_Left, D::Qtree_Right),
              Held(int64_t(p.y) + int64_t(Word16(data + at + 2)) * (1 << shift), D::Qtree_Top, D::Qtree_Bottom));
        input.push_back(p);
    }

    pz::vector<V> simplified;
    pz::vector<unsigned long> kept;
    CDBTools::SimplifyGeometry(&input[0], int(input.size()), simplified, simplify ? &tolerance : nullptr, &kept);
    for (size_t i = 1; i < simplified.size(); ++i)
        Check(!(simplified[i] == simplified[i - 1]));
    if (simplify && simplified.size() >= 3) {
        Check(kept.size() == simplified.size() && kept[0] == 0);
        for (size_t i = 1; i < kept.size(); ++i)
            Check(kept[i - 1] < kept[i]);
    }

    pz::vector<V> crossed;
    CDBTools::InsertTileIntersections(input, crossed);
    Check(crossed.size() >= 1 && crossed[0] == input[0] && crossed[crossed.size() - 1] == input[input.size() - 1]);
    for (size_t i = 1; i < crossed.size(); ++i)
        Check(!(crossed[i] == crossed[i - 1]) && InOneTile(crossed[i - 1], crossed[i]));

    pz::vector<V> sampled = input;
    CDBTools::InsertSamplePoints(sampled, spacing);
    size_t next = 0;
    for (size_t i = 0; i < sampled.size() && next < input.size(); ++i)
        if (sampled[i] == input[next])
            ++next;
    Check(next == input.size());
    if (!(spacing > 0.0))
        Check(sampled.size() == input.size());
    return 0;
}
