// The map view's custom layers and style application over a scene view that records what it is
// asked, with recording style setters, overlay service, overlay collection, traffic and content
// store in place of the services that are not here yet.
#include "support/ShownRoutes.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/MapViewFixture.h"
#include "support/OverlayManagerFakes.h"
#include <API/StyleLayerInfo.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/SDK/SDKInternal.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/MapLinkCurrentWidths.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MapViewLayers_test {

namespace {

using Strings = std::vector<std::string>;

// Answers layer ids the test sets and records every layer call with its arguments.
class LayerSceneView : public SceneView {
public:
    // The journal is borrowed and shared with the test's other recorders, so one list shows the
    // order of calls across objects. The name goes in front of the entries, which keeps the view's
    // scene view apart from a fading one.
    explicit LayerSceneView(Strings* journal, const char* name = "view")
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_journal(journal),
          m_name(name)
    {
    }
    // Writes the anchor as the signed value it arrives as and keeps the customization's address
    // for an identity check. The answer is whatever the test last put in nextLayerId, so a failing
    // scene view is played by setting it to -1.
    long CreateCustomElementInObject(ILayerCustomization const& customization, long anchor, unsigned int object) override
    {
        Note("create " + std::to_string(anchor) + " in " + std::to_string(object));
        lastCustomization = &customization;
        return nextLayerId;
    }
    bool RemoveElementFromObject(unsigned long element, unsigned int object) override
    {
        Note("remove " + std::to_string(element) + " in " + std::to_string(object));
        return true;
    }
    void SetForceUpdateFlag() override { Note("force update"); }
    // Leaves no journal entry; id 42 is the one overlay layer this scene view has.
    bool HasOverlayLayer(unsigned int id) const override { return id == 42; }
    void SetCullerDetail(eViewDetail detail) override { Note("culler " + std::to_string(int(detail))); }
    void SetVerticalFOVDetail(eViewDetail detail) override { Note("fov " + std::to_string(int(detail))); }
    // The fractions lie on either side of a half, so the caller's conversion shows: rounding gives
    // 10,21 where cutting off would give 10,20.
    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& position) override
    {
        Note("to screen " + std::to_string(position.x) + "," + std::to_string(position.y));
        return pz::Vec2<double>(10.4, 20.6);
    }
    // Both points go to the journal, the map point before the screen point. The ids are reported
    // as 9 and then 3, so a caller that sorted the layers would be noticed.
    void GetSelectedMapLayersID(pz::Vec2<int> from, pz::Vec2<int> to,
                                pz::vector<pz::pair<unsigned int, pz::StringW>>& layers) override
    {
        Note("layers at " + std::to_string(from.x) + "," + std::to_string(from.y) + " " + std::to_string(to.x) + "," +
             std::to_string(to.y));
        layers.push_back({9, pz::StringW(u"roads")});
        layers.push_back({3, pz::StringW(u"water")});
    }

    // Fills a different field in each entry, so a test can tell that the caller's own map was
    // written to and not a summary of it.
    void GetAdjustedLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>& widths) override
    {
        Note("link widths");
        widths[4].m_fAdjustedWidth = 2.5f;
        widths[11].m_fLineWidth = 6.0f;
    }

    long nextLayerId = 7;
    const ILayerCustomization* lastCustomization = nullptr;

private:
    void Note(const std::string& what) { m_journal->push_back(m_name + ": " + what); }
    Strings* m_journal;
    std::string m_name;
};

// A customization the view only hands on.
class PlainCustomization : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return nullptr; }
    pz::StringA GetType() const override { return pz::StringA(); }
    int GetDataType() const override { return 4; }
};

// The store names the style a view shows while none is set.
class DefaultStyleStore : public qorImpl::CContentStore {
public:
    qorImpl::CString GetDefContentStylePath() const override { return qorImpl::CString(u"default.style", 13); }
};

