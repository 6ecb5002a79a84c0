// One turn arrow: its points, its two heads and its drawing into a tile texture.
#include <Sphere/Layers/TurnArrowElement.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>
#include <Renderer/IRenderer.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/SphereViewState.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int kNoPoint = 0x7FFFFFFF;
constexpr int kFlagDepthTest = 4;
constexpr int kFlagTextured = 16;
constexpr int kFlagTextureAlpha = 32;
// Outline buffers grow in blocks of this many points.
constexpr size_t kOutlineBlock = 192;
constexpr size_t kMaxStripPoints = 65535;

const pz::Envelope<int> kNoEnvelope(kNoPoint);

// Null when the platform heap refuses; never throws.
pz::Vec2<int>* AllocPoints(size_t count)
{
    return static_cast<pz::Vec2<int>*>(pzAlloc::operator new[](count * sizeof(pz::Vec2<int>)));
}

bool IsMarker(const pz::Vec2<int>& p) { return p.x == kNoPoint && p.y == kNoPoint; }

int RoundAway(double v) { return int(std::lround(v)); }

// A vector of the local metric frame (x already multiplied by the cosine factor).
struct TLocal {
    double x, y;
};

TLocal Scaled(TLocal v, double length)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y);
    if (n == 0.0)
        return {0.0, 0.0};
    return {v.x / n * length, v.y / n * length};
}

TLocal Left(TLocal v) { return {-v.y, v.x}; }
TLocal Right(TLocal v) { return {v.y, -v.x}; }

// p moved by a local offset, its x widened again by the cosine factor.
pz::Vec2<int> Moved(const pz::Vec2<int>& p, TLocal offset, double k)
{
    return pz::Vec2<int>(p.x + RoundAway(offset.x / k), p.y + RoundAway(offset.y));
}

void LogAllocationError(const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
        .LogA("<%s><%s> Memory allocation error!", "Sphere", function);
}

} // namespace

CTurnArrowElement::CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* texture)
    : m_marginCreator(marginPoints), m_texture(texture)
{
}

CTurnArrowElement::CTurnArrowElement(const CTurnArrowElement& other)
    : m_marginCreator(other.m_marginCreator), m_texture(other.m_texture)
{
    *this = other;
}

CTurnArrowElement& CTurnArrowElement::operator=(const CTurnArrowElement& other)
{
    if (this == &other)
        return *this;
    pz::Vec2<int>* points = nullptr;
    if (other.m_capacity) {
        points = AllocPoints(size_t(other.m_capacity));
        if (!points) {
            // Keeps what it had rather than a count without points.
            LogAllocationError(PZ_FUNC_NAME);
            return *this;
        }
        std::memcpy(static_cast<void*>(points), other.m_points, size_t(other.m_count) * sizeof(pz::Vec2<int>));
    }
    FreePoints();
    m_points = points;
    m_capacity = points ? other.m_capacity : 0;
    m_count = points ? other.m_count : 0;
    std::memcpy(static_cast<void*>(m_innerHead), other.m_innerHead, sizeof m_innerHead);
    std::memcpy(static_cast<void*>(m_outerHead), other.m_outerHead, sizeof m_outerHead);
    m_envelope = other.m_envelope;
    m_leadPoint = other.m_leadPoint;
    m_trailPoint = other.m_trailPoint;
    m_marginPoints = other.m_marginPoints;
    m_marginCreator = other.m_marginCreator;
    m_texture = other.m_texture;
    m_innerWidth = other.m_innerWidth;
    m_outerWidth = other.m_outerWidth;
    m_innerColor = other.m_innerColor;
    m_outerColor = other.m_outerColor;
    m_visible = other.m_visible;
    return *this;
}

CTurnArrowElement::~CTurnArrowElement() { FreePoints(); }

void CTurnArrowElement::FreePoints()
{
    if (m_points)
        pzAlloc::operator delete[](m_points);
    m_points = nullptr;
    m_capacity = 0;
    m_count = 0;
}

bool CTurnArrowElement::Create(pz::vector<pz::Vec2<int>>& points)
{
    if (!points.empty()) {
        m_leadPoint = points.front();
        m_trailPoint = points.back();
        points.erase(points.begin());
        if (!points.empty())
            points.pop_back();
    }
    FreePoints();
    m_marginPoints.clear();
    m_envelope = kNoEnvelope;
    // The count is 16 bits wide: more points would be copied into a buffer sized from its
    // truncated value.
    if (points.empty() || points.size() > kMaxPoints) {
        LogAllocationError(PZ_FUNC_NAME);
        return false;
    }
    m_points = AllocPoints(points.size());
    if (!m_points) {
        LogAllocationError(PZ_FUNC_NAME);
        return false;
    }
    m_capacity = points.size();
    m_count = uint16(points.size());
    std::memcpy(static_cast<void*>(m_points), points.data(), points.size() * sizeof(pz::Vec2<int>));
    m_envelope = pz::Envelope<int>(m_points, unsigned(m_count));
    return true;
}

