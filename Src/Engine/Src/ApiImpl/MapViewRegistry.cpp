// How engine services reach the live map views: a walk over the rendering core's screens and
// their scene views, the process-wide notices sent along it, the views sharing one camera, and
// the current-view change listeners.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <DataProvider/ExternalInterfaces.h>
#include <Engine/ApiImpl/LandmarkCategoryImpl.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/ICamera.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>
#include <Sphere/ScreenController.h>

#include <algorithm>
#include <utility>

namespace qorImpl {

namespace {

CMapView::TWalkSeam& WalkSeam()
{
    // Local to the function, so it is built on first use and is ready even for a call made while
    // other static objects are being initialised.
    static CMapView::TWalkSeam walk;
    return walk;
}

} // namespace

void CMapView::SetWalkSeam(TWalkSeam walk)
{
    // Applies to the whole process: while a function is set, IterateMapViews calls it in place of
    // the walk over the screens. An empty one brings that walk back.
    WalkSeam() = std::move(walk);
}

// The action answers true to go on and false to stop the walk. Without a rendering core nothing is
// visited and the result is true.
bool CMapView::IterateMapViews(pz::function<bool, CMapView*> action)
{
    if (const TWalkSeam& walk = WalkSeam())
        return walk(action);
    // A walk must not bring the rendering core up: without it there is no view.
    pz::shared_ptr<MainController> core = SDK::GetSphereRender(false).first;
    if (!core)
        return true;
    // The screen map is keyed by screen id, so the walk goes in ascending id.
    return core->VisitScreens([&action](const ::ScreenController& controller) {
        // Held while its views are walked: a screen going meanwhile waits for this walk.
        const ::ScreenController::OwnerHold owner(controller);
        // A screen controller with no owner is passed over and the walk goes on.
        CScreen* screen = static_cast<CScreen*>(owner.Get());
        return screen == nullptr || screen->IterateMapViews(action);
    });
}

void CMapView::RefreshAllActiveViews()
{
    // The comma makes the void call yield true, so no view ends the walk and the notice reaches
    // the next one.
    IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->OnRefreshRequest(), true; }));
}

void CMapView::LanguageChanged()
{
    IterateMapViews(pz::function<bool, CMapView*>([](CMapView* view) { return view->OnLanguageChange(), true; }));
}

void CMapView::RemoveLmsFromAllViews(unsigned int storeId)
{
    IterateMapViews(pz::function<bool, CMapView*>([storeId](CMapView* view) {
        view->onLandmarkStoreRemoved(storeId);
        return true;
    }));
}

void CMapView::OnRefreshRequest()
{
    if (m_view)
        m_view->SetForceUpdateFlag();
}

void CMapView::OnLanguageChange()
{
    if (m_view)
        m_view->CleanLabels();
}

void CMapView::ItemAdded(const pz::shared_ptr<CRoutesCollection::TRoute>* route)
{
    (void)route;
    if (IsValid())
        m_view->SetForceUpdateFlag();
}

void CMapView::ItemRemoved(const pz::shared_ptr<CRoutesCollection::TRoute>* route)
{
    if (!IsValid())
        return;
    // Null: every route left the collection.
    if (m_renderState && m_renderState->m_infoTool) {
        // Null takes all routes out of the selection. A pointer to an empty shared pointer is
        // neither case and leaves the selection alone, though the view is still redrawn.
        if (route == nullptr)
            m_renderState->m_infoTool->RemoveRouteFromSelection(nullptr);
        else if (*route)
            m_renderState->m_infoTool->RemoveRouteFromSelection(&(*route)->m_route);
    }
    m_view->SetForceUpdateFlag();
}

void CMapView::ItemAdded(const CLandmarkCategory* category)
{
    if (!IsValid())
        return;
    CLandmarkStoreMgr* service = SDK::GetLandmarkService();
    const int storeId = category ? category->GetLandmarkStoreId() : -11;
    // Without a landmark service the type counts as 0, and all that is left is the redraw at the
    // end.
    switch (service ? service->GetLandmarkStoreType(storeId) : 0) {
    case 1:
        if (CLandmarkStoreBase* lent = service->GetLandmarkStore(storeId)) {
            // UserStore may give null for the store that was looked up; the use count is given
            // back either way, and after AddToMapView has finished with the store.
            if (CLandmarkStore* store = CLandmarkStoreMgr::UserStore(lent))
                store->AddToMapView(this);
            // The lookup took a use count.
            service->ReleaseLandmarkStore(lent);
        }
        break;
    case 3:
        if (const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance())
            params->NotifyStateCallbacks(uint32(category->GetId()), true);
        break;
    default: break;
    }
    m_view->SetForceUpdateFlag();
}

