// The cursor selection of a map view's info tool over a scripted scene view, recording overlay
// managers and traffic: the pick area, the order of the gatherers, the sort by distance, the
// notices and the view's selection getters.
#include "support/FakeLandmark.h"
#include "support/MapViewFixture.h"
#include "support/MarkerTestSupport.h"
#include "support/OverlayManagerFakes.h"
#include "support/SelectionServiceFakes.h"
#include <API/Path.h>
#include <API/TrafficEvent.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoTool_test {

namespace {

using qortest::Heard;
using qortest::HeldOverlays;

std::string Rect(const pz::Envelope<int>& e)
{
    return std::to_string(e.left) + "," + std::to_string(e.top) + "," + std::to_string(e.right) + "," +
           std::to_string(e.bottom);
}

// Map units of a longitude or latitude in degrees.
int Units(double degrees) { return qorImpl::DegreesToUnits(degrees); }

// Items of the test delete themselves: there is no SDK to free them.
class Landmark : public qortest::FakeLandmark {
public:
    Landmark(const char* name, double lat, double lon)
    {
        SetName(qorImpl::CString(name, -1));
        SetCoordinates(qorImpl::CCoordinates(lat, lon, 0.0));
    }
    int getPointerManagement() const override { return 1; }
};

class Coordinates : public qorImpl::CCoordinates {
public:
    using qorImpl::CCoordinates::CCoordinates;
    int getPointerManagement() const override { return 1; }
};

class Item : public qorImpl::COverlayItem {
public:
    Item(std::string name, bool placed, double lat, double lon) : name(std::move(name)), m_placed(placed), m_lat(lat), m_lon(lon)
    {
    }
    int getPointerManagement() const override { return 1; }
    qor::Coordinates GetCoordinates() const override
    {
        if (!m_placed)
            return qor::Coordinates(new Coordinates(), qor::AdoptTag{});
        return qor::Coordinates(new Coordinates(m_lat, m_lon, 0.0), qor::AdoptTag{});
    }
    std::string name;

private:
    bool m_placed;
    double m_lat, m_lon;
};

class Event : public qor::ITrafficEvent, public qorImpl::CTrafficEvent {
public:
    Event(std::string name, double lat, double lon) : name(std::move(name)), m_lat(lat), m_lon(lon) {}
    int getPointerManagement() const override { return 1; }
    void Assign(const qor::ITrafficEvent&) override {}
    qorImpl::CCoordinates GetReferencePoint() const override { return qorImpl::CCoordinates(m_lat, m_lon, 0.0); }
    std::string name;

private:
    double m_lat, m_lon;
};

std::string NameOf(const qor::ILandmark* item)
{
    return item ? item->GetName().ConvertToString(0, -1) : "?";
}
std::string NameOf(const qor::IOverlayItem* item)
{
    const auto* mine = dynamic_cast<const Item*>(item);
    return mine ? mine->name : "?";
}
std::string NameOf(const qor::ITrafficEvent* item)
{
    const auto* mine = dynamic_cast<const Event*>(item);
    return mine ? mine->name : "?";
}
template <class I> std::string Names(const qor::IList<I>& list)
{
    std::string names;
    for (int i = 0; i < list.GetCount(); ++i)
        names += (i ? " " : "") + NameOf(list.GetItem(i));
    return names;
}

// What a selection should find, handed out by the gatherers that are asked.
struct Finds {
    std::vector<std::function<qor::ILandmark*()>> landmarks;
    std::vector<std::function<qor::IOverlayItem*()>> items;
    std::vector<std::function<qor::ITrafficEvent*()>> events;
};

void Append(IOverlaySelection& selection, const Finds& finds)
{
    for (const auto& make : finds.landmarks)
        selection.GetLmkList().ToStd().push_back(qor::Landmark(make(), qor::AdoptTag{}));
    for (const auto& make : finds.items)
        selection.GetOverlayItemList().ToStd().push_back(qor::OverlayItem(make(), qor::AdoptTag{}));
    for (const auto& make : finds.events)
        selection.GetTrafficList().ToStd().push_back(qor::TrafficEvent(make(), qor::AdoptTag{}));
}

class GatheringManager : public qortest::FakeOverlayManager {
public:
    GatheringManager(std::string name, Heard& heard) : m_name(std::move(name)), m_heard(heard) {}
    bool AddItemToSelection(IOverlaySelection& selection, const pz::Envelope<int>& rect) override
    {
        m_heard.push_back(m_name + " " + Rect(rect));
        Append(selection, finds);
        return true;
    }
    Finds finds;

private:
    std::string m_name;
    Heard& m_heard;
};

class GatheringTraffic : public CTrafficManager {
public:
    explicit GatheringTraffic(Heard& heard) : m_heard(heard) {}
    bool AddItemToSelection(IOverlaySelection& selection, const pz::Envelope<int>& rect) override
    {
        m_heard.push_back("traffic " + Rect(rect));
        Append(selection, finds);
        return true;
    }
    Finds finds;

private:
    Heard& m_heard;
};

// Screen (pixels of the view) to degrees by a script; the labels and the object asked for recorded.
class PickingView : public SceneView {
public:
    explicit PickingView(Heard& heard)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard)
    {
    }
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& s) override
    {
        return toWorld ? toWorld(s) : pz::Vec3<double>(s.x / 1000.0, s.y / 1000.0, 0.0);
    }
    void GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override
    {
        m_heard.push_back("labels " + Rect(world) + " at " + Rect(screen));
        found(nullptr, 1, 3);
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int> screen) override
    {
        m_heard.push_back("object at " + Rect(screen));
        return object;
    }
    void SetForceUpdateFlag() override {}
    std::function<pz::Vec3<double>(pz::Vec2<int>)> toWorld;
    pz::shared_ptr<IGraphicObject> object;

