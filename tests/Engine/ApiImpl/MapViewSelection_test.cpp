// The map view's selection and highlight operations over its selection tool and a recording
// scene view: validity, error codes, label collection, the highlights' layers and the picking
// calls.
#include "support/FakeLandmark.h"
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace MapViewSelection_test {

namespace {

using Heard = std::vector<std::string>;

// Stands in for the scene view and writes each overridden call into the caller's vector as a short
// text. The recording tool writes into the same vector, so a test can compare one ordered list of
// what the scene and the tool were asked. The vector is not owned and must outlive this object.
class PickingSceneView : public SceneView {
public:
    explicit PickingSceneView(Heard* heard)
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_heard(heard)
    {
    }
    void SetForceCollectFlag() override { m_heard->push_back("collect"); }
    void SetForceRedrawFlag() override { m_heard->push_back("redraw"); }
    void HighlightLabel(ILabelItem* label, bool highlight) override
    {
        // A label is reduced to "some" or "none", and the flag prints as 0 or 1: a null label
        // switched on gives "highlight label none 1".
        m_heard->push_back(std::string("highlight label ") + (label ? "some" : "none") + " " + std::to_string(highlight));
    }
    void GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override
    {
        // The left edges are enough to tell the two envelopes apart, provided the test gives them
        // different values, as the picking test does with 1 and 5.
        m_heard->push_back("labels " + std::to_string(world.left) + " " + std::to_string(screen.left));
        // Calls back exactly once, with a null label, so a test can count that its callback was
        // really handed through.
        found(nullptr, 1, 2);
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int> screen) override
    {
        m_heard->push_back("object " + std::to_string(screen.left));
        return nullptr;
    }
    // The highlights' layers: ids from 70 up, -1 while failLayers is set.
    long CreateCustomElementInObject(const ILayerCustomization& customization, long, unsigned int) override
    {
        m_heard->push_back("layer " + std::string(customization.GetType().GetPtr()));
        // A failed creation uses up no id, so the first layer that succeeds on a new scene view is
        // 70, the second 71.
        return failLayers ? -1 : m_nextLayer++;
    }
    bool RemoveElementFromObject(unsigned long element, unsigned int) override
    {
        m_heard->push_back("layer off " + std::to_string(element));
        return true;
    }
    void ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int> visit) override
    {
        // The visitor runs while the text is being built, so its answer decides the record: true,
        // carry on, is "groups on"; false is "groups stop".
        m_heard->push_back(std::string("groups ") + (visit(group, member, groupSource, groupParam) ? "on" : "stop"));
    }

    bool failLayers = false;
    // The one grouped label the walk visits.
    const dp::ITileObject* group = nullptr;
    // While group and member are null the walk still makes its one visit, with null pointers, so a
    // visitor that compares items finds no match.
    const dp::ITileObject* member = nullptr;
    unsigned int groupSource = 3, groupParam = 4;

private:
    Heard* m_heard;
    long m_nextLayer = 70;
};

// A landmark list with nothing in it: the view only hands it on.
class NoLandmarks : public qor::IList<qor::ILandmark> {
public:
    int Assign(const qor::IList<qor::ILandmark>&) override { return 0; }
    int GetCount() const override { return 0; }
    const qor::ILandmark* GetItem(int) const override { return nullptr; }
    qor::ILandmark* GetItemAccess(int) override { return nullptr; }
    int GetItem(qor::ILandmark&, int) const override { return -12; }
    void RemoveAll() override {}
    int RemoveItem(int) override { return -12; }
    // Adding by value is refused with -14 and adding by access gives null. GetHighlight, with this
    // list as its target, is expected to answer the same -14.
    int AppendItem(const qor::ILandmark&) override { return -14; }
    qor::ILandmark* AppendItem() override { return nullptr; }
    int AddItem(const qor::ILandmark&, int) override { return -14; }
    qor::ILandmark* AddItem(int) override { return nullptr; }
    std::vector<Item>& ToStd() override { return m_items; }
    const std::vector<Item>& ToStd() const override { return m_items; }

private:
    std::vector<Item> m_items;
};

using OverlayItems = qorImpl::CObjListImpl<qor::IOverlayItem, qorImpl::COverlayItem, qor::OverlayItem>;

// A fake landmark that its last handle deletes.
class OwnLandmark : public qortest::FakeLandmark {
public:
    int getPointerManagement() const override { return 1; }
};

// count landmarks at (lat 1 + i, lon 2 + i).
class Landmarks : public qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark> {
public:
    explicit Landmarks(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The handle adopts the new landmark, so nothing here deletes it; OwnLandmark's
            // pointer management lets the last handle do that.
            auto* landmark = new OwnLandmark();
            landmark->GetCoordinates().Set(1.0 + i, 2.0 + i, 0.0);
            ToStd().push_back(qor::Landmark(landmark, qor::AdoptTag{}));
        }
    }
};

