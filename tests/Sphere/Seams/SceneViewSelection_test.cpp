// The scene view's picking and per-view presentation queries over a real scene, globe, camera and
// camera view, with the labeller's lists and the globe's visible layers and tiles filled by the
// test: which object, label or layer answers, in which order the lists are searched, the boxes
// the providers and labels are asked with, and what the queries leave or change.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/BuildingsLayer.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/PrimitiveData.h>
#include <Sphere/MapLinkCurrentWidths.h>
#include <Sphere/SceneView.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/TileRender.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeCameraClock.h>
#include <support/FakeLabeller.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/SceneTestObjects.h>
#include <support/TileRenderFakes.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace SceneViewSelection_test {

using Env = pz::Envelope<int>;
using V2 = pz::Vec2<double>;
using V3 = pz::Vec3<double>;
using TLayers = pz::vector<pz::pair<unsigned int, pz::StringW>>;
// Engine units per pixel of the views here.
constexpr float kFactor = 41.3f;

// Arguments run left, top, right, bottom, and Text prints the edges in the same order, so a failed
// comparison can be read directly against the E call that made the box.
Env E(int l, int t, int r, int b)
{
    Env e;
    e.left = l;
    e.top = t;
    e.right = r;
    e.bottom = b;
    return e;
}
std::string Text(const Env& e)
{
    return std::to_string(e.left) + "," + std::to_string(e.top) + "," + std::to_string(e.right) + "," +
           std::to_string(e.bottom);
}
// Turns the engine's layer list into standard types that the test macros can compare and print.
// The name is narrowed character by character, so test names have to stay in the one-byte range; a
// null string gives an empty name.
std::vector<std::pair<unsigned, std::string>> Entries(const TLayers& layers)
{
    std::vector<std::pair<unsigned, std::string>> out;
    for (const auto& entry : layers) {
        std::string name;
        for (const char16_t* p = entry.second.GetString(); p && *p; ++p)
            name += char(*p);
        out.emplace_back(entry.first, name);
    }
    return out;
}

// An object that answers the selection test as told and notes the envelope it was asked with.
struct PickObject : IGraphicObject {
    PickObject(long id, bool sel, bool hide = false) : IGraphicObject(id), selected(sel), hidden(hide) {}
    // Const, as the interface asks, so the notes go into mutable members. The length of asked also
    // counts the calls, which is how the tests see that a search stopped early or passed an object
    // over without asking it.
    bool IsSelected(Env e, C3DCameraView* v) const override
    {
        asked.push_back(e);
        view = v;
        return selected;
    }
    bool IsHidden() const override { return hidden; }
    // Remembers one view at most: hiding in a second view replaces the first, and unhiding clears
    // the note whichever view is given.
    void HideObjectFromView(C3DCameraView* v, bool hide) override { hiddenIn = hide ? v : nullptr; }
    // The null check matters because hiddenIn starts as null; without it a null view would compare
    // equal and a node that was never hidden would count as hidden.
    bool IsObjectFromViewHidden(C3DCameraView* v) const override { return v && v == hiddenIn; }
    bool selected, hidden;
    C3DCameraView* hiddenIn = nullptr;
    mutable std::vector<Env> asked;
    mutable C3DCameraView* view = nullptr;
};
// An object that keeps the default selection test.
struct PlainObject : IGraphicObject {
    using IGraphicObject::IGraphicObject;
};

// Four distinct addresses to compare by identity; their contents play no part. Labels default to
// element 0 and groups to element 1, while the group walk gives 2 and 3 to children so that parent
// and child can be told apart in the visits.
dp::ITileObject g_objects[4];

// A label whose hit test is scripted; its icon and text rectangle are the selectable label's.
struct PickLabel : ISelectableLabel {
    explicit PickLabel(bool sel = true) : selected(sel) {}
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsSelectable() const override { return selectable; }
    dp::ITileObject* GetTileObject() override { return object; }
    // Keeps the boxes and factor of the last call alone, overwriting earlier ones. The factor
    // starts at -1, a value the tests rule out by requiring a positive one, so a label that was
    // not asked cannot pass for one that was.
    bool IsSelected(Env s, Env w, float f) override
    {
        screen = s, world = w, factor = f;
        return selected;
    }
    bool selected;
    bool selectable = true;
    dp::ITileObject* object = &g_objects[0];
    Env screen, world;
    float factor = -1;
};
// Unlike PickLabel, a group carries its own source and param. The ids reported for a group pick
// are therefore these values, whereas those of a visible label are looked up through its layer.
struct PickGroup : IGroupLabel {
    PickGroup(bool sel, int src, int par) : selected(sel), source(src), param(par) {}
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    bool IsSelectable() const override { return true; }
    dp::ITileObject* GetTileObject() override { return object; }
    bool IsSelected(Env, Env, float) override { return selected; }
    bool IsExpired() const override { return false; }
    int GetDataProviderID() override { return source; }
    int GetDataParamId() override { return param; }
    bool selected;
    int source, param;
    dp::ITileObject* object = &g_objects[1];
};

// A provider tile that notes the boxes and values it is asked with.
struct PickTile : qortest::RecordingTile {
    using RecordingTile::RecordingTile;
    // Answers with the scripted distance whatever the box. Boxes from this query and from
    // IsLayerSelected go into the same asked list, so a test that uses both on one tile has to
    // tell them apart by order.
    double GetDistanceToNearestObject(Env e) override
    {
        asked.push_back(e);
        return m_Distance;
    }
    bool IsLayerSelected(Env e, uint32 value) override
    {
        asked.push_back(e);
        values.push_back(value);
        return m_bSelected;
    }
    std::vector<Env> asked;
    std::vector<uint32> values;
};
// Creates PickTile objects for its layer, so a test can script what a tile answers and read back
// what it was asked. AddLayer keeps one of these for each layer that is given a source.
struct PickProvider : qortest::StashProvider {
    static pz::shared_ptr<PickProvider> Make(dp::TSourceId source, dp::TParamId param)
    {
        pz::shared_ptr<PickProvider> made = pz::make_shared<PickProvider>();
        made->Init(source, param);
        return made;
    }
    // Tile() downcasts without a check, which holds because this is where the provider's tiles are
    // made and it makes nothing but PickTile.
    dp::TTilePtr CreateTile(dp::TTileId id) override { return dp::TTilePtr(pz::make_shared<PickTile>(id)); }
    // The west level-0 tile, loaded.
    PickTile& Tile()
    {
        // Loads on the first call and hands out the same tile afterwards, so distances scripted
        // earlier and boxes recorded by a query are still there on later calls.
        if (!tile) {
            tile = LoadTile(0x80, nullptr, nullptr).first;
            // The tile is waited for here so that a query made right after Tile() finds it loaded
            // and asks it, rather than depending on load timing.
            tile->WaitForLoad();
        }
        return static_cast<PickTile&>(*tile);
    }
    dp::TTilePtr tile;
};

// A layer that can be selectable, keep labels, and counts its label-property resets.
struct PickLayer : qortest::TileLayer {
    bool IsSelectable() const override { return selectable; }
    int GetLayerType() const override { return type; }
    void CleanCachedLabelsProperties() override { ++cleaned; }
    bool selectable = false;
    int type = 0;
    int cleaned = 0;
};

// What marks a layer as one that keeps labels.
struct NullCollector : ILabelCollector {
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*,
                              pz::shared_ptr<dp::ITile>&, IRenderLayer*, bool) override
    {
    }
};

