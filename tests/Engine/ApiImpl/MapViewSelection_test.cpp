// The map view's selection and highlight operations over a recording selection tool and a
// recording scene view: validity, error codes, label collection and the picking calls.
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MapViewSelection_test {

namespace {

using Heard = std::vector<std::string>;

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
        m_heard->push_back(std::string("highlight label ") + (label ? "some" : "none") + " " + std::to_string(highlight));
    }
    void GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override
    {
        m_heard->push_back("labels " + std::to_string(world.left) + " " + std::to_string(screen.left));
        found(nullptr, 1, 2);
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int> screen) override
    {
        m_heard->push_back("object " + std::to_string(screen.left));
        return nullptr;
    }
    void ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int> visit) override
    {
        m_heard->push_back(std::string("groups ") + (visit(nullptr, nullptr, 3, 4) ? "on" : "stop"));
    }

private:
    Heard* m_heard;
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

// Answers what the test sets and records what it is asked.
class RecordingTool : public qorImpl::CInfoTool {
public:
    explicit RecordingTool(Heard* heard) : qorImpl::CInfoTool(nullptr), m_heard(heard) {}
    bool ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                           unsigned short id) override
    {
        return Note("landmarks", &items, settings, id), built;
    }
    bool ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                           unsigned short id) override
    {
        return Note("items", &items, settings, id), built;
    }
    int GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const override
    {
        return m_heard->push_back("get " + std::to_string(id) + (&out == expectedList ? " into the list" : "")), answer;
    }
    pz::Envelope<int> GetHighlightRect(unsigned int id) const override
    {
        return m_heard->push_back("rect " + std::to_string(id)), rect;
    }
    int DeactivateHighlight(short id) override { return m_heard->push_back("off " + std::to_string(id)), answer; }
    void DeactivateHighlights() override { m_heard->push_back("all off"); }
    int GetHighlightGroupItemIndex(int highlight, int item) const override
    {
        return m_heard->push_back("index " + std::to_string(highlight) + "," + std::to_string(item)), answer;
    }
    int HighlightHoveredMapLabel(int x, int y, bool highlight) override
    {
        return m_heard->push_back("hover " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(highlight)),
               answer;
    }
    int answer = 0;
    bool built = true;
    pz::Envelope<int> rect;
    const void* expectedList = nullptr;

private:
    void Note(const char* kind, const void* items, const qor::RenderSettings<>& settings, unsigned short id) const
    {
        m_heard->push_back(std::string("on ") + kind + " " + std::to_string(id) + " options " +
                           std::to_string(settings.options) + (items == expectedList ? " of the list" : ""));
    }
    std::vector<std::string>* m_heard;
};

class MapViewSelection : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        const pz::shared_ptr<RecordingTool> tool = pz::make_shared<RecordingTool>(&m_heard);
        m_tool = tool.get();
        m_view->GetRenderState()->m_infoTool = tool;
    }
    // The view over the right half of the 800 x 600 screen, centred vertically: 400, 150 from
    // the top left (and from the bottom left).
    void Attach() { AttachOver(pz::make_shared<PickingSceneView>(&m_heard), {0.5f, 0.25f, 0.5f, 0.5f}); }

    Heard m_heard;
    RecordingTool* m_tool = nullptr;
};

TEST_F(MapViewSelection, ADetachedViewAnswersMinusTwoAndLeavesTheToolAlone)
{
    NoLandmarks landmarks;
    OverlayItems items;
    EXPECT_EQ(m_view->ActivateHighlight(landmarks, qor::RenderSettings<>(), 1), -2);
    EXPECT_EQ(m_view->ActivateHighlight(items, qor::RenderSettings<>(), 1), -2);
    EXPECT_EQ(m_view->GetHighlight(landmarks, 1), -2);
    qorImpl::CRectangleGeographicArea area(10.0, 20.0, 30.0, 40.0);
    ASSERT_FALSE(area.IsEmpty());
    m_view->GetHighlightArea(area, 1);
    EXPECT_TRUE(area.IsEmpty());
    EXPECT_EQ(m_view->DeactivateHighlight(1), -2);
    EXPECT_EQ(m_view->DeactivateHighlights(), -2);
    EXPECT_EQ(m_view->GetHighlightGroupItemIndex(1, 2), -2);
    EXPECT_EQ(m_view->HighlightHoveredMapLabel({1, 2}, true), -2);
    EXPECT_EQ(m_heard, Heard{});
}