// The view's own tool, whose hovering answers what the test sets and records what it is asked.
class RecordingTool : public qorImpl::CInfoTool {
public:
    // Hovering is the one operation replaced. Highlights, areas and group indices run through the
    // real CInfoTool, so the tests of those check the view and the tool together.
    RecordingTool(qorImpl::CMapView* view, Heard* heard) : qorImpl::CInfoTool(view), m_heard(heard) {}
    int HighlightHoveredMapLabel(int x, int y, bool highlight) override
    {
        // push_back returns nothing, so the comma operator records the call first and then yields
        // answer as the return value.
        return m_heard->push_back("hover " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(highlight)),
               answer;
    }
    int answer = 0;

private:
    std::vector<std::string>* m_heard;
};

// Puts a recording tool into the view's render state and lets the tool and the scene view share
// m_heard. The view starts detached; a test that needs a scene view calls Attach.
class MapViewSelection : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the tool is built with a pointer to m_view
        // and is then stored in that view's render state.
        qortest::MapViewTest::SetUp();
        const pz::shared_ptr<RecordingTool> tool = pz::make_shared<RecordingTool>(m_view.get(), &m_heard);
        // A plain pointer for the tests' own questions. The render state shares ownership of the
        // tool and keeps it alive after the local handle goes, so m_tool must not be used once the
        // view is torn down.
        m_tool = tool.get();
        m_view->GetRenderState()->m_infoTool = tool;
    }
    void TearDown() override
    {
        // The view holds it too; the last of it goes while the platform is still up.
        m_scene.reset();
        qortest::MapViewTest::TearDown();
    }
    // The view over the right half of the 800 x 600 screen, centred vertically: 400, 150 from
    // the top left (and from the bottom left).
    void Attach()
    {
        // Attaching may itself leave records in m_heard, so the tests clear the list before the
        // calls they want to compare.
        m_scene = pz::make_shared<PickingSceneView>(&m_heard);
        AttachOver(m_scene, {0.5f, 0.25f, 0.5f, 0.5f});
    }
    static qor::RenderSettings<> WithOptions(int options)
    {
        // Everything but options keeps its default, so two calls with the same number give equal
        // settings. The repeated activation of an unchanged highlight relies on that.
        qor::RenderSettings<> settings;
        settings.options = options;
        return settings;
    }

    // Declared ahead of m_scene because members are destroyed in reverse order and the scene view
    // holds a pointer to this list.
    Heard m_heard;
    RecordingTool* m_tool = nullptr;
    pz::shared_ptr<PickingSceneView> m_scene;
};