// A component that counts its GPU releases.
struct ReleasingComponent : qortest::BareComponent {
    ReleasingComponent() : BareComponent(nullptr, Env()) {}
    // Notes the flag and leaves m_bUploaded alone. When the buildings test finds that flag
    // cleared, the clearing was done by the caller of Release and not by this fake.
    void Release(bool gpu) override { releases.push_back(gpu); }
    std::vector<bool> releases;
};

// Adds a way to lower the redraw flag, so that a test can tell a redraw raised by the call it
// checks from one raised while the view was being set up.
class PickView : public SceneView {
public:
    using SceneView::SceneView;
    void ClearRedraw() { m_bRedraw = false; }
};

class SceneViewSelection : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        clock.reset(new qortest::ScopedFakeCameraClock());
        scene.reset(new qortest::OpenScene());
    }
    void TearDown() override
    {
        // Reset has to run first because it reaches the labeller, the per-view state and the
        // layers through the view and camera. It leaves a fresh empty scene behind, which the next
        // line drops before the clock and the platform go.
        Reset();
        scene.reset();
        clock.reset();
        qortest::PlatformTest::TearDown();
    }
    // Drops the view, its camera and the scene for a new empty scene.
    void Reset()
    {
        // Tests may call Reset before their first MakeView, when there is no view yet. With a
        // view, the lists are emptied while it is still alive; the visible list holds plain
        // pointers to the records deleted further down.
        if (view && view->GetLabeller()) {
            view->GetLabeller()->GetVisibleLabels().clear();
            view->GetLabeller()->GetCountryLabels().clear();
            view->GetLabeller()->GetGroups().clear();
        }
        // State() needs both the view and the camera, so this step must come before either is
        // released. Clearing the visible layers here also comes before the style lists, which the
        // layers refer to by plain pointer.
        if (CSphereDataCameraSpecific* state = State()) {
            state->GetCuller()->GetVisTiles().clear();
            state->GetLayerFactory()->GetVisibleLayers()->clear();
        }
        // The fixture allocated these records with new and owns them. They may go only now that
        // the visible label list no longer points at them.
        for (TComponentLabels* r : records)
            delete r;
        records.clear();
        view.reset();
        camera = pz::shared_ptr<Camera>();
        providers.clear();
        components.clear();
        // The lists hold plain pointers into styles, so they are dropped before the containers
        // themselves.
        styleLists.clear();
        styles.clear();
        scene.reset(new qortest::OpenScene());
        renderer.shaders.Forget();
    }
    // A 1280 x 720 view at the pixel ratio and DPI, its camera 1000 km over (lon, lat) looking
    // straight down; over the scene's globe unless told otherwise.
    void MakeView(double ratio, bool globe = true, int dpi = 160, V2 over = V2(0, 0), double meters = 1000000)
    {
        // Without this call the scene has no globe: the camera's GetSphere() is null, State()
        // returns null and Layers() must not be used.
        if (globe)
            scene->Init();
        pz::shared_ptr<ICamera> c = scene->CreateCamera(V3(1.5, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
        // Shares ownership with the interface pointer while pointing at the Camera inside it, so
        // the fixture can call Camera's own methods without a second, independent owner count.
        camera = pz::shared_ptr<Camera>(c, dynamic_cast<Camera*>(c.get()));
        V3 p = CameraUtils::LonLatDegToXYZUnitVec(over);
        // The globe's surface is at length 1, so the height is added as a fraction of the radius:
        // 1000 km gives 1 + 1000000 / 6371000, about 1.157, and 500 km about 1.078.
        p.SetLength(1 + meters / 6371000.0);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 0, 0, false));
        view.reset(new PickView(1, 0, 0, 1280, 720, scene.get(), &renderer, nullptr, dpi, ratio, nullptr, false));
        view->Init(&renderer, nullptr, camera, dpi);
        // Has to follow the position and attitude calls, since it works the camera view out from
        // them. A test that turns the camera later must call it again, as the horizon test does.
        ASSERT_TRUE(view->GetCameraView()->ComputeCamera());
        ASSERT_EQ(camera->GetSphere() != nullptr, globe);
        if (globe) {
            ASSERT_NE(State(), nullptr);
            // A frame sets it from the camera; a fraction shows where a query truncates.
            State()->SetScreenToWorldFactor(kFactor);
        }
        // Comes last so that redraws raised while setting up do not count; a raised flag after
        // this point is the work of the test's own calls.
        view->ClearRedraw();
    }
    // Finds the per-view state through the globe and this view's camera view. Null means that the
    // camera, the globe or the view is not there, and Reset and AddLayer rely on that answer.
    CSphereDataCameraSpecific* State()
    {
        CSphere* globe = camera ? camera->GetSphere() : nullptr;
        return globe && view ? globe->GetSphereDataCameraSpecific(view->GetCameraView().get()) : nullptr;
    }
    // Dereferences State() unchecked, so it may be used only after MakeView with a globe.
    pz::vector<pz::shared_ptr<IRenderLayer>>& Layers() { return *State()->GetLayerFactory()->GetVisibleLayers(); }
    NCLabeller& Labeller() { return *view->GetLabeller(); }
    // Returns the second of the two factors, world units per screen pixel. Expected boxes are
    // computed from this value instead of a literal, so they follow the same factor the view's
    // queries report.
    float F()
    {
        float a = 0, b = 0;
        EXPECT_TRUE(view->GetWorldToScreenAndScreenToWorldFactorsForObject(a, b, 0));
        return b;
    }
    // A style container with style id, name and value 54.
    IStyleContainer* Style(unsigned id, const char* name, unsigned value54 = 0)
    {
        // The fixture keeps the container alive because layers and style lists refer to it by
        // plain pointer. Its index in styles is the order of creation, which the link width test
        // uses to find its two styles again.
        styles.push_back(pz::make_shared<CStyleContainer>());
        CStyleContainer& s = *styles.back();
        s.InsertKeyValue(1, id);
        const pz::StringW n(name);
        s.InsertKeyValue(40, &n);
        s.InsertKeyValue(54, value54);
        return styles.back().get();
    }
    // A layer with the style containers given (none: no style list), over a provider of (source,
    // param) when source is not negative, in the visible list.
    pz::shared_ptr<PickLayer> AddLayer(std::vector<IStyleContainer*> list, int source = -1, int param = 0,
                                       long id = 0)
    {
        pz::shared_ptr<PickLayer> layer = pz::make_shared<PickLayer>();
        // An empty list leaves m_pStyles as the layer was built, which is how tests get a layer
        // without style containers; it is not the same as a list of length zero.
        if (!list.empty()) {
            // Each list is allocated on its own so that its address stays fixed while styleLists
            // grows; the layer stores that address.
            styleLists.emplace_back(new pz::vector<IStyleContainer*>());
            for (IStyleContainer* s : list)
                styleLists.back()->push_back(s);
            layer->m_pStyles = styleLists.back().get();
        }
        // A negative source leaves the layer without a stash, which the id lookup treats
        // differently from a stash that has no provider. The providers vector grows only here, so
        // its indices count layers with a provider, not all layers.
        if (source >= 0) {
            pz::shared_ptr<qortest::TileStash> stash = pz::make_shared<qortest::TileStash>();
            providers.push_back(PickProvider::Make(dp::TSourceId(source), dp::TParamId(param)));
            stash->provider = providers.back();
            layer->m_pStash = stash;
        }
        layer->m_creationIndex = id;
        // Without a globe there is no visible list to join, and the layer is just returned.
        if (State())
            Layers().push_back(layer);
        return layer;
    }
    // A visible label of a component of the layer (owned by the fixture); the component is held
    // by the fixture while keep is set.
    template <class L = PickLabel> L* AddVisible(IRenderLayer* layer, bool keep = true, bool sel = true)
    {
        pz::shared_ptr<IGraphicComponent> component = pz::make_shared<qortest::BareComponent>(nullptr, Env());
        component->m_pLayer = layer;
        // With keep false, the local pointer is the fixture's last hold on the component, so the
        // component goes when this function returns. Its label stays listed, which gives the case
        // of a label that lost its component.
        if (keep)
            components.push_back(component);
        records.push_back(new TComponentLabels(component));
        L* label = new L(sel);
        // Rank 1 stands for a label that was drawn; tests set it to 0 to get one that was not.
        label->m_placementRank = 1;
        records.back()->m_labels.push_back(label);
        // The pair ties the label to its record, and through the record to the component and its
        // layer. That path is how the view can tell which layer a visible label belongs to and
        // which ids to report.
        Labeller().GetVisibleLabels().push_back(NCLabeller::TLabelPair(label, records.back()));
        return label;
    }
    PickLabel* AddCountry(bool sel = true)
    {
        pz::shared_ptr<PickLabel> label = pz::make_shared<PickLabel>(sel);
        label->m_placementRank = 1;
        // The labeller's list shares ownership of the label, so the plain pointer returned here is
        // good only until that list is cleared. The same goes for AddGroup.
        Labeller().GetCountryLabels().push_back(label);
        return label.get();
    }
    PickGroup* AddGroup(bool sel, int source = 6, int param = 3)
    {
        pz::shared_ptr<PickGroup> group = pz::make_shared<PickGroup>(sel, source, param);
        Labeller().GetGroups().push_back(group);
        return group.get();
    }
    // What GetSelectedLabel reported: (label, source, param) per call.
    std::vector<std::tuple<ILabelItem*, unsigned, unsigned>> Pick(Env world, Env screen)
    {
        // Records the callback's calls instead of returning one label, so that an empty result
        // means no call was made and a second call would show up as an extra entry. Note the order
        // of arguments: the world box comes first.
        std::vector<std::tuple<ILabelItem*, unsigned, unsigned>> calls;
        auto note = [&calls](ILabelItem* l, unsigned s, unsigned p) { calls.emplace_back(l, s, p); };
        view->GetSelectedLabel(world, screen, pz::function<void, ILabelItem*, unsigned int, unsigned int>(note));
        return calls;
    }

    qortest::ScopedFakeLabeller labeller;
    qortest::RecordingGL gl;
    qortest::GlobeRenderRecorder renderer;
    // Held by pointer, like the scene, so that it can be made after the base SetUp has run and
    // dropped before the base TearDown.
    std::unique_ptr<qortest::ScopedFakeCameraClock> clock;
    std::unique_ptr<qortest::OpenScene> scene;
    pz::shared_ptr<Camera> camera;
    std::unique_ptr<PickView> view;
    std::vector<pz::shared_ptr<CStyleContainer>> styles;
    std::vector<std::unique_ptr<pz::vector<IStyleContainer*>>> styleLists;
    std::vector<pz::shared_ptr<PickProvider>> providers;
    std::vector<pz::shared_ptr<IGraphicComponent>> components;
    // Plain owning pointers, deleted in Reset once the visible label list has been emptied.
    std::vector<TComponentLabels*> records;
};

