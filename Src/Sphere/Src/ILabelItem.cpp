// Label item defaults: the visibility test, the hit test and the component record.
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRounding.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>

#include <cmath>

namespace labelitem_detail {

// An elevation in 1/32 m as a radius factor of the unit globe: 1 / (32 x 6,371,000).
constexpr double kElevationToRadius = 4.905038455501491e-9;
// The lowest 32-bit integer, compared with the elevation query's result to detect a point without
// elevation.
constexpr int kUnknownElevation = int(0x80000000);
// Latitude factor floor of the hit box, so that boxes near the poles keep some height.
constexpr float kMinLatitudeFactor = 0.34f;

using labelmath::RoundHalfAway;

// Closed intervals: 0 to 5 and 5 to 9 touch.
bool Touch(int64 aMin, int64 aMax, int64 bMin, int64 bMax) { return aMin <= bMax && bMin <= aMax; }

} // namespace labelitem_detail

using namespace labelitem_detail;

// Without a 3D map the label sits on the globe's surface; with one it is raised by the elevation
// below it. False means the elevation is not known, and out is then left unwritten.
bool ComputeLabelPoint3D(CSphere& sphere, CSphereDataCameraSpecific* state, const pz::Vec2<int>& position,
                         pz::Vec3<double>& out)
{
    if (!state || !state->Is3DMap()) {
        out = sphere.TransformShiftedToCartesian(position);
        return true;
    }
    const int elevation = state->GetElevationOnPoint(position, eElevationOnPointNearestVertexRaised, true);
    if (elevation == kUnknownElevation)
        return false;
    const pz::Vec3<double> p = sphere.TransformShiftedToCartesian(position);
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    // Dividing by the length normalises the point, so only the elevation sets its radius: 32000
    // (1000 m) gives about 1.000157. A zero vector stays zero instead of dividing by zero.
    const double scale = length > 0.0 ? (1.0 + elevation * kElevationToRadius) / length : 0.0;
    out = pz::Vec3<double>(p.x * scale, p.y * scale, p.z * scale);
    return true;
}

// Computes the 3D point on first use and keeps it, with (0, 0, 0) meaning not computed yet. The
// point must then pass the view's test and, at low levels, the facing test.
bool ILabelItem::Preprocess(IRenderLayer* layer, Camera* camera, C3DCameraView* view, unsigned int level)
{
    CSphere* sphere = layer ? layer->m_pSphere : nullptr;
    const bool missing = m_point3D.x == 0.0 && m_point3D.y == 0.0 && m_point3D.z == 0.0;
    // If the elevation is unknown the label is hidden for now; its point stays zero, so the next
    // call tries again.
    if (missing && GetPositionState() != 0 && layer && sphere &&
        !ComputeLabelPoint3D(*sphere, layer->m_pCameraSpecific, m_position, m_point3D))
        return false;
    if (!view || !view->IsPointVisible(m_point3D))
        return false;
    // Up to level 8 the point must also lie on the side of the globe that faces the camera.
    if (level <= 8 && sphere)
        return sphere->IsNormalFrontFacing(m_point3D, camera);
    return true;
}

bool ILabelItem::IsSelected(pz::Envelope<int>, pz::Envelope<int>, float) { return false; }

void ILabelItem::ResetLabel()
{
    // The zero point makes the next Preprocess compute it anew; the position state becomes 1 and
    // the other flag bits are kept.
    m_point3D = pz::Vec3<double>(0.0, 0.0, 0.0);
    m_flags = uint8((m_flags & ~ePositionStateMask) | (1 << ePositionStateShift));
}

// Tests the icon's box against the map rectangle first, then the text against the screen
// rectangle; either hit selects the label.
bool ISelectableLabel::IsSelected(pz::Envelope<int> screenRect, pz::Envelope<int> mapRect, float factor)
{
    const int64 h = RoundHalfAway(double(factor * float(m_iconSize))) * 32;
    // Map y holds 3,200,000 units per degree. At 60 degrees the height factor is 0.5; at 80 the
    // cosine, about 0.17, is replaced by the 0.34 floor.
    const double c = std::cos(m_position.y / 3200000.0 * M_PI / 180.0);
    const float m = c >= kMinLatitudeFactor ? float(c) : kMinLatitudeFactor;
    const int64 px = m_position.x, py = m_position.y;
    int64 x0, x1, y0, y1;
    // With an anchor mode the box starts at the point and extends toward larger y; otherwise it is
    // centred. For h = 768 at 60 degrees, y runs from py to py + 384, or from py - 192 to py +
    // 192.
    if (m_flags & eAnchorModeMask) {
        x0 = int64(double(px) - double(h) * 0.5);
        x1 = int64(double(px) + double(h) * 0.5);
        y0 = py;
        y1 = py + RoundHalfAway(double(h) * m);
    } else {
        const int64 k = h >> 1;
        const int64 v = RoundHalfAway(double(k) * m);
        x0 = px - k;
        x1 = px + k;
        y0 = py - v;
        y1 = py + v;
    }
    // A negative factor would turn the interval round, and Touch needs min before max.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    if (Touch(x0, x1, mapRect.left, mapRect.right) && Touch(y0, y1, mapRect.top, mapRect.bottom))
        return true;
    // An all-zero screen rectangle means that no text test is wanted.
    if (screenRect.left == 0 && screenRect.top == 0 && screenRect.right == 0 && screenRect.bottom == 0)
        return false;
    const pz::Envelope<int> text = GetTextRectangle();
    return Touch(text.left, text.right, screenRect.left, screenRect.right) &&
           Touch(text.top, text.bottom, screenRect.top, screenRect.bottom);
}

// Closes the gap by shifting, so the order of the remaining children is kept. An index out of
// range changes nothing.
void IGroupLabel::RemoveChildren(int index)
{
    if (index < 0 || size_t(index) >= m_childs.size())
        return;
    for (size_t i = size_t(index); i + 1 < m_childs.size(); ++i)
        m_childs[i] = m_childs[i + 1];
    m_childs.pop_back();
}

TComponentLabels::TComponentLabels(const pz::shared_ptr<IGraphicComponent>& component) : m_component(component) {}

TComponentLabels::~TComponentLabels()
{
    // The record owns its labels through plain pointers, so a label may belong to one record only.
    for (ILabelItem* label : m_labels)
        delete label;
}

// Labels are outdated once their component is gone, or once its own tile or its parent's tile
// needs an update.
bool TComponentLabels::IsExpired() const
{
    if (m_component.expired())
        return true;
    // lock() raises the strong count only while it is above 0: a component released on another
    // thread meanwhile stays released.
    const pz::shared_ptr<IGraphicComponent> component = m_component.lock();
    if (!component)
        return true;
    if (component->m_tile && component->m_tile->IsUpdateNeeded())
        return true;
    if (component->m_parent && component->m_parent->m_tile)
        return component->m_parent->m_tile->IsUpdateNeeded();
    return false;
}
