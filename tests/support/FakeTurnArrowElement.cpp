#include "support/FakeTurnArrowElement.h"

#include <Sphere/Layers/TurnArrowElement.h>

#include <cstdio>

namespace {

qortest::ScopedFakeTurnArrows* g_pFake = nullptr;

void Note(const std::string& call)
{
    if (g_pFake && g_pFake->record)
        g_pFake->calls.push_back(call);
}

std::string Hex(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", unsigned(v));
    return text;
}

} // namespace

namespace qortest {

ScopedFakeTurnArrows::ScopedFakeTurnArrows() : m_previous(g_pFake) { g_pFake = this; }

ScopedFakeTurnArrows::~ScopedFakeTurnArrows() { g_pFake = m_previous; }

ScopedFakeTurnArrows* ScopedFakeTurnArrows::Current() { return g_pFake; }

} // namespace qortest

CTurnArrowElement::CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* atlas)
    : m_pMarginPoints(marginPoints), m_pMapTexture(atlas)
{
}

bool CTurnArrowElement::Create(pz::vector<pz::Vec2<int>>& points)
{
    Note("Create(" + std::to_string(points.size()) + ")");
    if (points.empty())
        return false;
    m_first = points.front();
    m_last = points.back();
    points.erase(points.begin());
    if (!points.empty())
        points.pop_back();
    m_points = points;
    return true;
}

void CTurnArrowElement::ComputeArrowPoints(bool outer)
{
    Note(std::string("ComputeArrowPoints(") + (outer ? "1" : "0") + ")");
    pz::Vec2<int>* head = outer ? m_outerHead : m_innerHead;
    for (int i = 0; i < kHeadPoints; ++i) {
        const pz::Vec2<int> offset = g_pFake ? g_pFake->headOffsets[size_t(i)] : pz::Vec2<int>();
        head[i] = pz::Vec2<int>(m_last.x + offset.x, m_last.y + offset.y);
    }
}

void CTurnArrowElement::Render(renderer::IRenderer*, CSphereDataCameraSpecific*, pz::Envelope<int> tile)
{
    Note("Render(in " + std::to_string(int(m_fInnerWidth)) + " out " + std::to_string(int(m_fOuterWidth)) + " " +
         Hex(m_nInnerColor) + " " + Hex(m_nOuterColor) + " tile " + std::to_string(tile.left) + "," +
         std::to_string(tile.top) + ")");
    const pz::Vec2<int> shift = g_pFake ? g_pFake->outlineShift : pz::Vec2<int>();
    // A fresh list each time, as a real drawing makes: the old one is freed.
    pz::vector<pz::Vec2<int>> outline;
    for (const pz::Vec2<int>& p : m_points)
        outline.push_back(pz::Vec2<int>(p.x + shift.x, p.y + shift.y));
    m_bodyOutline.swap(outline);
}