// The cross-fade's temporary view as the test gives it; the style setters record their calls and
// keep their values.
class LayersMapView : public qortest::StyledMapView {
public:
    // The listener is moved on to the base; the journal stays the test's and has to outlive the
    // view, which may still write to it while it is being destroyed.
    LayersMapView(qor::Listener<qor::IMapViewListener> listener, Strings* journal)
        : qortest::StyledMapView(std::move(listener)), m_journal(journal)
    {
    }
    // A fading view counts while the render state names a transition view. The result can be null
    // even then, when the test has set an id but no view, as on a screen that has already dropped
    // it.
    pz::shared_ptr<IView> TransitionView() const override
    {
        return GetRenderState()->m_transitionViewId != 0 ? fading : pz::shared_ptr<IView>();
    }
    int SetMapStyleByPath(const qorImpl::CString& path, bool animated) override
    {
        // The path is UTF-16 and is narrowed unit by unit, which is enough for the plain ASCII
        // paths used here.
        m_journal->push_back("load " + std::string(path.GetData(), path.GetData() + path.GetLength()) +
                             (animated ? " animated" : ""));
        return qortest::StyledMapView::SetMapStyleByPath(path, animated);
    }
    // Noted before the base class changes the flags, so the journal keeps the order of the
    // requests while the render state still ends up with the real value.
    void SetTrafficLayerVisibility(unsigned int bits, bool on) override
    {
        m_journal->push_back("traffic " + std::to_string(bits) + (on ? " on" : " off"));
        qortest::StyledMapView::SetTrafficLayerVisibility(bits, on);
    }
    void SetBuildingsVisibility(qor::EBuildingsVisibility visibility) override
    {
        m_journal->push_back("buildings " + std::to_string(int(visibility)));
        qortest::StyledMapView::SetBuildingsVisibility(visibility);
    }
    // Stops at the note and does not go on to the base class, so an update told to this view loads
    // nothing.
    void StyleUpdated(unsigned long id, const pz::StringW& path) override
    {
        m_journal->push_back(name + " style " + std::to_string(id) + " " +
                             std::string(path.GetPtr(), path.GetPtr() + path.GetLength()));
    }
    qorImpl::COverlayCollection* Overlays() { return m_overlayCollection.get(); }
    // The view's collection pointer takes ownership, and the collection it held before is let go
    // at once. What that one still refers to must therefore be alive at the time of the call.
    void UseOverlays(qorImpl::COverlayCollection* overlays) { m_overlayCollection.reset(overlays); }

    pz::shared_ptr<IView> fading;
    std::string name = "view";

private:
    Strings* m_journal;
};

// A manager of one overlay that tells when it leaves a view.
class LeavingManager : public qortest::FakeOverlayManager {
public:
    // Base classes are built before members, so the base is handed the address of an m_info that
    // is not constructed yet. This holds as long as the base constructor does no more than keep
    // the pointer.
    LeavingManager(int uid, Strings* journal) : qortest::FakeOverlayManager(&m_info), m_info(uid), m_journal(journal) {}
    // Notes the overlay's own id, so the order in which managers leave can be read from the
    // journal. A null view would drop the words "the view".
    void RemoveFromMapView(qorImpl::CMapView* view) override
    {
        m_journal->push_back("manager " + std::to_string(m_info.GetUid()) + " leaves" + (view ? " the view" : ""));
    }

private:
    qortest::FakeOverlayInfo m_info;
    Strings* m_journal;
};

// Makes a manager for the overlays the test lists, and records what the view asks.
class RecordingOverlayService : public qorImpl::COverlayService {
public:
    explicit RecordingOverlayService(Strings* journal) : m_journal(journal) {}
    // Notes the request before deciding, so refused ids show up as well. An id in served gets one
    // manager, made at the first request and handed out again later; any other id gets null.
    pz::shared_ptr<COverlayManager> CreateOverlayManager(uint32 id) override
    {
        m_journal->push_back("create manager " + std::to_string(id));
        if (!served.count(id))
            return pz::shared_ptr<COverlayManager>();
        // A reference into the map, so the manager made below is stored in place and found again
        // by the collection under the same id.
        pz::shared_ptr<COverlayManager>& manager = managers[id];
        if (!manager)
            manager = pz::make_shared<LeavingManager>(int(id), m_journal);
        return manager;
    }
    void ClearUnreferencedOverlays() override { m_journal->push_back("clear unreferenced"); }
    std::set<uint32> served;
    std::map<uint32, pz::shared_ptr<COverlayManager>> managers;

private:
    Strings* m_journal;
};

// Keeps what it is given with the service's manager, and records additions and notices.
class RecordingOverlayCollection : public qorImpl::COverlayCollection {
public:
    RecordingOverlayCollection(RecordingOverlayService* service, Strings* journal)
        : m_service(service), m_journal(journal)
    {
    }
    // Takes the manager from the service's map instead of asking for one, so the view has to have
    // had it created before. In the journal this shows as "create manager 100" followed by "add
    // overlay 100".
    int AddOnlineOverlay(int uid) override
    {
        m_journal->push_back("add overlay " + std::to_string(uid));
        m_overlays.push_back({m_service->managers[uint32(uid)], pz::set<int>()});
        return 0;
    }
    // Exists so that a notice would be seen: the expected journals contain none, which is how the
    // tests prove that a style change alters the collection quietly.
    void NotifyCollectionUpdated() const override { m_journal->push_back("collection notice"); }

private:
    RecordingOverlayService* m_service;
    Strings* m_journal;
};

// Notes the views it is added to and removed from, by the name the test gave them.
class RecordingTraffic : public CTrafficManager {
public:
    explicit RecordingTraffic(Strings* journal) : m_journal(journal) {}
    void AddToMapView(qorImpl::CMapView* view) override { m_journal->push_back("traffic to " + NameOf(view)); }
    void RemoveFromMapView(qorImpl::CMapView* view) override { m_journal->push_back("traffic off " + NameOf(view)); }

private:
    static std::string NameOf(qorImpl::CMapView* view)
    {
        // The callback hands over the base type; the cast recovers the test's view to read its
        // name and yields null for a view of some other class.
        LayersMapView* named = dynamic_cast<LayersMapView*>(view);
        return named ? named->name : "another view";
    }
    Strings* m_journal;
};

