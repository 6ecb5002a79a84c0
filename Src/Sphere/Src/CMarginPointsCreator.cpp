// The margin-points creator. This file holds nothing else and stays out of the unity batches, so
// that a test program that defines these members itself never pulls this object from the library.
#include <Sphere/Layers/CMarginPointsCreator.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/SaturatingCast.h>

#include <cmath>
#include <cstring>

namespace {

// Half away from zero, saturated at the int range; NaN gives 0. A factor of 0 at a pole or a
// zero width makes infinities that a plain conversion could not take.
inline int Round(double x) { return x >= 0 ? pz::SaturateToInt32(x + 0.5) : pz::SaturateToInt32(x - 0.5); }

// Point arithmetic saturates too: a saturated offset added to a coordinate stays in range.
inline int Add(int a, int b) { return pz::SaturateToInt32(double(int64(a) + int64(b))); }
inline int Sub(int a, int b) { return pz::SaturateToInt32(double(int64(a) - int64(b))); }
// A normal is kept as (sin part, cos part) of its direction, both unsigned by side; the side comes
// from the signs here. For direction (c, s) the left offset is (-s, c), hence x minus and y plus,
// and Right is the exact mirror.
inline pz::Vec2<int> Left(const pz::Vec2<int>& p, const pz::Vec2<int>& n) { return {Sub(p.x, n.x), Add(p.y, n.y)}; }
inline pz::Vec2<int> Right(const pz::Vec2<int>& p, const pz::Vec2<int>& n) { return {Add(p.x, n.x), Sub(p.y, n.y)}; }
inline pz::Vec2<int> Plus(const pz::Vec2<int>& p, const pz::Vec2<int>& q) { return {Add(p.x, q.x), Add(p.y, q.y)}; }
inline pz::Vec2<int> Minus(const pz::Vec2<int>& p, const pz::Vec2<int>& q) { return {Sub(p.x, q.x), Sub(p.y, q.y)}; }

// Both floats share one 64-bit word, cosFactor in the high half, so that one atomic store or load
// moves the pair. Unpack must keep the same halves.
uint64 Pack(float c, float inv)
{
    uint32 bc, bi;
    std::memcpy(&bc, &c, 4);
    std::memcpy(&bi, &inv, 4);
    return (uint64(bc) << 32) | bi;
}

CMarginPointsCreator::TFactors Unpack(uint64 word)
{
    const uint32 bc = uint32(word >> 32), bi = uint32(word);
    CMarginPointsCreator::TFactors f;
    std::memcpy(&f.cosFactor, &bc, 4);
    std::memcpy(&f.invCosFactor, &bi, 4);
    return f;
}

// The sector of (dx, dy) by the ratio tests; the integer products are taken in 64 bits, so that
// lines spanning half the globe do not overflow.
int Area32(int64 dx, int64 dy)
{
    // Whole-number ratios are compared as integers; the fractional ones need floats. The limits
    // are slopes, not exact multiples of 11.25 degrees. For (100, 30): 100 >= 60 but 100 < 120, so
    // the sector is 1. Two equal points, (0, 0), end in sector 0.
    const float fx = float(dx), fy = float(dy);
    if (dx >= 0 && dy >= 0) {
        if (dx >= dy) {
            if (dx >= 2 * dy)
                return dx < 4 * dy ? 1 : 0;
            return fx < 1.5f * fy ? 3 : 2;
        }
        if (fx >= 0.5f * fy)
            return fx < 0.75f * fy ? 5 : 4;
        return fx < 0.25f * fy ? 7 : 6;
    }
    // Due west lands here because dy == 0 counts as non-negative: (-100, 0) gives 15, not 16.
    if (dx < 0 && dy >= 0) {
        if (dx >= -dy) {
            if (fx >= -0.5f * fy)
                return fx < -0.25f * fy ? 9 : 8;
            return fx < -0.75f * fy ? 11 : 10;
        }
        if (dx < -2 * dy)
            return dx <= -4 * dy ? 15 : 14;
        return fx <= -1.5f * fy ? 13 : 12;
    }
    if (dx < 0) {
        if (dx < dy) {
            if (dx < 2 * dy)
                return dx >= 4 * dy ? 17 : 16;
            return fx >= 1.5f * fy ? 19 : 18;
        }
        if (fx >= 0.5f * fy)
            return fx >= 0.25f * fy ? 23 : 22;
        return fx >= 0.75f * fy ? 21 : 20;
    }
    if (dx < -dy) {
        if (fx >= -0.5f * fy)
            return fx >= -0.75f * fy ? 27 : 26;
        return fx >= -0.25f * fy ? 25 : 24;
    }
    if (dx < -2 * dy)
        return fx >= -1.5f * fy ? 29 : 28;
    return dx >= -4 * dy ? 31 : 30;
}

// The normal of a metric direction (H, D) for half-width R: (round(-uy R / c), round(ux R)).
pz::Vec2<int> PathNormal(double H, double D, float R, float cosFactor)
{
    // A zero direction divides 0 by 0; Round turns the NaN into 0, so the normal is (0, 0). Only x
    // is divided by the factor, which takes it back from metric to map units: (3, 4) with R = 10
    // and factor 0.5 gives (-16, 6).
    const double len = std::sqrt(H * H + D * D);
    const double ux = H / len, uy = D / len;
    return {Round(-uy * R / cosFactor), Round(ux * R)};
}

} // namespace

