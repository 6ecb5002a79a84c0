/*
 * Turns a tile's polygons and polylines into the bytes of an areas section, in either of two
 * formats. Both write the two counts first, then the polygons, then the polylines, and both take
 * the point field from PointField. The first format packs a record with class codes in a bit
 * writer of its own and pads it to a whole byte, while the second streams the section through one
 * CPForWriter. A record that cannot be stated clears the success flag, but encoding goes on, so
 * the returned bytes mean something only when the flag is true.
 */
#include <MapWriter/AreaWriter.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/PForWriter.h>

#include <cstddef>

namespace mapwriter {

namespace {

// Seven bits per byte, lowest group first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02.
void PutVarint(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}

class CAreaCodes {
public:
    // The last two parameters stay 0 because ClassCode reads just the first width and the class
    // count.
    explicit CAreaCodes(const TAreaCodeParams& params) : m_Params{params.k, params.classCount, 0, 0} {}
    CAreaCodes& Code(uint32_t v)
    {
        m_Bits.ClassCode(v, m_Params);
        return *this;
    }
    CAreaCodes& Signed(int32_t v) { return Code(SignInBit0(v)); }
    CBitWriter& Bits() { return m_Bits; }

private:
    TLinkCodeParams m_Params;
    CBitWriter m_Bits;
};

// The point field of a record; false for a polygon of one or two points or a polyline of fewer
// than two, which the formats cannot state.
bool PointField(const TAreaRecordDesc& r, bool polygon, uint32_t& n)
{
    const std::size_t m = r.points.size();
    if (polygon && m == 0) {
        n = 0;
        return true;
    }
    // The field is the point count less two, so a triangle gives 1 and 0 is left free for a
    // polygon without points. More than 65537 points are refused.
    if (m < (polygon ? 3u : 2u) || m - 2 > 0xFFFF)
        return false;
    n = uint32_t(m - 2);
    return true;
}

// acc carries the first point of the previous record of the same kind that had points, and is
// updated here for the next one. Records must therefore be written in the order they will be read.
bool Record1(const TAreaRecordDesc& r, bool polygon, const TAreaCodeParams& params, int32_t acc[2],
             std::vector<uint8_t>& out)
{
    uint32_t n = 0;
    if (!PointField(r, polygon, n))
        return false;
    CAreaCodes codes(params);
    // The short header is one code with bit 0 clear, which is how it differs from the long one. It
    // has no name flag, so an unnamed record needs the long form. A named, typed, triangulated
    // polygon of four points has n = 2 and codes 2 * 8 + 4 + 2 = 22.
    if (r.hasName && !r.longForm && n <= 31) {
        codes.Code(n << 3 | (r.hasType ? 4u : 0u) | (r.triangulated ? 2u : 0u));
    } else {
        // The long header keeps 11 bits of n and flags the rest with 0x10. For n = 3000 it holds
        // 952, and the extra code is 1, since 1 * 2048 + 952 = 3000.
        const uint32_t h = (n & 0x7FF) << 5 | (n > 0x7FF ? 0x10u : 0u) | (r.hasName ? 8u : 0u) | (r.hasType ? 4u : 0u) |
                           (r.triangulated ? 2u : 0u) | 1u;
        codes.Code(h & 0xFF).Code(h >> 8);
        if (n > 0x7FF)
            codes.Code(n >> 11);
    }
    if (r.hasType)
        codes.Code(r.type);
    if (r.hasName)
        codes.Code(r.nameId);
    // A zero field means no points for a polygon but two points for a polyline, so the polyline
    // still has to write them.
    if (n != 0 || !polygon) {
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            const int32_t x = r.points[i].first, y = r.points[i].second;
            const int32_t px = i == 0 ? acc[0] : r.points[i - 1].first;
            const int32_t py = i == 0 ? acc[1] : r.points[i - 1].second;
            // Unsigned subtraction wraps where a signed difference could overflow.
            codes.Signed(int32_t(uint32_t(x) - uint32_t(px))).Signed(int32_t(uint32_t(y) - uint32_t(py)));
        }
        // The first point is stored, not the last, so the next record's start is relative to where
        // this one began.
        acc[0] = r.points[0].first;
        acc[1] = r.points[0].second;
        if (polygon && r.triangulated) {
            codes.Code(uint32_t(r.indices.size() / 3));
            for (uint32_t index : r.indices)
                codes.Code(index);
        }
    }
    codes.Bits().Align();
    out.insert(out.end(), codes.Bits().Bytes().begin(), codes.Bits().Bytes().end());
    return codes.Bits().Ok() && r.indices.size() % 3 == 0;
}

// The first mode (1..6) that shares the triangle's first two indices with the previous one; 0.
uint8_t SharingMode(const uint32_t* t, const uint32_t* p)
{
    // Entry 0 is a filler that keeps the table index equal to the mode. With a previous triangle
    // 4, 5, 6, a new one 6, 5, 7 matches entry 5.
    const uint32_t pairs[7][2] = {{0, 0}, {p[0], p[1]}, {p[1], p[2]}, {p[0], p[2]}, {p[1], p[0]}, {p[2], p[1]}, {p[2], p[0]}};
    for (uint8_t m = 1; m <= 6; ++m)
        if (pairs[m][0] == t[0] && pairs[m][1] == t[1])
            return m;
    return 0;
}

// Unlike Record1 this keeps nothing between records: the first point is absolute and must not be
// negative, and later ones are differences taken in 64 bits. The three flags also sit at other bit
// positions than in the first format.
bool Record2(const TAreaRecordDesc& r, bool polygon, CPForWriter& out)
{
    uint32_t n = 0;
    if (!PointField(r, polygon, n))
        return false;
    out.Plain((r.hasType ? 1u : 0u) | (r.triangulated ? 2u : 0u) | (r.hasName ? 4u : 0u), 3).Value(n);
    if (r.hasType)
        out.Value(r.type);
    if (r.hasName)
        out.VarByte(r.nameId);
    if (n == 0 && polygon)
        return true;
    bool ok = r.points[0].first >= 0 && r.points[0].second >= 0;
    out.Value(uint64_t(uint32_t(r.points[0].first))).Value(uint64_t(uint32_t(r.points[0].second)));
    for (std::size_t i = 1; i < r.points.size(); ++i)
        out.SignedVarByte(int64_t(r.points[i].first) - r.points[i - 1].first)
            .SignedVarByte(int64_t(r.points[i].second) - r.points[i - 1].second);
    if (!polygon || !r.triangulated)
        return ok;
    const std::size_t triangles = r.indices.size() / 3;
    out.Value(triangles);
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint32_t* tri = &r.indices[t * 3];
        uint8_t mode = 0;
        if (t > 0) {
            // A mode given in the description is taken before a computed one. The list is indexed
            // by t - 1 because the first triangle has no predecessor and writes no mode.
            mode = t - 1 < r.modes.size() ? r.modes[t - 1] : SharingMode(tri, tri - 3);
            out.Plain(mode, 3);
        }
        // A non-zero mode already names the first two indices through the previous triangle,
        // leaving just the third to write.
        if (mode == 0)
            out.Value(tri[0]).Value(tri[1]);
        out.Value(tri[2]);
    }
    return ok && r.indices.size() % 3 == 0;
}

} // namespace

std::vector<uint8_t> EncodeAreasSection1(const TAreasSectionDesc& section, const TAreaCodeParams& params, bool* ok)
{
    std::vector<uint8_t> out;
    PutVarint(out, uint32_t(section.polygons.size()));
    PutVarint(out, uint32_t(section.polylines.size()));
    bool good = true;
    for (bool polygon : {true, false}) {
        // The reference point starts again at the origin for the polylines.
        int32_t acc[2] = {0, 0};
        // The record is encoded before the flag is tested, so a failure does not stop the records
        // after it.
        for (const TAreaRecordDesc& r : polygon ? section.polygons : section.polylines)
            good = Record1(r, polygon, params, acc, out) && good;
    }
    if (ok)
        *ok = good;
    return out;
}

std::vector<uint8_t> EncodeAreasSection2(const TAreasSectionDesc& section, bool* ok)
{
    CPForWriter out(16, 8);
    out.Value(section.polygons.size()).Value(section.polylines.size());
    bool good = true;
    for (bool polygon : {true, false})
        for (const TAreaRecordDesc& r : polygon ? section.polygons : section.polylines)
            good = Record2(r, polygon, out) && good;
    if (ok)
        *ok = good && out.Ok();
    return out.Bytes();
}

} // namespace mapwriter