// A store whose one style item carries the parameters the test gives.
class StyleStore : public DefaultStyleStore {
public:
    // Any id but kStyleId has no item, which lets a test play a style that is set but unknown to
    // the store.
    const qorImpl::CContentStoreItem* GetItemById(int64 id) const override { return id == kStyleId ? &item : nullptr; }
    static constexpr int64 kStyleId = 77;
    qorImpl::CContentStoreItem item;
};

// Replaces the base fixture's view with the recording one and shares a single journal among all
// the doubles. The scripted scene view and the overlay service are added by the tests that need
// them, since a view without them is a case of its own.
class MapViewLayers : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        // Runs after the base set-up, which the listener and the platform come from, and replaces
        // whatever view that left.
        m_view.reset(new LayersMapView(qor::Listener<qor::IMapViewListener>(&m_listener), &m_journal));
        ASSERT_TRUE(m_view->Init());
        sdk_internal::TCollection::Get()->m_pContentStore = std::make_unique<DefaultStyleStore>();
    }
    void TearDown() override
    {
        sdk_internal::TCollection::Get()->m_pContentStore.reset();
        // The route test makes the view the current one. Clearing this for every test keeps a
        // pointer to a finished view from reaching the next.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        // The recording collection gives its managers back to the service it was made with.
        if (m_service) {
            // One test destroys the view itself, so it can be null here; its collection went with
            // it then. Otherwise the recording collection is swapped for a plain one while the
            // service it points to still exists.
            if (m_view)
                View().UseOverlays(new qorImpl::COverlayCollection);
            sdk_internal::TCollection::Get()->m_pOverlayService.reset();
        }
        // The scene view goes with the view, before the platform counts what is left.
        m_scripted.reset();
        qortest::MapViewTest::TearDown();
    }
    // The view's overlays and the overlay service, both recording.
    void UseOverlayService()
    {
        // The global collection becomes the owner one line further down. m_service is a plain
        // second pointer to the same object, used to set served and to tell TearDown that a
        // service was installed.
        m_service = new RecordingOverlayService(&m_journal);
        sdk_internal::TCollection::Get()->m_pOverlayService.reset(m_service);
        View().UseOverlays(new RecordingOverlayCollection(m_service, &m_journal));
    }
    // A style applied as the style setters do: its providers announced between begin and end.
    void ApplyStyle(const std::vector<std::pair<unsigned int, const char16_t*>>& providers, unsigned int param = 0)
    {
        // Begin clears what the former style brought, the loop announces the new providers and End
        // finishes up. The param grows by one with each provider: starting at 100, the third one
        // is announced as 102.
        m_view->BeginApplyMapStyle();
        for (const auto& provider : providers)
            EXPECT_EQ(m_view->ApplyMapStyleCustomLayer(provider.first, param++, provider.second), 0);
        m_view->EndApplyMapStyle();
    }
    // The static cast holds because SetUp puts a LayersMapView into m_view; it may not be used
    // once a test has reset the view.
    LayersMapView& View() { return static_cast<LayersMapView&>(*m_view); }
    // Attaches the view over the scripted scene view and then empties the journal, so that what
    // attaching itself asks for stays out of the expectations.
    LayerSceneView& AttachScripted()
    {
        m_scripted = pz::make_shared<LayerSceneView>(&m_journal);
        AttachOver(m_scripted, {0.f, 0.f, 1.f, 1.f});
        m_journal.clear();
        return *m_scripted;
    }

    Strings m_journal;
    // Not the owner. Null unless the test called UseOverlayService.
    RecordingOverlayService* m_service = nullptr;
    pz::shared_ptr<LayerSceneView> m_scripted;
    PlainCustomization m_customization;
};

// The scene view's id comes back unchanged, also when it is -1 for a layer that could not be made.
// The anchor is passed on without a range check, and the layer goes into object 0.
TEST_F(MapViewLayers, CreateLayerHandsTheAnchorOnAndAnswersTheSceneViewsId)
{
    LayerSceneView& scene = AttachScripted();
    // With a style path present CreateLayer has no reason to load the default one, which the last
    // check of this test confirms.
    m_view->GetRenderState()->m_stylePath.Assign(u"mine.style", 10);
    // The third anchor shows the sign: 0xFFFFFFFF00000003 is -4294967293 as a signed 64-bit
    // number, and the journal has to contain exactly that.
    const struct {
        long anchor;
        long made;
        long expected;
    } cases[] = {
        {-1, 7, 7},
        {12, 12, 12},
        // A sketch's value, negative as a signed 64-bit number, reaches the scene view as it is.
        {static_cast<long>(0xFFFFFFFF00000003ull), 40, 40},
        {-1, -1, -1},
    };
    for (const auto& c : cases) {
        m_journal.clear();
        scene.nextLayerId = c.made;
        EXPECT_EQ(m_view->CreateLayer(m_customization, c.anchor), c.expected) << c.anchor;
        EXPECT_EQ(m_journal, (Strings{"view: create " + std::to_string(c.anchor) + " in 0"})) << c.anchor;
        EXPECT_EQ(scene.lastCustomization, &m_customization);
    }
    EXPECT_EQ(m_view->styleRequests, 0) << "the view has a style";
}

