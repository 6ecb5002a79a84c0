/*
 * Turns the outer rings of a polygon shapefile into a flat list of triangles in the unit Mercator
 * square. Each ring is projected point by point through ToMercator, cut up by EarClip, which
 * appends to the caller's list, and then measured twice: from its outline and from the triangles
 * just appended. Comparing the two sums shows a bad cut, since EarClip itself refuses only rings
 * with fewer than three points left after repeats are dropped.
 */
#include "landtriangles.h"

#include <ShapeReader/ShapeReader.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qorbench {

namespace {

struct P {
    double x, y;
};

// Twice the signed area of abc, positive for a left turn at b with y up: (0,0), (1,0), (0,1) gives
// 1.
double Cross(const P& a, const P& b, const P& c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Inside or on the edge of the counter-clockwise triangle abc.
bool InTriangle(const P& a, const P& b, const P& c, const P& q)
{
    return Cross(a, b, q) >= 0 && Cross(b, c, q) >= 0 && Cross(c, a, q) >= 0;
}

bool Same(const P& a, const P& b) { return a.x == b.x && a.y == b.y; }

} // namespace

std::string LandShapes()
{
    if (const char* given = std::getenv("QOR_BENCH_LAND_SHAPES"))
        return given;
    return "/usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres";
}

void ToMercator(double lon, double lat, double& x, double& y)
{
    // The latitude at which the Mercator world is square.
    const double limit = 85.0511287798;
    // Clamped before the tangent, which grows without bound towards the poles. The equator gives
    // log(0 + 1) = 0, so y = 0.5.
    const double phi = std::max(-limit, std::min(limit, lat)) * M_PI / 180.0;
    x = (lon + 180.0) / 360.0;
    y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0;
}

bool EarClip(const std::vector<double>& ring, std::vector<float>& out)
{
    std::vector<P> pts;
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        const P p{ring[i], ring[i + 1]};
        // Repeated neighbours would make edges of no length, and points clamped to the same
        // latitude on one meridian coincide too.
        if (pts.empty() || !Same(pts.back(), p))
            pts.push_back(p);
    }
    while (pts.size() > 1 && Same(pts.front(), pts.back()))
        pts.pop_back();
    if (pts.size() < 3)
        return false;
    double area = 0;
    // The square (0,0), (1,0), (1,1), (0,1) sums to +2, twice its area; the same corners in
    // reverse give -2.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        area += (pts[j].x - pts[i].x) * (pts[j].y + pts[i].y);
    // Counter-clockwise (in x right, y up) from here on, so that a convex corner has a positive cross.
    if (area < 0)
        std::reverse(pts.begin(), pts.end());
    // Indices of the corners still uncut; pts itself stays unchanged while clipping.
    std::vector<int> v(pts.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = int(i);
    const auto addTriangle = [&](int a, int b, int c) {
        for (int k : {a, b, c}) {
            out.push_back(float(pts[k].x));
            out.push_back(float(pts[k].y));
        }
    };
    std::size_t at = 0;
    std::size_t misses = 0;
    while (v.size() > 3) {
        const std::size_t n = v.size();
        const int a = v[(at + n - 1) % n], b = v[at % n], c = v[(at + 1) % n];
        const double turn = Cross(pts[a], pts[b], pts[c]);
        bool ear = turn > 0;
        for (std::size_t k = 0; ear && k < n; ++k) {
            const int q = v[k];
            // A ring that touches itself has other corners at the same position, which InTriangle
            // would count as inside and so block the ear.
            if (q == a || q == b || q == c || Same(pts[q], pts[a]) || Same(pts[q], pts[b]) || Same(pts[q], pts[c]))
                continue;
            ear = !InTriangle(pts[a], pts[b], pts[c], pts[q]);
        }
        // A straight corner adds no area: it is dropped without a triangle. After a whole round
        // without an ear (a ring touching itself), the corner is cut anyway so that clipping ends.
        if (ear || turn == 0 || misses >= n) {
            if (turn != 0)
                addTriangle(a, b, c);
            v.erase(v.begin() + std::ptrdiff_t(at % n));
            // The index now names the corner after the removed one, or wraps to 0 if the last was
            // removed. Misses restart because the cut may have made a neighbour an ear.
            at = at % v.size();
            misses = 0;
        } else {
            at = (at + 1) % n;
            ++misses;
        }
    }
    if (Cross(pts[v[0]], pts[v[1]], pts[v[2]]) != 0)
        addTriangle(v[0], v[1], v[2]);
    return true;
}

bool ReadLandTriangles(const std::string& stem, LandTriangles& out, std::string& error)
{
    std::vector<shapereader::TShapeRecord> records;
    if (!shapereader::ReadPolygons(stem, {}, records, error))
        return false;
    // Reset only after a successful read, so a read failure leaves the caller's triangles as they
    // were.
    out = LandTriangles();
    std::vector<double> ring;
    for (const shapereader::TShapeRecord& record : records) {
        for (const shapereader::TShapeRing& part : record.rings) {
            // Shapefile outer rings run clockwise, holes counter-clockwise (this sum is positive).
            double area = 0;
            for (std::size_t i = 0, j = part.size() - 1; i < part.size(); j = i++)
                area += (part[j].first - part[i].first) * (part[j].second + part[i].second);
            // A closed triangle already takes four points, the first being repeated at the end.
            if (part.size() < 4 || area > 0)
                continue;
            ring.clear();
            for (const shapereader::TShapePoint& p : part) {
                double x = 0, y = 0;
                ToMercator(p.first, p.second, x, y);
                ring.push_back(x);
                ring.push_back(y);
            }
            // Marks where this ring's triangles start, so that only they are summed below.
            const std::size_t before = out.xy.size();
            if (!EarClip(ring, out.xy))
                continue;
            ++out.rings;
            out.points += int(part.size());
            double twice = 0;
            for (std::size_t i = 0, j = ring.size() - 2; i < ring.size(); j = i, i += 2)
                twice += (ring[j] - ring[i]) * (ring[j + 1] + ring[i + 1]);
            out.ringArea += std::fabs(twice) / 2;
            // Absolute areas, so a triangle turned backwards by a forced cut adds to the sum
            // instead of cancelling out.
            for (std::size_t t = before; t + 6 <= out.xy.size(); t += 6) {
                const float* v = &out.xy[t];
                out.triangleArea += std::fabs((v[2] - v[0]) * (v[5] - v[1]) - (v[3] - v[1]) * (v[4] - v[0])) / 2;
            }
        }
    }
    if (out.xy.empty()) {
        error = stem + ".shp holds no polygon";
        return false;
    }
    return true;
}

} // namespace qorbench