void CTurnArrowElement::Destroy()
{
    FreePoints();
    pz::vector<pz::Vec2<int>>().swap(m_marginPoints);
    m_envelope = kNoEnvelope;
}

void CTurnArrowElement::ComputeArrowPoints(bool outer)
{
    pz::Vec2<int>* head = outer ? m_outerHead : m_innerHead;
    if (m_count == 0)
        return;
    const float wi = float(m_innerWidth);
    const float w = outer ? float(m_outerWidth) : wi;
    const pz::Vec2<int>& E = m_points[m_count - 1];
    // Without a direction or a width the head has no axis: it collapses onto the last point,
    // which draws nothing and reserves nothing.
    const auto collapse = [&] {
        for (int i = 0; i < kHeadPoints; ++i)
            head[i] = E;
    };
    if (m_count < 2 || !(w > 0.0f)) {
        collapse();
        return;
    }
    const pz::Vec2<int>& P = m_points[m_count - 2];
    const float cosine = m_marginCreator ? m_marginCreator->GetCosArcMedian() : 1.0f;
    const double k = cosine > 0.0f ? double(cosine) : 1.0;

    pz::Vec2<int> toward = E;
    if (!IsMarker(m_trailPoint)) {
        const int fromP = m_trailPoint.Distance(P);
        // The trail point beyond the cut: the head follows the road on.
        if (fromP != 0 && m_trailPoint.Distance(E) < fromP)
            toward = m_trailPoint;
    }
    const TLocal d = {(double(toward.x) - double(P.x)) * k, double(toward.y) - double(P.y)};
    if (d.x == 0.0 && d.y == 0.0) {
        collapse();
        return;
    }
    const float unit = 32.0f;
    const pz::Vec2<int> B = Moved(E, Scaled(d, double(unit * wi)), k);
    const TLocal a = Scaled(d, double(unit * w * 1.41f));
    const pz::Vec2<int> tip = Moved(B, a, k);
    const pz::Vec2<int> notch = Moved(B, {-a.x, -a.y}, k);
    float L = 4.0f * unit * wi * 1.41f;
    if (!outer)
        L -= 2.0f * unit * (float(m_outerWidth) - wi);
    // An outline more than 2.82 times the fill wider than the fill would give the inner wings a
    // negative length, turning them ahead of the tip: they shrink to nothing instead.
    if (L < 0.0f)
        L = 0.0f;
    const float t = 2.0f * unit * w;

    // The wing directions, so that a wing of no length keeps its thickness.
    const TLocal leftWing = {-a.y - a.x, a.x - a.y};  // toward B + rot(a)
    const TLocal rightWing = {a.y - a.x, -a.x - a.y}; // toward B - rot(a)
    head[0] = Moved(tip, Scaled(leftWing, double(L)), k);
    head[1] = Moved(head[0], Scaled(Left(leftWing), double(t)), k);
    head[2] = tip;
    head[3] = notch;
    head[4] = Moved(tip, Scaled(rightWing, double(L)), k);
    head[5] = Moved(head[4], Scaled(Right(rightWing), double(t)), k);
}

void CTurnArrowElement::Render(renderer::IRenderer* renderer, CSphereDataCameraSpecific* view,
                               pz::Envelope<int> tileEnvelope)
{
    if (!renderer)
        return;
    if (view && view->Is3DMap())
        renderer->SetFlag(kFlagDepthTest);
    pz::Vec2<float> arrowTex[kHeadPoints];
    if (m_texture)
        m_texture->GetArrowTextureCoordinates(arrowTex);
    const auto drawHead = [&](const pz::Vec2<int>* head) {
        // A collapsed head (no axis) draws nothing, nor, without two points, the head computed
        // before the element was emptied.
        if (m_count < 2 || head[2] == head[3])
            return;
        pz::Vec2<float> points[kHeadPoints];
        TransformRelativeToTile(head, points, kHeadPoints, tileEnvelope);
        DrawMarginPointsPolygon(renderer, points, kHeadPoints, arrowTex);
    };

    m_marginPoints.clear();
    renderer->SetColor(renderer::TColor(uint32(m_outerColor)));
    DrawLineStripMarginPoints(renderer, tileEnvelope, float(m_outerWidth), true, false, true);
    renderer->SetColor(renderer::TColor(uint32(m_outerColor)));
    drawHead(m_outerHead);

    renderer->SetColor(renderer::TColor(uint32(m_innerColor)));
    DrawLineStripMarginPoints(renderer, tileEnvelope, float(m_innerWidth), true, false, false);
    renderer->SetColor(renderer::TColor(uint32(m_innerColor)));
    drawHead(m_innerHead);
}