// The order of the two entries is the point: the style is loaded before the scene view is asked
// for the layer. The path comes from the content store SetUp installs.
TEST_F(MapViewLayers, CreateLayerOnAViewWithoutStyleLoadsTheDefaultStyleFirst)
{
    AttachScripted();
    EXPECT_EQ(m_view->CreateLayer(m_customization, -1), 7);
    EXPECT_EQ(m_journal, (Strings{"load default.style", "view: create -1 in 0"}));
}

// Without a rendering area CreateLayer answers -1 and loads no default style either, so the
// validity check comes before the style check. RemoveLayer just returns.
TEST_F(MapViewLayers, LayerCallsOnAViewNotValidDoNothing)
{
    EXPECT_EQ(m_view->CreateLayer(m_customization, -1), -1);
    m_view->RemoveLayer(3);
    EXPECT_EQ(m_view->styleRequests, 0);
    // Detached again: the scene view it had is no longer asked.
    AttachScripted();
    m_view->DetachRenderingArea();
    m_journal.clear();
    EXPECT_EQ(m_view->CreateLayer(m_customization, -1), -1);
    m_view->RemoveLayer(3);
    EXPECT_EQ(m_journal, Strings{});
}

// Goes through three states: no transition id, an id with a view, and an id whose view is gone.
TEST_F(MapViewLayers, RemoveLayerAlsoLeavesTheFadingViewWhileACrossFadeRuns)
{
    AttachScripted();
    // Set while the transition id is still 0, so the view has to go by the id: the first removal
    // reaches the main scene view alone.
    View().fading = pz::make_shared<LayerSceneView>(&m_journal, "fading");
    m_view->RemoveLayer(5);
    EXPECT_EQ(m_journal, (Strings{"view: remove 5 in 0"})) << "no cross-fade";
    m_journal.clear();
    m_view->GetRenderState()->m_transitionViewId = 3;
    m_view->RemoveLayer(6);
    EXPECT_EQ(m_journal, (Strings{"view: remove 6 in 0", "fading: remove 6 in 0"}));
    m_journal.clear();
    // The screen no longer has the temporary view.
    View().fading.reset();
    m_view->RemoveLayer(8);
    EXPECT_EQ(m_journal, (Strings{"view: remove 8 in 0"}));
    // Put back so that the view is not taken down while marked as being in a cross-fade.
    m_view->GetRenderState()->m_transitionViewId = 0;
}