// Attach is not called here, so being detached has to win over every other answer: id 1 was never
// activated either, which on an attached view gives -11 and not -2.
TEST_F(MapViewSelection, ADetachedViewAnswersMinusTwoAndLeavesTheToolAlone)
{
    NoLandmarks landmarks;
    OverlayItems items;
    EXPECT_EQ(m_view->ActivateHighlight(landmarks, qor::RenderSettings<>(), 1), -2);
    EXPECT_EQ(m_view->ActivateHighlight(items, qor::RenderSettings<>(), 1), -2);
    EXPECT_EQ(m_view->GetHighlight(landmarks, 1), -2);
    // GetHighlightArea has no return code, so its failure shows as an emptied area. The area
    // starts out filled, or the later check would pass without the call doing anything.
    qorImpl::CRectangleGeographicArea area(10.0, 20.0, 30.0, 40.0);
    ASSERT_FALSE(area.IsEmpty());
    m_view->GetHighlightArea(area, 1);
    EXPECT_TRUE(area.IsEmpty());
    EXPECT_EQ(m_view->DeactivateHighlight(1), -2);
    EXPECT_EQ(m_view->DeactivateHighlights(), -2);
    EXPECT_EQ(m_view->GetHighlightGroupItemIndex(1, 2), -2);
    EXPECT_EQ(m_view->HighlightHoveredMapLabel({1, 2}, true), -2);
    // The recording tool would have noted the hover request, so an empty list shows that the view
    // answered before reaching it.
    EXPECT_EQ(m_heard, Heard{});
}

TEST_F(MapViewSelection, LabelsAreCollectedAgainOnlyAfterAChange)
{
    Attach();
    Landmarks landmarks(1);
    m_heard.clear();
    // An id that was never activated answers -11 on an attached view.
    EXPECT_EQ(m_view->DeactivateHighlight(3), -11);
    ASSERT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(1), 3), 0);
    m_heard.clear();
    EXPECT_EQ(m_view->DeactivateHighlight(3), 0);
    // 70 is the first id the new scene view gave out. The layer goes first and the labels are
    // collected afterwards.
    EXPECT_EQ(m_heard, (Heard{"layer off 70", "collect"}));
    // A negative id is the 16-bit id it was activated as.
    ASSERT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(0), -2), 0);
    m_heard.clear();
    EXPECT_EQ(m_view->DeactivateHighlight(-2), 0);
    // With options 0 no layer is taken off, unlike with options 1 above, yet the labels are still
    // collected again.
    EXPECT_EQ(m_heard, Heard{"collect"});
    m_heard.clear();
    // Both highlights are gone by now; clearing none of them still succeeds and still has the
    // labels collected.
    EXPECT_EQ(m_view->DeactivateHighlights(), 0);
    EXPECT_EQ(m_heard, Heard{"collect"});
}

// The lists and settings reach the tool unchanged; only a highlight built has the labels
// collected again.
TEST_F(MapViewSelection, ActivationCollectsLabelsOnlyWhenTheHighlightIsBuilt)
{
    Attach();
    NoLandmarks landmarks;
    OverlayItems items;
    const struct {
        bool built;
        // Each case has its own ids, so the failing activations 9 and 10 are new highlights and
        // not repeats of 7 and 8, which were already built.
        short landmarksId, itemsId;
    } cases[] = {{true, 7, 8}, {false, 9, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built);
        // Makes the scene view answer -1 for a new layer, which the view is expected to turn into
        // -14.
        m_scene->failLayers = !c.built;
        const int expected = c.built ? 0 : -14;
        // The attempt at a layer is recorded whether or not it works; "collect" follows only when
        // it did.
        Heard heard{"layer highlighted_lmks"};
        if (c.built)
            heard.push_back("collect");
        m_heard.clear();
        EXPECT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(5), c.landmarksId), expected);
        EXPECT_EQ(m_heard, heard);
        m_heard.clear();
        EXPECT_EQ(m_view->ActivateHighlight(items, WithOptions(5), c.itemsId), expected);
        EXPECT_EQ(m_heard, heard);
    }
    // The same list and settings again: shown already, no new layer.
    m_heard.clear();
    // failLayers is still set from the last case, so the 0 also shows that no layer was asked for:
    // a new attempt would have failed with -14. The labels are collected all the same.
    EXPECT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(5), 7), 0);
    EXPECT_EQ(m_heard, Heard{"collect"});
}

