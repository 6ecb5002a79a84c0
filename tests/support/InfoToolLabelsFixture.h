#pragma once
// A map view whose info tool meets scripted map labels: the scene view reports the labels the test
// lists (with their tile objects), the SDK makes engine landmarks and routes, the overlays and the
// traffic overlay append what the test gives them, and the online details requests are caught so
// that the test answers them through their real observers and a tick of the main timer.
#include "support/EngineLandmark.h"
#include "support/FakeLandmark.h"
#include "support/FakeSdk.h"
#include "support/LandmarkMapSupport.h"
#include "support/MapViewFixture.h"
#include "support/OverlayManagerFakes.h"
#include "support/SelectionServiceFakes.h"

#include <API/TrafficEvent.h>
#include <DataProvider/CountryDataProvider.h>
#include <DataProvider/NodeDataProvider.h>
#include <DataProvider/SymbolDataProvider.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/MapView/HighlightedLandmark.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/SDK/SDKInternal.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>
#include "support/PlatformFixture.h"
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/SceneView.h>

#include <QString>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

inline std::string Utf8(const pz::StringW& text) { return QString::fromUtf16(text.GetString()).toStdString(); }
// Exact for the engine's strings, which are API strings too (another test header reads those).
inline std::string Utf8(const qorImpl::CString& text) { return Utf8(static_cast<const pz::StringW&>(text)); }

// The engine's landmark, deleting itself: one may become the default landmark while the test
// runs. Its coordinates follow the position the engine sets.
class PlacedEngineLandmark : public EngineLandmark {
public:
    int getPointerManagement() const override { return 1; }
};
// The engine landmark of a selected item, null for another kind.
inline const qorImpl::CLandmark* Engine(const qor::ILandmark* item) { return dynamic_cast<const qorImpl::CLandmark*>(item); }
inline std::string Names(const qor::IList<qor::ILandmark>& list)
{
    std::string names;
    for (int i = 0; i < list.GetCount(); ++i) {
        const qorImpl::CLandmark* landmark = Engine(list.GetItem(i));
        names += (i ? " " : "") + (landmark ? Utf8(landmark->GetName()) : std::string("?"));
    }
    return names;
}

class SelfRoute : public qorImpl::CRoute {
public:
    using qorImpl::CRoute::CRoute;
    int getPointerManagement() const override { return 1; }
};

// Makes engine landmarks and routes (or nothing, when refusing).
class SelectionSdk : public FakeSdk {
public:
    int Produce(qor::ILandmark*& out) override
    {
        out = refuseLandmarks ? nullptr : new PlacedEngineLandmark();
        return out ? 0 : -14;
    }
    int Produce(qor::IRoute*& out) override
    {
        out = new SelfRoute();
        return 0;
    }
    bool refuseLandmarks = false;
};

// A route at a scripted distance from any point.
class MeasuredRoute : public CRouteSys {
public:
    explicit MeasuredRoute(int distance) : m_distance(distance) { AssignOrderId(); }
    int GetDistanceFromRoute(const pz::Vec2<int>&, int& instruction, int* pathLink, pz::Vec2<int>* nearest) const override
    {
        if (nearest)
            *nearest = pz::Vec2<int>(INT_MAX, INT_MAX);
        if (m_distance < 0)
            return -1;
        instruction = 1;
        if (pathLink)
            *pathLink = 0;
        if (nearest)
            *nearest = pz::Vec2<int>(0, 0);
        return m_distance;
    }
    int m_distance;
};

// A label of the labeller: its text, anchor and tile object (not owned).
class TestLabel : public ISelectableLabel {
public:
    TestLabel(const char16_t* text, pz::Vec2<int> position, dp::ITileObject* object) : m_object(object)
    {
        m_text = pz::StringW(text);
        m_position = position;
    }
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return true; }
    dp::ITileObject* GetTileObject() override { return m_object; }

private:
    dp::ITileObject* m_object;
};

// A symbol of a foreign database or a landmark store.
class TestSymbol : public dp::CSymbolDataProvider::CSymbolTile::CSymbol {
public:
    TestSymbol(const char16_t* text, pz::Vec2<int> pos) : m_text(text), m_pos(pos) {}
    pz::Vec2<int> GetPos() const override { return m_pos; }
    const char16_t* GetText() const override { return m_text.c_str(); }
    const icon::CProtofileIcon* GetIcon() const override { return nullptr; }

private:
    std::u16string m_text;
    pz::Vec2<int> m_pos;
};