// The source is judged by its low byte, which has to be 6: 0x106 and 0xFF06 pass, while 0x600
// leaves 0 and 0x107 leaves 7. After that the scene view decides by id, so 6 with 41 is still
// false.
TEST_F(MapViewLayers, HasDataLayerAnswersOnlyForTheOverlaySource)
{
    EXPECT_FALSE(m_view->HasDataLayer(6, 42)) << "no scene view";
    AttachScripted();
    const struct {
        unsigned int source;
        unsigned int id;
        bool expected;
    } cases[] = {
        {6, 42, true}, {0x106, 42, true}, {0xFF06, 42, true}, {6, 41, false},
        {8, 42, false}, {0x600, 42, false}, {0x107, 42, false}, {0, 42, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_view->HasDataLayer(c.source, c.id), c.expected) << std::hex << c.source << " " << c.id;
}

// Levels 0 to 2 set the culler and the field of view before the forced update. For 3 and -1 both
// setters are left out, but the update is forced and a frame requested all the same.
TEST_F(MapViewLayers, DetailsQualityLevelSetsOnlyLevelsZeroToTwo)
{
    m_view->ApplyMapDetailsQualityLevel();
    EXPECT_EQ(m_journal, Strings{}) << "not valid";
    AttachScripted();
    const struct {
        int level;
        Strings expected;
    } cases[] = {
        {0, {"view: culler 0", "view: fov 0", "view: force update"}},
        {1, {"view: culler 1", "view: fov 1", "view: force update"}},
        {2, {"view: culler 2", "view: fov 2", "view: force update"}},
        {3, {"view: force update"}},
        {-1, {"view: force update"}},
    };
    for (const auto& c : cases) {
        m_journal.clear();
        m_view->GetRenderState()->m_detailsQualityLevel = c.level;
        const int frames = m_host.needsRenderCalls;
        m_view->ApplyMapDetailsQualityLevel();
        EXPECT_EQ(m_journal, c.expected) << c.level;
        // Compared as "more than before", because the number of frame requests is not part of what
        // this test fixes.
        EXPECT_GT(m_host.needsRenderCalls, frames) << c.level;
    }
}

// Here the level is chosen before there is a scene view, so attaching has to bring it along.
TEST_F(MapViewLayers, AttachingGivesTheNewSceneViewTheChosenDetailsLevel)
{
    // A scene view starts at the low detail; a level out of range leaves it there.
    const struct {
        int level;
        IView::eViewDetail expected;
    } cases[] = {{1, IView::eViewDetailMedium}, {2, IView::eViewDetailHigh}, {7, IView::eViewDetailLow}};
    for (const auto& c : cases) {
        m_view->GetRenderState()->m_detailsQualityLevel = c.level;
        AttachScripted();
        ASSERT_TRUE(m_realSceneView) << c.level;
        // Read from the real scene view that AttachScripted leaves in m_realSceneView. The
        // scripted one would not do, as its setter notes the call and stores nothing.
        EXPECT_EQ(m_realSceneView->GetCullerDetail(), c.expected) << c.level;
        // The real scene view goes back into the view before the detach, so the next round starts
        // from a plain view and attaches anew.
        m_view->Swap(m_realSceneView);
        m_realSceneView.reset();
        m_view->DetachRenderingArea();
    }
}

// Follows the traffic flags and the overlay collection through several styles. Bit 1 of the flags
// stays set throughout, while bit 0 says whether the current style draws traffic: 2 is wanted but
// not drawn, 3 is both.
TEST_F(MapViewLayers, StyleRebuildsItsTrafficFlagAndOverlays)
{
    UseOverlayService();
    m_service->served = {100, 101};
    AttachScripted();
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    ASSERT_EQ(state.m_trafficVisibility, 2u) << "traffic on, no style yet";

    // Overlays 100 and 200 come with the style, 999 has no provider; a named layer of source 6 is
    // no overlay, and only the two traffic names count.
    ApplyStyle({{6, nullptr}, {8, nullptr}, {6, u""}, {6, u"traffic_links"}, {6, u"buildings"}, {6, nullptr}}, 100);
    // The params run from 100 to 105. 100 is served and added; 101 has source 8 and is skipped
    // although it is served; 102 and 105 are asked for but get no manager, so nothing is added.
    // 103 is a traffic name and switches bit 0 on, and 104 is named "buildings" and makes no
    // request.
    EXPECT_EQ(m_journal, (Strings{"traffic 1 off", "create manager 100", "add overlay 100", "create manager 102",
                                  "traffic 1 on", "create manager 105", "clear unreferenced", "buildings 0"}));
    m_journal.clear();
    // Begin switches bit 0 off and neither provider has a traffic name, so the flags fall from 3
    // to 2.
    ApplyStyle({{6, nullptr}, {6, nullptr}}, 100);
    EXPECT_EQ(state.m_trafficVisibility, 2u) << "a style without a traffic layer takes traffic off";
    m_journal.clear();
    // A traffic name counts whatever its source, here 0, and it uses up param 101. That is why the
    // collection holds overlay 100 alone although 101 is served.
    ApplyStyle({{6, nullptr}, {0, u"traffic_icons"}}, 100);
    EXPECT_EQ(state.m_trafficVisibility, 3u) << "traffic drawn again";
    EXPECT_EQ(View().Overlays()->GetCount(), 1);

    // Begin takes every manager off the view in collection order and empties the collection
    // without a notice.
    ApplyStyle({{6, nullptr}, {6, nullptr}}, 100);
    m_journal.clear();
    // Called without an End, to see what Begin does by itself: traffic off, then the managers of
    // both overlays leave. No "collection notice" appears between them.
    m_view->BeginApplyMapStyle();
    EXPECT_EQ(m_journal, (Strings{"traffic 1 off", "manager 100 leaves the view", "manager 101 leaves the view"}));
    EXPECT_EQ(View().Overlays()->GetCount(), 0);
    EXPECT_EQ(state.m_trafficVisibility, 2u);

    // A view that goes takes the managers of its style off it.
    ApplyStyle({{6, nullptr}}, 101);
    // The real scene view is put back and the fixture's own pointer dropped, so destroying the
    // view deals with the scene view it was attached with.
    m_view->Swap(m_realSceneView);
    m_realSceneView.reset();
    m_journal.clear();
    // Destroys the view inside the test to catch what its destructor does; TearDown allows for the
    // null pointer this leaves.
    m_view.reset();
    EXPECT_EQ(m_journal, (Strings{"manager 101 leaves the view"}));
}

// Calls End without a Begin or providers, which isolates its work: unreferenced overlays are
// cleared, the buildings setting is applied again and a redraw is requested.
TEST_F(MapViewLayers, StyleEndRedrawsThroughTheHostAndReappliesBuildings)
{
    UseOverlayService();
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    // Set directly in the state, not through the setter, so the "buildings 2" entry can come from
    // End alone.
    m_view->GetRenderState()->m_buildingsVisibility = static_cast<qor::EBuildingsVisibility>(2);
    // On tick the screen only marks a frame as pending, so the host hears the view's own call
    // alone; under the host's rule the frame requests reach it as well, the flat buildings'
    // redraw among them.
    const struct {
        qor::ERenderRule rule;
        int hostCalls;
    } cases[] = {{qor::ERR_OnTick, 1}, {qor::ERR_Host, 3}};
    for (const auto& c : cases) {
        // The rule is changed before the counter is read, so a request caused by the change itself
        // would not be counted.
        ASSERT_EQ(screen->SetRenderingRule(c.rule), 0);
        const int calls = m_host.needsRenderCalls;
        m_journal.clear();
        m_view->EndApplyMapStyle();
        EXPECT_EQ(m_journal, (Strings{"clear unreferenced", "buildings 2"})) << int(c.rule);
        EXPECT_EQ(m_host.needsRenderCalls, calls + c.hostCalls) << int(c.rule);
    }
}

// A style is a day style when the luminance of its background colour is above 128. Red is in the
// lowest byte and blue in the third. With the weights 0.2126, 0.7152 and 0.0722, pure green gives
// 255 * 0.7152 = 182.4 and is day, while pure red gives 54.2 and is not.
TEST_F(MapViewLayers, DayStyleFromTheBackgroundColourLuminance)
{
    // The parameter lists copy their items through the SDK's factories.
    qortest::ScopedFakeSdk sdk;
    // The global collection owns the store; the plain pointer is kept to change the item's
    // parameters between the checks.
    auto* store = new StyleStore;
    sdk_internal::TCollection::Get()->m_pContentStore.reset(store);
    qorImpl::CMapView::TRenderState& state = *m_view->GetRenderState();
    EXPECT_TRUE(m_view->IsDayStyle()) << "no style";
    // Day is also the answer when there is nothing to judge by: no style, a style the store does
    // not know, or an item without the colour.
    state.m_styleId = 5;
    EXPECT_TRUE(m_view->IsDayStyle()) << "no such item";
    state.m_styleId = StyleStore::kStyleId;
    const qorImpl::CString key(u"Background-Color", -1), other(u"Foreground-Color", -1);
    // A value of 0 would be black and so not day; the answer stays true because the parameter is
    // looked up by its key.
    store->item.ContentParameters().AppendItem(qorImpl::CParameter(other, int64_t(0)));
    EXPECT_TRUE(m_view->IsDayStyle()) << "no background colour";

    const struct {
        int64_t value;
        bool day;
    } numbers[] = {
        {0x808080, false},  // luminance 128.0 exactly
        {0x818181, true},   {0x000000, false}, {0xFFFFFF, true},
        {0xFF0000, false},  // blue: 18.4
        {0x00FF00, true},   // green: 182.4
        {0x0000FF, false},  // red: 54.2
        {0x7F0000FF818181, true}, // only the low three bytes count
    };
    for (const auto& n : numbers) {
        // Emptied each time so that the list holds a single background colour and no earlier one
        // can be found first.
        store->item.ContentParameters().RemoveAll();
        store->item.ContentParameters().AppendItem(qorImpl::CParameter(key, n.value));
        EXPECT_EQ(m_view->IsDayStyle(), n.day) << std::hex << n.value;
    }
    // Other kinds through their integer form: a real truncated, a text parsed.
    store->item.ContentParameters().RemoveAll();
    // 0x818181 is 8487297, so the real is 8487297.9. Truncated it is the same colour again, with
    // luminance 129.
    store->item.ContentParameters().AppendItem(qorImpl::CParameter(key, double(0x818181) + 0.9));
    EXPECT_TRUE(m_view->IsDayStyle());
    store->item.ContentParameters().RemoveAll();
    // 8421504 is 0x808080, luminance 128 and thus not above the limit. The false also proves that
    // the text was read, since a missing colour would answer true.
    store->item.ContentParameters().AppendItem(qorImpl::CParameter(key, qorImpl::CString(u"8421504", -1)));
    EXPECT_FALSE(m_view->IsDayStyle()) << "0x808080 as text";
    // The store lives until TearDown but the fake SDK ends with this test, so the items are
    // released while the SDK's factories are still there.
    store->item.ContentParameters().RemoveAll();
}

// On a view that is not valid the answer is -2 and the caller's list is untouched. On success the
// list is replaced: the entry with id 1 is gone, and the two layers stand in the scene view's
// order, 9 before 3.
TEST_F(MapViewLayers, StyleLayerInfoAsTheSceneViewGivesIt)
{
    qorImpl::CListImpl<qor::StyleLayerInfo, qor::StyleLayerInfo> result;
    qor::StyleLayerInfo kept;
    kept.id = 1;
    result.AppendItem(kept);
    // One degree is 3200000 engine units. The first value, 2.0, becomes y 6400000 and the second,
    // 1.0, becomes x 3200000, as the journal entry shows.
    const qorImpl::CCoordinates at(2.0, 1.0, 0.0);
    EXPECT_EQ(m_view->GetStyleLayerInfo(at, result), -2);
    EXPECT_EQ(result.GetCount(), 1) << "left alone";

    AttachScripted();
    EXPECT_EQ(m_view->GetStyleLayerInfo(at, result), 0);
    ASSERT_EQ(result.GetCount(), 2);
    EXPECT_EQ(result.GetItem(0)->id, 9u);
    EXPECT_EQ(std::u16string(result.GetItem(0)->name->GetData()), u"roads");
    EXPECT_EQ(result.GetItem(1)->id, 3u);
    EXPECT_EQ(std::u16string(result.GetItem(1)->name->GetData()), u"water");
    // The map point in engine units, and the screen point it is drawn at.
    EXPECT_EQ(m_journal.back(), "view: layers at 3200000,6400000 10,21");
}

// The scene view writes straight into the caller's map. A view without a scene view answers false
// and leaves the map as it is.
TEST_F(MapViewLayers, LinkWidthsComeFromTheSceneViewOfAValidViewOnly)
{
    pz::map<unsigned long, TMapLinkCurrentWidths> widths;
    widths[1].m_fTotalWidth = 9.0f;
    EXPECT_FALSE(m_view->GetMapLinkWidths(widths)) << "not valid";
    EXPECT_EQ(widths.size(), 1u) << "left alone";

    AttachScripted();
    widths.clear();
    EXPECT_TRUE(m_view->GetMapLinkWidths(widths));
    EXPECT_EQ(m_journal, Strings{"view: link widths"});
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[4].m_fAdjustedWidth, 2.5f);
    EXPECT_EQ(widths[11].m_fLineWidth, 6.0f);

    // After the detach the empty journal shows that the old scene view is not asked, besides the
    // false answer.
    m_view->DetachRenderingArea();
    m_journal.clear();
    EXPECT_FALSE(m_view->GetMapLinkWidths(widths)) << "detached";
    EXPECT_EQ(m_journal, Strings{});
}

