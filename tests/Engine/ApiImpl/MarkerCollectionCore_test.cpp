/*
 * Drives a marker collection core directly: finding a view's state, keeping settings per marker,
 * wording point labels, deciding on grouping and telling data providers about changes. Each test
 * creates its own core, gives it markers and views that live on the stack, and reads the effects
 * back from the core, from the markers or from a log that recording providers fill. The current
 * map view is state shared through the SDK, and calls that name no view depend on it. Tests
 * therefore set it themselves, and it is cleared again before the next test starts.
 */
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MarkerProviderRecorder.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>

namespace {
namespace MarkerCollectionCore_test {

namespace {

using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using qorImpl::TMapViewState;
using qortest::MarkerRefresh;
using Point = pz::Vec2<int>;

// A view that stays detached: its zoom level is the one last requested.
class ZoomView : public qorImpl::CMapView {
public:
    // A detached view keeps the level it was last given once it has its render state.
    explicit ZoomView(int zoom = 0)
    {
        Init();
        SetZoomLevel({0, 0}, zoom, 0);
    }
    // The views here are stack objects, so releasing one must not delete it.
    void Release() override {}
};

// The returned std::string copies the characters before the temporary StringA behind GetPtr() dies
// at the end of the statement.
std::string Utf8(const pz::StringW& text) { return pz::StringA(text).GetPtr(); }

class CollectionCoreTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_Registry = std::make_unique<qortest::ScopedRegistry>();
    }
    // Undoes SetUp in reverse. The current view goes first: it is usually a local of the test
    // body, already destroyed by now, so the SDK would otherwise keep a dangling pointer.
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_Registry.reset();
        FakeSdkTest::TearDown();
    }
    std::unique_ptr<qortest::ScopedRegistry> m_Registry;
    CMarker Marker(const std::vector<Point>& points, const char* name = "")
    {
        CMarker marker;
        // Index -1 appends to part 0, so the points keep the order of the list. The check is an
        // EXPECT because a fatal ASSERT can only be used in a function returning void.
        for (const Point& p : points)
            EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0), 0);
        marker.SetName(name);
        return marker;
    }
    // Shows the collection in view with settings, and makes view the current one.
    void Show(CMarkerCollectionCore& core, const qorImpl::CMapView& view, const qor::MarkerCollectionRenderSettings& s)
    {
        TMapViewState state;
        state.renderSettings = TMapViewState::TRenderSettings(s);
        core.SetViewState(&view, state);
        // GetPointText takes no view, so the settings it applies are those stored for the view
        // made current here.
        qorImpl::SDK::SetCurrentMapView(&view, false);
    }
    // googletest builds a new fixture for each test, so the log starts empty every time. As a
    // member it also outlives the providers that a test body creates to write into it.
    qortest::MarkerRefreshLog m_Log;
};

// A null argument means the current view, while a given view is looked up itself, whether or not
// it is current.
TEST_F(CollectionCoreTest, CurrentStateComesFromTheCurrentViewAndIsCached)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    EXPECT_EQ(core->GetCurrentState(nullptr), nullptr) << "no current view";
    ZoomView shown, other;
    TMapViewState state;
    state.pointsLayerId = 7;
    core->SetViewState(&shown, state);
    // A state is stored by now, but no view is current, so a null argument still finds nothing.
    EXPECT_EQ(core->GetCurrentState(nullptr), nullptr);
    qorImpl::SDK::SetCurrentMapView(&other, false);
    EXPECT_EQ(core->GetCurrentState(nullptr), nullptr) << "the current view has no state";
    qorImpl::SDK::SetCurrentMapView(&shown, false);
    const TMapViewState* found = core->GetCurrentState(nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->pointsLayerId, 7);
    EXPECT_EQ(core->GetCurrentState(&shown), found);
    // The lookup of a view without a state returns null and must not disturb the entry already
    // found: the next call has to give the same pointer as before.
    EXPECT_EQ(core->GetCurrentState(&other), nullptr) << "a miss leaves the cache";
    EXPECT_EQ(core->GetCurrentState(&shown), found);
    core->RemoveViewState(&shown);
    EXPECT_EQ(core->GetCurrentState(&shown), nullptr) << "the cache went with the state";

    // The defaults a state starts from.
    const TMapViewState::TRenderSettings fresh;
    // The same limits, 50 and 300, and the same labelling mode, 26, are the defaults that the
    // render settings' own constructors produce.
    EXPECT_EQ(fresh.pointsGroupingZoomLevel, INT_MAX);
    EXPECT_EQ(fresh.lowDensityPointsGroupMaxCount, 50);
    EXPECT_EQ(fresh.mediumDensityPointsGroupMaxCount, 300);
    EXPECT_EQ(fresh.labelingMode, 26);
    EXPECT_EQ(fresh.lineTexture, 0u);
    EXPECT_EQ(fresh.textureOwner, nullptr);
}