// A highlight's label: the landmark it shows.
class HighlightSymbol : public TestSymbol, public qorImpl::IHighlightedLandmark {
public:
    explicit HighlightSymbol(const char16_t* name) : TestSymbol(name, pz::Vec2<int>(5, 6))
    {
        m_landmark.SetName(qorImpl::CString(name, -1));
        m_landmark.SetDescription(qorImpl::CString(u"highlighted", -1));
        m_landmark.m_nLandmarkId = 42;
    }
    const qorImpl::CLandmark& GetLandmark() const override { return m_landmark; }

private:
    qorImpl::CLandmark m_landmark;
};

// A route label's object.
class RouteSymbol : public TestSymbol, public IRouteSymbol {
public:
    explicit RouteSymbol(pz::weak_ptr<CRouteSys> route) : TestSymbol(u"route", pz::Vec2<int>()), m_route(route) {}
    pz::shared_ptr<CRouteSys> GetSymbolRoute() const override { return m_route.lock(); }

private:
    pz::weak_ptr<CRouteSys> m_route;
};

// One reported label.
struct TReported {
    ILabelItem* label;
    unsigned source, param;
};

// Reports the scripted labels for any area, turns screen pixels into map units one to one, and
// records the highlight switches.
class LabelsView : public SceneView {
public:
    explicit LabelsView(Heard& heard)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard)
    {
    }
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        return pz::Vec3<double>(s.x / 1000.0, s.y / 1000.0, 0.0);
    }
    void GetSelectedLabel(pz::Envelope<int>, pz::Envelope<int>,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override
    {
        for (const TReported& r : labels)
            found(r.label, r.source, r.param);
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int>) override { return nullptr; }
    void HighlightLabel(ILabelItem* label, bool on) override
    {
        m_heard.push_back(std::string(on ? "on " : "off ") + (label ? Utf8(label->m_text) : std::string("none")));
    }
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float& wts, float& stw, unsigned int) const override
    {
        wts = factor;
        stw = factor != 0.f ? 1.f / factor : 0.f;
        return factor != 0.f;
    }
    void SetForceUpdateFlag() override {}
    void SetForceRedrawFlag() override {}
    std::vector<TReported> labels;
    // 0: no world-to-screen factor.
    float factor = 0.f;

private:
    Heard& m_heard;
};

// An overlay manager that turns every label into the items it is given.
class IconsManager : public FakeOverlayManager {
public:
    IconsManager(std::string name, Heard& heard) : m_name(std::move(name)), m_heard(heard) {}
    bool AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject*, bool atFront, uint32 source,
                            uint32 param) override
    {
        m_heard.push_back(m_name + " icon " + std::to_string(source) + "/" + std::to_string(param) +
                          (atFront ? " front" : ""));
        for (const std::string& item : items)
            selection.GetOverlayItemList().ToStd().push_back(qor::OverlayItem(new Item(item), qor::AdoptTag{}));
        return !items.empty();
    }
    class Item : public qorImpl::COverlayItem {
    public:
        explicit Item(std::string name) : name(std::move(name)) {}
        int getPointerManagement() const override { return 1; }
        qor::Coordinates GetCoordinates() const override
        {
            return qor::Coordinates(new qorImpl::CCoordinates(), qor::AdoptTag{});
        }
        std::string name;
    };
    std::vector<std::string> items;

private:
    std::string m_name;
    Heard& m_heard;
};

class Event : public qor::ITrafficEvent, public qorImpl::CTrafficEvent {
public:
    explicit Event(std::string name) : name(std::move(name)) {}
    int getPointerManagement() const override { return 1; }
    void Assign(const qor::ITrafficEvent&) override {}
    std::string name;
};

class IconsTraffic : public CTrafficManager {
public:
    explicit IconsTraffic(Heard& heard) : m_heard(heard) {}
    bool AddIconToSelection(IOverlaySelection& selection, const dp::ITileObject*, bool, uint32 source,
                            uint32 param) override
    {
        m_heard.push_back("traffic icon " + std::to_string(source) + "/" + std::to_string(param));
        for (const std::string& event : events)
            selection.GetTrafficList().ToStd().push_back(qor::TrafficEvent(new Event(event), qor::AdoptTag{}));
        return !events.empty();
    }
    std::vector<std::string> events;

private:
    Heard& m_heard;
};