// The callback goes view by view, and within a view by ascending style id: 2 is told before 9
// although 9 was put into the map first.
TEST_F(MapViewLayers, StylesUpdateProcedureTellsEveryViewInAscendingIdOrder)
{
    // A second view without a listener, local to the test; it writes to the same journal, so the
    // order between the two views is visible.
    LayersMapView second(qor::Listener<qor::IMapViewListener>(), &m_journal);
    ASSERT_TRUE(second.Init());
    second.name = "second";
    View().name = "first";
    // Only views on a screen are reached.
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 0.5f, 1.f}), 0);
    ASSERT_EQ(second.AttachRenderingArea(*screen, *m_camera, {0.5f, 0.f, 0.5f, 1.f}), 0);
    m_journal.clear();
    // Declared outside the block so that it outlives the styles map. When it runs the map is gone,
    // so the procedure must carry its own copy; the entry added after it was made does not appear
    // for the same reason.
    pz::procedure<void> update;
    {
        pz::map<unsigned long, pz::StringW> styles;
        styles[9] = pz::StringW(u"new9.style");
        styles[2] = pz::StringW(u"new2.style");
        update = qorImpl::CMapView::GetStylesUpdateCallbacks(styles);
        styles[4] = pz::StringW(u"late.style");
    }
    EXPECT_EQ(m_journal, Strings{}) << "nothing before it runs";
    update();
    EXPECT_EQ(m_journal, (Strings{"first style 2 new2.style", "first style 9 new9.style", "second style 2 new2.style",
                                  "second style 9 new9.style"}));
}

