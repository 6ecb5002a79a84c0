/*
 * Replaces the arrow's geometry and drawing with plain additions whose results a test can work
 * out. Create splits a point list into lead, body and trail; ComputeArrowPoints builds a head from
 * the trail point, and Render builds the outline from the body. The two getters return copies of
 * those results, so they follow the last computation. Offsets and the call list come from the
 * installed fake; without one, the offsets are zero and nothing is noted.
 */
#include "support/FakeTurnArrowElement.h"

#include <Sphere/Layers/TurnArrowElement.h>

#include <algorithm>
#include <cstdio>

namespace {

qortest::ScopedFakeTurnArrows* g_pFake = nullptr;

void Note(const std::string& call)
{
    if (g_pFake && g_pFake->record)
        g_pFake->calls.push_back(call);
}

// The cast prints a negative colour by its bits: -16776961 becomes "0xff0000ff".
std::string Hex(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(v));
    return text;
}

} // namespace

namespace qortest {

// Fakes nest: each remembers the one it covers and its destructor puts that one back, so they must
// be destroyed in reverse order of installation.
ScopedFakeTurnArrows::ScopedFakeTurnArrows() : m_previous(g_pFake) { g_pFake = this; }

ScopedFakeTurnArrows::~ScopedFakeTurnArrows() { g_pFake = m_previous; }

ScopedFakeTurnArrows* ScopedFakeTurnArrows::Current() { return g_pFake; }

} // namespace qortest

CTurnArrowElement::CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* texture)
    : m_marginCreator(marginPoints), m_texture(texture)
{
}

// Assignment frees the old body first, so m_points must already be null here.
CTurnArrowElement::CTurnArrowElement(const CTurnArrowElement& other)
    : m_marginCreator(other.m_marginCreator), m_texture(other.m_texture)
{
    *this = other;
}

CTurnArrowElement& CTurnArrowElement::operator=(const CTurnArrowElement& other)
{
    // Without this check, self-assignment would free the points it is about to copy.
    if (this == &other)
        return *this;
    // The body is copied deeply; an empty source leaves a null pointer and zero counts.
    FreePoints();
    if (other.m_count) {
        m_points = new pz::Vec2<int>[other.m_count];
        std::copy(other.m_points, other.m_points + other.m_count, m_points);
        m_capacity = m_count = other.m_count;
    }
    std::copy(other.m_innerHead, other.m_innerHead + kHeadPoints, m_innerHead);
    std::copy(other.m_outerHead, other.m_outerHead + kHeadPoints, m_outerHead);
    m_envelope = other.m_envelope;
    m_leadPoint = other.m_leadPoint;
    m_trailPoint = other.m_trailPoint;
    m_marginPoints = other.m_marginPoints;
    // The creator and the texture are shared, not copied; no code here frees them.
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
    delete[] m_points;
    m_points = nullptr;
    m_capacity = m_count = 0;
}

// Consumes the caller's list: A, B, C, D leaves B, C there and as the body, with A as lead and D
// as trail. Two points or fewer give no body and false. An empty list keeps the old state; one or
// two points still replace the ends and free the old body.
bool CTurnArrowElement::Create(pz::vector<pz::Vec2<int>>& points)
{
    Note("Create(" + std::to_string(points.size()) + ")");
    if (points.empty())
        return false;
    m_leadPoint = points.front();
    m_trailPoint = points.back();
    points.erase(points.begin());
    if (!points.empty())
        points.pop_back();
    FreePoints();
    if (points.empty())
        return false;
    m_points = new pz::Vec2<int>[points.size()];
    std::copy(points.begin(), points.end(), m_points);
    // The counts are 16 bits wide, so a body may hold at most 65535 points.
    m_capacity = m_count = uint16(points.size());
    return true;
}

// Frees only the body; the ends, heads and last outline stay readable.
void CTurnArrowElement::Destroy() { FreePoints(); }

void CTurnArrowElement::ComputeArrowPoints(bool outer)
{
    Note(std::string("ComputeArrowPoints(") + (outer ? "1" : "0") + ")");
    pz::Vec2<int>* head = outer ? m_outerHead : m_innerHead;
    // Needs a trail point from Create. With the trail at (100, 200), the offset (-40, -40) gives
    // (60, 160). headOffsets has six entries, which kHeadPoints must not exceed.
    for (int i = 0; i < kHeadPoints; ++i) {
        const pz::Vec2<int> offset = g_pFake ? g_pFake->headOffsets[size_t(i)] : pz::Vec2<int>();
        head[i] = pz::Vec2<int>(m_trailPoint.x + offset.x, m_trailPoint.y + offset.y);
    }
}

// The tile is only noted; the outline stays in the body's own coordinates.
void CTurnArrowElement::Render(renderer::IRenderer*, CSphereDataCameraSpecific*, pz::Envelope<int> tile)
{
    Note("Render(in " + std::to_string(int(m_innerWidth)) + " out " + std::to_string(int(m_outerWidth)) + " " +
         Hex(m_innerColor) + " " + Hex(m_outerColor) + " tile " + std::to_string(tile.left) + "," +
         std::to_string(tile.top) + ")");
    const pz::Vec2<int> shift = g_pFake ? g_pFake->outlineShift : pz::Vec2<int>();
    // A fresh list each time, as a real drawing makes: the old one is freed.
    pz::vector<pz::Vec2<int>> outline;
    for (int i = 0; i < m_count; ++i)
        outline.push_back(pz::Vec2<int>(m_points[i].x + shift.x, m_points[i].y + shift.y));
    m_marginPoints.swap(outline);
}

// Render calls none of these three helpers; they are empty and leave their output arrays
// untouched.
void CTurnArrowElement::DrawLineStripMarginPoints(renderer::IRenderer*, pz::Envelope<int>, float, bool, bool, bool) {}

void CTurnArrowElement::DrawMarginPointsPolygon(renderer::IRenderer*, pz::Vec2<float>*, int, const pz::Vec2<float>*) {}

void CTurnArrowElement::TransformRelativeToTile(const pz::Vec2<int>*, pz::Vec2<float>*, int, pz::Envelope<int>) {}

pz::vector<pz::Vec2<int>> CTurnArrowElement::GetPolygon() const { return m_marginPoints; }

pz::vector<pz::Vec2<int>> CTurnArrowElement::GetArrowEnvelope() const
{
    pz::vector<pz::Vec2<int>> head;
    head.assign(m_outerHead, m_outerHead + kHeadPoints);
    return head;
}