// Both factors are -1 until SetCosArcMedian stores a pair. The sine and cosine tables do not
// depend on them, so a later change of factor needs no refill.
CMarginPointsCreator::CMarginPointsCreator() : m_factors(Pack(-1.f, -1.f)) { ComputeSinCosTable(); }

CMarginPointsCreator::~CMarginPointsCreator() = default;

// The inverse is derived here and stored together with c, so a reader cannot meet a new factor
// beside an old inverse. Relaxed order is enough, since the word holds the whole pair. A c of 0
// stores an infinite inverse, which Round later saturates.
void CMarginPointsCreator::SetCosArcMedian(float c)
{
    m_factors.store(Pack(c, 1.f / c), std::memory_order_relaxed);
}

float CMarginPointsCreator::GetCosArcMedian() const { return GetFactors().cosFactor; }

// Calling this and GetCosArcMedian in turn makes two loads, and a store between them gives values
// that do not match. Code that needs both takes one GetFactors result.
float CMarginPointsCreator::GetInvCosArcMedian() const { return GetFactors().invCosFactor; }

CMarginPointsCreator::TFactors CMarginPointsCreator::GetFactors() const
{
    return Unpack(m_factors.load(std::memory_order_relaxed));
}

void CMarginPointsCreator::ComputeSinCosTable()
{
    // Entry 0 keeps its constants: the tables were first written with them.
    m_fCosTable[0] = 0.9951847f;
    m_fSinTable[0] = 0.09801714f;
    for (int k = 1; k < 32; ++k) {
        // The middle of sector k, in radians: k = 4 gives 50.625 degrees, cosine about 0.634 and
        // sine about 0.773. Every direction in a sector is drawn with this one angle.
        const double angle = (5.625 + 11.25 * k) * 0.017453292519943295;
        m_fCosTable[k] = float(std::cos(angle));
        m_fSinTable[k] = float(std::sin(angle));
    }
}

// Takes the differences as they are; Sector is the variant that first scales x.
int CMarginPointsCreator::GetArea32(int dx, int dy) const { return Area32(dx, dy); }

// Scaling dx by the factor puts it in the same measure as dy before the ratio tests. From (0, 0)
// to (200, 100) with 0.5 the tests see (100, 100) and give 3; unscaled they would give 1. The
// differences are taken in double and 64 bits, so far-apart points do not overflow.
int CMarginPointsCreator::Sector(const pz::Vec2<int>& p, const pz::Vec2<int>& q, float cosFactor) const
{
    return Area32(Round((double(q.x) - double(p.x)) * cosFactor), int64(q.y) - int64(p.y));
}