// Registering adds the manager to the views whose flags are 3 and passes over the one with 2.
// Unregistering takes it off all three whatever their flags, so a view whose flags changed in
// between keeps no manager.
TEST_F(MapViewLayers, TrafficRegistrationReachesEveryViewThatDrawsTraffic)
{
    LayersMapView second(qor::Listener<qor::IMapViewListener>(), &m_journal), third(qor::Listener<qor::IMapViewListener>(), &m_journal);
    ASSERT_TRUE(second.Init());
    ASSERT_TRUE(third.Init());
    View().name = "first", second.name = "second", third.name = "third";
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(Attach(*screen, {0.f, 0.f, 0.5f, 1.f}), 0);
    ASSERT_EQ(second.AttachRenderingArea(*screen, *m_camera, {0.5f, 0.f, 0.25f, 1.f}), 0);
    ASSERT_EQ(third.AttachRenderingArea(*screen, *m_camera, {0.75f, 0.f, 0.25f, 1.f}), 0);
    m_journal.clear();
    m_view->GetRenderState()->m_trafficVisibility = 3;
    second.GetRenderState()->m_trafficVisibility = 2;
    third.GetRenderState()->m_trafficVisibility = 3;
    RecordingTraffic traffic(&m_journal);
    qorImpl::CMapView::RegisterTrafficLayer(&traffic);
    EXPECT_EQ(m_journal, (Strings{"traffic to first", "traffic to third"}));
    m_journal.clear();
    // Changed after the registration: the third view has the manager but no longer the flags that
    // earned it, and it must still be told to let go.
    third.GetRenderState()->m_trafficVisibility = 1;
    qorImpl::CMapView::UnregisterTrafficLayer(&traffic);
    EXPECT_EQ(m_journal, (Strings{"traffic off first", "traffic off second", "traffic off third"}));
    qorImpl::CMapView::RegisterTrafficLayer(nullptr);
}

