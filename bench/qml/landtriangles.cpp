#include "landtriangles.h"

#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qorbench {

namespace {

struct P {
    double x, y;
};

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
    const double phi = std::max(-limit, std::min(limit, lat)) * M_PI / 180.0;
    x = (lon + 180.0) / 360.0;
    y = (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / M_PI) / 2.0;
}

bool EarClip(const std::vector<double>& ring, std::vector<float>& out)
{
    std::vector<P> pts;
    for (std::size_t i = 0; i + 1 < ring.size(); i += 2) {
        const P p{ring[i], ring[i + 1]};
        if (pts.empty() || !Same(pts.back(), p))
            pts.push_back(p);
    }
    while (pts.size() > 1 && Same(pts.front(), pts.back()))
        pts.pop_back();
    if (pts.size() < 3)
        return false;
    double area = 0;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++)
        area += (pts[j].x - pts[i].x) * (pts[j].y + pts[i].y);
    // Counter-clockwise (in x right, y up) from here on, so that a convex corner has a positive cross.
    if (area < 0)
        std::reverse(pts.begin(), pts.end());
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
    SHPHandle shp = SHPOpen(stem.c_str(), "rb");
    if (!shp) {
        error = "cannot open " + stem + ".shp";
        return false;
    }
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    out = LandTriangles();
    std::vector<double> ring;
    for (int e = 0; e < count; ++e) {
        SHPObject* o = SHPReadObject(shp, e);
        if (!o)
            continue;
        for (int part = 0; part < o->nParts; ++part) {
            const int begin = o->panPartStart[part];
            const int end = part + 1 < o->nParts ? o->panPartStart[part + 1] : o->nVertices;
            // Shapefile outer rings run clockwise, holes counter-clockwise (this sum is positive).
            double area = 0;
            for (int i = begin, j = end - 1; i < end; j = i++)
                area += (o->padfX[j] - o->padfX[i]) * (o->padfY[j] + o->padfY[i]);
            if (area > 0)
                continue;
            ring.clear();
            for (int i = begin; i < end; ++i) {
                double x = 0, y = 0;
                ToMercator(o->padfX[i], o->padfY[i], x, y);
                ring.push_back(x);
                ring.push_back(y);
            }
            const std::size_t before = out.xy.size();
            if (EarClip(ring, out.xy)) {
                ++out.rings;
                out.points += end - begin;
                double twice = 0;
                for (std::size_t i = 0, j = ring.size() - 2; i < ring.size(); j = i, i += 2)
                    twice += (ring[j] - ring[i]) * (ring[j + 1] + ring[i + 1]);
                out.ringArea += std::fabs(twice) / 2;
                for (std::size_t t = before; t + 6 <= out.xy.size(); t += 6) {
                    const float* v = &out.xy[t];
                    out.triangleArea += std::fabs((v[2] - v[0]) * (v[5] - v[1]) - (v[3] - v[1]) * (v[4] - v[0])) / 2;
                }
            }
        }
        SHPDestroyObject(o);
    }
    SHPClose(shp);
    if (out.xy.empty()) {
        error = stem + ".shp holds no polygon";
        return false;
    }
    return true;
}

} // namespace qorbench