private:
    Heard& m_heard;
};

class Node : public IGraphicObject {
public:
    using IGraphicObject::IGraphicObject;
};

// A scene object of the application, never placed in a scene.
class SceneObject : public qorImpl::CMapSceneObject {};

// Hears the selection notices into the test's journal.
class SelectionListener : public qor::IMapViewListener {
public:
    SelectionListener(std::string name, Heard& heard) : m_name(std::move(name)), m_heard(heard) {}
    void onCursorSelectionUpdated() override
    {
        m_heard.push_back(m_name + ":selection");
        if (onGeneral)
            onGeneral();
    }
    void onCursorSelectionUpdated(const qor::List<qor::Landmark>& list) override
    {
        m_heard.push_back(m_name + ":landmarks " + Names(*list.getConst()));
        landmarks = list.getConst();
    }
    void onCursorSelectionUpdated(const qor::List<qor::OverlayItem>& list) override
    {
        m_heard.push_back(m_name + ":items " + Names(*list.getConst()));
        items = list.getConst();
    }
    void onCursorSelectionUpdated(const qor::List<qor::TrafficEvent>& list) override
    {
        m_heard.push_back(m_name + ":traffic " + Names(*list.getConst()));
    }
    void onCursorSelectionUpdated(const qor::List<qor::Route>& list) override
    {
        m_heard.push_back(m_name + ":routes " + std::to_string(list.getConst()->GetCount()));
    }
    void onCursorSelectionUpdated(const qor::List<qor::MarkerMatch>&) override { m_heard.push_back(m_name + ":markers"); }
    void onCursorSelectionUpdated(const qor::Path& path) override
    {
        // The default path: empty, or none without an SDK to make it.
        const qor::IPath* held = path.getConst();
        m_heard.push_back(m_name + ":path " + (held ? held->GetName().getConst()->ConvertToString(0, -1) : ""));
    }
    void onCursorSelectionUpdated(std::shared_ptr<qor::MapSceneObject> object) override
    {
        m_heard.push_back(m_name + ":object " + (object ? "alive" : "empty"));
    }
    std::function<void()> onGeneral;
    const qor::IList<qor::ILandmark>* landmarks = nullptr;
    const qor::IList<qor::IOverlayItem>* items = nullptr;

private:
    std::string m_name;
    Heard& m_heard;
};

