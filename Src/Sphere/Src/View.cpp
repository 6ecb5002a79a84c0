/*
 * Keeps the rectangle, pixel ratio and update flags of a view and passes touch gesture settings to
 * its camera view. Scene events enter through StateChanged, which raises a flag for the two types
 * it knows and then tells the view's own listeners. Without a camera view, gesture setters do
 * nothing and the queries answer false or 0.
 */
#include <Sphere/View.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>

#include <Platform/Math/SaturatingCast.h>

#include <cmath>

View::View(float x, float y, float width, float height, ISceneCore* scene)
    : m_pScene(scene), m_fX(x), m_fY(y), m_fWidth(std::trunc(width)), m_fHeight(std::trunc(height))
{
}

View::~View() = default;

void View::StateChanged(UpdateListener::Type type, unsigned long value, long)
{
    if (type == UpdateListener::eUpdateScene)
        m_bForceUpdate = true;
    else if (type == UpdateListener::eRedrawScene)
        m_bRedraw = true;
    // Every type is forwarded, flagged or not, but the incoming detail is replaced by kNoDetail.
    NotifyListeners(type, value, UpdateListener::kNoDetail);
}

void View::Resize(float x, float y, float width, float height, float pixelRatio)
{
    m_fX = x;
    m_fY = y;
    m_fWidth = width;
    m_fHeight = height;
    m_dPixelRatio = pixelRatio;
}

pz::Envelope<float> View::GetViewRectangle() const
{
    return pz::Envelope<float>(m_fX, m_fY, m_fX + m_fWidth, m_fY + m_fHeight, false);
}

bool View::IsFullyCoveredBy(View const& other) const
{
    const pz::Envelope<float> o = other.GetViewRectangleWithScissor();
    const pz::Envelope<float> s = GetViewRectangleWithScissor();
    // Shared edges count as covered; an opacity of 0.99 already rules covering out.
    return o.left <= s.left && s.right <= o.right && o.top <= s.top && s.bottom <= o.bottom && other.GetOpacity() >= 1.0f;
}

bool View::IsTouchGestureEnabled(IView::touchGestures gesture) const
{
    return m_CameraView && m_CameraView->IsTouchGestureEnabled(int(gesture));
}

int View::GetTouchGesturesStates() const { return m_CameraView ? int(m_CameraView->GetTouchGesturesStates()) : 0; }

void View::SetTouchGesturesStates(int states)
{
    if (m_CameraView)
        m_CameraView->SetTouchGesturesStates(states);
}

void View::SetTouchGestureEnabledState(int gesture, bool enable)
{
    if (m_CameraView)
        m_CameraView->SetTouchGestureEnabledState(gesture, enable);
}

// At 96 dpi, 10 mm is 37.8 and gives 38 pixels.
int View::MillimetresToPixels(double millimetres) const
{
    // No number gives no pixels; a length beyond int pixels saturates.
    return pz::SaturateToInt32(std::round(millimetres * double(m_nDPI) / double(25.4f)));
}

double View::PixelsToMillimetres(int pixels) const { return double(float(pixels) * 25.4f / float(m_nDPI)); }