using Calls = std::vector<std::tuple<ILabelItem*, unsigned, unsigned>>;

// --- objects ---

TEST_F(SceneViewSelection, ObjectsAreAskedLastToFirstWithTheEnvelopeTimesThePixelRatio)
{
    // Scene objects are picked without a globe, so none is made. The ratio of 1.5 with odd
    // coordinates makes the scaling produce halves.
    MakeView(1.5, false);
    auto first = pz::make_shared<PickObject>(1, true);
    auto second = pz::make_shared<PickObject>(2, true);
    auto plain = pz::make_shared<PlainObject>(3);
    auto hidden = pz::make_shared<PickObject>(4, true, true);
    for (pz::shared_ptr<IGraphicObject> o : {pz::shared_ptr<IGraphicObject>(first), pz::shared_ptr<IGraphicObject>(second),
                                             pz::shared_ptr<IGraphicObject>(plain), pz::shared_ptr<IGraphicObject>(hidden)})
        scene->InsertSceneElement(o);
    // Of two overlapping selected objects the later wins; the plain and the hidden one never do.
    EXPECT_EQ(view->GetSelectedObject(E(10, 21, 30, 41)).get(), second.get());
    ASSERT_EQ(second->asked.size(), 1u);
    // 21 * 1.5 = 31.5 and 41 * 1.5 = 61.5 come out as 31 and 61: the scaled edges are truncated,
    // not rounded.
    EXPECT_EQ(Text(second->asked[0]), "15,31,45,61");
    EXPECT_EQ(second->view, view->GetCameraView().get());
    // The search ends at the first hit from the back, so the earlier object is not consulted
    // although it would have said yes.
    EXPECT_TRUE(first->asked.empty());
    // This object was inserted last and is reached first, yet it is passed over on IsHidden alone,
    // before any hit test.
    EXPECT_TRUE(hidden->asked.empty());
    second->selected = false;
    EXPECT_EQ(view->GetSelectedObject(E(10, 21, 30, 41)).get(), first.get());
    first->selected = false;
    EXPECT_FALSE(view->GetSelectedObject(E(10, 21, 30, 41)));
}

// The answer is a reference of the caller's own: it outlives the object's removal from the scene,
// and the next pick sees the list as it is then.
TEST_F(SceneViewSelection, ThePickedObjectOutlivesItsRemovalAndTheNextPickSeesTheListAsItIs)
{
    MakeView(1.0, false);
    pz::shared_ptr<IGraphicObject> under = pz::make_shared<PickObject>(1, true);
    pz::shared_ptr<IGraphicObject> top = pz::make_shared<PickObject>(2, true);
    scene->InsertSceneElement(under);
    scene->InsertSceneElement(top);
    pz::shared_ptr<IGraphicObject> picked = view->GetSelectedObject(E(1, 1, 2, 2));
    ASSERT_EQ(picked.get(), top.get());
    // Taken before the test lets go of its own reference, so that the object can be inspected
    // later without adding an owner.
    PickObject* raw = static_cast<PickObject*>(top.get());
    top = pz::shared_ptr<IGraphicObject>();
    EXPECT_EQ(scene->RemoveObject(2), 0);
    // The test gave up its pointer and the scene its entry, so the one remaining owner is the
    // answer of the pick.
    EXPECT_EQ(picked.use_count(), 1);
    EXPECT_EQ(raw->asked.size(), 1u); // still alive and readable through the answer
    // The object under it answers the next pick, from the list as it is now.
    EXPECT_EQ(view->GetSelectedObject(E(1, 1, 2, 2)).get(), under.get());
}

TEST_F(SceneViewSelection, HidingFromTheViewGoesToTheNodeWithTheViewsCameraView)
{
    MakeView(1.0, false);
    // The node is not inserted into the scene: hiding works on the node passed in and needs no
    // lookup.
    PickObject node(1, false);
    view->HideObjectFromView(&node, true);
    EXPECT_EQ(node.hiddenIn, view->GetCameraView().get());
    EXPECT_TRUE(view->IsObjectFromViewHidden(&node));
    view->HideObjectFromView(&node, false);
    EXPECT_FALSE(view->IsObjectFromViewHidden(&node));
    PlainObject plain(2);
    EXPECT_FALSE(view->IsObjectFromViewHidden(&plain));
}