TEST_F(MapViewSelection, HighlightsAndTheirAreasAreTheTools)
{
    Attach();
    NoLandmarks out;
    Landmarks landmarks(2);
    m_heard.clear();
    // The highlight is looked up before the target list matters: id 4 gives -11 here, and the same
    // call gives -14 once the highlight exists and the list refuses its items.
    EXPECT_EQ(m_view->GetHighlight(out, 4), -11);
    qorImpl::CRectangleGeographicArea area(10.0, 20.0, 30.0, 40.0);
    m_view->GetHighlightArea(area, 4);
    EXPECT_TRUE(area.IsEmpty());

    ASSERT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(1), 4), 0);
    EXPECT_EQ(m_view->GetHighlight(out, 4), -14) << "the list's refusal";
    m_view->GetHighlightArea(area, 4);
    // From (lat 1, lon 2) to (lat 2, lon 3), in map units of 1 / 3,200,000 degree.
    const pz::Envelope<int> rect = m_tool->GetHighlightRect(4);
    // Longitudes 2 and 3 become 2 x 3,200,000 = 6,400,000 and 3 x 3,200,000 = 9,600,000; latitudes
    // 1 and 2 become 3,200,000 and 6,400,000.
    EXPECT_EQ(rect.left, 6400000);
    EXPECT_EQ(rect.right, 9600000);
    // The smaller and the larger value are compared, so the test does not depend on which edge the
    // envelope calls top.
    EXPECT_EQ(std::min(rect.top, rect.bottom), 3200000);
    EXPECT_EQ(std::max(rect.top, rect.bottom), 6400000);
    EXPECT_FALSE(area.IsEmpty());
    // The tool's rectangle, turned into an area, has to equal what the view filled in; this ties
    // the view's answer to the tool's.
    EXPECT_TRUE(area.Equals(qorImpl::CRectangleGeographicArea(rect)));
}

// The view hands (highlight, item) on to the tool, whose provider answers for the item.
TEST_F(MapViewSelection, GroupItemIndexIsAskedOfTheHighlightForTheItem)
{
    Attach();
    Landmarks landmarks(3);
    ASSERT_EQ(m_view->ActivateHighlight(landmarks, WithOptions(1), 8), 0);
    const struct {
        int highlight, item, answer;
        // Three landmarks have the indices 0 to 2, so item 3 is past the end (-12), while a
        // negative item or a highlight not present gives -15. The pair 2, 8 is the first pair
        // swapped, which would expose exchanged arguments. Only the valid pair gets as far as
        // walking the groups.
        bool walked;
    } cases[] = {{8, 2, 2, true}, {8, 3, -12, false}, {2, 8, -15, false}, {8, -1, -15, false}};
    for (const auto& c : cases) {
        m_heard.clear();
        EXPECT_EQ(m_view->GetHighlightGroupItemIndex(c.highlight, c.item), c.answer) << c.highlight << "," << c.item;
        EXPECT_EQ(m_heard, c.walked ? Heard{"groups on"} : Heard{}) << c.highlight << "," << c.item;
    }

    // A member of a group of highlighted labels answers its group label's index, when that is one
    // of the highlight's items; only the highlights' labels (source 8, param 9) count.
    const auto& items = static_cast<const qorImpl::CHighlightDataProvider*>(m_tool->GetHighlightDataProvider())->GetItems();
    ASSERT_EQ(items.size(), 3u);
    // An item of another highlight, now the lowest.
    Landmarks one(1);
    ASSERT_EQ(m_view->ActivateHighlight(one, WithOptions(1), 2), 0);
    // With highlight 2 added, the tool's provider is now the one for id 2, with one item instead
    // of three. That is why items had to be fetched before; it still refers to highlight 8's
    // items, so 8 must stay active.
    const auto& others = static_cast<const qorImpl::CHighlightDataProvider*>(m_tool->GetHighlightDataProvider())->GetItems();
    ASSERT_EQ(others.size(), 1u);
    const dp::ITileObject* stranger = others[0].get();
    const struct {
        const dp::ITileObject* group;
        unsigned int source, param;
        // Item 2 is asked for each time. Source 0x108 still counts as 8, so the group's index 0 is
        // answered. Param 4 does not count: the walk goes on and the item's own index 2 is the
        // answer. The stranger's label counts and stops the walk, but is not among highlight 8's
        // items, hence -11.
        int answer;
        const char* heard;
    } groups[] = {{items[0].get(), 0x108, 9, 0, "groups stop"},
                  {items[0].get(), 8, 4, 2, "groups on"},
                  {stranger, 8, 9, -11, "groups stop"}};
    for (const auto& g : groups) {
        m_scene->group = g.group;
        m_scene->member = items[2].get();
        m_scene->groupSource = g.source;
        m_scene->groupParam = g.param;
        m_heard.clear();
        EXPECT_EQ(m_view->GetHighlightGroupItemIndex(8, 2), g.answer) << g.source << "/" << g.param;
        EXPECT_EQ(m_heard, Heard{g.heard}) << g.source << "/" << g.param;
    }
}