void CMarginPointsCreator::Normal(float w, int sector, const TFactors& f, pz::Vec2<int>& normal,
                                  pz::Vec2<int>* along) const
{
    // The mask keeps the index inside the 32 entries whatever sector is passed.
    const float c = m_fCosTable[sector & 31], s = m_fSinTable[sector & 31];
    const float w32 = 32.f * w;
    // The inverse factor undoes, on x, the scaling that Sector applied. With w = 2, sector 0 and
    // inverse 2, the normal is (13, 64) and the along vector (127, 6).
    normal.Set(Round(w32 * s * f.invCosFactor), Round(w32 * c));
    if (along)
        along->Set(Round(w32 * c * f.invCosFactor), Round(w32 * s));
}

pz::Vec2<int> CMarginPointsCreator::GetVectorsTable(float w, int sector, pz::Vec2<int>& along) const
{
    pz::Vec2<int> normal;
    Normal(w, sector, GetFactors(), normal, &along);
    return normal;
}

// Gives the offset, for width 1, from a joint to its right side; the left side is the same offset
// subtracted. On entry second points to storage or is null. On return it is non-null only for a
// bevel, so callers read it as the sign that the joint needs two pairs of points.
pz::Vec2<float> CMarginPointsCreator::Join(int sectorIn, int sectorOut, const TFactors& f,
                                           pz::Vec2<float>*& second) const
{
    const float c1 = m_fCosTable[sectorIn & 31], s1 = m_fSinTable[sectorIn & 31];
    const float c2 = m_fCosTable[sectorOut & 31], s2 = m_fSinTable[sectorOut & 31];
    const float inv = f.invCosFactor;
    const float d = c1 * c2 + s1 * s2;
    // Equal sectors would make the divisor x below zero. Neighbouring sectors already differ by
    // 11.25 degrees (d about 0.98), so only the same direction passes this test.
    if (std::fabs(1.f - d) < 1e-6f) {
        second = nullptr;
        return {32.f * s1 * inv, -32.f * c1};
    }
    // Turns of a quarter circle or more take this way. It also catches a full reversal, where the
    // mitre's divisor would again vanish.
    if (d <= 0.f) {
        // Bevel: the band ends with the incoming normal and restarts with the outgoing one.
        if (second)
            *second = pz::Vec2<float>(32.f * s2 * inv, -32.f * c2);
        return {32.f * s1 * inv, -32.f * c1};
    }
    second = nullptr;
    // x is the sine of the turn. The result is the point 32 away from both edges, with length 32 /
    // cos(half the turn): a turn of 45 degrees gives about 34.6. As d is positive here, the length
    // stays below 32 * sqrt(2).
    const float x = c1 * s2 - s1 * c2;
    return {32.f * inv * (c1 - c2) / x, 32.f * (s1 - s2) / x};
}

pz::Vec2<float> CMarginPointsCreator::ComputeValue2D(int sectorIn, int sectorOut, pz::Vec2<float>*& second) const
{
    return Join(sectorIn, sectorOut, GetFactors(), second);
}

pz::Vec2<int> CMarginPointsCreator::GetVectorsTable2D(float w, int sectorIn, int sectorOut,
                                                      pz::Vec2<int>*& second) const
{
    // Local storage lets Join report a bevel even when the caller passed null. The caller's
    // pointer survives only if it was given and the joint is a bevel; otherwise it is nulled.
    pz::Vec2<float> bevel;
    pz::Vec2<float>* pBevel = &bevel;
    const pz::Vec2<float> j = Join(sectorIn, sectorOut, GetFactors(), pBevel);
    if (pBevel && second)
        second->Set(Round(w * bevel.x), Round(w * bevel.y));
    else
        second = nullptr;
    return {Round(w * j.x), Round(w * j.y)};
}

pz::Vec2<float> CMarginPointsCreator::ComputeValue(float a, float b) const
{
    // Same layout as Normal for width 1, with a in the place of the cosine and b of the sine, but
    // not rounded.
    return {32.f * b * GetFactors().invCosFactor, 32.f * a};
}

// Left and right are as seen from p0 looking along the sector. For p0 = (1000, 1000), w = 1,
// sector 0 and inverse 1, left is (997, 1032) and right (1003, 968); the cap moves both back by
// (32, 3). With noCaps the two back points are not written.
void CMarginPointsCreator::End(const pz::Vec2<int>& p0, int sector, const TFactors& f, float w, bool noCaps,
                               pz::Vec2<int>& backLeft, pz::Vec2<int>& backRight, pz::Vec2<int>& left,
                               pz::Vec2<int>& right) const
{
    pz::Vec2<int> n, along;
    Normal(w, sector, f, n, &along);
    left = Left(p0, n);
    right = Right(p0, n);
    if (!noCaps) {
        const pz::Vec2<int> back = Minus(p0, along);
        backLeft = Left(back, n);
        backRight = Right(back, n);
    }
}

