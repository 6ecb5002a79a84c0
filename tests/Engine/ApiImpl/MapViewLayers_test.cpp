// The map view's custom layers and style application over a scene view that records what it is
// asked, with recording style setters, overlay service, overlay collection, traffic and content
// store in place of the services that are not here yet.
#include "support/MapViewFixture.h"
#include <Engine/SDK/SDKInternal.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Sphere/Layers/LayerCustomization.h>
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
    explicit LayerSceneView(Strings* journal, const char* name = "view")
        : SceneView(9, 0, 0, 800, 600, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_journal(journal),
          m_name(name)
    {
    }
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

// The cross-fade's temporary view as the test gives it.
class LayersMapView : public qortest::StyledMapView {
public:
    using qortest::StyledMapView::StyledMapView;
    pz::shared_ptr<IView> TransitionView() const override
    {
        return GetRenderState()->m_transitionViewId != 0 ? fading : pz::shared_ptr<IView>();
    }
    pz::shared_ptr<IView> fading;
};

class MapViewLayers : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_view.reset(new LayersMapView(qor::Listener<qor::IMapViewListener>(&m_listener)));
        ASSERT_TRUE(m_view->Init());
        sdk_internal::TCollection::Get()->m_pContentStore = std::make_unique<DefaultStyleStore>();
    }
    void TearDown() override
    {
        sdk_internal::TCollection::Get()->m_pContentStore.reset();
        qortest::MapViewTest::TearDown();
        m_scripted.reset();
    }
    LayersMapView& View() { return static_cast<LayersMapView&>(*m_view); }
    LayerSceneView& AttachScripted()
    {
        m_scripted = pz::make_shared<LayerSceneView>(&m_journal);
        AttachOver(m_scripted, {0.f, 0.f, 1.f, 1.f});
        m_journal.clear();
        return *m_scripted;
    }

    Strings m_journal;
    pz::shared_ptr<LayerSceneView> m_scripted;
    PlainCustomization m_customization;
};

TEST_F(MapViewLayers, CreateLayerHandsTheAnchorOnAndAnswersTheSceneViewsId)
{
    LayerSceneView& scene = AttachScripted();
    m_view->GetRenderState()->m_stylePath.Assign(u"mine.style", 10);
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

TEST_F(MapViewLayers, CreateLayerOnAViewWithoutStyleLoadsTheDefaultStyleFirst)
{
    AttachScripted();
    EXPECT_EQ(m_view->CreateLayer(m_customization, -1), 7);
    EXPECT_EQ(m_view->styleRequests, 1);
    EXPECT_EQ(m_view->lastStyle, u"default.style");
}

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

TEST_F(MapViewLayers, RemoveLayerAlsoLeavesTheFadingViewWhileACrossFadeRuns)
{
    AttachScripted();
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
    m_view->GetRenderState()->m_transitionViewId = 0;
}

} // namespace

} // namespace MapViewLayers_test
} // namespace