class InfoToolTest : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // The selection is heard through a view of our own, with the test's listener.
        m_view.reset();
        Restart();
    }
    void TearDown() override
    {
        Drop();
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_pTraffic.reset();
        qortest::MapViewTest::TearDown();
    }
    // The selection view goes with its scene view and screens.
    void Drop()
    {
        if (m_realSceneView)
            m_selectionView->Swap(m_realSceneView);
        m_realSceneView.reset();
        m_selectionView.reset();
        m_screens.clear();
        m_overlays = nullptr;
        m_picking = nullptr;
    }
    // A fresh selection view, detached, whose overlays the test holds.
    void Restart()
    {
        Drop();
        m_selectionView = std::make_unique<OverlaysView>(qor::Listener<qor::IMapViewListener>(&m_app));
        ASSERT_TRUE(m_selectionView->Init());
        m_overlays = m_selectionView->UseHeldOverlays();
    }

    class OverlaysView : public qortest::StyledMapView {
    public:
        using qortest::StyledMapView::StyledMapView;
        HeldOverlays* UseHeldOverlays()
        {
            auto* held = new HeldOverlays;
            m_overlayCollection.reset(held);
            return held;
        }
        // The picking scene has no globe to hold layers: the view grants them itself, so that
        // the collections it shows (the paths' sketches among them) are shown.
        long CreateLayer(const ILayerCustomization&, long) override { return m_nextLayer++; }
        void RemoveLayer(unsigned long) override {}

    private:
        long m_nextLayer = 100;
    };

    // Attached over the whole 800 x 600 screen at dpi, the cursor at (cx, cy).
    PickingView& Attach(int dpi, int cx = 400, int cy = 300)
    {
        m_host.dpi = dpi;
        qorImpl::CScreen* screen = MakeScreen(m_host);
        EXPECT_EQ(m_selectionView->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        auto picking = pz::make_shared<PickingView>(m_heard);
        m_realSceneView = m_selectionView->Swap(picking);
        m_picking = picking.get();
        // Moving the cursor there selects once already: the journal starts after it.
        EXPECT_EQ(m_selectionView->SetCursorScreenPosition({cx, cy}), 0);
        m_heard.clear();
        return *picking;
    }
    GatheringManager& AddManager(const char* name)
    {
        auto manager = pz::make_shared<GatheringManager>(name, m_heard);
        m_overlays->Hold(manager);
        return *manager;
    }
    GatheringTraffic& AddTraffic()
    {
        auto manager = pz::make_shared<GatheringTraffic>(m_heard);
        sdk_internal::TCollection::Get()->m_pTraffic.reset(new qortest::HeldTraffic(manager));
        return *manager;
    }
    void Select() { tool().Select(); }
    qorImpl::CInfoTool& tool() { return *m_selectionView->GetRenderState()->m_infoTool; }

    Heard m_heard;
    SelectionListener m_app{"app", m_heard};
    std::unique_ptr<OverlaysView> m_selectionView;
    HeldOverlays* m_overlays = nullptr;
    PickingView* m_picking = nullptr;
};

