#include <Renderer/ThickLineRenderer.h>

#include <Platform/Math/Math.h>
#include <Renderer/Renderer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace renderer {

namespace {

// The vertex count follows the width only up to the range of 16-bit 1/8-px screen coordinates;
// far beyond it 1 - 0.25 / r rounds to 1 in single precision and the step count has no value.
// 4,096 px still gives 202 vertices a segment; the strip keeps the true half width.
constexpr float kMaxCountWidth = 4096.0f;

constexpr float kHalfPi = 1.5707964f;

} // namespace

CThickLineRenderer::CThickLineRenderer(CRenderer* renderer) : m_renderer(renderer) {}

void CThickLineRenderer::SetLineWidth(float width)
{
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    m_halfWidth = 0.5f * width;
    // Below 0.5 px the formula gives fewer vertices than the capsule layout needs (below 0.25 the
    // arc cosine has no value); NaN and infinity have no step count at all.
    if (!(width >= 0.5f) || !std::isfinite(width)) {
        m_verticesPerSegment = 6;
        return;
    }
    const float radius = 0.5f * std::min(width, kMaxCountWidth);
    const double alpha = std::acos(double(1.0f - 0.25f / radius));
    const float steps = kHalfPi / float(2.0 * alpha);
    m_verticesPerSegment = 4 * int32(std::lround(steps)) + 2;
}

void CThickLineRenderer::ComputeEndFactors()
{
    const int32 steps = (m_verticesPerSegment - 6) / 4;
    if (steps <= 0 || steps == m_endFactorCount)
        return;
    // A refused table leaves the count at 0, so the draws refuse too and the next one retries.
    m_endFactorCount = 0;
    if (m_endFactors.size() < std::size_t(steps) && !m_endFactors.set(std::size_t(steps)))
        return;
    m_endFactorCount = steps;
    const float delta = kHalfPi / float(steps + 1);
    const float t = float(std::tan(double(delta)));
    float g = 0.0f;
    for (int32 k = 0; k < steps; ++k) {
        g = (t + g) / (1.0f - g * t); // tan((k + 1) delta) by the addition theorem
        const float c = pz::Math<float>::FastInvSqrt(g * g + 1.0f);
        m_endFactors[std::size_t(k)] = pz::Vec2<float>(c, -g * c);
    }
}

void CThickLineRenderer::FillLineInBuffer(TLineFillInfo& info)
{
    if (!info.m_points || !info.m_outPositions)
        return;
    const int32 lead = info.m_leadingDegenerate;
    const int32 trail = info.m_trailingDegenerate;
    const int32 count = m_verticesPerSegment;
    const int32 steps = (count - 6) / 4;
    if (steps > 0 && m_endFactorCount != steps)
        return; // no cap table for this width
    const pz::Vec2<float> p0 = info.m_points[0];
    const pz::Vec2<float> p1 = info.m_points[1];
    pz::Vec2<float> d = p1 - p0;
    d.FastNormalize();
    d = d * m_halfWidth;
    const pz::Vec2<float> u(-d.y, d.x);

    // Start tip, round the start cap to p0, along the body, round the end cap to the end tip.
    pz::Vec2<float>* out = info.m_outPositions + lead;
    *out++ = p0 - d;
    for (int32 j = 0; j < steps; ++j) {
        const pz::Vec2<float>& f = m_endFactors[std::size_t(steps - 1 - j)]; // (cos, -sin)
        const pz::Vec2<float> back = d * f.y;
        *out++ = p0 + u * f.x + back;
        *out++ = p0 - u * f.x + back;
    }
    *out++ = p0 + u;
    *out++ = p0 - u;
    *out++ = p1 + u;
    *out++ = p1 - u;
    for (int32 j = 0; j < steps; ++j) {
        const pz::Vec2<float>& f = m_endFactors[std::size_t(j)];
        const pz::Vec2<float> ahead = d * f.y;
        *out++ = p1 + u * f.x - ahead;
        *out++ = p1 - u * f.x - ahead;
    }
    *out = p1 + d;
    if (lead)
        info.m_outPositions[0] = info.m_outPositions[1];
    if (trail)
        info.m_outPositions[lead + count] = info.m_outPositions[lead + count - 1];
    const int32 written = count + lead + trail;
    info.m_outPositions += written;

    if (info.m_texCoords && info.m_outTexCoords) {
        const int32 startHalf = count / 2 + lead;
        std::fill(info.m_outTexCoords, info.m_outTexCoords + startHalf, info.m_texCoords[0]);
        std::fill(info.m_outTexCoords + startHalf, info.m_outTexCoords + written, info.m_texCoords[1]);
        info.m_outTexCoords += written;
    }
}