// --- labels ---

TEST_F(SceneViewSelection, LabelSearchPrefersGroupThenVisibleThenCountryAndCallsOnce)
{
    struct Case {
        bool group, visible, country;
        int expected; // 0 group, 1 visible, 2 country, -1 none
    };
    // In the rows a group hit wins with or without a visible hit, and the country label answers
    // only when both others refuse.
    const Case cases[] = {{true, true, true, 0}, {false, true, true, 1}, {false, false, true, 2},
                          {false, false, false, -1}, {true, false, true, 0}};
    MakeView(2.0);
    pz::shared_ptr<PickLayer> layer = AddLayer({Style(5, "poi")}, 6, 2);
    for (const Case& c : cases) {
        // The helpers append, so the lists are emptied for each row; otherwise a label from an
        // earlier row could answer. The layer and its provider stay, since the visible label's ids
        // come from them.
        Labeller().GetGroups().clear();
        Labeller().GetVisibleLabels().clear();
        Labeller().GetCountryLabels().clear();
        PickGroup* group = AddGroup(c.group, 9, 4);
        PickLabel* visible = AddVisible(layer.get(), true, c.visible);
        PickLabel* country = AddCountry(c.country);
        const Calls got = Pick(E(100, 200, 300, 400), E(10, 20, 30, 40));
        // Each outcome carries ids from a different place: 9 and 4 from the group itself, 6 and 2
        // from the layer's provider, and 1 and 8, which no setup here supplies, for a country
        // label. Index 3 is the empty outcome that an expected value of -1 is mapped to.
        const Calls expected[] = {{{group, 9u, 4u}}, {{visible, 6u, 2u}}, {{country, 1u, 8u}}, {}};
        EXPECT_EQ(got, expected[c.expected < 0 ? 3 : c.expected]) << c.group << c.visible << c.country;
    }
}

TEST_F(SceneViewSelection, VisibleLabelsAreAskedWithTheScaledScreenBoxTheWorldBoxAndTheFactor)
{
    MakeView(1.5);
    PickLabel* label = AddVisible(AddLayer({Style(5, "poi")}, 6, 2).get());
    ASSERT_EQ(Pick(E(100, 200, 300, 400), E(10, 21, 30, 41)).size(), 1u);
    // The screen box is multiplied by the ratio and truncated, 31.5 becoming 31, while the world
    // box checked next arrives unchanged because it is already in engine units.
    EXPECT_EQ(Text(label->screen), "15,31,45,61");
    EXPECT_EQ(Text(label->world), "100,200,300,400");
    EXPECT_EQ(label->factor, F());
    EXPECT_GT(label->factor, 0.0f);
}

TEST_F(SceneViewSelection, VisibleLabelsThatWereNotDrawnOrAreNoCandidatesOrLostTheirComponentAreSkipped)
{
    MakeView(1.0);
    pz::shared_ptr<PickLayer> layer = AddLayer({Style(5, "poi")}, 6, 2);
    // Four labels that would all answer yes are each spoiled in one way and placed ahead of a good
    // one, so the search has to pass over every one of them to reach it. Empty boxes suffice
    // because the hit tests are scripted.
    AddVisible(layer.get())->m_placementRank = 0;
    AddVisible(layer.get())->selectable = false;
    AddVisible(layer.get())->object = nullptr;
    AddVisible(layer.get(), false); // its component is gone
    PickLabel* drawn = AddVisible(layer.get());
    EXPECT_EQ(Pick(Env(), Env()), (Calls{{drawn, 6u, 2u}}));
    // A country label needs to have been drawn; a group label does not.
    Labeller().GetVisibleLabels().clear();
    AddCountry()->m_placementRank = 0;
    EXPECT_EQ(Pick(Env(), Env()), Calls{});
    // The same rank of 0 that rules out the country label does not stop the group from being
    // reported, with its own default ids 6 and 3.
    PickGroup* group = AddGroup(true);
    group->m_placementRank = 0;
    EXPECT_EQ(Pick(Env(), Env()), (Calls{{group, 6u, 3u}}));
}

TEST_F(SceneViewSelection, VisibleLabelIdsComeFromItsLayersProvider)
{
    MakeView(1.0);
    pz::shared_ptr<PickLayer> noStash = AddLayer({Style(5, "a")});
    pz::shared_ptr<PickLayer> noProvider = AddLayer({Style(6, "b")});
    noProvider->m_pStash = pz::make_shared<qortest::TileStash>();
    pz::shared_ptr<PickLayer> withProvider = AddLayer({Style(7, "c")}, 12, 34);
    // Three degrees of missing data: no stash gives all bits set for both ids, a stash without a
    // provider gives zeros, and a provider gives its own source and param. In each case the label
    // is still reported.
    const struct {
        IRenderLayer* layer;
        unsigned source, param;
    } cases[] = {{noStash.get(), 0xFFFFFFFFu, 0xFFFFFFFFu}, {noProvider.get(), 0, 0}, {withProvider.get(), 12, 34}};
    for (const auto& c : cases) {
        Labeller().GetVisibleLabels().clear();
        PickLabel* label = AddVisible(c.layer);
        EXPECT_EQ(Pick(Env(), Env()), (Calls{{label, c.source, c.param}})) << c.source;
    }
}

TEST_F(SceneViewSelection, HighlightSearchesCountryThenVisibleCandidatesOnly)
{
    MakeView(1.0);
    pz::shared_ptr<PickLayer> layer = AddLayer({Style(5, "poi")}, 6, 2);
    PickLabel* country = AddCountry();
    PickLabel* visible = AddVisible(layer.get());
    PickLabel* notCandidate = AddVisible(layer.get());
    notCandidate->selectable = false;
    PickGroup* group = AddGroup(true);
    // Belongs to none of the labeller's lists. It stays unlit because the view looks the label up
    // first and does not write to the pointer it was handed.
    PickLabel stranger;
    view->HighlightLabel(country, true);
    view->HighlightLabel(visible, true);
    view->HighlightLabel(notCandidate, true);
    view->HighlightLabel(group, true);
    view->HighlightLabel(&stranger, true);
    EXPECT_EQ(country->m_highlighted, 1);
    EXPECT_EQ(visible->m_highlighted, 1);
    EXPECT_EQ(notCandidate->m_highlighted, 0);
    EXPECT_EQ(group->m_highlighted, 0);
    EXPECT_EQ(stranger.m_highlighted, 0);
    // Switching one label off leaves the other lit: highlighting is kept per label and is not a
    // single selection that moves.
    view->HighlightLabel(visible, false);
    EXPECT_EQ(visible->m_highlighted, 0);
    EXPECT_EQ(country->m_highlighted, 1);
}