void CMarginPointsCreator::ComputeRoadMarginsEnd(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1,
                                                 pz::Vec2<int>& backLeft, pz::Vec2<int>& backRight,
                                                 pz::Vec2<int>& left, pz::Vec2<int>& right, float w,
                                                 bool noCaps) const
{
    const TFactors f = GetFactors();
    End(p0, Sector(p0, p1, f.cosFactor), f, w, noCaps, backLeft, backRight, left, right);
}

void CMarginPointsCreator::ComputeRoadMarginsEnd2(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1,
                                                  pz::Vec2<int>& backLeft1, pz::Vec2<int>& backRight1,
                                                  pz::Vec2<int>& left1, pz::Vec2<int>& right1,
                                                  pz::Vec2<int>& backLeft2, pz::Vec2<int>& backRight2,
                                                  pz::Vec2<int>& left2, pz::Vec2<int>& right2, bool noCaps,
                                                  float w1, float w2) const
{
    const TFactors f = GetFactors();
    // One sector serves both widths, so the two outlines stay parallel.
    const int sector = Sector(p0, p1, f.cosFactor);
    End(p0, sector, f, w1, noCaps, backLeft1, backRight1, left1, right1);
    End(p0, sector, f, w2, noCaps, backLeft2, backRight2, left2, right2);
}

// The direction is judged with the caller's cosFactor, but the offsets are stretched with the
// stored inverse; the two belong together when the caller passes the stored factor. The cap is a
// single point behind p0, written only if withBack is set.
void CMarginPointsCreator::ComputeRoadMarginsEndHW(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1,
                                                   pz::Vec2<int>& left, pz::Vec2<int>& back, pz::Vec2<int>& right,
                                                   unsigned halfWidth, bool withBack, float cosFactor) const
{
    const TFactors f = GetFactors();
    pz::Vec2<int> n, along;
    Normal(float(halfWidth), Sector(p0, p1, cosFactor), f, n, &along);
    left = Left(p0, n);
    right = Right(p0, n);
    if (withBack)
        back = Minus(p0, along);
}

void CMarginPointsCreator::ComputeRoadMarginsEndHW_HQ(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1,
                                                      pz::Vec2<int>& backLeft, pz::Vec2<int>& backRight,
                                                      pz::Vec2<int>& left, pz::Vec2<int>& right, bool unitWidth,
                                                      bool noCaps, float cosFactor) const
{
    // With width 0 every offset rounds to 0, even for an infinite inverse (0 times infinity is
    // NaN), so all the points fall on p0.
    End(p0, Sector(p0, p1, cosFactor), GetFactors(), unitWidth ? 1.f : 0.f, noCaps, backLeft, backRight, left,
        right);
}

void CMarginPointsCreator::ComputeRoadMarginsEndHW2_HQ(const pz::Vec2<int>& p0, const pz::Vec2<int>& p1,
                                                       pz::Vec2<int>& backLeft1, pz::Vec2<int>& backRight1,
                                                       pz::Vec2<int>& left1, pz::Vec2<int>& right1,
                                                       pz::Vec2<int>& backLeft2, pz::Vec2<int>& backRight2,
                                                       pz::Vec2<int>& left2, pz::Vec2<int>& right2, bool noCaps,
                                                       float cosFactor) const
{
    const TFactors f = GetFactors();
    const int sector = Sector(p0, p1, cosFactor);
    End(p0, sector, f, 1.f, noCaps, backLeft1, backRight1, left1, right1);
    End(p0, sector, f, 0.f, noCaps, backLeft2, backRight2, left2, right2);
}