TEST_F(CollectionCoreTest, SettingsAreFoundOnlyForTheirOwnIdNewestFirst)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    CMarker marker = Marker({{1, 1}});
    const qor::ApiRef<qor::Marker> ref(&marker);
    const int64_t id = marker.GetId();
    qor::MarkerRenderSettings s;
    s.imageSize = 1;
    // One entry on each side of the wanted id: a search that settles for the nearest entry, below
    // or above, would return one of these instead of null.
    core->AddMarkerSettings(id - 8, s);
    core->AddMarkerSettings(id + 8, s);
    EXPECT_EQ(core->GetSettings(ref), nullptr) << "neighbouring ids only";
    s.imageSize = 2;
    core->AddMarkerSettings(id, s);
    s.imageSize = 3;
    core->AddMarkerSettings(id, s);
    ASSERT_NE(core->GetSettings(ref), nullptr);
    EXPECT_EQ(core->GetSettings(ref)->imageSize, 3) << "the newest of a repeated id";
    EXPECT_EQ(core->GetSettings(qor::ApiRef<qor::Marker>(nullptr)), nullptr);
}

// Read from the table: mode 0 gives no text, mode 1 gives the name whatever the count, mode 2
// gives only the count of a group, and mode 3 gives the name for one marker and the count for
// several. With a count of 1, mode 26 gives nothing and mode 27 gives the name.
TEST_F(CollectionCoreTest, PointTextFollowsTheLabellingMode)
{
    // The whole string is compared below, so a label cut at a fixed length would fail.
    const std::string longName = "A name far longer than sixteen characters";
    const struct {
        int mode;
        unsigned count;
        const char* want; // null: no text
    } cases[] = {
        {0, 1, nullptr},  {0, 5, nullptr}, {1, 1, "name"}, {1, 5, "name"}, {2, 1, nullptr},
        {2, 5, "5"},      {3, 1, "name"},  {3, 12, "12"},  {26, 1, nullptr}, {27, 1, "name"},
    };
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    CMarker marker = Marker({{1, 1}}, longName.c_str());
    ZoomView view;
    for (const auto& c : cases) {
        qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
        s.labelingMode = c.mode;
        // The same view is shown again for each case, so every call has to replace the state left
        // by the case before.
        Show(*core, view, s);
        pz::StringW text;
        // The marker is never added to the core; its name is reached through the pointer passed
        // in.
        const bool has = core->GetPointText(c.count, &marker, text);
        EXPECT_EQ(has, c.want != nullptr) << c.mode << " " << c.count;
        if (has && c.want) {
            // In the table "name" stands for the marker's long name; other texts are compared as
            // written.
            EXPECT_EQ(Utf8(text), std::string(c.want) == "name" ? longName : c.want) << c.mode << " " << c.count;
        }
    }
}