TEST_F(SceneViewSelection, GroupWalkVisitsChildrenWithTileObjectsAndStopsOnTheFirstFalse)
{
    MakeView(1.0);
    // A group without a tile object is skipped along with its children, so this one adds no visit
    // even though its child has an object.
    PickGroup* headless = AddGroup(true, 1, 1);
    headless->object = nullptr;
    headless->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
    PickGroup* group = AddGroup(true, 7, 9);
    for (int i = 0; i < 3; ++i) {
        group->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
        // With i = 0, 1, 2 the children get element 2, no object and element 3 (2 + 2 / 2), so the
        // middle child must be passed over without ending the walk.
        static_cast<PickGroup&>(*group->GetChilds().back()).object = i == 1 ? nullptr : &g_objects[2 + i / 2];
    }
    PickGroup* later = AddGroup(true, 8, 8);
    later->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
    std::vector<std::tuple<const dp::ITileObject*, const dp::ITileObject*, unsigned, unsigned>> visits;
    bool answer = true;
    auto visit = [&](const dp::ITileObject* a, const dp::ITileObject* b, unsigned s, unsigned p) {
        visits.emplace_back(a, b, s, p);
        return answer;
    };
    using Fn = pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int>;
    view->ParseGroupLabelItems(Fn(visit));
    using Visits = decltype(visits);
    // Each visit names the group's object, the child's object and the group's ids. The last child
    // keeps PickGroup's default object, so both addresses are element 1 there.
    EXPECT_EQ(visits, (Visits{{&g_objects[1], &g_objects[2], 7u, 9u}, {&g_objects[1], &g_objects[3], 7u, 9u},
                              {&g_objects[1], &g_objects[1], 8u, 8u}}));
    visits.clear();
    answer = false;
    view->ParseGroupLabelItems(Fn(visit));
    // A false answer ends the whole walk, not just the current group: neither the third child nor
    // the later group is visited.
    EXPECT_EQ(visits, (Visits{{&g_objects[1], &g_objects[2], 7u, 9u}}));
}

TEST_F(SceneViewSelection, GroupWalkGoesOnOverTheLabelsItStartedWithWhenTheVisitorEmptiesTheLists)
{
    MakeView(1.0);
    PickGroup* first = AddGroup(true, 7, 9);
    first->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
    first->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
    AddGroup(true, 8, 8)->AddChildren(pz::make_shared<PickGroup>(true, 0, 0));
    // The labeller's clean-up, as a visitor may ask for it: the groups go, and the children of
    // the group being walked.
    std::vector<unsigned> sources;
    auto visit = [&](const dp::ITileObject*, const dp::ITileObject*, unsigned s, unsigned) {
        sources.push_back(s);
        // Only the first visit finds groups in the list. It strips the children of the group being
        // walked before clearing the list, because front() could not be reached afterwards; later
        // visits skip the step.
        if (!Labeller().GetGroups().empty())
            Labeller().GetGroups().front()->RemoveChildrens();
        Labeller().GetGroups().clear();
        return true;
    };
    view->ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int>(visit));
    // Both children of the first group and the child of the second are still visited, so the walk
    // must hold its own references to the groups and children and not read the live lists.
    EXPECT_EQ(sources, (std::vector<unsigned>{7, 7, 8}));
}

TEST_F(SceneViewSelection, CleanLabelsEmptiesTheListAndEveryLayersLabelPropertiesAndRedraws)
{
    MakeView(1.0);
    pz::shared_ptr<PickLayer> a = AddLayer({}), b = AddLayer({});
    // Drops the calls recorded while the view was set up, so the exact comparison below covers
    // CleanLabels alone.
    labeller.calls.clear();
    view->CleanLabels();
    EXPECT_EQ(labeller.calls, (std::vector<std::string>{"ClearLabelsList"}));
    EXPECT_EQ(a->cleaned, 1);
    EXPECT_EQ(b->cleaned, 1);
    EXPECT_TRUE(view->IsRedrawRaised());
}

TEST_F(SceneViewSelection, WithoutAGlobeQueriesAnswerEmptyAndSwitchesStillRedraw)
{
    MakeView(1.0, false);
    TLayers layers;
    // Filled beforehand to show that without a globe the query leaves the caller's list as it was,
    // neither clearing it nor adding to it.
    layers.push_back(pz::pair<unsigned int, pz::StringW>(3, pz::StringW("kept")));
    view->GetSelectedMapLayersID(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, 0), layers);
    EXPECT_EQ(Entries(layers), (std::vector<std::pair<unsigned, std::string>>{{3, "kept"}}));
    EXPECT_EQ(view->GetSelectedLayer(pz::Vec2<float>(1, 2)), -1);
    pz::map<unsigned long, TMapLinkCurrentWidths> widths;
    view->GetAdjustedLinkWidths(widths);
    EXPECT_TRUE(widths.empty());
    TSymbolProperties symbol;
    EXPECT_FALSE(view->GetLayerSymbolProperties(nullptr, symbol, 10));
    EXPECT_TRUE(view->GetVisibleTilesList().empty());
    EXPECT_EQ(Text(view->GetVisibleTilesEnvelope()), "0,0,0,0");
    // This query also leaves its output untouched, unlike the tiles envelope above, which comes
    // back as zeros. A caller therefore has to set the rectangle before asking.
    Env out = E(1, 2, 3, 4);
    view->GetVisibleObjectRectangleInScreen(out);
    EXPECT_EQ(Text(out), "1,2,3,4");
    view->CleanLabels();
    EXPECT_TRUE(view->IsRedrawRaised());
    // The flag is lowered in between so that the buildings switch has to raise it by itself.
    view->ClearRedraw();
    view->Set2DBuildings(true);
    EXPECT_TRUE(view->IsRedrawRaised());
}

// --- layers under a point ---

TEST_F(SceneViewSelection, MapLayersAtDpi160AskTheProvidersWith65PixelsAndReverseEntriesFromBeforeTheCallToo)
{
    MakeView(2.0);
    pz::shared_ptr<PickLayer> roads = AddLayer({Style(11, "roads", 3), Style(12, "paths", 4)}, 1, 1);
    AddLayer({}, 1, 2); // no style list: never asked
    pz::shared_ptr<PickLayer> areas = AddLayer({Style(13, "areas", 5)}, 1, 3);
    PickTile& roadTile = providers[0]->Tile();
    PickTile& areaTile = providers[2]->Tile();
    roadTile.m_bSelected = true;
    areaTile.m_bSelected = true;
    const Env tile = roadTile.GetTileEnvelope();
    // The middle of the loaded tile, so that the query box falls on that tile and it is the one
    // asked.
    const pz::Vec2<int> p((tile.left + tile.right) / 2, (tile.top + tile.bottom) / 2);
    TLayers out;
    out.push_back(pz::pair<unsigned int, pz::StringW>(1, pz::StringW("before")));
    view->GetSelectedMapLayersID(p, pz::Vec2<int>(500, 300), out);
    // Entries are appended in drawing order, style by style, and then the whole list is reversed:
    // before, roads, paths, areas becomes areas, paths, roads, before. A caller that passes a
    // filled list gets its own entries moved to the end.
    EXPECT_EQ(Entries(out), (std::vector<std::pair<unsigned, std::string>>{
                                {13, "areas"}, {12, "paths"}, {11, "roads"}, {1, "before"}}));
    // The reach is truncated to whole units: with a factor of 41.3, 65 pixels make 2684.5 units
    // and the box extends 2684 to each side.
    const int reach = int(65.0f * F());
    ASSERT_EQ(roadTile.asked.size(), 2u);
    EXPECT_EQ(Text(roadTile.asked[0]), Text(E(p.x - reach, p.y - reach, p.x + reach, p.y + reach)));
    // One layer asks its provider once per style container, with that container's value 54, which
    // is why this tile recorded two boxes.
    EXPECT_EQ(roadTile.values, (std::vector<uint32>{3, 4}));
    // The layer without styles owns the provider at index 1; no tile was created there, so it was
    // dropped before its provider was consulted.
    EXPECT_EQ(providers[1]->m_nCreated, 0);
}