void CMapView::MapUpdated(DBReader::IUpdateListener::TUpdType type)
{
    // Opening, refreshing and closing return without a redraw. Replacing the world map also
    // empties the routes, even on a view not valid, and the remaining types just ask for a redraw.
    switch (type) {
    case DBReader::IUpdateListener::eUpdOpened:
    case DBReader::IUpdateListener::eUpdRefreshed:
    case DBReader::IUpdateListener::eUpdClosing: return;
    case DBReader::IUpdateListener::eUpdWorldMapReplacing:
        // The routes were computed on data that is going away.
        m_routes.RemoveAll();
        break;
    default: break;
    }
    if (IsValid())
        m_view->SetForceUpdateFlag();
}

void CMapView::CollectionRemoved(CMarkerCollection& collection)
{
    collection.RemoveFromMapView(this);
}

void CMapView::ForEachCameraViewOfCamera(const std::function<void(C3DCameraView&)>& apply) const
{
    // The camera is held for the length of the walk and compared by identity, so this view itself
    // is among those reached, as is any other sharing the same camera object.
    const pz::shared_ptr<::ICamera> camera = m_view ? m_view->GetCamera() : pz::shared_ptr<::ICamera>();
    if (!camera)
        return;
    IterateMapViews(pz::function<bool, CMapView*>([&camera, &apply](CMapView* view) {
        if (view->m_view && view->m_view->GetCamera() == camera)
            if (pz::shared_ptr<C3DCameraView> cameraView = view->CameraView())
                apply(*cameraView);
        return true;
    }));
}

void CMapView::SetCameraFocusToAllCameraViews(const pz::Envelope<int>& rect) const
{
    ForEachCameraViewOfCamera([&rect](C3DCameraView& cameraView) { cameraView.Set2DScreenRectangle(rect); });
}

void CMapView::SetCameraFocusToAllCameraViews(const pz::Vec2<double>& focus, bool animate) const
{
    ForEachCameraViewOfCamera([&focus, animate](C3DCameraView& cameraView) { cameraView.Set2DScreenPos(focus, animate); });
}

bool CMapView::InheritPropertiesFromSibling()
{
    const pz::shared_ptr<::ICamera> camera = m_view ? m_view->GetCamera() : pz::shared_ptr<::ICamera>();
    if (!camera)
        return false;
    CMapView* sibling = nullptr;
    IterateMapViews(pz::function<bool, CMapView*>([this, &camera, &sibling](CMapView* view) {
        // Skips this view, views without a scene view and those on another camera. The first match
        // is taken, and answering false then ends the walk.
        if (view == this || !view->m_view || view->m_view->GetCamera() != camera)
            return true;
        sibling = view;
        return false;
    }));
    if (sibling == nullptr)
        return false;
    const pz::shared_ptr<C3DCameraView> from = sibling->CameraView();
    const pz::shared_ptr<C3DCameraView> to = CameraView();
    if (from && to) {
        pz::Vec2<double> position;
        pz::Vec2<int> size;
        // Get2DScreenPos fills both values, but only the position is carried over to this view.
        from->Get2DScreenPos(position, size);
        to->Set2DScreenPos(position, false);
    }
    // The shared camera already tracks: this view follows along instead of fighting it.
    if (sibling->IsFollowingPosition(true) && m_renderState && m_renderState->m_trackedObject == nullptr)
        OnFollowPositionStarted();
    return true;
}

namespace {

// uid - 0xA200 in 0..511 with a zero low byte: 0xA200 and 0xA300.
bool IsReservedOverlayUid(int uid)
{
    // Widened first, so that a uid near the smallest int cannot overflow in the subtraction.
    // 0xA300 gives 256, whose low byte is zero, while 0xA201 gives 1 and is not reserved.
    const long long offset = static_cast<long long>(uid) - 0xA200;
    return offset >= 0 && offset <= 511 && (offset & 0xFF) == 0;
}

} // namespace