// The pick area is 4 mm on each side of the cursor, truncated to whole pixels; the map rectangle
// bounds all four corners of a turned screen, and labels are asked for at the cursor's pixel.
TEST_F(InfoToolTest, ThePickAreaIsFourMillimetresAroundTheCursorAndBoundsAllFourCorners)
{
    const struct {
        int dpi;
        int half;
    } cases[] = {{254, 40}, {94, 14}, {160, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        Restart();
        PickingView& view = Attach(c.dpi, 400, 300);
        // Turned by 45 degrees: each corner of the screen rectangle gives another extreme.
        view.toWorld = [](pz::Vec2<int> s) { return pz::Vec3<double>((s.x + s.y) / 1000.0, (s.x - s.y) / 1000.0, 0.0); };
        AddManager("overlay");
        Select();
        const int l = 400 - c.half, t = 300 - c.half, r = 400 + c.half, b = 300 + c.half;
        const pz::Envelope<int> map(Units((l + t) / 1000.0), Units((l - b) / 1000.0), Units((r + b) / 1000.0),
                                    Units((r - t) / 1000.0), false);
        // The markers' and the path's own label picks (around the cursor's map point) aside.
        Heard heard;
        std::copy_if(m_heard.begin(), m_heard.end(), std::back_inserter(heard), [](const std::string& line) {
            return line.size() < 11 || line.compare(line.size() - 11, 11, " at 0,0,0,0") != 0;
        });
        EXPECT_EQ(heard, (Heard{"labels " + Rect(map) + " at 400,300,400,300", "overlay " + Rect(map),
                                "object at 400,300,400,300", "app:selection"}));
    }
}

// Labels, the overlay managers in collection order, traffic (only when there is a traffic
// overlay), the markers and the path (which pick the labels near the cursor's map point
// themselves), the scene object, and the notices after the sort.
TEST_F(InfoToolTest, GatherersRunInOrderAndAMissingTrafficOverlayIsSkipped)
{
    Attach(254);
    AddManager("first");
    AddManager("second").finds.landmarks = {[] { return new Landmark("near", 0.0, 0.4); }};
    const std::string area = "1152000,832000,1408000,1088000";
    const std::string markers = "labels 1279968,959968,1280032,960032 at 0,0,0,0";
    for (const bool traffic : {false, true}) {
        SCOPED_TRACE(traffic);
        if (traffic)
            AddTraffic();
        m_heard.clear();
        Select();
        Heard expected{"labels " + area + " at 400,300,400,300", "first " + area, "second " + area};
        if (traffic)
            expected.push_back("traffic " + area);
        expected.insert(expected.end(), {markers, markers, "object at 400,300,400,300", "app:selection", "app:landmarks near"});
        EXPECT_EQ(m_heard, expected);
    }
}

// Each list nearest to the cursor's map position first, by whole squared distance; items without
// coordinates count as at the origin.
TEST_F(InfoToolTest, EachListIsSortedByDistanceFromTheCursor)
{
    // The cursor at (0.4, 0.3) degrees.
    Attach(254);
    GatheringManager& manager = AddManager("overlay");
    manager.finds.landmarks = {[] { return new Landmark("far", 0.3, 0.9); }, [] { return new Landmark("near", 0.3, 0.41); },
                               [] { return new Landmark("middle", 0.5, 0.4); }};
    manager.finds.items = {[] { return new Item("origin", false, 0, 0); }, [] { return new Item("close", true, 0.3, 0.4); },
                           [] { return new Item("away", true, 1.0, 1.0); }};
    GatheringTraffic& traffic = AddTraffic();
    traffic.finds.events = {[] { return new Event("b", 0.3, 0.45); }, [] { return new Event("a", 0.3, 0.42); }};
    Select();
    EXPECT_EQ(Names(tool().GetLmkSelection()), "near middle far");
    EXPECT_EQ(Names(tool().GetOverlayItemSelection()), "close origin away");
    EXPECT_EQ(Names(tool().GetTrafficSelection()), "a b");
    // What the listener read is the tool's own list, already sorted.
    EXPECT_EQ(m_app.landmarks, &tool().GetLmkSelection());
    EXPECT_EQ(m_app.items, &tool().GetOverlayItemSelection());
    const Heard notices(m_heard.end() - 4, m_heard.end());
    EXPECT_EQ(notices, (Heard{"app:selection", "app:landmarks near middle far", "app:items close origin away",
                              "app:traffic a b"}));
}

TEST_F(InfoToolTest, TwoLandmarksAtTheSameDistanceComeInEitherOrder)
{
    Attach(254);
    AddManager("overlay").finds.landmarks = {[] { return new Landmark("east", 0.3, 0.41); },
                                             [] { return new Landmark("west", 0.3, 0.39); },
                                             [] { return new Landmark("far", 0.3, 0.5); }};
    Select();
    const std::string names = Names(tool().GetLmkSelection());
    EXPECT_TRUE(names == "east west far" || names == "west east far") << names;
}

// A typed list is told when it held something before or holds something now (an emptied list is
// told empty); never otherwise, and the general notice always comes first.
TEST_F(InfoToolTest, TypedNoticesFollowWhatWasAndIsSelected)
{
    Attach(254);
    GatheringManager& manager = AddManager("overlay");
    const struct {
        bool landmark, item;
        Heard heard;
    } steps[] = {
        {false, false, {"app:selection"}},
        {true, false, {"app:selection", "app:landmarks lm"}},
        {false, true, {"app:selection", "app:landmarks ", "app:items it"}},
        {false, false, {"app:selection", "app:items "}},
        {false, false, {"app:selection"}},
    };
    for (const auto& step : steps) {
        manager.finds = {};
        if (step.landmark)
            manager.finds.landmarks = {[] { return new Landmark("lm", 0.3, 0.4); }};
        if (step.item)
            manager.finds.items = {[] { return new Item("it", true, 0.3, 0.4); }};
        m_heard.clear();
        Select();
        Heard notices;
        std::copy_if(m_heard.begin(), m_heard.end(), std::back_inserter(notices),
                     [](const std::string& line) { return line.rfind("app:", 0) == 0; });
        EXPECT_EQ(notices, step.heard) << step.landmark << step.item;
    }
}

// The hook listener hears each notice after the application's, through its own copy of the
// holder; a method the application's listener leaves at the default is not called on it.
TEST_F(InfoToolTest, TheHookHearsEveryNoticeAfterTheApplication)
{
    Attach(254);
    auto hook = std::make_shared<SelectionListener>("hook", m_heard);
    m_selectionView->SetHookListener(hook);
    AddManager("overlay").finds.landmarks = {[] { return new Landmark("lm", 0.3, 0.4); }};
    Select();
    const Heard notices(m_heard.end() - 4, m_heard.end());
    EXPECT_EQ(notices, (Heard{"app:selection", "hook:selection", "app:landmarks lm", "hook:landmarks lm"}));
}

// The scene object is told while it was alive before or is alive now (an empty reference when
// it went away from under the cursor); a node whose API object is gone selects nothing.
TEST_F(InfoToolTest, TheSceneObjectIsToldWhileAliveAndClearedOnceGone)
{
    PickingView& view = Attach(254);
    SceneObject owner;
    auto handle = std::make_shared<qor::MapSceneObject>(&owner, qor::AdoptTag{}, nullptr);
    owner.SetApiHandle(handle);
    auto node = pz::make_shared<Node>(7);
    node->SetCustomData(&owner);

    const struct {
        bool underCursor;
        const char* last;
        bool selected;
    } steps[] = {
        {true, "app:object alive", true},
        {true, "app:object alive", true},
        {false, "app:object empty", false},
        {false, "app:selection", false},
    };
    for (const auto& step : steps) {
        view.object = step.underCursor ? node : nullptr;
        m_heard.clear();
        Select();
        EXPECT_EQ(m_heard.back(), step.last) << step.underCursor;
        EXPECT_EQ(tool().GetSceneObjectSelection(), step.selected ? handle.get() : nullptr);
        EXPECT_EQ(m_selectionView->SceneObjectCursorSelection(), step.selected ? handle.get() : nullptr);
    }

    // Gone while selected: the getter answers null at once.
    view.object = node;
    Select();
    ASSERT_EQ(tool().GetSceneObjectSelection(), handle.get());
    handle.reset();
    EXPECT_EQ(tool().GetSceneObjectSelection(), nullptr);
    // Its node still under the cursor selects nothing, and nothing alive is told.
    m_heard.clear();
    Select();
    EXPECT_EQ(m_heard.back(), "app:selection");
    EXPECT_EQ(tool().GetSceneObjectSelection(), nullptr);
    view.object.reset();
}

// The path is told while one was selected before or is now: the default (empty) path once it left
// the cursor.
TEST_F(InfoToolTest, ThePathIsToldWhileSelectedAndTheDefaultOnceGone)
{
    Attach(254);
    // The path's marker copies its points through the SDK's producers.
    qortest::MatchSdk sdk;
    qor::ISdk* const before = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    auto* coordinates = new qorImpl::CPath::TCoordinateList();
    coordinates->AppendItem(qorImpl::CCoordinates(0.3, 0.4, 0));
    coordinates->AppendItem(qorImpl::CCoordinates(0.31, 0.4, 0));
    auto* path = new qorImpl::CPath(*coordinates, nullptr, true);
    coordinates->Release();
    path->SetName(*qor::String("trail").getConst());
    qorImpl::CPathCollection& paths = *m_selectionView->PathCollection();

    const struct {
        bool shown;
        const char* heard; // the last notice
        bool selected;
    } steps[] = {
        {false, "app:selection", false},
        {true, "app:path trail", true},
        {true, "app:path trail", true},
        {false, "app:path ", false},
        {false, "app:selection", false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.heard);
        if (!step.shown) {
            paths.RemoveAllPaths();
        } else if (paths.GetCount() == 0) {
            EXPECT_EQ(paths.AddPath(*path, qor::Rgba(1, 2, 3, 255), qor::Rgba(4, 5, 6, 255), 0.5, 2.0), 0);
        }
        m_heard.clear();
        Select();
        EXPECT_EQ(m_heard.back(), step.heard);
        EXPECT_EQ(m_selectionView->PathCursorSelection(), step.selected ? path : nullptr);
    }
    paths.RemoveAllPaths();
    path->Release();
    qor::SDKPtr = before;
}

// Marker matches are kept for the markers getter and only the general notice is told.
TEST_F(InfoToolTest, MarkerMatchesAreKeptButNeverTold)
{
    Attach(254);
    qortest::MatchSdk sdk;
    qor::ISdk* const before = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    std::unique_ptr<qorImpl::CMarkerCollection> lines(qorImpl::CMarkerCollection::Produce(qor::MT_Polyline, nullptr));
    {
        // A line across the cursor's map point (0.4, 0.3) degrees.
        qorImpl::CMarker marker;
        qorImpl::CMarkerCore::TPart part;
        part.coordinates.push_back(pz::Vec2<int>(Units(0.35), Units(0.3)));
        part.coordinates.push_back(pz::Vec2<int>(Units(0.45), Units(0.3)));
        qorImpl::ComputeMarkerPartEnvelope(part);
        marker.GetCore()->m_parts.push_back(part);
        qorImpl::ComputeMarkerArea(*marker.GetCore());
        lines->AddMarker(marker, -1);
    }
    m_selectionView->MarkerCollections().AddCollection(*lines, qorImpl::CMapViewMarkerCollections::DefaultRenderSettings());
    Select();
    EXPECT_EQ(tool().GetMarkerSelection().GetCount(), 1);
    EXPECT_EQ(m_selectionView->MarkersCursorSelection(), &tool().GetMarkerSelection());
    EXPECT_EQ(m_heard.back(), "app:selection");
    EXPECT_EQ(std::count(m_heard.begin(), m_heard.end(), "app:markers"), 0);
    m_selectionView->MarkerCollections().RemoveCollection(0);
    lines.reset();
    // The view and its selection go while the SDK that made their matches lives, as at the SDK's
    // release: a match let go after it would leave what it made on the platform heap.
    Drop();
    qor::SDKPtr = before;
}

// A Select from inside the general notice does nothing: one round of notices, lists unchanged.
TEST_F(InfoToolTest, ASelectFromInsideANoticeReturnsAndChangesNothing)
{
    Attach(254);
    GatheringManager& manager = AddManager("overlay");
    manager.finds.landmarks = {[] { return new Landmark("lm", 0.3, 0.4); }};
    int reentries = 0;
    m_app.onGeneral = [&] {
        ++reentries;
        manager.finds.landmarks.clear();
        EXPECT_EQ(m_selectionView->SetCursorScreenPosition({10, 10}), 0);
    };
    Select();
    m_app.onGeneral = nullptr;
    EXPECT_EQ(reentries, 1);
    EXPECT_EQ(Names(tool().GetLmkSelection()), "lm");
    EXPECT_EQ(std::count(m_heard.begin(), m_heard.end(), "app:selection"), 1);
    EXPECT_EQ(m_heard.back(), "app:landmarks lm");
}

// The view's getters hand out the tool's own lists while it is valid, null otherwise.
TEST_F(InfoToolTest, TheViewsCursorSelectionGettersReachTheTool)
{
    EXPECT_EQ(m_selectionView->LandmarkCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->StreetsCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->RoutesCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->OverlayItemsCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->TrafficCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->MarkersCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->PathCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->SceneObjectCursorSelection(), nullptr);

    Attach(254);
    AddManager("overlay").finds.landmarks = {[] { return new Landmark("lm", 0.3, 0.4); }};
    Select();
    qorImpl::CInfoTool& t = tool();
    EXPECT_EQ(m_selectionView->LandmarkCursorSelection(), &t.GetLmkSelection());
    EXPECT_EQ(Names(*m_selectionView->LandmarkCursorSelection()), "lm");
    EXPECT_EQ(m_selectionView->StreetsCursorSelection(), &t.GetStreetSelection());
    EXPECT_EQ(m_selectionView->RoutesCursorSelection(), &t.GetRouteSelection());
    EXPECT_EQ(m_selectionView->OverlayItemsCursorSelection(), &t.GetOverlayItemSelection());
    EXPECT_EQ(m_selectionView->TrafficCursorSelection(), &t.GetTrafficSelection());
    EXPECT_EQ(m_selectionView->MarkersCursorSelection(), &t.GetMarkerSelection());
    EXPECT_EQ(m_selectionView->PathCursorSelection(), nullptr);
    EXPECT_EQ(m_selectionView->SceneObjectCursorSelection(), nullptr);
}

// The tool is shared: what it posts may hold it weakly and see it go with its view.
TEST_F(InfoToolTest, TheRenderStateHoldsTheToolShared)
{
    pz::weak_ptr<qorImpl::CInfoTool> weak = m_selectionView->GetRenderState()->m_infoTool;
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(tool().shared_from_this().get(), &tool());
    m_selectionView.reset();
    EXPECT_TRUE(weak.expired());
}

} // namespace

} // namespace InfoTool_test
} // namespace