TEST_F(SceneViewSelection, LabelLayerScreenBoxIsThePointPlusMinus32UnscaledByThePixelRatio)
{
    // Screen point (500, 300): at DPI 160 the screen box is 468..532 x 268..332 whatever the ratio.
    struct Case {
        const char* name;
        int dx;          // the label position's offset from the box's world edge, in engine units
        Env text;        // the label's text rectangle
        bool expected;
    };
    MakeView(2.0);
    const float f = F();
    const int reach = int(65.0f * f);
    const int iconSize = 10;
    // Half the icon's size in world units, truncated before halving: with a factor of 41.3, 10
    // pixels give 413 units and then 206.
    const int half = int(float(iconSize) * f) >> 1;
    const Env away = E(0, 0, 5, 5);
    // Icon and text are two separate ways to match, so each text row moves the icon one unit out
    // of reach. Touching edges count: 532 meets the box's right edge and 533 misses, and a bottom
    // of 267 ends one short of the top at 268.
    const Case cases[] = {
        {"icon touches the world box", reach + half, away, true},
        {"icon just outside", reach + half + 1, away, false},
        {"text touches the screen box", reach + half + 1, E(532, 332, 600, 400), true},
        {"text just outside", reach + half + 1, E(533, 300, 600, 400), false},
        {"text above", reach + half + 1, E(470, 200, 480, 267), false},
    };
    IStyleContainer* own = Style(21, "symbols");
    pz::shared_ptr<PickLayer> layer = AddLayer({own});
    // Having a collector sends the query to the labels of this layer; it has no provider that
    // could be asked instead.
    layer->m_pLabelCollector = pz::shared_ptr<ILabelCollector>(pz::make_shared<NullCollector>());
    for (const Case& c : cases) {
        Labeller().GetVisibleLabels().clear();
        PickLabel* label = AddVisible(layer.get());
        // Only x is varied and y equals the query point's, so the icon rows turn on the horizontal
        // distance alone.
        label->m_position = pz::Vec2<int>(1000 + c.dx, 2000);
        label->m_iconSize = iconSize;
        label->m_textRect = c.text;
        TLayers out;
        view->GetSelectedMapLayersID(pz::Vec2<int>(1000, 2000), pz::Vec2<int>(500, 300), out);
        EXPECT_EQ(Entries(out).size(), c.expected ? 1u : 0u) << c.name;
    }
}

TEST_F(SceneViewSelection, LabelLayerTakesTheFirstMatchingLabelOfItsOwnStyleAndThenOneCountryLabel)
{
    MakeView(1.0);
    IStyleContainer* own = Style(21, "symbols");
    pz::shared_ptr<PickLayer> layer = AddLayer({Style(0, "unnamed"), own});
    layer->m_pLabelCollector = pz::shared_ptr<ILabelCollector>(pz::make_shared<NullCollector>());
    // The labels' layers: one of another style, one without style containers, one like the
    // given layer's style id (its first non-zero one).
    pz::shared_ptr<PickLayer> other = AddLayer({Style(22, "other")});
    pz::shared_ptr<PickLayer> bare = AddLayer({});
    pz::shared_ptr<PickLayer> same = AddLayer({Style(21, "same")});
    // The other layers leave the walked list but stay alive through the local pointers, which
    // their labels' components still refer to.
    Layers().resize(1); // only the label layer is walked
    const Env inside = E(490, 290, 510, 310);
    const auto add = [&](IRenderLayer* l) {
        PickLabel* label = AddVisible(l);
        label->m_textRect = inside;
        return label;
    };
    add(other.get());
    add(bare.get());
    add(same.get())->m_placementRank = 0;
    add(same.get())->selectable = false;
    add(same.get());
    add(same.get()); // a second match is not taken
    using Out = std::vector<std::pair<unsigned, std::string>>;
    TLayers out;
    view->GetSelectedMapLayersID(pz::Vec2<int>(0, 0), pz::Vec2<int>(500, 300), out);
    // The entry takes its name from the matching label's own layer, "same", and not from the layer
    // that was walked, whose container with id 21 is called "symbols".
    EXPECT_EQ(Entries(out), (Out{{21, "same"}}));
    // Country labels: drawn and under the screen box, no selectable test; the given layer's first
    // style names them, whether or not a visible label matched.
    PickLabel* undrawn = AddCountry();
    undrawn->m_textRect = inside;
    undrawn->m_placementRank = 0;
    // Drawn, but its text lies outside the screen box, so the search must go on past it, as it
    // does past the undrawn one.
    AddCountry()->m_textRect = E(0, 0, 1, 1);
    PickLabel* country = AddCountry();
    country->m_textRect = inside;
    country->selectable = false;
    // A second country label that would match as well; the expected lists show that a single
    // country entry is added.
    AddCountry()->m_textRect = inside;
    // A matching visible label does not end the search before the country step.
    out.clear();
    // Called directly with an empty world box, so here it is the text rectangles that decide. The
    // output is appended to, which is why the list is cleared before each call.
    view->GetSelectedLabelLayerID(out, layer.get(), Env(), inside);
    EXPECT_EQ(Entries(out), (Out{{21, "same"}, {0, "unnamed"}}));
    Labeller().GetVisibleLabels().clear();
    out.clear();
    view->GetSelectedLabelLayerID(out, layer.get(), Env(), inside);
    EXPECT_EQ(Entries(out), (Out{{0, "unnamed"}}));
    // A given layer without style containers adds no country entry.
    out.clear();
    view->GetSelectedLabelLayerID(out, bare.get(), Env(), inside);
    EXPECT_TRUE(out.empty());
}

TEST_F(SceneViewSelection, SelectedLayerIsTheNearestSelectableOneTiesGoingToTheLaterLayer)
{
    MakeView(1.0);
    struct Case {
        double a, b, c;  // distances of three layers in drawing order; c's layer is not selectable
        int expected;    // low 32 bits of the winner's id
    };
    // The id does not fit in 32 bits. The query returns an int, so its answer is the low half, 7
    // here.
    pz::shared_ptr<PickLayer> a = AddLayer({}, 1, 3, 0x500000007L);
    pz::shared_ptr<PickLayer> b = AddLayer({}, 1, 5, 9);
    pz::shared_ptr<PickLayer> c = AddLayer({}, 1, 6, 11);
    a->selectable = b->selectable = true;
    // The largest finite double, standing for a tile with nothing near. A layer at this distance
    // does not win, so two of them give -1.
    const double none = 1.7976931348623157e308;
    // The third layer has the smallest distance in all rows and must still lose because it is not
    // selectable. With 3 against 3 the later layer, 9, wins, so an equal distance replaces the
    // best found so far.
    const Case cases[] = {{3, 4, 1, 7}, {4, 3, 1, 9}, {3, 3, 1, 9}, {none, none, 1, -1}, {none, 2, 1, 9}};
    for (const Case& k : cases) {
        providers[0]->Tile().m_Distance = k.a;
        providers[1]->Tile().m_Distance = k.b;
        providers[2]->Tile().m_Distance = k.c;
        EXPECT_EQ(view->GetSelectedLayer(pz::Vec2<float>(0, 0)), k.expected) << k.a << " " << k.b;
    }
    // The selectable test comes before the distance query, so this provider's tile was not asked
    // in any of the rounds.
    EXPECT_TRUE(providers[2]->Tile().asked.empty());
    a->selectable = b->selectable = false;
    EXPECT_EQ(view->GetSelectedLayer(pz::Vec2<float>(0, 0)), -1);
}

