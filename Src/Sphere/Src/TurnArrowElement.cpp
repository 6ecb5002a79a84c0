// The turn arrow element as the layer sees it until the route presentation draws arrows: it keeps
// what it is given and draws nothing, so its outline stays empty and its head at (0, 0).
#include <Sphere/Layers/TurnArrowElement.h>

CTurnArrowElement::CTurnArrowElement(CMarginPointsCreator* marginPoints, CMapTexture* atlas)
    : m_pMarginPoints(marginPoints), m_pMapTexture(atlas)
{
}

bool CTurnArrowElement::Create(pz::vector<pz::Vec2<int>>& points)
{
    if (points.empty())
        return false;
    m_first = points.front();
    m_last = points.back();
    points.erase(points.begin());
    if (!points.empty())
        points.pop_back();
    m_points = points;
    m_box = m_points.empty() ? pz::Envelope<int>() : pz::Envelope<int>(m_points.data(), unsigned(m_points.size()));
    return true;
}

void CTurnArrowElement::ComputeArrowPoints(bool) {}

void CTurnArrowElement::Render(renderer::IRenderer*, CSphereDataCameraSpecific*, pz::Envelope<int>) {}