void CThickLineRenderer::DrawLines(const IRenderer::TPolygonUnpacked_2D& polygon)
{
    const int32 points = polygon.indexCount != 0 ? polygon.indexCount : polygon.vertexCount;
    DrawSegments(polygon, points / 2, 2, true);
}

void CThickLineRenderer::DrawLineStrip(const IRenderer::TPolygonUnpacked_2D& polygon)
{
    const int32 points = polygon.indexCount != 0 ? polygon.indexCount : polygon.vertexCount;
    DrawSegments(polygon, int64(points) - 1, 1, false);
}

void CThickLineRenderer::DrawLines(const TPositionPolygon& polygon)
{
    const IRenderer::TPolygonUnpacked_2D unpacked{polygon.vertexCount, static_cast<const float*>(polygon.vertices),
                                                  nullptr, nullptr, nullptr, polygon.indexCount, polygon.indices};
    DrawLines(unpacked);
}

void CThickLineRenderer::DrawLineStrip(const TPositionPolygon& polygon)
{
    // The data is read as tightly packed 2-float positions: a position that is normalized, starts
    // elsewhere in the vertex or shares it with other bytes would be read wrongly.
    if (polygon.GetPositionAttribute() != TPositionPolygon::kPositionAttribute ||
        polygon.GetVertexSize() != TPositionPolygon::kVertexSize || (polygon.GetTexCoordAttribute() & 0xFF) != 0 ||
        (polygon.GetColorAttribute() & 0xFF) != 0 || (polygon.GetNormalAttribute() & 0xFF) != 0)
        return;
    const IRenderer::TPolygonUnpacked_2D unpacked{polygon.vertexCount, static_cast<const float*>(polygon.vertices),
                                                  nullptr, nullptr, nullptr, polygon.indexCount, polygon.indices};
    DrawLineStrip(unpacked);
}

void CThickLineRenderer::DrawSegments(const IRenderer::TPolygonUnpacked_2D& polygon, int64 segments, int32 pointStep,
                                      bool joined)
{
    if (!m_renderer || segments <= 0 || !polygon.positions || (polygon.indexCount > 0 && !polygon.indices))
        return;
    // An index beyond the caller's vertices would read past its arrays.
    if (polygon.indexCount > 0) {
        const int64 used = (segments - 1) * pointStep + 2;
        const uint16* const end = polygon.indices + used;
        if (std::find_if(polygon.indices, end, [&](uint16 i) { return int32(i) >= polygon.vertexCount; }) != end)
            return;
    }
    // In 64 bits: a strip beyond one draw's int32 vertex count, or beyond the heap, draws nothing.
    const int64 perSegment = m_verticesPerSegment;
    const int64 total = joined ? (perSegment + 2) * segments - 2 : perSegment * segments;
    if (total > INT32_MAX)
        return;
    const bool textured = polygon.texCoords != nullptr;
    const std::size_t floats = std::size_t(total) * (textured ? 4u : 2u);
    if (m_vertexBuffer.size() < floats && !m_vertexBuffer.set(floats))
        return;
    ComputeEndFactors();
    const int32 steps = (m_verticesPerSegment - 6) / 4;
    if (steps > 0 && m_endFactorCount != steps)
        return; // the cap table was refused

    const auto* positions = reinterpret_cast<const pz::Vec2<float>*>(polygon.positions);
    const auto* texCoords = reinterpret_cast<const pz::Vec2<float>*>(polygon.texCoords);
    pz::Vec2<float> points[2];
    pz::Vec2<float> pointTex[2];
    TLineFillInfo info;
    info.m_points = points;
    info.m_texCoords = textured ? pointTex : nullptr;
    info.m_outPositions = reinterpret_cast<pz::Vec2<float>*>(m_vertexBuffer.data());
    info.m_outTexCoords = textured ? reinterpret_cast<pz::Vec2<float>*>(m_vertexBuffer.data() + 2 * total) : nullptr;
    for (int64 s = 0; s < segments; ++s) {
        for (int32 e = 0; e < 2; ++e) {
            const int64 at = s * pointStep + e;
            const std::size_t vertex = polygon.indexCount > 0 ? std::size_t(polygon.indices[at]) : std::size_t(at);
            points[e] = positions[vertex];
            if (textured)
                pointTex[e] = texCoords[vertex];
        }
        info.m_leadingDegenerate = uint8(joined && s != 0);
        info.m_trailingDegenerate = uint8(joined && s != segments - 1);
        FillLineInBuffer(info);
    }

    const float* buffer = m_vertexBuffer.data();
    const IRenderer::TPolygonUnpacked_2D strip{int32(total), buffer, textured ? buffer + 2 * total : nullptr,
                                               nullptr, nullptr, 0, nullptr};
    m_renderer->DrawTriangleStrip(strip);
}

} // namespace renderer