TEST_F(MapViewSelection, LabelsAreCollectedAgainOnlyAfterAChange)
{
    Attach();
    m_heard.clear();
    const struct {
        int answer;
        Heard heard;
    } cases[] = {{0, {"off 3", "collect"}}, {-11, {"off 3"}}, {-14, {"off 3"}}};
    for (const auto& c : cases) {
        m_heard.clear();
        m_tool->answer = c.answer;
        EXPECT_EQ(m_view->DeactivateHighlight(3), c.answer);
        EXPECT_EQ(m_heard, c.heard) << c.answer;
    }
    m_heard.clear();
    m_tool->answer = -11;
    EXPECT_EQ(m_view->DeactivateHighlights(), 0);
    EXPECT_EQ(m_view->GetHighlightGroupItemIndex(4, 5), -11);
    EXPECT_EQ(m_heard, (Heard{"all off", "collect", "index 4,5"}));
}

// The lists and settings reach the tool unchanged; only a highlight built has the labels
// collected again.
TEST_F(MapViewSelection, ActivationCollectsLabelsOnlyWhenTheHighlightIsBuilt)
{
    Attach();
    NoLandmarks landmarks;
    OverlayItems items;
    qor::RenderSettings<> settings;
    settings.options = 5;
    for (const bool built : {true, false}) {
        SCOPED_TRACE(built);
        m_tool->built = built;
        const int expected = built ? 0 : -14;
        const Heard collect = built ? Heard{"collect"} : Heard{};
        m_heard.clear();
        m_tool->expectedList = &landmarks;
        EXPECT_EQ(m_view->ActivateHighlight(landmarks, settings, 7), expected);
        Heard heard{"on landmarks 7 options 5 of the list"};
        heard.insert(heard.end(), collect.begin(), collect.end());
        EXPECT_EQ(m_heard, heard);
        m_heard.clear();
        m_tool->expectedList = &items;
        EXPECT_EQ(m_view->ActivateHighlight(items, settings, 8), expected);
        heard = {"on items 8 options 5 of the list"};
        heard.insert(heard.end(), collect.begin(), collect.end());
        EXPECT_EQ(m_heard, heard);
    }
}

TEST_F(MapViewSelection, HighlightsAndTheirAreasAreTheTools)
{
    Attach();
    NoLandmarks landmarks;
    m_tool->expectedList = &landmarks;
    m_tool->answer = -11;
    m_heard.clear();
    EXPECT_EQ(m_view->GetHighlight(landmarks, 4), -11);
    // Ten and five degrees east of Greenwich, between the equator and twenty degrees north.
    m_tool->rect = pz::Envelope<int>(32000000, 64000000, 16000000, 0, false);
    qorImpl::CRectangleGeographicArea area;
    m_view->GetHighlightArea(area, 4);
    EXPECT_TRUE(area.Equals(qorImpl::CRectangleGeographicArea(m_tool->rect)));
    EXPECT_FALSE(area.IsEmpty());
    EXPECT_EQ(m_heard, (Heard{"get 4 into the list", "rect 4"}));
}

TEST_F(MapViewSelection, TheHoveredLabelIsAskedForRelativeToTheView)
{
    Attach();
    ASSERT_EQ(m_view->GetViewport(false, false).x, 400);
    ASSERT_EQ(m_view->GetViewport(false, false).y, 150);
    m_heard.clear();
    EXPECT_EQ(m_view->HighlightHoveredMapLabel({450, 170}, true), 0);
    EXPECT_EQ(m_heard, (Heard{"hover 50,20 1"}));
}

TEST_F(MapViewSelection, PickingReachesTheSceneViewAndDoesNothingWithoutOne)
{
    int labels = 0;
    const pz::Envelope<int> area(1, 1, 2, 2, false), viewArea(5, 5, 6, 6, false);
    const auto found = [&labels](ILabelItem*, unsigned int, unsigned int) { ++labels; };
    const auto visit = [](const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int) { return false; };
    m_view->SelectLabels(area, viewArea, pz::function<void, ILabelItem*, unsigned int, unsigned int>(found));
    EXPECT_EQ(m_view->SelectSceneObject(area, viewArea), nullptr);
    m_view->ParseGroupLabels(pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int>(visit));
    m_view->SetMapLabelHighlightState(nullptr, true);
    EXPECT_EQ(labels, 0);

    Attach();
    m_heard.clear();
    m_view->SelectLabels(area, viewArea, pz::function<void, ILabelItem*, unsigned int, unsigned int>(found));
    EXPECT_EQ(m_view->SelectSceneObject(area, viewArea), nullptr);
    m_view->ParseGroupLabels(pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int>(visit));
    m_view->SetMapLabelHighlightState(nullptr, true);
    EXPECT_EQ(labels, 1);
    EXPECT_EQ(m_heard, (Heard{"labels 1 5", "object 5", "groups stop", "highlight label none 1", "redraw"}));
}

} // namespace

} // namespace MapViewSelection_test
} // namespace