void CTurnArrowElement::DrawLineStripMarginPoints(renderer::IRenderer* renderer, pz::Envelope<int> tileEnvelope,
                                                  float width, bool outline, bool variant, bool keep)
{
    if (m_count < 2 || !renderer || !m_marginCreator)
        return;
    // Only the outline form has a drawing; the others stop here.
    if (!outline || variant)
        return;
    const size_t needed = size_t(m_count) * 8;
    const size_t capacity = (needed + kOutlineBlock - 1) / kOutlineBlock * kOutlineBlock;
    pz::vector<pz::Vec2<int>> margin;
    margin.resize(capacity);
    pz::vector<pz::Vec2<float>> points, tex;
    points.resize(capacity);
    tex.resize(capacity);
    if (margin.size() != capacity || points.size() != capacity || tex.size() != capacity)
        return;
    int count = int(capacity);
    m_marginCreator->ComputeMarginPoints(m_points, int(m_count), count, width, margin.data(), 0.0f, nullptr, false,
                                         nullptr, nullptr);
    if (count <= 0)
        return;
    if (count > int(capacity))
        count = int(capacity);
    if (keep || m_marginPoints.empty())
        m_marginPoints.insert(m_marginPoints.end(), margin.begin(), margin.begin() + count);

    TransformRelativeToTile(margin.data(), points.data(), count, tileEnvelope);
    float c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
    if (m_texture)
        m_texture->GetLinksTextureCoordinates(2.0f * width, c1, c2, c3, c4, true, 0.5f);
    const int lastPair = (count - 1) / 2;
    for (int i = 0; i < count; ++i) {
        const int pair = i / 2;
        const float v = pair == 0 || pair == lastPair ? c1 : c2;
        tex[size_t(i)] = pz::Vec2<float>(i % 2 == 0 ? c4 : c3, v);
    }
    DrawMarginPointsPolygon(renderer, points.data(), count, tex.data());
}

void CTurnArrowElement::DrawMarginPointsPolygon(renderer::IRenderer* renderer, pz::Vec2<float>* points, int count,
                                                const pz::Vec2<float>* texCoords)
{
    if (!renderer)
        return;
    // The caller's texture flags, read before the strip's own: the renderer holds 16 and 32 as
    // two colour modes, so setting 32 clears 16, and read afterwards a textured caller's 16
    // would be lost. Given back together, as the caller set them; with neither, 32 stays.
    const int callerModes = (renderer->IsFlagSet(kFlagTextured) ? kFlagTextured : 0) |
                            (renderer->IsFlagSet(kFlagTextureAlpha) ? kFlagTextureAlpha : 0);
    const auto restore = [&] { renderer->SetFlag(callerModes ? callerModes : kFlagTextureAlpha); };
    renderer->SetFlag(kFlagTextureAlpha);
    if (count < 3 || size_t(count) > kMaxStripPoints || !points) {
        restore();
        return;
    }
    if (!texCoords)
        renderer->ResetFlag(kFlagTextured);
    static_assert(sizeof(pz::Vec2<float>) == 2 * sizeof(float), "a point is two packed floats");
    renderer::IRenderer::TPolygonUnpacked_2D strip = {};
    strip.vertexCount = count;
    strip.positions = reinterpret_cast<const float*>(points);
    strip.texCoords = reinterpret_cast<const float*>(texCoords);
    renderer->DrawTriangleStrip(strip);
    restore();
}

void CTurnArrowElement::TransformRelativeToTile(const pz::Vec2<int>* in, pz::Vec2<float>* out, int count,
                                                pz::Envelope<int> tileEnvelope)
{
    for (int i = 0; i < count; ++i)
        out[i] = pz::Vec2<float>(float(double(in[i].x) - double(tileEnvelope.left)),
                                 float(double(in[i].y) - double(tileEnvelope.top)));
}

pz::vector<pz::Vec2<int>> CTurnArrowElement::GetPolygon() const { return m_marginPoints; }

pz::vector<pz::Vec2<int>> CTurnArrowElement::GetArrowEnvelope() const
{
    pz::vector<pz::Vec2<int>> head;
    head.assign(m_outerHead, m_outerHead + kHeadPoints);
    return head;
}
