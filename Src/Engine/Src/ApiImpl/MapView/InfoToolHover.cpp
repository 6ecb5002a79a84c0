// Hovering: the map label under a point of the view shown highlighted in place of the one before,
// and what it stands for told to the listener, online for map labels the open map lacks.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include "InfoToolMapLabels.h"

#include <Engine/ApiImpl/LandmarkStoreImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Sphere/Labels/ILabelItem.h>

namespace qorImpl {

namespace {

// What the overlay managers, the traffic manager and the stores make of one hovered label, kept
// apart from the cursor selection.
class CSelection : public IOverlaySelection {
public:
    qor::IList<qor::IOverlayItem>& GetOverlayItemList() override { return m_items; }
    qor::IList<qor::ITrafficEvent>& GetTrafficList() override { return m_traffic; }
    qor::IList<qor::ILandmark>& GetLmkList() override { return m_landmarks; }

    CInfoTool::TLandmarkList m_landmarks;
    CInfoTool::TOverlayItemList m_items;
    CInfoTool::TTrafficList m_traffic;
};

// A fresh engine landmark of the API; an empty handle when none can be made.
qor::Landmark NewApiLandmark()
{
    qor::ILandmark* made = qor::ApiFactory<qor::ILandmark>(static_cast<const qor::ILandmark*>(nullptr));
    if (made != nullptr && infotool::EngineLandmark(made) == nullptr) {
        made->Release();
        made = nullptr;
    }
    return made ? qor::Landmark(made, qor::AdoptTag{}) : qor::Landmark();
}

} // namespace

int CInfoTool::HighlightHoveredMapLabel(int x, int y, bool highlight)
{
    using namespace infotool;
    if (m_busy)
        return -10;
    if (m_mapView == nullptr)
        return -11;
    // A hover that tells the listener cancels the lookup of the one before: that lookup's
    // completion may no longer tell. A hover that tells nothing lets it complete.
    if (highlight)
        ++m_hoverGeneration;
    const unsigned generation = m_hoverGeneration;

    // The pick rectangles of a Select, around the point.
    qor::XyType<int> at{};
    at.x = x;
    at.y = y;
    const TPickArea area = PickArea(at);

    ILabelItem* const previous = m_hoveredLabel;
    m_hoveredLabel = nullptr;
    if (highlight && m_requestPending)
        CSDKHttpEngine::CancelSearchRequest(reinterpret_cast<unsigned long>(this));
    m_requestPending = false;

    unsigned int sourceId = 0, paramId = 0;
    m_mapView->SelectLabels(area.map, area.point, [this, &sourceId, &paramId](ILabelItem* label, unsigned int source,
                                                                     unsigned int param) {
        if (m_hoveredLabel != nullptr || label == nullptr)
            return;
        m_hoveredLabel = label;
        sourceId = source;
        paramId = param;
    });

    if (m_hoveredLabel != previous) {
        if (previous != nullptr)
            m_mapView->SetMapLabelHighlightState(previous, false);
        if (m_hoveredLabel == nullptr)
            return -11;
        m_mapView->SetMapLabelHighlightState(m_hoveredLabel, true);
    }
    if (m_hoveredLabel == nullptr)
        return -11;
    if (!highlight)
        return 0;
    dp::ITileObject* object = m_hoveredLabel->GetTileObject();
    if (object == nullptr)
        return 0;

    // Each notice with the tool busy: a listener's Select or hover then does nothing.
    auto notify = [this](auto&& tell) {
        m_busy = true;
        tell(m_mapView->GetListener());
        m_busy = false;
    };
    const unsigned int source = sourceId & 0xFF;
    if (source == eSourceMap) {
        const qor::Landmark landmark = NewApiLandmark();
        CLandmark* engine = EngineLandmark(const_cast<qor::ILandmark*>(landmark.getConst()));
        if (engine == nullptr)
            return -14;
        const TMapLabel label = ReadMapLabel(*m_hoveredLabel, object, paramId);
        bool tell = true;
        if (label.kind != EMapLabel::eNothing) {
            // The map fills a landmark of its own: what it filled before failing is not shown.
            CLandmark filled;
            if (FillFromMap(label, filled)) {
                CopyLandmark(filled, *engine);
            } else if (label.kind == EMapLabel::eAddressPoint) {
                tell = false;
            } else {
                const pz::shared_ptr<CLandmark> online = pz::make_shared<CLandmark>();
                const pz::weak_ptr<CInfoTool> weak = weak_from_this();
                const pz::procedure<void> success([weak, online, generation]() {
                    const pz::shared_ptr<CInfoTool> tool = weak.lock();
                    if (!online || !tool || tool->m_hoverGeneration != generation)
                        return;
                    const qor::Landmark resolved = NewApiLandmark();
                    if (CLandmark* copy = EngineLandmark(const_cast<qor::ILandmark*>(resolved.getConst()))) {
                        CopyLandmark(*online, *copy);
                        tool->m_busy = true;
                        if (tool->m_mapView != nullptr)
                            tool->m_mapView->GetListener().HoveredMapLabelHighlighted(
                                qor::ApiRef<qor::Landmark>(resolved.getConst()));
                    }
                    tool->m_busy = false;
                    tool->m_requestPending = false;
                });
                const pz::procedure<void> failure([weak, generation]() {
                    const pz::shared_ptr<CInfoTool> tool = weak.lock();
                    if (tool && tool->m_hoverGeneration == generation)
                        tool->m_requestPending = false;
                });
                m_requestPending =
                    RequestOnline(label, reinterpret_cast<unsigned long>(this), online,
                                  CSDKHttpEngine::TOperationObserver(success, failure, pz::make_shared<int32>(0)));
                if (!m_requestPending)
                    FillPlain(label, *engine);
            }
        }
        if (tell && !m_requestPending)
            notify([&landmark](const MapViewListener& listener) {
                listener.HoveredMapLabelHighlighted(qor::ApiRef<qor::Landmark>(landmark.getConst()));
            });
        return 0;
    }
    CSelection selection;
    if (source == eSourceOverlays || (source == eSourceServices && paramId == eParamOverlays)) {
        OverlayIconsToSelection(*m_mapView, selection, object, sourceId, paramId);
        if (selection.m_items.GetCount() > 0)
            notify([&selection](const MapViewListener& listener) {
                listener.HoveredMapLabelHighlighted(qor::ApiRef<qor::OverlayItem>(selection.m_items.GetItem(0)));
            });
        return 0;
    }
    if (source != eSourceServices)
        return 0;
    switch (paramId) {
    case eParamTraffic:
        TrafficIconToSelection(selection, object, sourceId, paramId);
        if (selection.m_traffic.GetCount() > 0)
            notify([&selection](const MapViewListener& listener) {
                listener.HoveredMapLabelHighlighted(qor::ApiRef<qor::TrafficEvent>(selection.m_traffic.GetItem(0)));
            });
        break;
    case eParamStores:
        CLandmarkStore::AddLandmarkToSelection(selection.m_landmarks, object);
        if (selection.m_landmarks.GetCount() > 0)
            notify([&selection](const MapViewListener& listener) {
                listener.HoveredMapLabelHighlighted(qor::ApiRef<qor::Landmark>(selection.m_landmarks.GetItem(0)));
            });
        break;
    case eParamHighlights:
        if (const CLandmark* highlighted = HighlightedLandmarkOf(object)) {
            const qor::Landmark landmark = NewApiLandmark();
            if (CLandmark* copy = EngineLandmark(const_cast<qor::ILandmark*>(landmark.getConst()))) {
                CopyLandmark(*highlighted, *copy);
                notify([&landmark](const MapViewListener& listener) {
                    listener.HoveredMapLabelHighlighted(qor::ApiRef<qor::Landmark>(landmark.getConst()));
                });
            }
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace qorImpl
