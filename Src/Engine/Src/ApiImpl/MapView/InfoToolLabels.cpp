// The selection's label callback: what each family of map labels adds to the cursor selection,
// and the landmarks of map database labels, completed online when the open map lacks them.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include "InfoToolMapLabels.h"

#include <DBReader/DrawNode.h>
#include <DataProvider/CountryDataProvider.h>
#include <DataProvider/NodeDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/MapView/HighlightedLandmark.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Icon/IconImpl.h>
#include <Platform/IO/Log.h>
#include <Sphere/Labels/ILabelItem.h>

#include <cstdio>

namespace qorImpl {
namespace infotool {

// Text and position are set before the label is classified, so even an eNothing result carries
// them. The node pointer refers into the tile object and is good only as long as that object
// lives.
TMapLabel ReadMapLabel(ILabelItem& label, const dp::ITileObject* object, unsigned int param)
{
    TMapLabel out;
    out.text = label.m_text;
    out.position = label.GetPos2D();
    // Countries are told by the param alone: object is not looked at and node stays null.
    if (param == eParamCountries) {
        out.kind = EMapLabel::eCountry;
        return out;
    }
    if (param != eParamNodes)
        return out;
    // The cast also yields null for a null object, so such a label ends as eNothing like one of
    // another tile type.
    const auto* data = dynamic_cast<const dp::CNodeDataProvider::CNodeTile::CNodeData*>(object);
    if (data == nullptr)
        return out;
    out.node = &data->m_drawNode;
    // Kinds 0 to 6, 11 and 12 are detailed nodes, 14 an address point, 15 a state. Kind 7 or 13,
    // for example, stays eNothing although node is already set.
    const uint16 kind = data->m_drawNode.m_uiType;
    if (kind <= 6 || kind == 11 || kind == 12)
        out.kind = EMapLabel::eDetailedNode;
    else if (kind == 14)
        out.kind = EMapLabel::eAddressPoint;
    else if (kind == 15)
        out.kind = EMapLabel::eState;
    return out;
}

bool FillFromMap(const TMapLabel& label, CLandmark& landmark)
{
    // The two node kinds dereference node unchecked. That relies on ReadMapLabel, which gives
    // those kinds only after setting node; a label built by hand must do the same.
    switch (label.kind) {
    case EMapLabel::eDetailedNode:
        return CWorldMapDB::GetLandmarkFromDetailedNode(*label.node, landmark);
    case EMapLabel::eAddressPoint:
        return CWorldMapDB::GetLandmarkFromAddrPoint(*label.node, landmark);
    // States come from a node record but are looked up like countries, by text and position; the
    // flag alone tells the two apart.
    case EMapLabel::eState:
    case EMapLabel::eCountry:
        return CWorldMapDB::GetLandmarkFromCountryAndStateData(label.text, label.position,
                                                               label.kind == EMapLabel::eCountry, landmark);
    case EMapLabel::eNothing:
        break;
    }
    return false;
}

// Both callers pass the tool's own address as tag. Hovering cancels a pending lookup by that same
// value, so a different tag here would leave the request out of its reach.
bool RequestOnline(const TMapLabel& label, unsigned long tag, const pz::shared_ptr<CLandmark>& landmark,
                   const CSDKHttpEngine::TOperationObserver& observer)
{
    switch (label.kind) {
    case EMapLabel::eDetailedNode:
        return CWorldMapDB::RequestLandmarkFromDetailedNode(*label.node, tag, landmark, observer);
    case EMapLabel::eState:
    case EMapLabel::eCountry:
        return CWorldMapDB::RequestLandmarkFromCountryAndStateData(label.text, label.position,
                                                                   label.kind == EMapLabel::eCountry, tag, landmark,
                                                                   observer);
    case EMapLabel::eAddressPoint:
    case EMapLabel::eNothing:
        break;
    }
    return false;
}

void FillPlain(const TMapLabel& label, CLandmark& landmark)
{
    landmark.SetPosition(label.position);
    landmark.SetName(qorImpl::CString(label.text));
    // Only a detailed node is sure to have a node record to take an icon from; a country's node is
    // null.
    if (label.kind == EMapLabel::eDetailedNode)
        landmark.SetIcon(CWorldMapDB::GetPoiAndCityIcon(*label.node));
    else
        landmark.SetIcon(icon::IconImpl(kPlainLabelIcon));
}

void CopyLandmark(const CLandmark& from, CLandmark& to)
{
    to.SetName(from.GetName());
    to.SetDescription(from.GetDescription());
    to.SetIcon(from.GetIcon());
    to.SetAddress(from.GetAddress());
    to.SetContactInfo(from.GetContactInfo());
    // The position follows from the coordinates: setting it would round them to engine units.
    to.SetCoordinates(from.GetCoordinates());
    to.GetExtraInfo() = from.GetExtraInfo();
    to.SetResultTag(from.GetResultTag());
    to.SetProviderId(from.GetProviderId());
    // The ids go along with the data, so the copy still refers to the same store entry as its
    // source.
    to.m_nLandmarkStoreId = from.GetLandmarkStoreId();
    to.m_nLandmarkId = from.GetLandmarkId();
}

CLandmark* EngineLandmark(qor::ILandmark* landmark) { return dynamic_cast<CLandmark*>(landmark); }

CLandmark* AppendLandmark(CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>& list)
{
    CLandmark* added = EngineLandmark(list.AddItem(-1));
    if (added == nullptr && list.GetCount() > 0)
        // The SDK made nothing, or not one of ours: nothing may stay behind in the selection.
        list.RemoveItem(list.GetCount() - 1);
    return added;
}

const CLandmark* HighlightedLandmarkOf(const dp::ITileObject* object)
{
    // A cast across to an interface that ITileObject itself need not know. No copy is made here:
    // the callers copy the landmark into one of their own.
    const auto* carried = dynamic_cast<const IHighlightedLandmark*>(object);
    return carried ? &carried->GetLandmark() : nullptr;
}

void OverlayIconsToSelection(const CMapView& view, IOverlaySelection& selection, const dp::ITileObject* object,
                             unsigned int sourceId, unsigned int paramId)
{
    // The view only hands out its overlays as the interface; they are a COverlayCollection.
    if (const auto* overlays = static_cast<const COverlayCollection*>(view.OverlayCollection()))
        overlays->IterateOverlays([&selection, object, sourceId, paramId](const COverlayManagerPtr& manager) {
            if (manager)
                manager->AddIconToSelection(selection, object, false, sourceId, paramId);
        });
}

void TrafficIconToSelection(IOverlaySelection& selection, const dp::ITileObject* object, unsigned int sourceId,
                            unsigned int paramId)
{
    // With no traffic object or no overlay nothing is appended. The shared pointer keeps the
    // manager alive during the call.
    if (CTraffic* traffic = SDK::GetTraffic())
        if (const pz::shared_ptr<CTrafficManager> manager = traffic->GetTrafficOverlay())
            manager->AddIconToSelection(selection, object, false, sourceId, paramId);
}

} // namespace infotool

// --- the label callback ---
void CInfoTool::OnLabelSelected(ILabelItem* label, unsigned int sourceId, unsigned int paramId,
                                const CRouteSys*& namedRoute)
{
    using namespace infotool;
    dp::ITileObject* object = label ? label->GetTileObject() : nullptr;
    if (object == nullptr)
        return;
    // Only the low byte picks the family: 0x0208 gives 8, the services. The overlay and traffic
    // managers still receive the whole sourceId.
    const unsigned int source = sourceId & 0xFF;
    if (source == eSourceMap) {
        const TMapLabel map = ReadMapLabel(*label, object, paramId);
        if (map.kind == EMapLabel::eNothing)
            return;
        // The landmark is appended first and filled in place. When none can be appended, the code
        // goes on to the online lookup just as when the map lacks the data.
        if (CLandmark* landmark = AppendLandmark(m_lmkSelection)) {
            if (FillFromMap(map, *landmark))
                return;
            // What the map filled in part must not stay: the online lookup has its own landmark.
            m_lmkSelection.RemoveItem(m_lmkSelection.GetCount() - 1);
        }
        // RequestOnline refuses address points, so without this return they would fall through to
        // FillPlain and show up as plain landmarks.
        if (map.kind == EMapLabel::eAddressPoint)
            return;
        // Shared with the success procedure, which keeps the landmark alive until the lookup
        // completes. The tool is held weakly, so a pending lookup does not prolong its life.
        const pz::shared_ptr<CLandmark> online = pz::make_shared<CLandmark>();
        const pz::weak_ptr<CInfoTool> weak = weak_from_this();
        // The Select in progress.
        const unsigned generation = m_selectGeneration;
        const pz::procedure<void> success([weak, online, generation]() {
            const pz::shared_ptr<CInfoTool> tool = weak.lock();
            // A lookup started at generation 4 that completes at 5 returns here, leaving the
            // selection and m_requestPending to the newer Select.
            if (!online || !tool || tool->m_selectGeneration != generation)
                return;
            if (CLandmark* added = AppendLandmark(tool->m_lmkSelection))
                CopyLandmark(*online, *added);
            // While busy, a hover started from within the listener returns -10 at once and cannot
            // change the tool's state between the two notices.
            tool->m_busy = true;
            if (tool->m_mapView != nullptr) {
                tool->m_mapView->GetListener().MapCursorSelectionUpdated();
                tool->m_mapView->GetListener().MapCursorSelectionUpdated(
                    qor::ApiRef<qor::List<qor::Landmark>>(&tool->m_lmkSelection));
            }
            tool->m_busy = false;
            tool->m_requestPending = false;
        });
        // A failed lookup only clears the pending flag: no landmark is appended and the listener
        // is not told.
        const pz::procedure<void> failure([weak, generation]() {
            const pz::shared_ptr<CInfoTool> tool = weak.lock();
            if (tool && tool->m_selectGeneration == generation)
                tool->m_requestPending = false;
        });
        const CSDKHttpEngine::TOperationObserver observer(success, failure, pz::make_shared<int32>(0));
        m_requestPending = RequestOnline(map, reinterpret_cast<unsigned long>(this), online, observer);
        // No lookup was started, so the label's own data goes into the selection at once, without
        // a notice from here.
        if (!m_requestPending)
            if (CLandmark* plain = AppendLandmark(m_lmkSelection))
                FillPlain(map, *plain);
        return;
    }
    // Overlay icons arrive in two ways: as source 6 with any param, or as source 8 with param 6.
    if (source == eSourceOverlays || (source == eSourceServices && paramId == eParamOverlays)) {
        OverlayIconsToSelection(*m_mapView, *this, object, sourceId, paramId);
        return;
    }
    if (source == eSourceServices) {
        // Params have a meaning only within their source: 3 is traffic here but nodes under source
        // 1.
        switch (paramId) {
        case eParamTraffic:
            TrafficIconToSelection(*this, object, sourceId, paramId);
            break;
        case eParamStores:
            CLandmarkStore::AddLandmarkToSelection(GetLmkList(), object);
            break;
        case eParamHighlights:
            if (const CLandmark* highlighted = HighlightedLandmarkOf(object))
                if (CLandmark* added = AppendLandmark(m_lmkSelection))
                    CopyLandmark(*highlighted, *added);
            break;
        case eParamRoutes:
            // Several route labels under the cursor: the last one reported wins.
            namedRoute = IRouteDataProvider::GetRouteFromSymbol(object);
            // Tells a label whose route is gone from no route label at all. Both leave namedRoute
            // null, but with the flag set UpdateRoutesSelection empties the route selection
            // instead of searching around the cursor. A later label that finds its route clears
            // the flag again.
            m_namedRouteGone = namedRoute == nullptr;
            break;
        default:
            break;
        }
        return;
    }
    if (source == eSourceForeignFirst || source == eSourceForeignLast) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "SDK").LogA("<%s><%s> fdw label", "SDK", PZ_FUNC_NAME);
        const auto* symbol = dynamic_cast<const dp::CSymbolDataProvider::CSymbolTile::CSymbol*>(object);
        if (symbol == nullptr)
            return;
        CLandmark* landmark = AppendLandmark(m_lmkSelection);
        if (landmark == nullptr)
            return;
        landmark->SetPosition(symbol->GetPos());
        // A symbol without text gets an empty name, as the string must not be built from a null
        // pointer.
        landmark->SetName(qorImpl::CString(pz::StringW(symbol->GetText() ? symbol->GetText() : u"")));
        landmark->SetIcon(icon::IconImpl(kPlainLabelIcon));
        char description[64];
        // The whole sourceId is printed, not its low byte: 12 and param 3 give "prv 12, source id:
        // 3". Two ten-digit numbers make 37 characters, which fits the 64 with the terminator.
        std::snprintf(description, sizeof(description), "prv %u, source id: %u", sourceId, paramId);
        landmark->SetDescription(qorImpl::CString(pz::StringW(pz::StringA(description))));
    }
}
// --- end of the label callback ---

} // namespace qorImpl