TEST_F(SceneViewSelection, SelectedLayerPointIsRoundedHalfAwayFromZero)
{
    MakeView(1.0);
    AddLayer({}, 1, 3)->selectable = true;
    // Loads the tile ahead of the query, so that the query has a loaded tile to ask and its box
    // gets recorded.
    providers[0]->Tile();
    // A longitude whose product in single precision is exactly -2.5 units, a latitude 1.5 units.
    float lon = -2.5f / 3200000.0f, lat = 1.5f / 3200000.0f;
    // The quotient may be off by a float step, so it is nudged one step at a time, towards zero
    // when the product is below -2.5 and away from zero otherwise, for at most eight steps.
    for (int i = 0; i < 8 && lon * 3200000.0f != -2.5f; ++i)
        lon = std::nextafter(lon, lon * 3200000.0f < -2.5f ? 0.0f : -1.0f);
    for (int i = 0; i < 8 && lat * 3200000.0f != 1.5f; ++i)
        lat = std::nextafter(lat, lat * 3200000.0f > 1.5f ? 0.0f : 1.0f);
    // The products must be exact halves; a value slightly to one side would round the same way
    // under other rules and the test would show nothing.
    ASSERT_EQ(lon * 3200000.0f, -2.5f);
    ASSERT_EQ(lat * 3200000.0f, 1.5f);
    view->GetSelectedLayer(pz::Vec2<float>(lon, lat));
    const int reach = int(65.0f * F());
    ASSERT_EQ(providers[0]->Tile().asked.size(), 1u);
    // -2.5 becomes -3 and 1.5 becomes 2. Truncation would give -2 and 1, and rounding halves
    // upward would give -2 for the longitude, so the pair singles out one rule.
    EXPECT_EQ(Text(providers[0]->Tile().asked[0]), Text(E(-3 - reach, 2 - reach, -3 + reach, 2 + reach)));
}

// --- presentation switches ---

TEST_F(SceneViewSelection, FlatBuildingsSetTheFlagAndRebuildOnlyTheBuildingsComponents)
{
    MakeView(1.0);
    CSphere* globe = camera->GetSphere();
    auto buildings = pz::make_shared<CLayerBuildings>(globe, &renderer, State(), nullptr, nullptr, nullptr);
    pz::shared_ptr<PickProvider> provider = PickProvider::Make(1, 4);
    buildings->m_pStash->SetDataProvider(provider);
    Layers().push_back(buildings);
    pz::shared_ptr<PickLayer> other = AddLayer({}, 1, 5);

    auto own = pz::make_shared<ReleasingComponent>();     // a buildings component with its own data
    auto fallback = pz::make_shared<ReleasingComponent>(); // one drawn through its parent
    auto parent = pz::make_shared<ReleasingComponent>();
    auto foreign = pz::make_shared<ReleasingComponent>();  // another layer's
    provider->Tile();
    own->m_tile = provider->tile;
    own->m_pLayer = fallback->m_pLayer = buildings.get();
    // This component has no tile of its own, so its parent's data is what gets drawn, and the
    // release must go to the parent and leave the component alone.
    fallback->m_parent = parent;
    // Shares its tile with the buildings component, so only the layer pointer tells them apart;
    // matching by tile would release it wrongly.
    foreign->m_tile = own->m_tile;
    foreign->m_pLayer = other.get();
    // All four start as uploaded, so a cleared flag afterwards marks exactly those that will be
    // built again.
    for (auto* c : {own.get(), fallback.get(), parent.get(), foreign.get()})
        c->m_bUploaded = true;
    auto tile = pz::make_shared<CTileRender>(globe, &renderer, State(), nullptr);
    tile->GetGraphicComponents().push_back(own);
    tile->GetGraphicComponents().push_back(fallback);
    tile->GetGraphicComponents().push_back(foreign);
    State()->GetCuller()->GetVisTiles().push_back(tile);

    view->Set2DBuildings(true);
    EXPECT_TRUE(buildings->IsFlat());
    EXPECT_EQ(own->releases, std::vector<bool>{true});
    EXPECT_EQ(parent->releases, std::vector<bool>{true});
    EXPECT_TRUE(fallback->releases.empty());
    EXPECT_TRUE(foreign->releases.empty());
    EXPECT_FALSE(own->m_bUploaded);
    EXPECT_FALSE(parent->m_bUploaded);
    EXPECT_TRUE(fallback->m_bUploaded);
    EXPECT_TRUE(foreign->m_bUploaded);
    EXPECT_TRUE(view->IsRedrawRaised());
    view->Set2DBuildings(false);
    EXPECT_FALSE(buildings->IsFlat());
    // The culler's list holds the tile beyond this test's locals, until Reset. Emptying it here
    // lets the components go together with the layers they point to.
    tile->GetGraphicComponents().clear();
}

TEST_F(SceneViewSelection, LinkWidthsHaveEighteenLevelsPerRoadStyle)
{
    MakeView(1.0);
    // Width 3 everywhere; the first style also a border of 1, the second none.
    const auto paint = [&](IStyleContainer* layer, bool border) {
        // Builds a property holding one value for all levels: the property stores the stops under
        // key 33, the stops store one stop at level 0, and the stop stores the value under key 8.
        auto constant = [](double v) {
            auto stop = pz::make_shared<CStyleContainer>();
            stop->InsertKeyValue(1, 0u);
            stop->InsertKeyValue(8, v);
            // The stops by zoom level: one at 0 holds for every level.
            auto stops = pz::make_shared<CStyleContainer>();
            pz::shared_ptr<IStyleContainer> l = stop;
            stops->InsertKeyValue(0, l);
            auto property = pz::make_shared<CStyleContainer>();
            pz::shared_ptr<IStyleContainer> t = stops;
            property->InsertKeyValue(33, t);
            return pz::shared_ptr<IStyleContainer>(property);
        };
        auto p = pz::make_shared<CStyleContainer>();
        pz::shared_ptr<IStyleContainer> w = constant(3);
        p->InsertKeyValue(29, w);
        if (border) {
            pz::shared_ptr<IStyleContainer> b = constant(1);
            p->InsertKeyValue(30, b);
        }
        pz::shared_ptr<IStyleContainer> q = p;
        // Attaches the properties to the style that was passed in, which is then returned so that
        // the call can sit inside AddLayer's list.
        static_cast<CStyleContainer*>(layer)->InsertKeyValue(20, q);
        return layer;
    };
    // A braced list is evaluated from left to right, so the bordered style is created first and is
    // styles[0], and the plain one is styles[1]. The lookup below depends on that order.
    pz::shared_ptr<PickLayer> roads = AddLayer({paint(Style(1, "a", 7), true), paint(Style(2, "b", 9), false)}, 1, 1);
    roads->type = 2;
    AddLayer({Style(3, "c", 11)}, 1, 1)->type = 0; // not a link layer
    AddLayer({Style(4, "d", 13)}, 1, 2)->type = 2; // not the map's links
    pz::map<unsigned long, TMapLinkCurrentWidths> widths;
    view->GetAdjustedLinkWidths(widths);
    // Two styles times 18 levels. The styles with values 11 and 13 add nothing, the first for its
    // layer type and the second for its provider's param.
    ASSERT_EQ(widths.size(), 36u);
    const float factor = camera->GetSphere()->GetReferenceAltitudeFactor();
    for (unsigned long k : {7ul, 9ul})
        for (int level = 0; level < 18; ++level) {
            // The key holds the style's value 54 in the upper 32 bits and the level in the lower:
            // style 7 at level 3 is 7 * 2^32 + 3.
            auto found = widths.find(k << 32 | unsigned(level));
            ASSERT_NE(found, widths.end()) << k << " " << level;
            TLineProperties line;
            CLayerUtils::GetLineProperties(styles[k == 7 ? 0 : 1].get(), line, level);
            // The first style has a border, the second none: its line width stands in.
            ASSERT_EQ(line.m_totalWidth != 0, k == 7);
            ASSERT_NE(line.m_width, 0);
            // The adjusted width starts from the total width when there is a border and from the
            // line width otherwise; using a total of 0 for the second style would lose its line.
            const float w = float(k == 7 ? line.m_totalWidth : line.m_width);
            EXPECT_EQ(found->second.m_fTotalWidth, float(line.m_totalWidth));
            EXPECT_EQ(found->second.m_fLineWidth, float(line.m_width));
            EXPECT_EQ(found->second.m_fAdjustedWidth, PrimitiveDataPolyLine::GetAdjustedWidthExternal(level, w, factor));
        }
}