TEST_F(CollectionCoreTest, PointTextFunctionsAndTheStatelessDefault)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    CMarker marker = Marker({{1, 1}}, "own");
    pz::StringW text;
    EXPECT_FALSE(core->GetPointText(1, &marker, text)) << "no state: a single point has no text";
    ASSERT_TRUE(core->GetPointText(3, &marker, text));
    EXPECT_EQ(Utf8(text), "3");

    ZoomView view;
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    s.labelingMode = qor::LM_Group;
    qor::MarkerRenderSettings single;
    single.labelingMode = qor::LM_Item;
    // Settings returned for a marker take precedence over the collection's, and null falls back to
    // them. Only this marker gets Item; the other one stays with Group. The lambda captures by
    // reference, so both locals must outlive its use.
    s.markerRenderSettingsFunction = [&](const qor::ApiRef<qor::Marker>& m) {
        return m->GetId() == marker.GetId() ? &single : nullptr;
    };
    s.labelTextFunction = [](const qor::ApiRef<qor::Marker>&) { return qor::String("from the function"); };
    Show(*core, view, s);
    ASSERT_TRUE(core->GetPointText(1, &marker, text)) << "the marker's own settings choose Item";
    EXPECT_EQ(Utf8(text), "from the function");
    CMarker other = Marker({{2, 2}}, "other");
    // The label function is set for this marker too, yet there is no text: the mode decides first
    // whether a single point is labelled at all.
    EXPECT_FALSE(core->GetPointText(1, &other, text)) << "the collection's Group mode";

    // Each caller keeps its own text: a later call does not change an earlier one.
    pz::StringW first, second;
    // A group shows its count even with a label function set, so 7 gives "7" and not the
    // function's text.
    ASSERT_TRUE(core->GetPointText(7, &other, first));
    ASSERT_TRUE(core->GetPointText(8, &other, second));
    EXPECT_EQ(Utf8(first), "7");
}

// Grouping is on when at least one view's state has the flag set and a level not below the zoom.
// At zoom 10 a level of 10 is enough and 9 is not, but 9 in one state and 40 in the other is,
// although the second view is not the current one.
TEST_F(CollectionCoreTest, GroupingConfigNeedsAStateThatAsksAndReachesTheZoom)
{
    const struct {
        bool build1;
        int level1;
        bool build2;
        int level2;
        int zoom;
        bool want;
    } cases[] = {
        {false, INT_MAX, false, INT_MAX, 10, false},
        {true, 10, false, INT_MAX, 10, true},
        {true, 9, false, INT_MAX, 10, false},
        {true, 9, true, 40, 10, true},
        {true, -1, false, 0, 0, false},
        {true, INT_MAX, false, 0, 98, true},
    };
    for (const auto& c : cases) {
        auto core = CMarkerCollectionCore::Create(qor::MT_Point);
        // Both views get the same zoom, so the expected results hold whichever of them supplies
        // it.
        ZoomView a(c.zoom), b(c.zoom);
        TMapViewState s1, s2;
        s1.renderSettings.buildPointsGroupConfig = c.build1;
        s1.renderSettings.pointsGroupingZoomLevel = c.level1;
        s2.renderSettings.buildPointsGroupConfig = c.build2;
        s2.renderSettings.pointsGroupingZoomLevel = c.level2;
        core->SetViewState(&a, s1);
        core->SetViewState(&b, s2);
        qorImpl::SDK::SetCurrentMapView(&a, false);
        EXPECT_EQ(core->IsBuildGroupingConfigEnabled(), c.want) << c.level1 << " " << c.level2 << " " << c.zoom;
        // The views die at the end of each iteration, so the SDK must let go of the current one
        // first.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
    }
}