// Each output receives count points, and so does outValues when values are given. An inner point
// yields 2 points or, at a bevel, 4, so 4 * n entries are enough: three points with caps and one
// bevel give 12. False means unusable input; true with a count of 0 means that no output was asked
// for.
bool CMarginPointsCreator::ComputeMarginPoints(const pz::Vec2<int>* points, int n, int& count, float w1,
                                               pz::Vec2<int>* out1, float w2, pz::Vec2<int>* out2, bool noCaps,
                                               const int* values, int* outValues) const
{
    count = 0;
    if (n <= 1 || !points)
        return false;
    struct Output {
        pz::Vec2<int>* out;
        float w;
    } outputs[2];
    int active = 0;
    if (out1 && w1 > 0)
        outputs[active++] = {out1, w1};
    if (out2 && w2 > 0)
        outputs[active++] = {out2, w2};
    if (!active)
        return true;
    // Without a source there is nothing to copy, so the lambda below needs to test one pointer
    // only.
    if (!values)
        outValues = nullptr;

    // One snapshot for the whole line: every point comes from the same pair of factors.
    const TFactors f = GetFactors();
    int s = 0;
    auto value = [&](int at, int i, int times) {
        if (outValues)
            for (int t = 0; t < times; ++t)
                outValues[at + t] = values[i];
    };

    // Sectors depend on the line and not on a width, so they are found once and shared by all
    // outputs.
    const int startSector = Sector(points[0], points[1], f.cosFactor);
    const int endPoints = noCaps ? 2 : 4;
    for (int o = 0; o < active; ++o) {
        pz::Vec2<int>* out = outputs[o].out;
        pz::Vec2<int> unused;
        if (noCaps)
            End(points[0], startSector, f, outputs[o].w, true, unused, unused, out[0], out[1]);
        else
            End(points[0], startSector, f, outputs[o].w, false, out[0], out[1], out[2], out[3]);
    }
    value(0, 0, endPoints);
    s = endPoints;

    int sectorIn = startSector;
    for (int i = 1; i + 1 < n; ++i) {
        const int sectorOut = Sector(points[i], points[i + 1], f.cosFactor);
        // Both outputs set the same number: whether a joint is a bevel depends on the two sectors
        // alone. That keeps their indices, and those of outValues, in step.
        int added = 0;
        for (int o = 0; o < active; ++o) {
            pz::Vec2<int>* out = outputs[o].out + s;
            const float w = outputs[o].w;
            pz::Vec2<float> bevel;
            // Set anew for each output, because Join nulls it at a mitre.
            pz::Vec2<float>* pBevel = &bevel;
            const pz::Vec2<float> j = Join(sectorIn, sectorOut, f, pBevel);
            const pz::Vec2<int> J(Round(w * j.x), Round(w * j.y));
            // Left comes before right, as in the start points, so the pairs continue one strip.
            out[0] = Minus(points[i], J);
            out[1] = Plus(points[i], J);
            added = 2;
            if (pBevel) {
                const pz::Vec2<int> J2(Round(w * bevel.x), Round(w * bevel.y));
                out[2] = Minus(points[i], J2);
                out[3] = Plus(points[i], J2);
                added = 4;
            }
        }
        value(s, i, added);
        s += added;
        sectorIn = sectorOut;
    }

    // The end runs backwards from the last point, so its left and right swap.
    const int endSector = Sector(points[n - 1], points[n - 2], f.cosFactor);
    for (int o = 0; o < active; ++o) {
        pz::Vec2<int>* out = outputs[o].out + s;
        pz::Vec2<int> unused;
        // The swapped arguments keep the order left, right of the line's own direction; with caps
        // the two far corners follow the pair at the last point.
        if (noCaps)
            End(points[n - 1], endSector, f, outputs[o].w, true, unused, unused, out[1], out[0]);
        else
            End(points[n - 1], endSector, f, outputs[o].w, false, out[3], out[2], out[1], out[0]);
    }
    value(s, n - 1, endPoints);
    count = s + endPoints;
    return true;
}