TEST_F(MapViewSelection, TheHoveredLabelIsAskedForRelativeToTheView)
{
    Attach();
    // Pins the view's corner first, so that a wrong hover position below can't be blamed on the
    // layout.
    ASSERT_EQ(m_view->GetViewport(false, false).x, 400);
    ASSERT_EQ(m_view->GetViewport(false, false).y, 150);
    m_heard.clear();
    EXPECT_EQ(m_view->HighlightHoveredMapLabel({450, 170}, true), 0);
    // The tool gets the point less the view's corner: 450 - 400 = 50 and 170 - 150 = 20.
    EXPECT_EQ(m_heard, (Heard{"hover 50,20 1"}));
}

TEST_F(MapViewSelection, PickingReachesTheSceneViewAndDoesNothingWithoutOne)
{
    int labels = 0;
    // The left edges differ, 1 and 5, so the records show which envelope was passed where.
    const pz::Envelope<int> area(1, 1, 2, 2, false), viewArea(5, 5, 6, 6, false);
    const auto found = [&labels](ILabelItem*, unsigned int, unsigned int) { ++labels; };
    const auto visit = [](const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int) { return false; };
    // Before Attach there is no scene view: the callback must not run, the object is null and the
    // other calls simply return.
    m_view->SelectLabels(area, viewArea, pz::function<void, ILabelItem*, unsigned int, unsigned int>(found));
    EXPECT_EQ(m_view->SelectSceneObject(area, viewArea), nullptr);
    m_view->ParseGroupLabels(pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int>(visit));
    m_view->SetMapLabelHighlightState(nullptr, true);
    EXPECT_EQ(labels, 0);

    Attach();
    m_heard.clear();
    m_view->SelectLabels(area, viewArea, pz::function<void, ILabelItem*, unsigned int, unsigned int>(found));
    // The object is null with a scene view as well, so only the record "object 5" proves that the
    // question arrived, and that it carried viewArea rather than area.
    EXPECT_EQ(m_view->SelectSceneObject(area, viewArea), nullptr);
    m_view->ParseGroupLabels(pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int>(visit));
    m_view->SetMapLabelHighlightState(nullptr, true);
    EXPECT_EQ(labels, 1);
    // Changing one label's highlight state asks for a redraw, not for the labels to be collected
    // again.
    EXPECT_EQ(m_heard, (Heard{"labels 1 5", "object 5", "groups stop", "highlight label none 1", "redraw"}));
}

} // namespace

} // namespace MapViewSelection_test
} // namespace
