/*
 * Turns shape parameters into packed vertices and passes them to a renderer. Drawing from
 * parameters picks a shape member by type, and its Construct fixes counts and vertex layout, makes
 * room, then writes the vertices; the other Draw chooses the polygon template that fits this
 * layout. The shape members are reused, so each holds its geometry only until the next one of its
 * kind is built. The two points of the parameters are end points for a line, opposite corners for
 * a rectangle, and centre and radii for an ellipse.
 */
#include <Engine/ApiImpl/ShapeRenderer.h>

#include <Renderer/IRenderer.h>
#include <Renderer/PackedPolygon.h>

#include <cmath>
#include <cstring>

namespace renderer {

namespace {

// pi / 2 and 2 pi as single-precision constants: the segment counts and steps depend on them.
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// T and C count the texture and colour components of a vertex, 0 when absent. The layout is a
// compile-time type, so Draw needs one instantiation for each combination.
template <uint8 T, uint8 C>
using TPolygon2D = PackedPolygon<2, float, false, T, float, false, C, unsigned char, true, 0, float, false>;
template <uint8 N>
using TPolygon3D = PackedPolygon<3, float, false, 0, float, false, 0, unsigned char, true, N, float, false>;

void DrawPrimitive(IRenderer& r, int primitive, const IPackedPolygon& polygon)
{
    switch (primitive) {
    case 0: r.DrawPoints(polygon); break;
    case 1: r.DrawLines(polygon); break;
    case 2: r.DrawLineStrip(polygon); break;
    case 3: r.DrawTriangles(polygon); break;
    case 4: r.DrawTriangleStrip(polygon); break;
    default: break;
    }
}

// TPolygon must describe exactly the layout of the shape's vertices, as the data is passed on
// without conversion.
template <class TPolygon> void DrawAs(IRenderer& r, const IShape& shape)
{
    const TPolygon polygon(int32(shape.GetVertexCount()), shape.GetVertices(), int32(shape.GetIndexCount()),
                           shape.GetIndices());
    DrawPrimitive(r, shape.GetPrimitive(), polygon);
}

// The points of an ellipse by an incremental rotation: one sine and cosine per ellipse, four
// points per step from the quadrant symmetry. put(step, quadrant, x, y) receives them.
template <class TPut>
void RotateQuadrants(uint32 k, float phi, float cx, float cy, float rx, float ry, TPut put)
{
    // The larger radius must not be zero, because both radii are divided by it; callers rule that
    // out first. With radii 4 and 2, m is 4 and the factors are 1 and 0.5, so step 0 gives (cx+4,
    // cy), (cx, cy-2), (cx-4, cy) and (cx, cy+2).
    const float m = std::fmax(std::fabs(rx), std::fabs(ry));
    const float ux = rx / m, uy = ry / m;
    const float c = float(std::cos(double(phi))), s = float(std::sin(double(phi)));
    float x = m, y = 0.0f;
    for (uint32 i = 0; i < k; ++i) {
        put(i, 0, cx + ux * x, cy - uy * y);
        put(i, 1, cx - ux * y, cy - uy * x);
        put(i, 2, cx - ux * x, cy + uy * y);
        put(i, 3, cx + ux * y, cy + uy * x);
        // Both new coordinates need the old pair, so x and y change only after both are computed.
        const float nx = x * c - y * s;
        const float ny = x * s + y * c;
        x = nx, y = ny;
    }
}

// Fills positions (and texture points when the parameters have them) of an ellipse whose step i
// quadrant q point lands at vertex index(i, q).
template <class TIndex>
void FillEllipse(CShape2D& shape, const IShapeParameters& p, uint32 k, float phi, TIndex index,
                 void (CShape2D::*put)(uint32, const float*, int))
{
    RotateQuadrants(k, phi, p.m_first.x, p.m_first.y, p.m_second.x, p.m_second.y,
                    [&](uint32 i, int q, float x, float y) {
                        const float xy[2] = {x, y};
                        (shape.*put)(index(i, q), xy, 0);
                    });
    // Without texture points the texture offset is 0, and writing part 1 would overwrite the
    // positions.
    if (!p.m_hasTexCoords)
        return;
    const float rs = p.m_texSecond.x, rt = p.m_texSecond.y;
    // Zero texture radii would divide by zero in the rotation, so every vertex gets the texture
    // centre instead.
    if (std::fmax(std::fabs(rs), std::fabs(rt)) == 0.0f) {
        for (uint32 i = 0; i < k; ++i)
            for (int q = 0; q < 4; ++q) {
                const float st[2] = {p.m_texFirst.x, p.m_texFirst.y};
                (shape.*put)(index(i, q), st, 1);
            }
        return;
    }
    // The same k, phi and index as for the positions put each texture point on its matching
    // vertex.
    RotateQuadrants(k, phi, p.m_texFirst.x, p.m_texFirst.y, rs, rt, [&](uint32 i, int q, float s, float t) {
        const float st[2] = {s, t};
        (shape.*put)(index(i, q), st, 1);
    });
}

} // namespace

void CShape2D::SetRequirements(const IShapeParameters& parameters, uint32 vertices, uint32 indices)
{
    m_vertexCount = vertices;
    m_indexCount = indices;
    // An offset of 0 means the part is absent, since the position always fills the first 8 bytes.
    // With texture and colour the offsets are 8 and 16 and the stride is 20; with colour alone the
    // offset is 8 and the stride 12.
    m_texOffset = parameters.m_hasTexCoords ? 8 : 0;
    m_colorOffset = parameters.m_hasColors ? (parameters.m_hasTexCoords ? 16 : 8) : 0;
    m_stride = uint8(8 + (m_texOffset ? 8 : 0) + (m_colorOffset ? 4 : 0));
}

// The requirements come first, because the allocation is sized from the stride and counts they
// set.
bool CShape2D::Construct(const IShapeParameters& parameters)
{
    ComputeRequirements(parameters);
    return Allocate();
}

bool CShape2D::Allocate()
{
    // Buffers that are large enough are kept, so old bytes can remain and the caller has to write
    // every vertex. On failure both counts drop to 0, so the shape never claims vertices it has no
    // room for.
    const std::size_t bytes = std::size_t(m_stride) * m_vertexCount;
    bool ok = m_vertices.size() >= bytes || m_vertices.set(bytes);
    ok = ok && (m_indices.size() >= m_indexCount || m_indices.set(m_indexCount));
    if (!ok)
        m_vertexCount = m_indexCount = 0;
    return ok;
}

// Texture and colour values are ignored when the layout lacks them, so callers can pass them
// unconditionally.
void CShape2D::PutVertex(uint32 i, float x, float y, float s, float t, TColor color)
{
    unsigned char* v = m_vertices.data() + std::size_t(m_stride) * i;
    const float xy[2] = {x, y};
    std::memcpy(v, xy, sizeof xy);
    if (m_texOffset) {
        const float st[2] = {s, t};
        std::memcpy(v + m_texOffset, st, sizeof st);
    }
    if (m_colorOffset)
        std::memcpy(v + m_colorOffset, &color.value, 4);
}

void CShape2D::PutPart(uint32 i, const float* values, int part)
{
    std::memcpy(m_vertices.data() + std::size_t(m_stride) * i + (part ? m_texOffset : 0), values, 2 * sizeof(float));
}

// A separate pass for the ellipses, whose PutPart writes positions and texture points only.
void CShape2D::PutColors(TColor color)
{
    if (!m_colorOffset)
        return;
    for (uint32 i = 0; i < m_vertexCount; ++i)
        std::memcpy(m_vertices.data() + std::size_t(m_stride) * i + m_colorOffset, &color.value, 4);
}

void CShape2D::CopyVertex(uint32 to, uint32 from)
{
    std::memcpy(m_vertices.data() + std::size_t(m_stride) * to, m_vertices.data() + std::size_t(m_stride) * from,
                m_stride);
}

void CLine::ComputeRequirements(const IShapeParameters& p) { SetRequirements(p, 2, 0); }

bool CLine::Construct(const IShapeParameters& p)
{
    if (!CShape2D::Construct(p))
        return false;
    PutVertex(0, p.m_first.x, p.m_first.y, p.m_texFirst.x, p.m_texFirst.y, p.m_color);
    PutVertex(1, p.m_second.x, p.m_second.y, p.m_texSecond.x, p.m_texSecond.y, p.m_color);
    return true;
}

void CRectangle::ComputeRequirements(const IShapeParameters& p) { SetRequirements(p, 4, 5); }

bool CRectangle::Construct(const IShapeParameters& p)
{
    if (!CShape2D::Construct(p))
        return false;
    const float x1 = p.m_first.x, y1 = p.m_first.y, x2 = p.m_second.x, y2 = p.m_second.y;
    const float s1 = p.m_texFirst.x, t1 = p.m_texFirst.y, s2 = p.m_texSecond.x, t2 = p.m_texSecond.y;
    PutVertex(0, x1, y2, s1, t2, p.m_color);
    PutVertex(1, x2, y2, s2, t2, p.m_color);
    PutVertex(2, x2, y1, s2, t1, p.m_color);
    PutVertex(3, x1, y1, s1, t1, p.m_color);
    // The fifth index goes back to vertex 0 and closes the outline without a fifth vertex.
    static const unsigned short kClosed[5] = {0, 1, 2, 3, 0};
    std::memcpy(m_indices.data(), kClosed, sizeof kClosed);
    return true;
}

void CFilledRectangle::ComputeRequirements(const IShapeParameters& p) { SetRequirements(p, 4, 0); }

bool CFilledRectangle::Construct(const IShapeParameters& p)
{
    if (!CShape2D::Construct(p))
        return false;
    const float x1 = p.m_first.x, y1 = p.m_first.y, x2 = p.m_second.x, y2 = p.m_second.y;
    const float s1 = p.m_texFirst.x, t1 = p.m_texFirst.y, s2 = p.m_texSecond.x, t2 = p.m_texSecond.y;
    // Triangle strip order.
    PutVertex(0, x1, y2, s1, t2, p.m_color);
    PutVertex(1, x2, y2, s2, t2, p.m_color);
    // The last two corners are swapped against CRectangle: triangles 0-1-2 and 1-2-3 then share a
    // diagonal and cover the rectangle, where outline order would make them overlap.
    PutVertex(2, x1, y1, s1, t1, p.m_color);
    PutVertex(3, x2, y1, s2, t1, p.m_color);
    return true;
}

// Picks the step whose chord strays about 0.2 from an arc of the mean radius. For radius 10 the
// argument is 0.98, theta about 0.40 and q about 3.92, which rounds to 4 steps per quadrant.
uint32 CEllipse::QuadrantSteps(float rx, float ry)
{
    const float a = (std::fabs(rx) + std::fabs(ry)) * 0.5f;
    const float argument = 1.0f - 0.2f / a;
    // Below a mean radius of 0.1 the argument leaves [-1, 1]: acos gives NaN and there is no step.
    if (!(argument >= -1.0f))
        return 0;
    const float theta = float(2.0 * std::acos(double(argument)));
    const float q = kHalfPi / theta;
    return uint32(std::lround(q));
}

namespace {
// The vertex count of an ellipse: 4k + extra, or degenerate when the mean radius is not positive.
uint32 EllipseVertices(const IShapeParameters& p, uint32 extra, uint32 degenerate)
{
    const float a = (std::fabs(p.m_second.x) + std::fabs(p.m_second.y)) * 0.5f;
    // Written as a negated comparison so that a NaN radius also takes the degenerate count.
    if (!(a > 0.0f))
        return degenerate;
    return 4 * CEllipse::QuadrantSteps(p.m_second.x, p.m_second.y) + extra;
}
} // namespace

void CEllipse::ComputeRequirements(const IShapeParameters& p) { SetRequirements(p, EllipseVertices(p, 1, 2), 0); }

// Handles ellipses too small to have steps: all vertices go to the centre and true tells the
// caller that filling is done. An outline with k = 0 has 1 vertex, a filled one 0, and both fall
// below their minimum. Returning false guarantees a nonzero radius and at least one step.
bool CShape2D::FillCollapsed(const IShapeParameters& p, uint32 minimum)
{
    const float m = std::fmax(std::fabs(p.m_second.x), std::fabs(p.m_second.y));
    if (m_vertexCount >= minimum && m != 0.0f)
        return false;
    for (uint32 i = 0; i < m_vertexCount; ++i)
        PutVertex(i, p.m_first.x, p.m_first.y, p.m_texFirst.x + p.m_texSecond.x, p.m_texFirst.y, p.m_color);
    return true;
}

bool CEllipse::Construct(const IShapeParameters& p)
{
    if (!CShape2D::Construct(p))
        return false;
    if (FillCollapsed(p, 3))
        return true;
    const uint32 n = m_vertexCount, k = (n - 1) / 4;
    // The step counts the closing vertex, so each quadrant starts exactly on its axis.
    FillEllipse(*this, p, k, kTwoPi / float(n), [k](uint32 i, int q) { return uint32(q) * k + i; },
                &CShape2D::PutPart);
    PutColors(p.m_color);
    // The fill covers vertices 0 to 4k - 1 only. Copying vertex 0 closes the outline on exactly
    // the same point, free of rotation rounding.
    CopyVertex(4 * k, 0);
    return true;
}

void CFilledEllipse::ComputeRequirements(const IShapeParameters& p)
{
    SetRequirements(p, EllipseVertices(p, 0, 3), 0);
}

bool CFilledEllipse::Construct(const IShapeParameters& p)
{
    if (!CShape2D::Construct(p))
        return false;
    if (FillCollapsed(p, 4))
        return true;
    const uint32 n = m_vertexCount, k = n / 4;
    // A zig-zag triangle strip: vertex 0 at 0, 2m - 1 at +m phi, 2m at -m phi, the last at 180.
    const auto index = [k](uint32 i, int q) -> uint32 {
        switch (q) {
        // Step 0 is special because 2 * i - 1 would wrap around in unsigned arithmetic.
        case 0: return i == 0 ? 0 : 2 * i - 1;
        case 1: return 2 * k - 1 + 2 * i;
        // At step 0 the general formula would give 4k, one past the last vertex.
        case 2: return i == 0 ? 4 * k - 1 : 4 * k - 2 * i;
        default: return 2 * k - 2 * i;
        }
    };
    FillEllipse(*this, p, k, kTwoPi / float(n), index, &CShape2D::PutPart);
    PutColors(p.m_color);
    return true;
}

void CShapeRenderer::Draw(const IShapeParameters& parameters)
{
    IShape* shape = nullptr;
    switch (parameters.GetType()) {
    case 0: shape = &m_line; break;
    case 1: shape = &m_rectangle; break;
    case 2:
    case 3: shape = &m_ellipse; break;
    case 4: shape = &m_filledRectangle; break;
    case 5:
    case 6: shape = &m_filledEllipse; break;
    default: return;
    }
    // A shape that got no memory is skipped silently, as is an unknown type above.
    if (shape->Construct(parameters))
        Draw(*shape);
}

void CShapeRenderer::Draw(const IShape& shape)
{
    // Checked before the flag changes, so a rejected shape leaves the renderer's state alone.
    if (!m_renderer || shape.GetPrimitive() > 4)
        return;
    IRenderer& r = *m_renderer;
    // Set or reset on every draw, because the flag stays as the previous shape left it.
    if (shape.HasTexCoords())
        r.SetFlag(IRenderer::EFlg_Textured);
    else
        r.ResetFlag(IRenderer::EFlg_Textured);
    if (!shape.Has2DCoords()) {
        if (shape.HasNormals())
            DrawAs<TPolygon3D<3>>(r, shape);
        else
            DrawAs<TPolygon3D<0>>(r, shape);
        return;
    }
    const bool tex = shape.HasTexCoords(), colors = shape.HasColors();
    if (tex && colors)
        DrawAs<TPolygon2D<2, 4>>(r, shape);
    else if (tex)
        DrawAs<TPolygon2D<2, 0>>(r, shape);
    else if (colors)
        DrawAs<TPolygon2D<0, 4>>(r, shape);
    else
        DrawAs<TPolygon2D<0, 0>>(r, shape);
}

} // namespace renderer
