// The map view's small debug details: display switches, tile queries over the quadtree grid,
// random landmarks in a store and the cursor in engine coordinates.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <API/Coordinates.h>
#include <API/GeographicArea.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/IView.h>

#include <algorithm>

namespace qorImpl {

namespace {

// Engine units a degree.
constexpr double kDebugUnitsPerDegree = 3200000.0;

// Longitude goes to x and latitude to y, so 2.5 degrees east becomes x = 8,000,000. Even 180
// degrees gives 576,000,000, which fits an int.
pz::Vec2<int> DebugToEngine(const qor::ICoordinates& c)
{
    return pz::Vec2<int>(CMapView::RoundHalfAway(c.GetLongitude() * kDebugUnitsPerDegree),
                         CMapView::RoundHalfAway(c.GetLatitude() * kDebugUnitsPerDegree));
}

} // namespace

// The sphere view holds this switch itself, so validity is checked before it is touched; an
// invalid view drops the request silently.
void CMapView::SetWireMode(bool on)
{
    if (!IsValid())
        return;
    GetSphereView()->SetWireFrameMode(on);
    RefreshView();
    NotifyNeedsRender();
}

bool CMapView::IsWireMode() const { return IsValid() && GetSphereView()->IsWireFrameMode(); }

// Unlike the display switches around it, this asks for no refresh or render itself.
void CMapView::ToggleCullingFreeze(bool freeze)
{
    if (IsValid())
        GetSphereView()->SetFreeze(freeze);
}

void CMapView::EnableTrolDisplay(bool on)
{
    if (!IsValid() || !m_renderState)
        return;
    // The flag lives in the render state, not in the sphere view, hence the extra null check
    // above.
    m_renderState->m_trolDisplay = on;
    RefreshView();
    NotifyNeedsRender();
}

void CMapView::EnableFocusViewportDisplay(bool on)
{
    if (!IsValid() || !m_renderState)
        return;
    m_renderState->m_focusViewportDisplay = on;
    RefreshView();
    NotifyNeedsRender();
}

// Fills the area with the tile's whole rectangle in degrees: bottom and top as latitudes, then
// left and right as longitudes.
void CMapView::GetTileCenter(long tileId, qor::IRectangleGeographicArea& area) const
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(static_cast<uint64>(tileId), envelope);
    area.Set(envelope.bottom / kDebugUnitsPerDegree, envelope.top / kDebugUnitsPerDegree, envelope.left / kDebugUnitsPerDegree,
             envelope.right / kDebugUnitsPerDegree);
}

unsigned int CMapView::GetTileId(const qor::ICoordinates& position) const
{
    return qttools::CQTOps::m_QTDefs.GetTileId(DebugToEngine(position), -1);
}

// The highest set bit of the low word marks the level: bit 7 is level 0, bit 9 level 1, bit 31
// level 12. The top four bits of the id are added on top, so 0x1000000080000000 gives 12 + 1 = 13.
// A low word of zero leaves the marker at -1 and counts as 0.
int CMapView::TileLevel(uint64_t tileId)
{
    const uint32_t low = static_cast<uint32_t>(tileId);
    int marker = -1;
    for (int bit = 31; bit >= 0; --bit)
        if (low & (1u << bit)) {
            marker = bit;
            break;
        }
    // Ids below the level-0 marker have no level of their own: count them as level 0.
    const int lowLevel = marker >= 7 ? (marker - 7) / 2 : 0;
    return lowLevel + static_cast<int>(tileId >> 60);
}

// Takes the ids by value, so sorting leaves the caller's vector alone. Both lists grow in step and
// are not cleared first.
void CMapView::AppendTiles(pz::vector<unsigned long> ids, qor::IList<long>& tileIds, qor::IList<int>& levels)
{
    // unsigned long is 64 bits here: the deeper tiles (a high word) sort after every level-0..12 id.
    std::sort(ids.begin(), ids.end());
    for (const unsigned long id : ids) {
        tileIds.AppendItem(static_cast<long>(id));
        // The level comes from the unsigned id, so the shift by 60 brings in zeros even when the
        // top bit is set.
        levels.AppendItem(TileLevel(id));
    }
}

void CMapView::GetVisibleTiles(qor::IList<long>& tileIds, qor::IList<int>& levels) const
{
    if (IView* view = GetSphereView())
        AppendTiles(view->GetVisibleTilesList(), tileIds, levels);
}

int CMapView::GenerateRandomLmkData(int storeId, const short* text, int count, const qor::ICoordinates& corner1,
                                    const qor::ICoordinates& corner2)
{
    CLandmarkStoreMgr* stores = SDK::GetLandmarkService();
    CLandmarkStoreBase* lent = stores ? stores->GetLandmarkStore(storeId) : nullptr;
    CLandmarkStore* store = CLandmarkStoreMgr::UserStore(lent);
    if (!store) {
        // The store was lent even if it is no user store, so it goes back before the -5.
        if (lent)
            stores->ReleaseLandmarkStore(lent);
        return -5;
    }
    const pz::Vec2<int> a = DebugToEngine(corner1);
    const pz::Vec2<int> b = DebugToEngine(corner2);
    // As given: corner1 is the left/top corner whatever the order.
    const pz::Envelope<int> envelope(a.x, a.y, b.x, b.y, false);
    pz::Chronometer watch;
    watch.Start();
    const int result =
        store->GenerateRandomData(reinterpret_cast<const char16_t*>(text), static_cast<unsigned>(count), envelope);
    watch.Stop();
    // Success and failure are both logged at error level.
    pz::LogHelper log(pz::Log::eError, __FILE__, __LINE__, "E");
    if (result == 0)
        log.LogA("<%s><%s> Success : took %.2f", "SDK", "CMapView::GenerateRandomLmkData",
                 watch.GetEllapsedTime(0, pz::Chronometer::eMilliseconds));
    else
        log.LogA("<%s><%s> Error : %d", "SDK", "CMapView::GenerateRandomLmkData", result);
    stores->ReleaseLandmarkStore(store);
    return result;
}

pz::Vec2<int> CMapView::GetCursorWorldPosition() const
{
    qor::XyType<int> cursor{0, 0};
    // On failure the cursor stays at (0, 0), and that point is transformed instead.
    GetCursorScreenPosition(cursor);
    return TransformScreenToMap(pz::Vec2<int>(cursor.x, cursor.y));
}

} // namespace qorImpl