TEST_F(SceneViewSelection, SymbolPropertiesComeFromTheFirstStyledLayerOfTheProvider)
{
    MakeView(1.0);
    AddLayer({}, 6, 1);
    pz::shared_ptr<PickLayer> styled = AddLayer({Style(3, "s")}, 6, 2);
    TSymbolProperties symbol;
    // Both layers have the same source, so this failure also shows that the provider itself is
    // matched, not just its source number.
    EXPECT_FALSE(view->GetLayerSymbolProperties(providers[0].get(), symbol, 10)) << "no style containers";
    EXPECT_TRUE(view->GetLayerSymbolProperties(providers[1].get(), symbol, 10));
    EXPECT_FALSE(view->GetLayerSymbolProperties(nullptr, symbol, 10));
    // A styled layer without a provider is no match for a null one.
    AddLayer({Style(4, "bare")});
    EXPECT_FALSE(view->GetLayerSymbolProperties(nullptr, symbol, 10));
}

// --- visible tiles ---

TEST_F(SceneViewSelection, VisibleTilesListTheirIdsAndUniteTheirEnvelopes)
{
    MakeView(1.0);
    CSphere* globe = camera->GetSphere();
    auto& tiles = State()->GetCuller()->GetVisTiles();
    tiles.clear();
    EXPECT_EQ(Text(view->GetVisibleTilesEnvelope()), "0,0,0,0");
    EXPECT_TRUE(view->GetVisibleTilesList().empty());
    const auto add = [&](uint64 id, Env e) {
        auto tile = pz::make_shared<CTileRender>(globe, &renderer, State(), nullptr);
        tile->SetId(id);
        tile->Init(e);
        tiles.push_back(tile);
    };
    add(0x95, E(-100, -50, 200, 300));
    EXPECT_EQ(Text(view->GetVisibleTilesEnvelope()), "-100,-50,200,300");
    add(0x81, E(150, -80, 400, 100));
    add(0x83, E(-20, 10, 30, 500));
    // Each edge comes from a different tile or pair: left -100 from the first, top -80 and right
    // 400 from the second, bottom 500 from the third.
    EXPECT_EQ(Text(view->GetVisibleTilesEnvelope()), "-100,-80,400,500");
    const pz::vector<unsigned long> ids = view->GetVisibleTilesList();
    // Ids come back in the order of the visible list; they are not sorted, or 0x95 would be last.
    EXPECT_EQ(std::vector<unsigned long>(ids.begin(), ids.end()), (std::vector<unsigned long>{0x95, 0x81, 0x83}));
}

TEST_F(SceneViewSelection, VisibleRectangleIsAroundTheScreenMiddleWithTheLatitudeFactorFloored)
{
    struct Case {
        double lat;
        float factor; // max(cos(latitude), 0.34)
    };
    // cos(80 degrees) is about 0.17 and is raised to the floor of 0.34, while cos(60 degrees) =
    // 0.5 lies above the floor and is used as it is.
    const Case cases[] = {{0, 1.0f}, {80, 0.34f}, {60, 0.5f}};
    for (const Case& c : cases) {
        Reset();
        // 500 km up the globe's square covers the whole 1280 x 720 view: its middle is the
        // screen's, straight below the camera.
        MakeView(1.0, true, 160, V2(0, c.lat), 500000);
        const float f = F();
        Env out;
        view->GetVisibleObjectRectangleInScreen(out);
        // The size is rounded to whole units before it is multiplied by 32 and halved. With a
        // factor of 41.3, 1280 pixels give 52864 units and a half width of 845824.
        const long hx = long(std::round(1280 * f)) * 32 / 2;
        // Only the height is multiplied by the latitude factor: 720 pixels at 41.3 give 475776
        // units for the half height at the equator and 237888 at 60 degrees.
        const long hy = std::lround(float(long(std::round(720 * f)) * 32 / 2) * c.factor);
        EXPECT_EQ(long(out.right) - out.left, 2 * hx) << c.lat;
        // The latitude found differs from the camera's by the half pixel below: cos by 1e-4.
        EXPECT_NEAR(double(long(out.bottom) - out.top), double(2 * hy), 2.0 + 2e-4 * hy) << c.lat;
        // The ray runs through the middle pixel's centre: half a pixel, some 8,300 units on the
        // ground from 500 km, off the point below the camera.
        const double pixel = 20000;
        // Meridians draw together towards the poles, so the same offset on the ground spans more
        // longitude; the tolerance is divided by the cosine of the latitude, doubling it at 60
        // degrees.
        EXPECT_NEAR((double(out.left) + out.right) / 2, 0, pixel / std::cos(c.lat * M_PI / 180)) << c.lat;
        EXPECT_NEAR((double(out.top) + out.bottom) / 2, c.lat * 3200000, pixel) << c.lat;
    }
}

TEST_F(SceneViewSelection, VisibleRectangleAlongTheHorizonIsTheEmptyPartsAsJustAboveIt)
{
    // Looking along the horizon the globe's centre lies in the camera's plane and projects to
    // infinity; as just above the horizon, the globe's square is wholly below the screen.
    std::vector<std::string> got;
    for (double pitch : {89.0, 90.0}) {
        Reset();
        MakeView(1.0);
        ASSERT_TRUE(camera->SetYawPitchRoll(0, pitch, 0, false));
        // The camera was turned after MakeView, so the camera view must be computed again or the
        // query would still see it looking straight down.
        ASSERT_TRUE(view->GetCameraView()->ComputeCamera());
        // Starts with unequal edges, so the equal edges checked below can only come from the query
        // writing its result, not from an output left alone.
        Env out = E(1, 2, 3, 4);
        view->GetVisibleObjectRectangleInScreen(out);
        EXPECT_EQ(out.left, out.right) << pitch;
        EXPECT_EQ(out.top, out.bottom) << pitch;
        got.push_back(Text(out));
    }
    // The result at exactly 90 degrees must match the one at 89, so the infinite projection may
    // not leak into the rectangle or take a different empty form.
    EXPECT_EQ(got[1], got[0]);
}

} // namespace SceneViewSelection_test
} // namespace