void CMarginPointsCreator::ComputeMarginPointsWithTexture(pz::Vec2<int>* points, int n, float w, int& count,
                                                          pz::Vec2<int>* out, pz::Vec2<float>* tex, float repeat,
                                                          float inset, bool) const
{
    if (n <= 1 || !points || !out) {
        count = 0;
        return;
    }
    // Every segment gets its own four corners, with no joints, so out and tex need 4 * (n - 1)
    // entries.
    count = 4 * n - 4;
    const TFactors f = GetFactors();
    // Offsets use whole width units.
    const float wi = float(pz::SaturateToInt32(w));
    for (int i = 0; i + 1 < n; ++i) {
        const pz::Vec2<int>& a = points[i];
        const pz::Vec2<int>& b = points[i + 1];
        pz::Vec2<int> na, nb;
        Normal(wi, Sector(a, b, f.cosFactor), f, na, nullptr);
        // This normal belongs to the direction from b to a, so Right(b, nb) lies on the same side
        // as Left(a, na). The corners thus run left, right at a and then left, right at b.
        Normal(wi, Sector(b, a, f.cosFactor), f, nb, nullptr);
        pz::Vec2<int>* o = out + 4 * i;
        o[0] = Left(a, na);
        o[1] = Right(a, na);
        o[2] = Right(b, nb);
        o[3] = Left(b, nb);
        if (tex) {
            const pz::Vec2<int> ma(pz::SaturateToInt32(double(a.x) * f.cosFactor), a.y);
            const pz::Vec2<int> mb(pz::SaturateToInt32(double(b.x) * f.cosFactor), b.y);
            const float len = float(pz::Geometry2D<int>::Distance(ma, mb));
            // The band is 2 * 32 * w wide, and one repeat is that width times repeat. With w = 2,
            // repeat = 1 and len = 1000, step is 7.8 and v is 8. Rounding to whole repeats lets
            // each segment start again at 0; the minimum of 1 keeps a short one from having no
            // texture length.
            const float step = len / (2.f * 32.f * w * repeat);
            int v = Round(step);
            if (v == 0)
                v = 1;
            pz::Vec2<float>* t = tex + 4 * i;
            t[0].Set(inset, 0.f);
            t[1].Set(1.f - inset, 0.f);
            t[2].Set(inset, float(v));
            t[3].Set(1.f - inset, float(v));
        }
    }
}

