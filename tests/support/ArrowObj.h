#pragma once
// The position tracker's default arrow as an installation keeps it ("Data/Res/Obj/arrow.obj"),
// written here from its description: a flat arrow head in the x-z plane pointing along -z with a
// ridge above and below its centre. Its six points appear twice (the upper and the lower copy,
// wound the other way), each copy ten triangles: the fans to the ridge points, the flat fan around
// the centre and the whole head. 12 vertices, 42 texture coordinates, 14 normals, smoothing on,
// 20 triangles. The GL test projects the same triangles by itself.
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace qortest {
namespace arrow_obj {

struct Point {
    double x, y, z;
};

// Tip, rear left, rear right, centre, ridge above, ridge below.
enum Corner { kTip = 0, kLeft = 1, kRight = 2, kCentre = 3, kUp = 4, kDown = 5 };
inline const std::array<Point, 6>& Points()
{
    static const std::array<Point, 6> points = {{{0.000021, 0, -0.023521},
                                                 {-0.014679, 0, 0.010679},
                                                 {0.014721, 0, 0.010679},
                                                 {0.000021, 0, 0},
                                                 {0.000021, 0.005, 0},
                                                 {0.000021, -0.005, 0}}};
    return points;
}

// The ten triangles of one copy, as corners of the upper copy's winding; each with the group of
// its normal and texture coordinates (0..5 the ridge faces, 6 the flat ones).
struct Face {
    Corner a, b, c;
    int group;
};
inline const std::array<Face, 10>& CopyFaces()
{
    static const std::array<Face, 10> faces = {{{kTip, kLeft, kUp, 0},
                                                {kLeft, kRight, kUp, 1},
                                                {kRight, kTip, kUp, 2},
                                                {kLeft, kTip, kDown, 3},
                                                {kRight, kLeft, kDown, 4},
                                                {kTip, kRight, kDown, 5},
                                                {kTip, kLeft, kCentre, 6},
                                                {kLeft, kRight, kCentre, 6},
                                                {kRight, kTip, kCentre, 6},
                                                {kTip, kLeft, kRight, 6}}};
    return faces;
}

inline Point Normal(const Face& f)
{
    const Point& a = Points()[f.a];
    const Point& b = Points()[f.b];
    const Point& c = Points()[f.c];
    const Point u{b.x - a.x, b.y - a.y, b.z - a.z};
    const Point v{c.x - a.x, c.y - a.y, c.z - a.z};
    Point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (f.group == 6 || length == 0)
        return Point{0, 1, 0};
    return Point{n.x / length, n.y / length, n.z / length};
}

// The triangles of both copies as points, in file order: the lower copy reverses each winding.
inline std::array<std::array<Point, 3>, 20> Triangles()
{
    std::array<std::array<Point, 3>, 20> all{};
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 10; ++i) {
            const Face& f = CopyFaces()[i];
            const Point& a = Points()[f.a];
            const Point& b = Points()[f.b];
            const Point& c = Points()[f.c];
            all[copy * 10 + i] = copy == 0 ? std::array<Point, 3>{a, b, c} : std::array<Point, 3>{a, c, b};
        }
    return all;
}

inline std::string Text()
{
    std::string out = "# Qorvane position arrow: a flat head along -z with a ridge over its centre.\n"
                      "# Two copies of its six points, the lower wound the other way.\n";
    char line[128];
    for (int copy = 0; copy < 2; ++copy)
        for (const Point& p : Points()) {
            std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", p.x, p.y, p.z);
            out += line;
        }
    // Per copy and group three texture coordinates: the corners' places in the head's outline.
    for (int copy = 0; copy < 2; ++copy)
        for (int group = 0; group < 7; ++group) {
            const Face* first = nullptr;
            for (const Face& f : CopyFaces())
                if (f.group == group && !first)
                    first = &f;
            for (const Corner c : {first->a, first->b, first->c}) {
                const Point& p = Points()[c];
                std::snprintf(line, sizeof line, "vt %.6f %.6f\n", (p.x + 0.014679) / 0.0294,
                              (p.z + 0.023521) / 0.0342);
                out += line;
            }
        }
    for (int copy = 0; copy < 2; ++copy)
        for (int group = 0; group < 7; ++group) {
            for (const Face& f : CopyFaces())
                if (f.group == group) {
                    Point n = Normal(f);
                    if (copy == 1)
                        n = Point{-n.x, -n.y, -n.z};
                    std::snprintf(line, sizeof line, "vn %.6f %.6f %.6f\n", n.x, n.y, n.z);
                    out += line;
                    break;
                }
        }
    out += "s 1\n";
    for (int copy = 0; copy < 2; ++copy)
        for (const Face& f : CopyFaces()) {
            int corners[3] = {f.a, f.b, f.c};
            if (copy == 1)
                std::swap(corners[1], corners[2]);
            out += "f";
            for (int k = 0; k < 3; ++k) {
                // Texture coordinate: the group's entry of the corner's role (the centre takes
                // the first one's).
                const int role = copy == 1 && k > 0 ? 3 - k : k;
                std::snprintf(line, sizeof line, " %d/%d/%d", corners[k] + 1 + copy * 6,
                              copy * 21 + f.group * 3 + role + 1, copy * 7 + f.group + 1);
                out += line;
            }
            out += "\n";
        }
    return out;
}

} // namespace arrow_obj
} // namespace qortest