// Hears the selection and hover notices.
class LabelsListener : public qor::IMapViewListener {
public:
    explicit LabelsListener(Heard& heard) : m_heard(heard) {}
    void onCursorSelectionUpdated() override
    {
        m_heard.push_back("selection");
        if (onGeneral)
            onGeneral();
    }
    void onCursorSelectionUpdated(const qor::List<qor::Landmark>& list) override
    {
        m_heard.push_back("landmarks " + Names(*list.getConst()));
    }
    void onCursorSelectionUpdated(const qor::List<qor::OverlayItem>& list) override
    {
        m_heard.push_back("items " + std::to_string(list.getConst()->GetCount()));
    }
    void onCursorSelectionUpdated(const qor::List<qor::TrafficEvent>& list) override
    {
        m_heard.push_back("traffic " + std::to_string(list.getConst()->GetCount()));
    }
    void onCursorSelectionUpdated(const qor::List<qor::Route>& list) override
    {
        m_heard.push_back("routes " + std::to_string(list.getConst()->GetCount()));
    }
    void onHoveredMapLabelHighlighted(const qor::Landmark& landmark) override
    {
        const qorImpl::CLandmark* engine = Engine(landmark.getConst());
        m_heard.push_back("hovered landmark " + (engine ? Utf8(engine->GetName()) : std::string("?")));
        if (onHovered)
            onHovered();
    }
    void onHoveredMapLabelHighlighted(const qor::OverlayItem& item) override
    {
        const auto* mine = dynamic_cast<const IconsManager::Item*>(item.getConst());
        m_heard.push_back("hovered item " + (mine ? mine->name : std::string("?")));
    }
    void onHoveredMapLabelHighlighted(const qor::TrafficEvent& event) override
    {
        const auto* mine = dynamic_cast<const Event*>(event.getConst());
        m_heard.push_back("hovered event " + (mine ? mine->name : std::string("?")));
    }
    std::function<void()> onGeneral;
    std::function<void()> onHovered;

private:
    Heard& m_heard;
};

// The country and state lookup of the open map: finds "<text>-found" for the texts known, an
// administrative area stored with its country code in brackets.
class KnownPlaces : public CLocationEngine {
public:
    static std::vector<std::string>& Known()
    {
        static std::vector<std::string> known;
        return known;
    }
    bool StartLocationsSearching(const TSearchInput& request, IProgress*, bool) override
    {
        const std::string text = Utf8(request.m_text);
        for (const std::string& known : Known())
            if (known == text) {
                TLocationData found;
                found.m_Name = pz::StringW(pz::StringA((text + "-found [AUT]").c_str()));
                found.m_kind = 100;
                found.m_Pos = pz::Vec2<int>(320000, 640000);
                m_Results.m_locations.push_back(found);
            }
        return true;
    }
    CSearchResults* GetSearchPoiResults() override { return &m_Results; }
    CSearchResults m_Results;
};

// A caught online details request: what it was asked and how to answer it.
struct TCaughtRequest {
    std::string what;
    unsigned long tag = 0;
    pz::shared_ptr<qorImpl::CLandmark> landmark;
    CSDKHttpEngine::TOperationObserver observer;
    // Fills the landmark with name and completes with result through the real observer.
    void Answer(const char16_t* name, int32 result = 0) const
    {
        if (landmark && result == 0)
            landmark->SetName(qorImpl::CString(name, -1));
        observer.Complete(result);
    }
};