void CMarginPointsCreator::ComputeTexturedPath(pz::Vec2<int>* points, int n, float R, int& count,
                                               pz::Vec2<int>* out, pz::Vec2<float>* tex,
                                               pz::Envelope<float> texRect) const
{
    // The lambdas below append at out + count, so it must start from 0; it is also the answer for
    // refused input. A segment adds at most two quads, so 8 * (n - 1) entries suffice.
    count = 0;
    // Without a positive half-width every quad is empty and the units have no length: the
    // repeat counts would come out NaN.
    if (n <= 1 || !points || !out || !tex || !(R > 0))
        return;
    const TFactors f = GetFactors();
    const float c = f.cosFactor;
    // The unit of length is the full path width, which makes one unit a square.
    const double U = 2.0 * R;
    const float tl = texRect.left, tt = texRect.top, tr = texRect.right;

    // A quad shorter than a unit is lengthened by half its shortfall at each end.
    auto unitQuad = [&](const pz::Vec2<int>& S, const pz::Vec2<int>& E) {
        const double H = double(Round(double(E.x) * c)) - double(Round(double(S.x) * c));
        const double D = double(E.y) - double(S.y);
        const double l = std::sqrt(H * H + D * D) / U;
        // S and E may lie on either side of a bend, where the straight distance is shorter than
        // the path. With U = 20 and a distance of 16, l is 0.8 and k is 0.125: each end moves out
        // by 2 and the quad is 20 long again.
        const double k = (1 - l) / l * 0.5;
        const pz::Vec2<int> ext(Round((double(E.x) - double(S.x)) * k), Round(D * k));
        const pz::Vec2<int> nn = PathNormal(H, D, R, c);
        pz::Vec2<int>* o = out + count;
        pz::Vec2<float>* t = tex + count;
        o[0] = Minus(Plus(S, nn), ext);
        o[1] = Minus(Minus(S, ext), nn);
        o[2] = Plus(Plus(E, ext), nn);
        o[3] = Minus(Plus(E, ext), nn);
        t[0].Set(tl, 1.f);
        t[1].Set(tr, 1.f);
        t[2].Set(tl, tt);
        t[3].Set(tr, tt);
        count += 4;
    };
    // H and D are those of the whole segment, so rounding of the trimmed ends does not tilt the
    // quad. The texture runs from m at A to the top of the rectangle at B.
    auto runQuad = [&](const pz::Vec2<int>& A, const pz::Vec2<int>& B, double H, double D, double m) {
        const pz::Vec2<int> nn = PathNormal(H, D, R, c);
        pz::Vec2<int>* o = out + count;
        pz::Vec2<float>* t = tex + count;
        o[0] = Plus(A, nn);
        o[1] = Minus(A, nn);
        o[2] = Plus(B, nn);
        o[3] = Minus(B, nn);
        t[0].Set(tl, float(m));
        t[1].Set(tr, float(m));
        t[2].Set(tl, tt);
        t[3].Set(tr, tt);
        count += 4;
    };
    // Whole units of a run; on the line's first segment a fraction above one half is taken in.
    auto split = [](double length, bool first, double& fraction) {
        // A length of 3.7 gives 3 units and carries 0.7 on; on the first segment it gives 4 units,
        // slightly compressed, and carries nothing. Exactly 3.5 still gives 3 there.
        fraction = length - std::floor(length);
        if (first && fraction > 0.5) {
            fraction = 0;
            return std::ceil(length);
        }
        return length - fraction;
    };

    // h is the part of a unit already covered but not yet drawn, from 0 up to but not including 1,
    // and S is where that unit began. S has meaning only while h is above 0.
    double h = 0;
    pz::Vec2<int> S;
    // The walk goes from the last point to the first, so the line's first segment comes last and
    // is the final chance to take in a fraction.
    for (int g = n - 2; g >= 0; --g) {
        const pz::Vec2<int>& A = points[g + 1];
        const pz::Vec2<int>& B = points[g];
        const double dxm = double(Round(double(B.x) * c)) - double(Round(double(A.x) * c));
        const double dx = double(B.x) - double(A.x);
        const double dy = double(B.y) - double(A.y);
        const double s = std::sqrt(dxm * dxm + dy * dy) / U;
        const bool first = g == 0;
        // The point where the open unit completes inside this segment.
        auto completion = [&]() {
            // The open unit still lacks 1 - h, which is (1 - h) / s of this segment: h = 0.4 and s
            // = 3 give 0.2 of the way. The callers have h + s >= 1, so s is not 0.
            return Plus(A, pz::Vec2<int>(Round(dx * (1 - h) / s), Round(dy * (1 - h) / s)));
        };
        if (s < 1) {
            if (h == 0)
                S = A;
            // Too short to complete the unit: the length is added and S stays, so one unit can
            // span several short segments. A repeated point has s = 0 and changes nothing.
            if (h + s < 1) {
                h += s;
                continue;
            }
            const pz::Vec2<int> E = completion();
            unitQuad(S, E);
            S = E;
            // What is left after E opens the next unit: h = 0.7 and s = 0.6 leave 0.3. As s is
            // below 1, no second unit can complete here.
            h = s - (1 - h);
            continue;
        }
        if (h == 0) {
            double fraction;
            const double runs = split(s, first, fraction);
            // The run stops short of B by the fraction, and that piece becomes the start of the
            // next open unit.
            const pz::Vec2<int> B1 = Minus(B, pz::Vec2<int>(Round(dx * fraction / s), Round(dy * fraction / s)));
            runQuad(A, B1, dxm, dy, runs);
            S = B1;
            h = fraction;
            continue;
        }
        const pz::Vec2<int> E = completion();
        unitQuad(S, E);
        // The open unit is closed first, then the rest is treated as a new run: h = 0.4 and s = 3
        // leave 2.4, drawn as 2 units with 0.4 carried on.
        const double a = s - (1 - h);
        if (a < 1) {
            S = E;
            h = a;
            continue;
        }
        double fraction;
        const double runs = split(a, first, fraction);
        // Measured from the rounded E, not from A, because a is the length from E to B.
        const pz::Vec2<int> B1 =
            Minus(B, pz::Vec2<int>(Round((double(B.x) - E.x) * fraction / a), Round((double(B.y) - E.y) * fraction / a)));
        runQuad(E, B1, dxm, dy, runs);
        S = B1;
        h = fraction;
    }
}
