// The map view's side of selection and highlights: validity checks and label collection around
// the selection tool, and the scene view's picking the tool reaches through the view.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>

#include <Sphere/IGraphicObject.h>
#include <Sphere/IView.h>

namespace qorImpl {

namespace {

// Shared body of the two ActivateHighlight overloads, a template because their item lists have
// unrelated types. It takes the tool and the view by reference and tests neither, so a caller must
// have checked both before dereferencing them.
template <class TItems>
int Activate(CInfoTool& tool, IView& view, const TItems& items, const qor::RenderSettings<>& settings, short id)
{
    // The cast wraps a negative id: -1 reaches the tool as 65535. A refusal returns -14 before the
    // collect flag is set, so the view is left as it was.
    if (!tool.ActivateHighlight(items, settings, static_cast<unsigned short>(id)))
        return -14;
    view.SetForceCollectFlag();
    return 0;
}

} // namespace

int CMapView::ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings, short id)
{
    // The order matters: the render state is tested before its tool is read through it. m_view has
    // no test of its own here although it is dereferenced below, so this relies on IsValid() to
    // cover it. The -2 means there was nothing to ask, unlike the -14 of a tool that refused the
    // items.
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    return Activate(*m_renderState->m_infoTool, *m_view, items, settings, id);
}

int CMapView::ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                                short id)
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    return Activate(*m_renderState->m_infoTool, *m_view, items, settings, id);
}

int CMapView::GetHighlight(qor::IList<qor::ILandmark>& out, int id) const
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    return m_renderState->m_infoTool->GetHighlight(out, static_cast<unsigned int>(id));
}

void CMapView::GetHighlightArea(qor::IRectangleGeographicArea& out, int id) const
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool) {
        // There is no result code, so out is overwritten here too; a caller reusing a rectangle
        // does not keep the area of an earlier highlight.
        out.Assign(CRectangleGeographicArea());
        return;
    }
    out.Assign(CRectangleGeographicArea(m_renderState->m_infoTool->GetHighlightRect(static_cast<unsigned int>(id))));
}

int CMapView::DeactivateHighlight(short id)
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    const int result = m_renderState->m_infoTool->DeactivateHighlight(id);
    // Only a result of 0 asks for a new collection; any other code goes back to the caller with
    // the view untouched.
    if (result == 0)
        m_view->SetForceCollectFlag();
    return result;
}

int CMapView::DeactivateHighlights()
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    m_renderState->m_infoTool->DeactivateHighlights();
    // The tool's call is not checked for a result, so the flag is set even if no highlight was
    // active.
    m_view->SetForceCollectFlag();
    return 0;
}

int CMapView::GetHighlightGroupItemIndex(int highlight, int item) const
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    return m_renderState->m_infoTool->GetHighlightGroupItemIndex(highlight, item);
}

int CMapView::HighlightHoveredMapLabel(const qor::XyType<int>& pos, bool highlight) const
{
    if (!IsValid() || !m_renderState || !m_renderState->m_infoTool)
        return -2;
    // The tool is given viewport-relative coordinates, so the screen position is converted first.
    const pz::Vec2<int> relative = ScreenToViewport(pos);
    return m_renderState->m_infoTool->HighlightHoveredMapLabel(relative.x, relative.y, highlight);
}

// Gives null instead of an error code, which lets the cursor selection getters below pass the
// missing tool on as a null result. The pointer is borrowed: the render state keeps the tool.
const CInfoTool* CMapView::SelectionTool() const
{
    return IsValid() && m_renderState ? m_renderState->m_infoTool.get() : nullptr;
}

namespace {

// One of the tool's lists, or null without a tool.
template <class List> const List* ListOf(const CInfoTool* tool, const List& (CInfoTool::*list)() const)
{
    // The inner parentheses are required, since a call binds tighter than ->*. The address is that
    // of the object the getter refers to, so no list is copied and the caller must not delete it.
    return tool ? &(tool->*list)() : nullptr;
}

} // namespace

// Null means that there is no tool; a selection without landmarks is still a non-null list.
const qor::IList<qor::ILandmark>* CMapView::LandmarkCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetLmkSelection);
}

const qor::IList<qor::ILandmark>* CMapView::StreetsCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetStreetSelection);
}

const qor::IList<qor::IRoute>* CMapView::RoutesCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetRouteSelection);
}

const qor::IList<qor::IOverlayItem>* CMapView::OverlayItemsCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetOverlayItemSelection);
}

const qor::IList<qor::ITrafficEvent>* CMapView::TrafficCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetTrafficSelection);
}

const qor::IList<qor::IMarkerMatch>* CMapView::MarkersCursorSelection() const
{
    return ListOf(SelectionTool(), &CInfoTool::GetMarkerSelection);
}

const qor::IPath* CMapView::PathCursorSelection() const
{
    const CInfoTool* tool = SelectionTool();
    // This getter already yields a pointer, so ListOf, which takes the address of a reference,
    // does not fit.
    return tool ? tool->GetPathSelection() : nullptr;
}

qor::MapSceneObject* CMapView::SceneObjectCursorSelection() const
{
    const CInfoTool* tool = SelectionTool();
    return tool ? tool->GetSceneObjectSelection() : nullptr;
}

void CMapView::SelectLabels(const pz::Envelope<int>& area, const pz::Envelope<int>& viewArea,
                            pz::function<void, ILabelItem*, unsigned int, unsigned int> found)
{
    // Labels are reported only through found; without a view it is not called, and the caller gets
    // no other sign.
    if (m_view)
        m_view->GetSelectedLabel(area, viewArea, found);
}

CMapSceneObject* CMapView::SelectSceneObject(const pz::Envelope<int>& area, const pz::Envelope<int>& viewArea)
{
    (void)area;
    if (!m_view)
        return nullptr;
    // The local shared pointer holds the graphic object just for the lookup. It is released on
    // return, so the raw result does not keep that object alive.
    const pz::shared_ptr<IGraphicObject> object = m_view->GetSelectedObject(viewArea);
    return object ? CMapSceneObject::GetSDKObjectFromSphereObject(object.get()) : nullptr;
}

void CMapView::ParseGroupLabels(
    pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int> visit)
{
    if (m_view)
        m_view->ParseGroupLabelItems(visit);
}

void CMapView::SetMapLabelHighlightState(ILabelItem* label, bool highlighted)
{
    if (!m_view)
        return;
    m_view->HighlightLabel(label, highlighted);
    m_view->SetForceRedrawFlag();
    // Comes last so that the label state and the redraw flag are already set when rendering is
    // requested.
    NotifyNeedsRender();
}

} // namespace qorImpl
