// The map view's selection and highlight operations over a recording selection tool and a
// recording scene view: validity, error codes, label collection and the picking calls.
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/MapViewImpl.h>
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

// Answers what the test sets and records what it is asked.
class RecordingTool : public qorImpl::CInfoTool {
public:
    explicit RecordingTool(Heard* heard) : m_heard(heard) {}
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

private:
    Heard* m_heard;
};

class MapViewSelection : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_tool = new RecordingTool(&m_heard);
        m_view->GetRenderState()->m_infoTool.reset(m_tool);
    }
    // The view over the right half of the 800 x 600 screen, centred vertically: 400, 150 from
    // the top left (and from the bottom left).
    void Attach() { AttachOver(pz::make_shared<PickingSceneView>(&m_heard), {0.5f, 0.25f, 0.5f, 0.5f}); }

    Heard m_heard;
    RecordingTool* m_tool = nullptr;
};

TEST_F(MapViewSelection, ADetachedViewAnswersMinusTwoAndLeavesTheToolAlone)
{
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