// Answers for the links it holds and records that it was asked.
class RouteLinks : public CRouteDataProvider {
public:
    // Links are held as one 64-bit key, the tile in the upper half and the link in the lower.
    // Sorted this way, the links of a tile lie next to each other, which the tile query relies on.
    RouteLinks(const pz::shared_ptr<CRouteSys>& route, std::set<uint64> links, Strings* journal, const char* name)
        : CRouteDataProvider(route), m_links(std::move(links)), m_journal(journal), m_name(name)
    {
    }
    // Noted before the lookup, so a route that was asked and did not have the link is in the
    // journal as well.
    bool IsTrafficRouteLink(unsigned int tile, unsigned int link) const override
    {
        m_journal->push_back(m_name);
        return m_links.count(uint64(tile) << 32 | link) != 0;
    }
    bool IsTrafficRouteTile(unsigned int tile) const override
    {
        m_journal->push_back(m_name);
        // The smallest key a tile can have is the tile with link 0, so the first key from there on
        // is the tile's first link, if it has one. With links 1/2, 1/3 and 4/8, tile 2 lands on
        // 4/8, whose upper half is 4, and the answer is false.
        const auto it = m_links.lower_bound(uint64(tile) << 32);
        return it != m_links.end() && (*it >> 32) == tile;
    }

private:
    std::set<uint64> m_links;
    Strings* m_journal;
    std::string m_name;
};

// A route whose provider is set by the test; while it is null the route has nothing to ask.
class ShownRoute : public CRouteSys {
public:
    CRouteDataProvider* GetDataProvider() const override { return provider.get(); }
    std::unique_ptr<CRouteDataProvider> provider;
};

// The queries are static and go through the current view's routes in the order they were shown.
// They ask the providers one after the other and stop at the first yes.
TEST_F(MapViewLayers, TrafficRouteQueriesStopAtTheFirstShownRouteThatHasTheLink)
{
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteLink(1, 2)) << "no current view";
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteTile(1));
    std::vector<pz::shared_ptr<ShownRoute>> routes;
    const char* names[] = {"none", "a", "b"};
    // Route "none" gets no provider, "a" knows link 2 of tile 1, and "b" knows links 2 and 3 of
    // tile 1 and link 8 of tile 4. Link 1/2 is known to both, so stopping at "a" can be seen.
    const std::set<uint64> links[] = {{}, {1ull << 32 | 2}, {1ull << 32 | 2, 1ull << 32 | 3, 4ull << 32 | 8}};
    for (int i = 0; i < 3; ++i) {
        routes.push_back(pz::make_shared<ShownRoute>());
        if (i > 0)
            routes.back()->provider.reset(new RouteLinks(routes.back(), links[i], &m_journal, names[i]));
        ASSERT_EQ(qortest::ShowRoute(*m_view->RoutesCollection(), routes.back()), 0);
    }
    qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    // The asked column lists the providers in order: 1/3 is missing in "a" and so reaches "b", and
    // 9/9 is refused by both. For the tile rows b is not used.
    const struct {
        bool tile;
        unsigned int a, b;
        bool expected;
        Strings asked;
    } cases[] = {
        {false, 1, 2, true, {"a"}},
        {false, 1, 3, true, {"a", "b"}},
        {false, 9, 9, false, {"a", "b"}},
        {true, 1, 0, true, {"a"}},
        {true, 4, 0, true, {"a", "b"}},
        {true, 5, 0, false, {"a", "b"}},
    };
    for (const auto& c : cases) {
        m_journal.clear();
        const bool found = c.tile ? qorImpl::CMapView::IsTrafficRouteTile(c.a) : qorImpl::CMapView::IsTrafficRouteLink(c.a, c.b);
        EXPECT_EQ(found, c.expected) << c.tile << " " << c.a << " " << c.b;
        EXPECT_EQ(m_journal, c.asked) << c.tile << " " << c.a << " " << c.b;
    }
    m_view->RoutesCollection()->RemoveAll();
}

} // namespace

} // namespace MapViewLayers_test
} // namespace
