// Contour detection: one level line of an 8- or 16-bit height field, each square cell of four
// pixels split into four triangles about its centre and looked up in a case table; the ends of
// every segment are marked in an 8-bit edge map.
#include <Platform/Graphics/Offscreen.h>

#include <algorithm>
#include <cstring>

namespace pz {

namespace offscreen_contours {

// Case by (first corner, centre, second corner) signs + 1.
const byte kCases[3][3][3] = {
    {{0, 0, 8}, {0, 2, 5}, {7, 6, 9}},
    {{0, 3, 4}, {1, 3, 1}, {4, 3, 0}},
    {{9, 6, 7}, {5, 2, 0}, {8, 0, 0}},
};

struct PVertex {
    int64 x, y, g; // position and height relative to the level
};

inline int Sign(int64 g)
{
    return g > 0 ? 1 : (g < 0 ? -1 : 0);
}

// The crossing of the level on the side p-q (the heights lie on opposite sides of it).
inline void Crossing(const PVertex& p, const PVertex& q, int64& x, int64& y)
{
    const int64 d = q.g - p.g;
    x = (q.g * p.x - p.g * q.x) / d;
    y = (q.g * p.y - p.g * q.y) / d;
}

template <class Px> void Mark(const Px* src, std::size_t stride, int w, int h, int64 level, Offscreen& out)
{
    byte* dst = out.GetImage();
    const std::size_t outStride = std::size_t(out.GetStride());
    auto set = [&](int64 x, int64 y) { dst[std::size_t(y) * outStride + std::size_t(x)] = 255; };
    for (int j = 0; j + 1 < h; ++j) {
        const Px* top = reinterpret_cast<const Px*>(reinterpret_cast<const byte*>(src) + j * stride);
        const Px* below = reinterpret_cast<const Px*>(reinterpret_cast<const byte*>(top) + stride);
        for (int c = 0; c + 1 < w; ++c) {
            const int64 h1 = top[c], h2 = top[c + 1], h3 = below[c + 1], h4 = below[c];
            if (std::min(std::min(h1, h2), std::min(h3, h4)) > level ||
                std::max(std::max(h1, h2), std::max(h3, h4)) < level)
                continue;
            const int64 s = h1 + h2 + h3 + h4;
            const int64 h0 = (s >> 2) + ((s % 4) >> 1);
            // Vertex 0 carries the centre height at the position of vertex 2.
            const PVertex v[5] = {{c + 1, j, h0 - level}, {c, j, h1 - level}, {c + 1, j, h2 - level},
                {c + 1, j + 1, h3 - level}, {c, j + 1, h4 - level}};
            for (int m = 1; m <= 4; ++m) {
                const PVertex &a = v[m], &o = v[0], &b = v[m == 4 ? 1 : m + 1];
                const int k = kCases[Sign(a.g) + 1][Sign(o.g) + 1][Sign(b.g) + 1];
                int64 x, y;
                switch (k) {
                case 0:
                    break;
                case 1:
                    set(a.x, a.y), set(o.x, o.y);
                    break;
                case 2:
                    set(o.x, o.y), set(b.x, b.y);
                    break;
                case 3:
                    set(b.x, b.y), set(a.x, a.y);
                    break;
                case 4:
                    set(a.x, a.y), Crossing(o, b, x, y), set(x, y);
                    break;
                case 5:
                    set(o.x, o.y), Crossing(b, a, x, y), set(x, y);
                    break;
                case 6:
                    set(b.x, b.y), Crossing(a, o, x, y), set(x, y);
                    break;
                case 7:
                    Crossing(a, o, x, y), set(x, y), Crossing(o, b, x, y), set(x, y);
                    break;
                case 8:
                    Crossing(o, b, x, y), set(x, y), Crossing(b, a, x, y), set(x, y);
                    break;
                case 9:
                    Crossing(b, a, x, y), set(x, y), Crossing(a, o, x, y), set(x, y);
                    break;
                }
            }
        }
    }
}

} // namespace offscreen_contours

bool Offscreen::DetectContours(uint16 level, Offscreen& output) const
{
    const int32 w = GetWidth(), h = GetHeight();
    if (!output.Create(w, h, clrDepth256, ctBGR, 1))
        return false;
    PLock outLock(output);
    if (output.GetImage())
        std::memset(output.GetImage(), 0, std::size_t(output.GetStride()) * std::size_t(h));
    const PColorDepth depth = GetColorDepth();
    if (depth != clrDepth256 && depth != clrDepth64k)
        return false;
    if (w < 2 || h < 2 || !IsValid())
        return true;
    PLock lock(*this);
    const std::size_t stride = std::size_t(GetStride());
    if (depth == clrDepth256)
        offscreen_contours::Mark(GetImage(), stride, w, h, level, output);
    else
        offscreen_contours::Mark(reinterpret_cast<const uint16*>(GetImage()), stride, w, h, level, output);
    return true;
}

} // namespace pz