void CMapView::CMapViewOverlayCollection::DropStaleSettings()
{
    // m_settings runs parallel to the overlays: entry i belongs to overlay i. The list is only
    // ever shortened here, so five entries for three overlays become three and a shorter list is
    // left as it is.
    if (m_settings.size() > static_cast<size_t>(GetCount()))
        m_settings.resize(static_cast<size_t>(GetCount()));
}

int CMapView::CMapViewOverlayCollection::AddOnlineOverlay(int overlayUid)
{
    // Has to come before the addition: with stale entries still in place, the new settings would
    // land behind them and the new overlay's index would find an old entry.
    DropStaleSettings();
    const int result = COverlayCollection::AddOnlineOverlay(overlayUid);
    if (result == 0)
        m_settings.push_back(qor::OverlayRenderSettings());
    return result;
}

int CMapView::CMapViewOverlayCollection::AddOnlineOverlay(int overlayUid, int categoryUid)
{
    DropStaleSettings();
    const int before = GetCount();
    const int result = COverlayCollection::AddOnlineOverlay(overlayUid, categoryUid);
    // Adding a category to an overlay already present succeeds without raising the count, and then
    // no second entry may be added.
    if (result == 0 && GetCount() > before)
        m_settings.push_back(qor::OverlayRenderSettings());
    return result;
}

int CMapView::CMapViewOverlayCollection::SetRenderSettings(int overlayUid, const qor::OverlayRenderSettings& settings)
{
    if (IsReservedOverlayUid(overlayUid))
        return -4;
    DropStaleSettings();
    const int index = GetIndexOf(overlayUid);
    // An unknown overlay, or one without an entry, gives -11 and nothing is written.
    if (index < 0 || static_cast<size_t>(index) >= m_settings.size())
        return -11;
    m_settings[static_cast<size_t>(index)] = settings;
    return 0;
}

int CMapView::CMapViewOverlayCollection::RemoveOverlay(int overlayUid)
{
    DropStaleSettings();
    // Looked up before the removal, after which the uid could no longer be found.
    const int index = GetIndexOf(overlayUid);
    const int result = RemoveOverlayByIndex(index);
    // A negative index turns into a huge size_t and fails this test, so no entry is erased for an
    // unknown uid.
    if (result == 0 && static_cast<size_t>(index) < m_settings.size())
        m_settings.erase(m_settings.begin() + index);
    return result;
}

int CMapView::CMapViewOverlayCollection::RemoveOverlay(int overlayUid, int categoryUid)
{
    DropStaleSettings();
    const int index = GetIndexOf(overlayUid);
    // The drop in the count tells a removed overlay from one that merely lost a category; in the
    // second case its settings stay.
    const int before = GetCount();
    const int result = COverlayCollection::RemoveOverlay(overlayUid, categoryUid);
    // Its last category gone, the overlay left: so does its entry.
    if (result == 0 && GetCount() < before && index >= 0 && static_cast<size_t>(index) < m_settings.size())
        m_settings.erase(m_settings.begin() + index);
    return result;
}

void CMapView::CMapViewOverlayCollection::RemoveAll()
{
    COverlayCollection::RemoveAll();
    // Both lists are emptied together to keep the indices matched.
    m_settings.clear();
}

int CMapView::CMapViewOverlayCollection::GetRenderSettings(int overlayUid, qor::OverlayRenderSettings& out) const
{
    const int index = GetIndexOf(overlayUid);
    // Entries beyond the overlays are stale (Clear): not answered.
    const size_t live = std::min(m_settings.size(), static_cast<size_t>(GetCount()));
    // A const method cannot drop stale entries, so it limits the index instead: with three entries
    // and one overlay, just index 0 is answered. On -15 the output is left untouched.
    if (index < 0 || static_cast<size_t>(index) >= live)
        return -15;
    out = m_settings[static_cast<size_t>(index)];
    return 0;
}

ICurrentMapViewChangeListener::ICurrentMapViewChangeListener()
{
    // Construction registers and destruction unregisters, so a derived listener needs no calls of
    // its own.
    SDK::RegisterCurrentMapViewChangeListener(this);
}

ICurrentMapViewChangeListener::~ICurrentMapViewChangeListener()
{
    SDK::UnregisterCurrentMapViewChangeListener(this);
}

} // namespace qorImpl
