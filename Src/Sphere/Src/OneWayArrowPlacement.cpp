/*
 * Works out the size of one-way arrows, spreads them along a link's polyline and reserves room for
 * them in a tile's mask. A line width goes through ArrowSize and ArrowWidth to ArrowMetrics, whose
 * lengths PlaceArrows uses to build meshes of seven vertices. ReserveArrow then accepts or refuses
 * each mesh. Distances along the line are kept in sixty-fourths of map units and directions are
 * scaled by 2048, so most of the work is done in integers.
 */
#include <Sphere/Layers/OneWayArrowPlacement.h>

#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/RenderBufferData.h>

#include <algorithm>
#include <cmath>

namespace owarrows {

// The first two triangles form the shaft from vertices 0, 4, 5 and 6; the last is the head. The
// order matches the offsets in AppendMesh.
const uint16 kArrowIndices[9] = {0, 4, 6, 6, 4, 5, 1, 2, 3};

// Millimetres to dots at 25.4 mm per inch, plus 2: 1 mm at 96 dpi gives 4 + 2 = 6, and a width of
// 0 still gives 2.
double ArrowSize(double dpi, double widthMm)
{
    return std::round(dpi * widthMm / 25.4) + 2.0;
}

int32 ArrowWidth(double size)
{
    // Also catches NaN: not above 0 gives 0, which draws nothing.
    if (!(size > 0.0))
        return 0;
    return int32(std::min(size, double(kMaxArrowWidth)));
}

TArrowMetrics ArrowMetrics(int32 w)
{
    TArrowMetrics m;
    // The clamp bounds the 32-bit products below, which would overflow from w = 589 on.
    w = std::min(w, kMaxArrowWidth);
    m.a = (w * 3227648) >> 11;
    m.b = (w * 3647488) >> 11;
    // a is the head's length, b the shaft's and s half the shaft's width. For w = 1 they are 1576,
    // 1781 and 294, so L is 3357 and D is 53712.
    m.L = m.a + m.b;
    m.s = ((w * 3018752) >> 11) / 5;
    m.D = int32(float(m.L) * 16.0f);
    return m;
}

// Below a third of D there is no arrow and below D there is one; from there on the count is held
// between 3 and 8. With D = 53712, a length of 20000 gives 1, 60000 gives 3 and 1000000 gives 8.
int ArrowCount(int64 T, const TArrowMetrics& m)
{
    if (m.D <= 0 || T < m.D / 3)
        return 0;
    const int64 q = T / m.D;
    return q == 0 ? 1 : int(std::min<int64>(std::max<int64>(q, 3), 8));
}

namespace {

struct TSegment {
    pz::Vec2<int> start;
    int64 dx; // direction x 2048
    int64 dy;
    int64 length; // sixty-fourths of map units
};

// p is the distance of the arrow's tail from the segment's start.
void AppendMesh(const TSegment& seg, int64 p, const TArrowMetrics& m, float invCosine, pz::vector<TArrowMesh>& out)
{
    // (along, across) of each vertex; across is positive on the n = (dy, -dx) side.
    const int64 head = p + m.b;
    const int64 offsets[7][2] = {{head, m.s},  {head, 3 * int64(m.s)}, {head + m.a, 0}, {head, -3 * int64(m.s)},
                                 {head, -m.s}, {p, -m.s},             {p, m.s}};
    TArrowMesh mesh;
    for (int i = 0; i < 7; ++i) {
        const int64 t = offsets[i][0], o = offsets[i][1];
        // The products carry a scale of 2048 * 64. On a segment due east (dx = 2048), t = 6400
        // gives 13107200; the shift by 11 leaves 6400, and the division by 64 leaves 100 map
        // units. invCosine undoes the scaling of x in PlaceArrows.
        const int64 X = seg.dx * t + seg.dy * o;
        const int64 Y = seg.dy * t - seg.dx * o;
        // Offsets along a long segment can exceed an int: added in 64 bits.
        mesh.v[i].x = int(int64(seg.start.x) + int64(std::llround(float(X >> 11) * invCosine / 64.0f)));
        mesh.v[i].y = int(int64(seg.start.y) + (Y >> 17));
    }
    out.push_back(mesh);
}

} // namespace

void PlaceArrows(const pz::Vec2<int>* vertices, uint32 count, bool fromTo, float cosine, float invCosine,
                 const TArrowMetrics& m, pz::vector<TArrowMesh>& out)
{
    if (count < 2 || m.L <= 0)
        return;
    pz::vector<TSegment> segments;
    segments.reserve(count - 1);
    int64 total = 0;
    for (uint32 i = 0; i + 1 < count; ++i) {
        // Without fromTo the vertices are walked backwards, which turns the arrows round.
        const pz::Vec2<int>& a = fromTo ? vertices[i] : vertices[count - 1 - i];
        const pz::Vec2<int>& b = fromTo ? vertices[i + 1] : vertices[count - 2 - i];
        // x is scaled by cosine so that lengths and right angles are measured in the same unit on
        // both axes.
        const int64 vx = std::llround(float((int64(b.x) - int64(a.x)) * 64) * cosine);
        const int64 vy = (int64(b.y) - int64(a.y)) * 64;
        // The squares in double: a segment across much of the world would overflow 64 bits.
        const double len = std::sqrt(double(vx) * double(vx) + double(vy) * double(vy));
        TSegment seg{a, 0, 0, 0};
        // Repeated vertices give a segment of length 0, whose direction stays 0 instead of being
        // divided by 0.
        if (len != 0.0) {
            seg.dx = std::llround(double(vx) / len * 2048.0);
            seg.dy = std::llround(double(vy) / len * 2048.0);
            seg.length = std::llround(len);
        }
        total += seg.length;
        segments.push_back(seg);
    }
    const int k = ArrowCount(total, m);
    if (k == 0)
        return;
    // Each arrow gets an equal share of the line, with half a gap before the first. For w = 1 and
    // a total of 60000, the gap is 16643, the step 20000 and the first tail lies at 8321.
    const int64 gap = (total - int64(k) * m.L) / k;
    const int64 step = m.L + gap;
    const int64 minRoom = int64(float(m.L) * 1.2f);
    int64 p = std::max<int64>(gap >> 1, 0);
    int handled = 0;
    for (const TSegment& seg : segments) {
        if (handled >= k)
            break;
        const int64 l = seg.length;
        for (; handled < k && p <= l; ++handled, p += step) {
            // An arrow has to lie on one segment, with a fifth of its length to spare. Otherwise
            // its tail moves to the middle if half the segment is longer than the arrow.
            if (l - p >= minRoom)
                AppendMesh(seg, p, m, invCosine, out);
            else if (l > 2 * int64(m.L))
                AppendMesh(seg, l >> 1, m, invCosine, out);
            // else: too little room left on this segment, the arrow is dropped
        }
        // What is left of the distance carries over, so spacing runs on across the vertices.
        p = std::max<int64>(p - l, 0);
    }
}

// Succeeds only for an arrow wholly inside the tile whose cells are still free, and then claims
// them. The whole bounding box is claimed, so the order of calls decides which of two overlapping
// arrows stays.
bool ReserveArrow(CTileTrolData& mask, const pz::Envelope<int>& tileRect, const TArrowMesh& arrow)
{
    NCTROL* trol = mask.GetTrol();
    if (!trol)
        return false;
    int l = arrow.v[0].x, t = arrow.v[0].y, r = l, b = t;
    for (const pz::Vec2<int>& v : arrow.v) {
        l = std::min(l, v.x);
        r = std::max(r, v.x);
        t = std::min(t, v.y);
        b = std::max(b, v.y);
    }
    if (l < tileRect.left || r > tileRect.right || t < tileRect.top || b > tileRect.bottom)
        return false;
    const int64* map = mask.GetTextureMap();
    // An extent of 0 becomes 1 to keep the divisions below defined. With origin 0, extent 4096 and
    // a mask 256 wide, x = 1024 falls in cell 64.
    const int64 w = map[4] != 0 ? map[4] : 1, h = map[5] != 0 ? map[5] : 1;
    const int64 tw = mask.GetTextureWidth(), th = mask.GetTextureHeight();
    pz::Envelope<int> cells;
    cells.left = int((l - map[0]) * tw / w);
    cells.top = int((t - map[1]) * th / h);
    cells.right = int((r - map[0]) * tw / w);
    cells.bottom = int((b - map[1]) * th / h);
    if (trol->Intersects(cells))
        return false;
    trol->Add(cells);
    return true;
}

} // namespace owarrows