TEST_F(CollectionCoreTest, RefreshMarkerTellsEachProviderItsShare)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Polygon);
    CMarker marker = Marker({{1, 1}, {5, 3}, {2, 8}});
    ASSERT_TRUE(core->AddMarker(marker)) << "no providers: nothing to tell";
    // Attached after the marker was added, so the log holds nothing from that step and the check
    // for silence below is valid.
    qortest::RecordedProviders providers(core, m_Log, 0);
    core->RefreshMarker(0, 1);
    core->RefreshMarker(1, -1);
    EXPECT_TRUE(m_Log.refreshes.empty()) << "a missing part or marker";

    // Each entry is the collection's tag, the provider's number and a box. The three points give a
    // box each, the two segments give 1,1 to 5,3 and 2,3 to 5,8, and the whole shape gives 1,1 to
    // 5,8. The closing side from 2,8 back to 1,1 gets no box of its own.
    core->RefreshMarker(0, -1);
    const std::vector<MarkerRefresh> want = {
        {0, 0, 1, 1, 1, 1}, {0, 0, 5, 3, 5, 3}, {0, 0, 2, 8, 2, 8},
        {0, 1, 1, 1, 5, 3}, {0, 1, 2, 3, 5, 8}, {0, 2, 1, 1, 5, 8},
    };
    EXPECT_EQ(m_Log.refreshes, want);
}

TEST_F(CollectionCoreTest, DeleteAllMarkersUnlistsAndFlushesOnlyWhenThereAreMarkers)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Polyline);
    qortest::RecordedProviders providers(core, m_Log, 0);
    core->DeleteAllMarkers();
    EXPECT_EQ(m_Log.flushes, 0) << "an empty collection";

    CMarker a = Marker({{1, 1}}), b = Marker({{2, 2}});
    ASSERT_TRUE(core->AddMarker(a));
    ASSERT_TRUE(core->AddMarker(b));
    // The same marker may be listed twice; each listing counts separately when the collection is
    // emptied.
    ASSERT_TRUE(core->AddMarker(a));
    core->AddMarkerSettings(a.GetId(), qor::MarkerRenderSettings());
    const unsigned before = a.GetCore()->m_changeCount;
    // Adding markers has already logged refreshes, which would hide whether the deletion logs its
    // own.
    m_Log.refreshes.clear();
    core->DeleteAllMarkers();
    EXPECT_EQ(core->GetMarkerCount(), 0u);
    EXPECT_EQ(m_Log.flushes, 2) << "points and polylines";
    EXPECT_TRUE(m_Log.refreshes.empty()) << "no refresh per marker";
    EXPECT_TRUE(a.GetCore()->m_collections.empty()) << "both copies went";
    EXPECT_TRUE(b.GetCore()->m_collections.empty());
    // One change for each of the two listings removed. The subtraction is unsigned, so it stays
    // right even if the counter wraps.
    EXPECT_EQ(a.GetCore()->m_changeCount - before, 2u);
    EXPECT_NE(core->GetSettings(qor::ApiRef<qor::Marker>(&a)), nullptr) << "per-marker settings stay";
}

TEST_F(CollectionCoreTest, ProvidersOutlivingTheirCoreBuildEmptyTiles)
{
    auto core = CMarkerCollectionCore::Create(qor::MT_Point);
    CMarker marker = Marker({{1, 1}}, "kept");
    ASSERT_TRUE(core->AddMarker(marker));
    pz::shared_ptr<qortest::RecordingPoints> points;
    {
        qortest::RecordedProviders providers(core, m_Log, 0);
        // This copy keeps the points provider alive when the recorder that made it goes out of
        // scope.
        points = providers.points;
    }
    const dp::TTilePtr tile = points->CreateTile(1);
    points->Process(tile, pz::BinMem());
    EXPECT_EQ(points->m_built.load(), 1);
    EXPECT_EQ(points->GetCore().get(), core.get());

    // Drops the last strong reference, as the empty GetCore() below confirms.
    core.reset();
    EXPECT_FALSE(points->GetCore()) << "held weakly: the provider keeps no core alive";
    points->Process(tile, pz::BinMem());
    EXPECT_EQ(points->m_built.load(), 1) << "nothing is built from a core that is gone";
    // The marker still lists the collection that is gone, so a later edit has to pass over that
    // entry and succeed.
    EXPECT_TRUE(marker.GetCore()->m_collections.size() == 1);
    EXPECT_EQ(marker.UpdCoordinate(qorImpl::CCoordinates(Point{2, 2}, 0.0), 0, 0), 0) << "the dead holder is skipped";
}

} // namespace

} // namespace MarkerCollectionCore_test
} // namespace
