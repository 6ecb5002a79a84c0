// Polygon operations of the int geometry on rings from outside bytes (Geometry2DFuzzInput.h): the
// rectangle clip, the clip by the rectangle as a convex polygon and the trim by its diagonal, each
// with buffers of exactly the size the operation announces, so that a write past them is caught.
// A result must lie in one of those buffers (or be the input) and fit it.
#include "Platform/Math/Geometry2DFuzzInput.h"
#include <Platform/Math/Geometry2D.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pz;
using G = Geometry2D<int>;

namespace {

using Ring = std::vector<Vec2<int>>;

// The result of a clip: in the input, or whole inside one of the buffers.
void CheckResult(const Ring& in, const Ring& one, const Ring& two, const Vec2<int>* out, int n)
{
    if (n == 0)
        return;
    if (n < 0)
        std::abort();
    const auto within = [&](const Ring& r) { return out == r.data() && std::size_t(n) <= r.size(); };
    if (!within(in) && !within(one) && !within(two))
        std::abort();
}

void RectangleClip(const qorfuzz::Geometry2DInput& g, bool remove)
{
    const Ring& in = g.ring;
    const unsigned size = G::GetClipPolygonBuffSize(unsigned(in.size()));
    Ring one(size), two(size);
    Vec2<int>* out = nullptr;
    const int n = G::ClipPolygon(in.data(), int(in.size()), g.envelope, one.data(), two.data(), g.rect, out,
                                 (g.flags & g.kClosed) != 0, remove);
    CheckResult(in, one, two, out, n);
}

void ConvexClip(const qorfuzz::Geometry2DInput& g)
{
    const Ring& in = g.ring;
    const Envelope<int>& r = g.rect;
    // Counter-clockwise for y up when the rectangle is normalised.
    const Ring clip = {Vec2<int>(r.left, r.top), Vec2<int>(r.right, r.top), Vec2<int>(r.right, r.bottom),
                       Vec2<int>(r.left, r.bottom), Vec2<int>(r.left, r.top)};
    const unsigned size = G::GetTrimPolygonBuffSize(unsigned(in.size()));
    Ring one(size), two(size);
    Vec2<int>* out = nullptr;
    const int n = G::ClipPolygon(in.data(), int(in.size()), g.envelope, one.data(), two.data(), clip.data(),
                                 int(clip.size()), Envelope<int>(clip.data(), unsigned(clip.size())), out,
                                 (g.flags & g.kClosed) != 0, G::PPointPosToLine(g.Side()));
    CheckResult(in, one, two, out, n);
}

void Trim(const qorfuzz::Geometry2DInput& g)
{
    const Ring& in = g.ring;
    Ring dest(G::GetTrimPolygonBuffSize(unsigned(in.size())));
    const int n = G::TrimPolygon(in.data(), int(in.size()), dest.data(), Vec2<int>(g.rect.left, g.rect.top),
                                 Vec2<int>(g.rect.right, g.rect.bottom), (g.flags & g.kClosed) != 0,
                                 G::PPointPosToLine(g.Side()));
    if (n < 0 || std::size_t(n) > dest.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::Geometry2DInput g;
    if (!g.Decode(data, size))
        return 0;
    RectangleClip(g, false);
    RectangleClip(g, true);
    ConvexClip(g);
    Trim(g);

    // ---- Triangulation and generalization of the same ring ----
    // (the lead adds the calls of Triangulate and Generalize here, on g.ring)

    return 0;
}