class InfoToolLabelsTest : public MapViewTest {
protected:
    void SetUp() override
    {
        MapViewTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        m_tool = std::make_unique<OverlaysView>(qor::Listener<qor::IMapViewListener>(&m_app));
        ASSERT_TRUE(m_tool->Init());
        m_overlays = m_tool->UseHeldOverlays();
        m_map.reset(new LandmarkTileReader());
        ASSERT_TRUE(m_map->IsValid());
        DBReader::RegisterDBReaderSingleton(m_map->Shared());
        KnownPlaces::Known().clear();
        CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new KnownPlaces(); });
        // Their base's Init holds the shared search worker, which must go before the platform stops.
        qortest::ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        CSDKHttpEngine::SetNodeDetailsSender(
            [this](const uint32&, const pz::Vec2<int>& pos, const uint8& type, const uint16&, const uint16&,
                   const uint32&, const uint32&, const pz::TLanguageCode&, const pz::TLanguageCode&,
                   pz::shared_ptr<qorImpl::CLandmark> landmark, uint64 tag, qorImpl::TOffboardDataTransferStatistics*,
                   CSDKHttpEngine::TOperationObserver observer) {
                return Catch("node " + std::to_string(type) + " at " + std::to_string(pos.x), landmark, tag, observer);
            });
        CSDKHttpEngine::SetCountryAndStateSender(
            [this](const uint32&, const pz::StringW& name, const pz::Vec2<int>&, const bool& country,
                   const pz::TLanguageCode&, const pz::TLanguageCode&, pz::shared_ptr<qorImpl::CLandmark> landmark,
                   uint64 tag, qorImpl::TOffboardDataTransferStatistics*, CSDKHttpEngine::TOperationObserver observer) {
                return Catch((country ? "country " : "state ") + Utf8(name), landmark, tag, observer);
            });
    }
    void TearDown() override
    {
        CSDKHttpEngine::RemoveSenders();
        // Answers still posted run now, while their tool may still be alive, not in the next test;
        // the observers and landmarks go while the platform that made them runs.
        Tick();
        m_requests.clear();
        if (m_realView)
            m_tool->Swap(m_realView);
        m_realView.reset();
        m_tool.reset();
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_pTraffic.reset();
        m_screens.clear();
        CLocationEngine::RemoveCreateCallback();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_map.reset();
        // The default instances made through this SDK (an engine landmark among them) go with it:
        // kept, the next test's empty handles would hold this test's objects.
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        MapViewTest::TearDown();
    }

    class OverlaysView : public StyledMapView {
    public:
        using StyledMapView::StyledMapView;
        HeldOverlays* UseHeldOverlays()
        {
            auto* held = new HeldOverlays;
            m_overlayCollection.reset(held);
            return held;
        }
    };

    // Attached over the whole 800 x 600 screen at 254 dpi (10 pixels a millimetre), the cursor
    // in the middle; the journal starts after the first selection.
    LabelsView& Attach()
    {
        m_host.dpi = 254;
        qorImpl::CScreen* screen = MakeScreen(m_host);
        EXPECT_EQ(m_tool->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        auto labels = pz::make_shared<LabelsView>(m_heard);
        m_realView = m_tool->Swap(labels);
        m_labels = labels.get();
        EXPECT_EQ(m_tool->SetCursorScreenPosition({400, 300}), 0);
        m_heard.clear();
        return *labels;
    }
    qorImpl::CInfoTool& Tool() { return *m_tool->GetRenderState()->m_infoTool; }
    void Select() { Tool().Select(); }
    // One host tick: the posted completions run.
    void Tick() { m_pTimer->TimerEvent(); }
    IconsManager& AddManager(const char* name)
    {
        auto manager = pz::make_shared<IconsManager>(name, m_heard);
        m_overlays->Hold(manager);
        return *manager;
    }
    IconsTraffic& AddTraffic()
    {
        auto manager = pz::make_shared<IconsTraffic>(m_heard);
        sdk_internal::TCollection::Get()->m_pTraffic.reset(new HeldTraffic(manager));
        return *manager;
    }
    bool Catch(const std::string& what, const pz::shared_ptr<qorImpl::CLandmark>& landmark, uint64 tag,
               const CSDKHttpEngine::TOperationObserver& observer)
    {
        m_heard.push_back("request " + what);
        bool starts = m_requestsStart;
        if (!m_startScript.empty()) {
            starts = m_startScript.front();
            m_startScript.erase(m_startScript.begin());
        }
        if (!starts)
            return false;
        TCaughtRequest caught;
        caught.what = what;
        caught.tag = static_cast<unsigned long>(tag);
        caught.landmark = landmark;
        caught.observer = observer;
        m_requests.push_back(caught);
        return true;
    }

    std::unique_ptr<LandmarkTileReader> m_map;
    Heard m_heard;
    LabelsListener m_app{m_heard};
    SelectionSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    std::unique_ptr<OverlaysView> m_tool;
    HeldOverlays* m_overlays = nullptr;
    LabelsView* m_labels = nullptr;
    pz::shared_ptr<IView> m_realView;
    pz::MultiTimer* m_pTimer = nullptr;
    bool m_requestsStart = true;
    // Whether each of the next requests starts, in order; m_requestsStart decides once it is used up.
    std::vector<bool> m_startScript;
    std::vector<TCaughtRequest> m_requests;
};

} // namespace qortest
