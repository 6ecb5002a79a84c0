/*
 * Checks the marker collection and its sketches variant, which keeps a look for each marker, from
 * editing the list to showing it on map views. Collections are handles on a shared core that holds
 * the markers, a state for each view and the data providers. Attaching to a view makes the
 * providers and asks the view for layers, and removing the last view drops the providers again.
 * Recording views and planned memory failures stand in for the real surroundings, so the tests can
 * see what was asked for, in which order, and what was taken back. Further tests cover hit testing
 * and the queries on grouped points, which answer from loaded tiles.
 */
#include "support/AnyIconDatabase.h"
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MarkerProviderRecorder.h"
#include "support/PlatformFixture.h"
#include "support/LayerRecordingMapView.h"
#include "support/MarkerTestSupport.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/MarkerRenderSettings.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MarkerCollection_test {

namespace {

using qorImpl::CMarker;
using qorImpl::CMarkerCollection;
using qorImpl::CMarkerSketches;
using qortest::LayerRecordingMapView;
using Point = pz::Vec2<int>;

// A string object may hold no string at all; that gives a text of its own, so it cannot be
// mistaken for an empty name.
std::string Text(const qor::String& s) { return s.getConst() ? s.getConst()->ConvertToString(0, -1) : "<none>"; }

// Wraps a new icon object directly, so the image has this id without an icon service having to
// make it. The image takes over the reference that the new object starts with.
qor::Image IconOf(unsigned uid) { return qor::Image(new icon::IconImpl(uid), qor::AdoptTag{}); }

// Lists the requested layers in the order of the requests. The view records a request even when it
// refuses it, so refused layers would show up here too.
std::vector<std::string> TypesOf(const LayerRecordingMapView& view)
{
    std::vector<std::string> out;
    for (const auto& c : view.m_created)
        out.push_back(c.type);
    return out;
}

// A scene view that only tells its tile size, so that point tiles group.
class TileSizeSceneView : public SceneView {
public:
    TileSizeSceneView() : SceneView(9, 0, 0, 400, 300, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false) {}
    int getOptimalTextureQuadSize() override { return 256; }
};

class GroupingView : public LayerRecordingMapView {
public:
    // 5 is the zoom level that the view reports. The grouping tests choose their levels around it.
    GroupingView() : LayerRecordingMapView(5) { m_view = pz::make_shared<TileSizeSceneView>(); }
    // Lets go of the scene view while the recording view is still whole, before the base
    // destructor runs.
    ~GroupingView() override { m_view.reset(); }
};

class MarkerCollectionTest : public qortest::MarkerSdkTest {
protected:
    void SetUp() override
    {
        MarkerSdkTest::SetUp();
        m_Registry = std::make_unique<qortest::ScopedRegistry>();
    }
    void TearDown() override
    {
        // The current view is a plain pointer to an object that a test owns, so it is cleared here
        // and cannot reach the next test.
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        // Undone in the reverse order of SetUp: the registry goes while the SDK beneath it still
        // stands.
        m_Registry.reset();
        MarkerSdkTest::TearDown();
    }
    // Adds the points in the given order at height 0. The marker returned is a handle, and copies
    // of it, such as the one a collection stores, share one core. Tests rely on this when they
    // look at their own handle after adding it.
    static CMarker Marker(const std::vector<Point>& points, const char* name = "")
    {
        CMarker marker;
        for (const Point& p : points)
            EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0), 0);
        marker.SetName(name);
        return marker;
    }
    // Gives a text for a missing marker too, so a wrong index shows up as a failed comparison and
    // not as a crash.
    static std::string NameAt(CMarkerCollection& c, int i)
    {
        const qor::IMarker* m = c.GetMarker(i);
        return m ? Text(m->GetName()) : "<none>";
    }
    // Produce hands over a raw pointer that the caller owns; here it goes straight into a smart
    // pointer. The null argument means that the collection starts on a core of its own.
    static std::unique_ptr<CMarkerCollection> Make(qor::EMarkerType type)
    {
        return std::unique_ptr<CMarkerCollection>(CMarkerCollection::Produce(type, nullptr));
    }
    // With the default image nothing asks for a point layer on lines and areas; giving a real icon
    // does. The limits of the low and medium density groups are 50 and 300.
    static qor::MarkerCollectionRenderSettings Settings(const qor::Image& image = qor::Image(qor::kNoImageId))
    {
        return qor::MarkerCollectionRenderSettings(image, qor::kNoImageId, qor::Image(qor::kNoImageId), 50,
                                                   qor::Image(qor::kNoImageId), 300, qor::Image(qor::kNoImageId));
    }
    std::unique_ptr<qortest::ScopedRegistry> m_Registry;
};

TEST_F(MarkerCollectionTest, AddMarkerInsertsBeforeTheIndexOrAppends)
{
    // With three markers, index 1 puts the new one between m0 and m1, while 3 (the count) and -1
    // both append. An empty collection takes any of the indexes tried, even 5.
    const struct {
        int before;
        int index;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, {"new"}},
        {0, -1, {"new"}},
        {0, 5, {"new"}},
        {3, 1, {"m0", "new", "m1", "m2"}},
        {3, 0, {"new", "m0", "m1", "m2"}},
        {3, 3, {"m0", "m1", "m2", "new"}},
        {3, -1, {"m0", "m1", "m2", "new"}},
    };
    for (const auto& c : cases) {
        auto collection = Make(qor::MT_Point);
        for (int i = 0; i < c.before; ++i)
            ASSERT_EQ(collection->AddMarker(Marker({{i, i}}, ("m" + std::to_string(i)).c_str()), -1), 0);
        // Kept outside the collection so that its core can be examined after the insertion.
        const CMarker added = Marker({{9, 9}}, "new");
        ASSERT_EQ(collection->AddMarker(added, c.index), 0);
        std::vector<std::string> names;
        for (int i = 0; i < collection->GetCount(); ++i)
            names.push_back(NameAt(*collection, i));
        EXPECT_EQ(names, c.expected) << c.before << " markers, index " << c.index;
        // The stored handle shares the marker, which now lists the collection.
        ASSERT_EQ(added.GetCore()->m_collections.size(), 1u);
        EXPECT_EQ(added.GetCore()->m_collections[0].lock(), collection->GetCore());
    }
}

TEST_F(MarkerCollectionTest, BadIndexesAndPlainCollectionLimits)
{
    auto collection = Make(qor::MT_Point);
    // Starts with corners other than zero, so the zero rectangle expected below must have been
    // written by GetArea.
    qorImpl::CRectangleGeographicArea area(10.0, 20.0, 30.0, 40.0);
    collection->GetArea(area);
    EXPECT_EQ(area.ToMapEnvelope(true), pz::Envelope<int>()) << "an empty collection has the zero rectangle";
    // Places the markers at (10, 10), (110, 60) and (210, 110), which gives the area of 10, 10,
    // 210, 110 checked below.
    for (int i = 0; i < 3; ++i)
        collection->AddMarker(Marker({{10 + 100 * i, 10 + 50 * i}}), -1);
    // Only 0 to 2 are valid here. The -1 that appends when adding names no marker when deleting or
    // reading.
    for (int index : {3, -1, 100})
        EXPECT_EQ(collection->DelMarker(index), -12) << index;
    for (int index : {3, -1})
        EXPECT_EQ(collection->GetMarker(index), nullptr) << index;
    EXPECT_EQ(collection->GetCount(), 3);
    // A plain collection has no look per marker and answers -4. The count afterwards shows that
    // the marker was not added without its look either.
    EXPECT_EQ(collection->AddMarker(Marker({{1, 1}}), 0, qor::MarkerRenderSettings()), -4);
    EXPECT_EQ(collection->SetRenderSettings(0, qor::MarkerRenderSettings()), -4);
    EXPECT_EQ(collection->GetRenderSettings(0), nullptr);
    EXPECT_EQ(collection->GetCount(), 3);
    collection->GetArea(area);
    EXPECT_EQ(area.ToMapEnvelope(true), pz::Envelope<int>(10, 10, 210, 110, false));
    EXPECT_EQ(collection->DelMarker(1), 0);
    EXPECT_EQ(collection->GetCount(), 2);
    EXPECT_EQ(collection->GetSphereLayerId(), -1);
    EXPECT_FALSE(collection->IsSketchesCollection());
}

// Adding has two steps, storing the handle and entering the collection in the marker's own list.
// When memory fails neither may remain, or the marker would name a collection that does not hold
// it.
TEST_F(MarkerCollectionTest, AFailedGrowthLeavesTheMarkerUntold)
{
    auto collection = Make(qor::MT_Point);
    const CMarker marker = Marker({{5, 5}});
    int result = 0;
    {
        // A lower limit of 0 bytes refuses every request. The block ends right after the call,
        // because the checks that follow need memory themselves.
        const auto plan = qortest::ScopedHeapFaults::AtLeast(0);
        qortest::ScopedHeapFaults faults(plan);
        result = collection->AddMarker(marker, 0);
    }
    EXPECT_EQ(result, -14);
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_TRUE(marker.GetCore()->m_collections.empty());
    EXPECT_EQ(collection->AddMarker(marker, 0), 0) << "the failure flag was cleared";
    EXPECT_EQ(collection->GetCount(), 1);
}

// A marker lists its collections by weak references. The entry must stay while any handle shares
// the core and must be gone once the last one is.
TEST_F(MarkerCollectionTest, TheLastHandleEmptiesTheCore)
{
    const CMarker marker = Marker({{5, 5}});
    auto collection = Make(qor::MT_Polyline);
    collection->AddMarker(marker, -1);
    // The copy is a second handle on the same core, which is why it is equal and has the same id.
    auto copy = std::make_unique<CMarkerCollection>(*collection);
    EXPECT_TRUE(copy->Equals(*collection));
    EXPECT_EQ(copy->GetId(), collection->GetId());
    collection.reset();
    EXPECT_EQ(marker.GetCore()->m_collections.size(), 1u) << "a handle remains";
    copy.reset();
    EXPECT_TRUE(marker.GetCore()->m_collections.empty());
}

// The type decides which providers exist, and type and image together decide which layers are
// asked for: a polygon collection with an image gets points, lines and areas, in that order, and
// without one just lines and areas.
TEST_F(MarkerCollectionTest, AttachMakesProvidersAndLayersByType)
{
    const struct {
        qor::EMarkerType type;
        bool image;
        std::vector<std::string> layers;
    } cases[] = {
        {qor::MT_Point, false, {"draw_points"}},
        {qor::MT_Polyline, false, {"drawpath"}},
        {qor::MT_Polyline, true, {"draw_points", "drawpath"}},
        {qor::MT_Polygon, false, {"drawpath", "draw_poly"}},
        {qor::MT_Polygon, true, {"draw_points", "drawpath", "draw_poly"}},
    };
    for (const auto& c : cases) {
        auto collection = Make(c.type);
        LayerRecordingMapView view;
        collection->AddToMapView(&view, Settings(c.image ? IconOf(7) : qor::Image(qor::kNoImageId)), false);
        EXPECT_EQ(TypesOf(view), c.layers) << c.type << " image " << c.image;
        for (const auto& made : view.m_created)
            EXPECT_EQ(made.anchor, -1) << "the view chooses the ids";
        const auto& core = *collection->GetCore();
        // The points provider is made for every type, even when no point layer is asked for.
        ASSERT_TRUE(core.GetPointsProvider());
        EXPECT_EQ(core.GetPointsProvider()->GetSourceId(), 8);
        EXPECT_EQ(core.GetPointsProvider()->GetParamId(), 12u);
        EXPECT_EQ(bool(core.GetPolylinesProvider()), c.type != qor::MT_Point);
        EXPECT_EQ(bool(core.GetPolygonsProvider()), c.type == qor::MT_Polygon);
        if (core.GetPolylinesProvider()) {
            EXPECT_EQ(core.GetPolylinesProvider()->GetParamId(), 1u);
        }
        if (core.GetPolygonsProvider()) {
            EXPECT_EQ(core.GetPolygonsProvider()->GetParamId(), 2u);
        }
        const qorImpl::TMapViewState* state = core.GetCurrentState(&view);
        ASSERT_NE(state, nullptr);
        // The view numbers its layers from 100 and the point layer comes first, so its id is 100
        // whenever there is one. An id of 0 means that the state has no such layer.
        EXPECT_EQ(state->pointsLayerId, c.layers.size() == 1 && c.type == qor::MT_Point ? 100 : c.image ? 100 : 0);
        // Stored adjusted: a point collection's unset image is the built-in one.
        if (c.type == qor::MT_Point) {
            EXPECT_EQ(state->renderSettings.image.getConst()->GetUid(), unsigned(qorImpl::kMarkerIconId));
        }
        // The view is destroyed before the collection at the end of each round, so the collection
        // has to let go of it first.
        collection->RemoveFromMapView(&view);
    }
}

TEST_F(MarkerCollectionTest, ASecondAttachKeepsTheFirstAndProvidersAreShared)
{
    auto collection = Make(qor::MT_Polyline);
    LayerRecordingMapView first, second;
    qor::MarkerCollectionRenderSettings s = Settings();
    s.polylineInnerColor = qor::Rgba(1, 2, 3, 4);
    collection->AddToMapView(&first, s, true);
    // A copy of the shared pointer, used to show that attaching a second view does not replace the
    // provider.
    const auto lines = collection->GetCore()->GetPolylinesProvider();
    EXPECT_STREQ(lines->GetType().GetPtr(), "paths");
    qor::MarkerCollectionRenderSettings other = Settings();
    other.polylineInnerColor = qor::Rgba(9, 9, 9, 9);
    // Attaching again counts as success but changes nothing, so the settings passed this time are
    // dropped. Changing the look of a view that shows the collection takes SetRenderSettings.
    EXPECT_EQ(collection->AddToMapView(&first, other, true), 0) << "shown already";
    EXPECT_EQ(first.m_created.size(), 1u) << "no second layer";
    EXPECT_EQ(collection->GetRenderSettings(&first)->polylineInnerColor.Value(), qor::Rgba(1, 2, 3, 4).Value());
    // Another view shares the providers, paths flag included.
    collection->AddToMapView(&second, other, false);
    EXPECT_EQ(collection->GetCore()->GetPolylinesProvider(), lines);
    // The providers exist once for the collection, so the flag given with the first attach decides
    // the kind and the false passed for the second view has no effect.
    EXPECT_STREQ(lines->GetType().GetPtr(), "paths");
    EXPECT_EQ(collection->GetRenderSettings(&second)->polylineInnerColor.Value(), qor::Rgba(9, 9, 9, 9).Value());
    collection->RemoveFromMapView(&first);
    collection->RemoveFromMapView(&second);
}

TEST_F(MarkerCollectionTest, ARefusedLayerUnwindsWhatWasMade)
{
    // With an image a polygon collection asks for point, line and area layers, else line and area.
    const struct {
        // The failing number is the position of the refused request, from 0, and removed holds the
        // ids made before it. A polygon collection with an image and request 2 refused has made
        // 100 and 101, and both must be taken back, oldest first.
        qor::EMarkerType type;
        bool image;
        int failing;
        std::vector<long> removed;
    } cases[] = {
        {qor::MT_Point, false, 0, {}},
        {qor::MT_Polygon, true, 0, {}},
        {qor::MT_Polygon, true, 1, {100}},
        {qor::MT_Polygon, true, 2, {100, 101}},
        {qor::MT_Polygon, false, 0, {}},
        {qor::MT_Polygon, false, 1, {100}},
        {qor::MT_Polyline, true, 1, {100}},
    };
    for (const auto& c : cases) {
        auto collection = Make(c.type);
        LayerRecordingMapView view;
        view.m_failing = {c.failing};
        EXPECT_EQ(collection->AddToMapView(&view, Settings(c.image ? IconOf(7) : qor::Image(qor::kNoImageId)), false),
                  -1)
            << "the view's refusal is told: " << c.type << " failing " << c.failing;
        // The refused request is recorded as well, so there is one entry more than layers made. It
        // also shows that no further layer is asked for after a refusal.
        EXPECT_EQ(view.m_created.size(), size_t(c.failing + 1)) << c.type << " failing " << c.failing;
        EXPECT_EQ(view.m_removed, c.removed) << c.type << " failing " << c.failing;
        EXPECT_EQ(collection->GetRenderSettings(&view), nullptr) << "the state went";
        // The view can be attached afterwards.
        view.m_failing.clear();
        EXPECT_EQ(collection->AddToMapView(&view, Settings(), false), 0);
        EXPECT_NE(collection->GetRenderSettings(&view), nullptr);
        collection->RemoveFromMapView(&view);
    }
}

// First counts the memory requests of one whole attach, then repeats the attach once for each of
// them with just that request refused. This reaches every point where memory can run out, without
// naming any of them.
TEST_F(MarkerCollectionTest, EveryRefusedRequestOfAnAttachLeavesItWholeOrUndone)
{
    // A polygon collection with an image: a state, three providers and three layers.
    const qor::MarkerCollectionRenderSettings withImage = Settings(IconOf(7));
    const auto attach = [&withImage](CMarkerCollection& collection, LayerRecordingMapView& view) {
        return collection.AddToMapView(&view, withImage, false);
    };
    uint64 requests = 0;
    {
        auto collection = Make(qor::MT_Polygon);
        LayerRecordingMapView view;
        // Refuses nothing and only counts.
        const auto plan = qortest::ScopedHeapFaults::CountOnly();
        qortest::ScopedHeapFaults faults(plan);
        attach(*collection, view);
        requests = faults.Requests();
        collection->RemoveFromMapView(&view);
    }
    // Makes sure that the loop below has something to try; a count of 0 would let the test pass
    // without checking anything.
    ASSERT_GT(requests, 3u);
    int undone = 0;
    for (uint64 k = 1; k <= requests; ++k) {
        SCOPED_TRACE("refused request " + std::to_string(k));
        auto collection = Make(qor::MT_Polygon);
        LayerRecordingMapView view;
        // Declared outside the block so that it can be checked when memory works again.
        int result;
        {
            const auto plan = qortest::ScopedHeapFaults::Kth(k);
            qortest::ScopedHeapFaults faults(plan);
            result = attach(*collection, view);
        }
        const auto& core = *collection->GetCore();
        // The recording view refuses no layer: an attach undone was refused memory.
        EXPECT_EQ(result, collection->GetRenderSettings(&view) ? 0 : -14);
        if (collection->GetRenderSettings(&view)) {
            EXPECT_TRUE(core.GetPointsProvider() && core.GetPolylinesProvider() && core.GetPolygonsProvider());
            EXPECT_EQ(view.m_created.size(), 3u);
            EXPECT_TRUE(view.m_removed.empty());
        } else {
            ++undone;
            std::vector<long> made;
            for (const auto& c : view.m_created)
                if (c.id != -1)
                    made.push_back(c.id);
            EXPECT_EQ(made, view.m_removed) << "every layer made is taken back";
            EXPECT_FALSE(core.HasViewStates());
        }
        // Whatever happened, the view can show the collection afterwards and let it go.
        collection->AddToMapView(&view, Settings(IconOf(7)), false);
        EXPECT_NE(collection->GetRenderSettings(&view), nullptr);
        collection->RemoveFromMapView(&view);
        // The view was the only one, so its removal must drop the providers, including those that
        // an undone attach may have left.
        EXPECT_FALSE(core.GetPointsProvider());
    }
    EXPECT_GT(undone, 0) << "some refusal undid the attach";
}

TEST_F(MarkerCollectionTest, RemoveTakesTheLayersInOrderAndTheLastViewTheProviders)
{
    auto collection = Make(qor::MT_Polygon);
    LayerRecordingMapView a, b;
    collection->AddToMapView(&a, Settings(IconOf(7)), false);
    collection->AddToMapView(&b, Settings(), false);
    // Holding this pointer keeps the first provider alive, so the one made later cannot land at
    // the same address. The comparison at the end depends on that.
    const auto points = collection->GetCore()->GetPointsProvider();
    collection->RemoveFromMapView(&a);
    EXPECT_EQ(a.m_removed, (std::vector<long>{100, 101, 102}));
    EXPECT_EQ(collection->GetCore()->GetPointsProvider(), points) << "b still shows it";
    // Removing a view twice is allowed; the second call finds no state and asks the view for
    // nothing.
    collection->RemoveFromMapView(&a);
    EXPECT_EQ(a.m_removed.size(), 3u) << "a view without a state: nothing";
    collection->RemoveFromMapView(&b);
    // Each view numbers its layers on its own, so b starts at 100 again, here with the line layer.
    EXPECT_EQ(b.m_removed, (std::vector<long>{100, 101})) << "no point layer: its id 0 is skipped";
    EXPECT_FALSE(collection->GetCore()->GetPointsProvider());
    EXPECT_FALSE(collection->GetCore()->GetPolylinesProvider());
    EXPECT_FALSE(collection->GetCore()->GetPolygonsProvider());
    // Providers are not brought back after the last view has gone: a new attach makes new ones,
    // with the same parameters.
    collection->AddToMapView(&a, Settings(), false);
    ASSERT_TRUE(collection->GetCore()->GetPointsProvider());
    EXPECT_NE(collection->GetCore()->GetPointsProvider(), points);
    EXPECT_EQ(collection->GetCore()->GetPolygonsProvider()->GetParamId(), 2u);
    collection->RemoveFromMapView(&a);
}

TEST_F(MarkerCollectionTest, ARemovedCollectionLeavesTheViewToldOfIt)
{
    auto collection = Make(qor::MT_Polyline);
    LayerRecordingMapView told, other;
    collection->AddToMapView(&told, Settings(), false);
    collection->AddToMapView(&other, Settings(), false);
    // The notice starts at the view here, not at the collection, and must end in the same clean-up
    // as RemoveFromMapView for this view alone.
    told.CollectionRemoved(*collection);
    EXPECT_EQ(told.m_removed, (std::vector<long>{100}));
    EXPECT_EQ(collection->GetRenderSettings(&told), nullptr);
    EXPECT_NE(collection->GetRenderSettings(&other), nullptr) << "only the view told";
    collection->RemoveFromMapView(&other);
}

TEST_F(MarkerCollectionTest, SetRenderSettingsOfAView)
{
    auto collection = Make(qor::MT_Point);
    LayerRecordingMapView shown, other;
    // Settings belong to the state a view gets when it is attached, so a view that does not show
    // the collection is answered with -15.
    EXPECT_EQ(collection->SetRenderSettings(&shown, Settings()), -15);
    collection->AddToMapView(&shown, Settings(IconOf(7)), false);
    qortest::MarkerRefreshLog log;
    qortest::MarkerRefreshListener listener(log, 0, 0);
    // Listens to the points provider, so the test can tell a change of settings that reloads the
    // tiles from a refused one that must not.
    collection->GetCore()->GetPointsProvider()->AddListener(&listener);
    EXPECT_EQ(collection->SetRenderSettings(&other, Settings()), -15);
    EXPECT_EQ(log.flushes, 0);
    // From here on a null view in GetRenderSettings stands for this one.
    qorImpl::SDK::SetCurrentMapView(&shown, false);
    ASSERT_NE(collection->GetRenderSettings(nullptr), nullptr);
    EXPECT_EQ(collection->GetRenderSettings(nullptr)->image.getConst()->GetUid(), 7u);
    qor::MarkerCollectionRenderSettings s = Settings();
    s.labelTextFunction = [](const qor::ApiRef<qor::Marker>&) { return qor::String("x"); };
    // The test's own: a static would keep the default image it holds past the platform's end.
    const qor::MarkerRenderSettings look;
    s.markerRenderSettingsFunction = [&look](const qor::ApiRef<qor::Marker>&) { return &look; };
    EXPECT_EQ(collection->SetRenderSettings(&shown, s), 0);
    EXPECT_EQ(log.flushes, 1);
    // Asked for again instead of using the earlier answer, since it is the settings after the
    // change that count.
    const qor::MarkerCollectionRenderSettings* now = collection->GetRenderSettings(nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->image.getConst()->GetUid(), unsigned(qorImpl::kMarkerIconId)) << "adjusted";
    EXPECT_TRUE(bool(now->labelTextFunction));
    ASSERT_TRUE(bool(now->markerRenderSettingsFunction));
    // Called with an empty reference, which is fine because the function never looks at its
    // argument. The address returned shows that the function itself was carried over.
    EXPECT_EQ(now->markerRenderSettingsFunction(qor::ApiRef<qor::Marker>(nullptr)), &look);
    // The listener lives on this function's stack and so has to leave the provider first.
    collection->GetCore()->GetPointsProvider()->RemoveListener(&listener);
    collection->RemoveFromMapView(&shown);
}

// Three markers on one coordinate: the first heads the group of the other two.
class GroupQueriesTest : public MarkerCollectionTest {
protected:
    void SetUp() override
    {
        MarkerCollectionTest::SetUp();
        m_view = std::make_unique<GroupingView>();
        m_collection = Make(qor::MT_Point);
        for (const char* name : {"head", "b", "c"})
            m_collection->AddMarker(Marker({{1 << 22, 1 << 22}}, name), -1);
        // Far from the shared coordinate, so this marker belongs to no group in the tile that the
        // tests load.
        m_collection->AddMarker(Marker({{-(1 << 24), -(1 << 24)}}, "alone"), -1);
    }
    void TearDown() override
    {
        // Detached while the view still exists, because the layers are removed by calls on the
        // view.
        m_collection->RemoveFromMapView(m_view.get());
        {
            // Gone before the platform stops, which would leave the core's block unfreed.
            const pz::weak_ptr<qorImpl::CMarkerCollectionCore> core = m_collection->GetCore();
            m_collection.reset();
            m_view.reset();
            EXPECT_TRUE(core.expired()) << "the collection's core outlived it";
        }
        // A worker drops a finished load, and the tile it holds, a moment after the waiters hear
        // that the load is done. The tiles' points hold images the SDK made, which must go while
        // that SDK is installed: the test lets go of the tiles last, once it alone holds them.
        for (const dp::TTilePtr& tile : m_loaded) {
            // Waits up to 1000 times 5 ms, or 5 seconds, and goes on as soon as the test holds the
            // last reference.
            for (int i = 0; i < 1000 && tile.use_count() > 1; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(tile.use_count(), 1) << "a tile outlived its collection and view";
        }
        m_loaded.clear();
        MarkerCollectionTest::TearDown();
    }
    // Shows the collection with grouping set up: table asks for the table that the group queries
    // read, and level is the zoom level up to which points are grouped. The view also becomes the
    // current one, because the queries take no view and look for the state of the current one.
    void Show(bool table, int level)
    {
        qor::MarkerCollectionRenderSettings s(qor::Image(), level, IconOf(1), 50, IconOf(2), 300, IconOf(3));
        s.buildPointsGroupConfig = table;
        m_collection->AddToMapView(m_view.get(), s, false);
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
    // Loads the tile of the shared coordinate into the provider and builds it.
    void LoadTile(int level = 12)
    {
        const auto& points = m_collection->GetCore()->GetPointsProvider();
        const dp::TTileId id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(1 << 22, 1 << 22), level);
        const dp::TTilePtr tile = points->LoadTile(id, {}, {}).first;
        ASSERT_TRUE(tile);
        // Keeps the tile until TearDown, which lets go of it in a controlled order.
        m_loaded.push_back(tile);
        // A pool may be loading it already: the build here follows that one.
        tile->WaitForLoad();
        points->Process(tile, pz::BinMem());
    }
    // Goes by the current index, so after a deletion the same number may name another marker.
    long long IdOf(int index) { return m_collection->GetMarker(index)->GetId(); }
    std::unique_ptr<GroupingView> m_view;
    std::unique_ptr<CMarkerCollection> m_collection;
    std::vector<dp::TTilePtr> m_loaded;
};

// Grouping takes both the table and a level not below the zoom. The first pair has no table; the
// second has one, but its level 4 is below the view's 5. A loaded tile changes neither answer.
TEST_F(GroupQueriesTest, InactiveGroupingAnswersMinusTwoWithTheMarker)
{
    for (const auto& shown : {std::make_pair(false, 20), std::make_pair(true, 4)}) {
        Show(shown.first, shown.second);
        LoadTile();
        qor::IMarker* head = nullptr;
        ASSERT_EQ(m_view->GetZoomLevel(), 5);
        EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(1), head), -2);
        // Even when grouping is off the caller gets a usable marker: the one it asked about.
        EXPECT_EQ(head, m_collection->GetMarker(1));
        qorImpl::CObjListImpl<qor::IMarker, CMarker, qor::Marker> list;
        EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(0), list), -2);
        m_collection->RemoveFromMapView(m_view.get());
    }
}

TEST_F(GroupQueriesTest, HeadsAndComponentsFromTheLoadedTiles)
{
    Show(true, 20);
    qor::IMarker* head = nullptr;
    // The answer is looked up in loaded tiles only and the query does not load any. Grouping is
    // active here, so the result is -11 and not -2.
    EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(1), head), -11) << "no tile loaded";
    EXPECT_EQ(head, m_collection->GetMarker(1));
    qorImpl::CObjListImpl<qor::IMarker, CMarker, qor::Marker> list;
    EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(0), list), 0);
    EXPECT_EQ(list.GetCount(), 0);

    LoadTile();
    EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(2), head), 0);
    EXPECT_EQ(head, m_collection->GetMarker(0));
    EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(0), head), -11) << "a head is no member of its group";
    EXPECT_EQ(head, m_collection->GetMarker(0));
    EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(3), head), -11);
    EXPECT_EQ(head, m_collection->GetMarker(3));
    // An id that no marker has leaves nothing to fall back on, so the head becomes null instead of
    // the marker itself.
    EXPECT_EQ(m_collection->GetPoinsGroupHead(12345, head), -11);
    EXPECT_EQ(head, nullptr);

    EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(0), list), 0);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->GetId(), IdOf(1));
    EXPECT_EQ(list.GetItem(1)->GetId(), IdOf(2));
    // Emptied so that the count below speaks for the next query alone.
    list.RemoveAll();
    // This marker is a member and not a head, so it has no components. That is an empty list and
    // not an error.
    EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(1), list), 0);
    EXPECT_EQ(list.GetCount(), 0);

    // A deleted member leaves the tile's table naming a gone entry until the rebuild.
    EXPECT_EQ(m_collection->DelMarker(3), 0);
    // The marker behind this one was deleted first, so index 2 still names the third marker of the
    // group. The tile's table goes on listing it, and the query has to skip an entry that no
    // longer leads to a marker.
    EXPECT_EQ(m_collection->DelMarker(2), 0);
    EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(0), list), 0);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST_F(GroupQueriesTest, GroupingLevelAtTheZoomCountsAndEachTileListsItsMembers)
{
    // The level equals the zoom, the last value at which grouping is still active; with 4 the
    // queries answer -2.
    Show(true, 5);
    ASSERT_EQ(m_view->GetZoomLevel(), 5);
    // The shared coordinate's tile and its parent both group the three markers.
    LoadTile(12);
    LoadTile(11);
    ASSERT_EQ(m_collection->GetCore()->GetPointsProvider()->GetTiles().size(), 2u);
    qor::IMarker* head = nullptr;
    EXPECT_EQ(m_collection->GetPoinsGroupHead(IdOf(1), head), 0);
    EXPECT_EQ(head, m_collection->GetMarker(0));
    qorImpl::CObjListImpl<qor::IMarker, CMarker, qor::Marker> list;
    EXPECT_EQ(m_collection->GetPointsGroupComponents(IdOf(0), list), 0);
    // Collected with repeats on purpose: the components are gathered tile by tile and not made
    // unique, so two tiles that both hold the group list each member twice.
    std::vector<long long> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetItem(i)->GetId());
    EXPECT_EQ(ids, (std::vector<long long>{IdOf(1), IdOf(2), IdOf(1), IdOf(2)})) << "once per tile";
}

// Making the matches copies marker handles, which changes no marker: taps on an unchanged
// collection keep its hit index and answer alike.
TEST_F(MarkerCollectionTest, HitTestResultsLeaveTheMarkersUnchanged)
{
    // The collection has a square around the centre and a single point inside it. The tapped area
    // spans 100 units to each side, so it touches the square's inside but none of its edges, which
    // are 32000 away.
    auto collection = Make(qor::MT_Polygon);
    const int d = 32000;
    collection->AddMarker(Marker({{-d, -d}, {d, -d}, {d, d}, {-d, d}}, "square"), -1);
    collection->AddMarker(Marker({{10, 10}}, "dot"), -1);
    const qorImpl::CRectangleGeographicArea area(pz::Envelope<int>(100, 100, -100, -100, false));
    // Counts changes to markers. If copying a handle counted as one, every tap would make the hit
    // index look outdated.
    const uint64_t edits = qorImpl::MarkerEditCount();
    std::vector<std::vector<int>> taps;
    // Goes two taps past the number of scans after which the index is built, so both the plain
    // scan and the index give answers to compare.
    for (unsigned tap = 0; tap < qorImpl::CMarkerCollectionCore::kHitScansBeforeIndex + 2; ++tap) {
        qorImpl::CObjListImpl<qor::IMarkerMatch, qorImpl::CMarkerMatch, qor::MarkerMatch> matches;
        collection->HitTest(area, matches, nullptr);
        taps.emplace_back();
        // Puts type and marker index into one number: 11 is type 1 on marker 1, the dot, and 40 is
        // type 4 on marker 0, the square's inside.
        for (int i = 0; i < matches.GetCount(); ++i)
            taps.back().push_back(matches.GetItem(i)->GetType() * 10 + matches.GetItem(i)->GetMarkerIndex());
    }
    EXPECT_EQ(qorImpl::MarkerEditCount(), edits);
    EXPECT_EQ(taps[0], (std::vector<int>{11, 40}));
    for (const std::vector<int>& tap : taps)
        EXPECT_EQ(tap, taps[0]);
}

TEST_F(MarkerCollectionTest, HitTestLeavesOutTheMarkerAndSortsEveryMatchByType)
{
    // A polygon collection: the area around the centre hits the inside, a vertex, and a line.
    auto collection = Make(qor::MT_Polygon);
    const int d = 32000;
    const CMarker square = Marker({{-d, -d}, {d, -d}, {d, d}, {-d, d}}, "square");
    // Runs straight through the tapped area and would certainly be hit, so its absence from the
    // matches shows that it was left out.
    const CMarker line = Marker({{-d, 0}, {d, 0}}, "line");
    const CMarker dot = Marker({{10, 10}}, "dot");
    collection->AddMarker(square, -1);
    collection->AddMarker(line, -1);
    collection->AddMarker(dot, -1);
    qorImpl::CObjListImpl<qor::IMarkerMatch, qorImpl::CMarkerMatch, qor::MarkerMatch> matches;
    // An old polygon match stands first in the list.
    matches.AppendItem(qorImpl::CMarkerMatch(square, *collection, 0, 0, 0, 4, 0, Point(0, 0)));
    const qorImpl::CRectangleGeographicArea area(pz::Envelope<int>(100, 100, -100, -100, false));
    // The matches are added to what the list already holds, and the whole list is then sorted by
    // type. That is why the old polygon match, which stood first, ends up at the back.
    collection->HitTest(area, matches, &line);
    std::vector<int> types;
    for (const auto& m : matches.ToStd()) {
        types.push_back(m->GetType());
        EXPECT_NE(m->GetMarker().GetId(), line.GetId()) << "the given marker takes no part";
        EXPECT_TRUE(m->GetMarkerCollection().Equals(*collection));
    }
    ASSERT_GE(types.size(), 3u);
    EXPECT_TRUE(std::is_sorted(types.begin(), types.end()));
    EXPECT_EQ(types.front(), 1);
    EXPECT_EQ(types.back(), 4);
    EXPECT_EQ(std::count(types.begin(), types.end(), 4), 2) << "the old match and the new one";
}

TEST_F(MarkerCollectionTest, SketchesNamesAndLayerIds)
{
    // Without a core of its own to work on, the sketches collection makes one. The name ends in
    // the number of the type.
    std::unique_ptr<CMarkerSketches> lines(CMarkerSketches::Produce(qor::MT_Polyline, {}));
    ASSERT_TRUE(lines);
    EXPECT_EQ(Text(lines->GetName()), "QorSdkSketches_1");
    EXPECT_EQ(lines->GetType(), qor::MT_Polyline);
    EXPECT_EQ(lines->GetCount(), 0);
    EXPECT_TRUE(lines->IsSketchesCollection());
    // A given core is kept and renamed.
    auto core = qorImpl::CMarkerCollectionCore::Create(qor::MT_Polygon);
    std::unique_ptr<CMarkerSketches> areas(CMarkerSketches::Produce(qor::MT_Polygon, core));
    EXPECT_EQ(areas->GetCore(), core);
    EXPECT_EQ(Text(areas->GetName()), "QorSdkSketches_2");

    std::unique_ptr<CMarkerSketches> points(CMarkerSketches::Produce(qor::MT_Point, {}));
    // Asking for the id has an effect: each successful call takes the next number from one counter
    // shared by all sketches. Earlier tests may have moved it, so the test works from the first
    // number it gets.
    const long long first = points->GetSphereLayerId();
    // The top byte tells the type, 0x88 for points, 0x84 for lines and 0x82 for areas. What is
    // left is the counter.
    const uint64_t n = static_cast<uint64_t>(first) - 0x8800000000000000ull;
    EXPECT_LT(n, 1u << 31);
    EXPECT_EQ(static_cast<uint64_t>(points->GetSphereLayerId()), 0x8800000000000000ull + n + 1);
    EXPECT_EQ(static_cast<uint64_t>(lines->GetSphereLayerId()), 0x8400000000000000ull + n + 2);
    EXPECT_EQ(static_cast<uint64_t>(areas->GetSphereLayerId()), 0x8200000000000000ull + n + 3);
    // 5 is a type without an id range. The answer is -1 and no number is used up, so the next id
    // for points carries n + 4.
    areas->GetCore()->SetType(5);
    EXPECT_EQ(areas->GetSphereLayerId(), -1);
    EXPECT_EQ(static_cast<uint64_t>(points->GetSphereLayerId()), 0x8800000000000000ull + n + 4)
        << "the other type left the counter";
}

TEST_F(MarkerCollectionTest, SketchesAttachWithTheirVariantsAndIds)
{
    std::unique_ptr<CMarkerSketches> areas(CMarkerSketches::Produce(qor::MT_Polygon, {}));
    LayerRecordingMapView view;
    areas->AddToMapView(&view, Settings(), false);
    const auto& core = *areas->GetCore();
    EXPECT_TRUE(dynamic_cast<qorImpl::CDataProvider_PolylinesSketches*>(core.GetPolylinesProvider().get()));
    EXPECT_TRUE(dynamic_cast<qorImpl::CDataProvider_PolygonsSketches*>(core.GetPolygonsProvider().get()));
    // No image was given, so there is no point layer and the two requests are for lines and areas.
    ASSERT_EQ(view.m_created.size(), 2u);
    // Every layer of the polygon sketches asks anew in the polygon range.
    EXPECT_EQ(static_cast<uint64_t>(view.m_created[0].anchor) >> 56, 0x82u);
    // One request, one number: the layers of a single attach take neighbouring ids from the
    // counter.
    EXPECT_EQ(view.m_created[1].anchor, view.m_created[0].anchor + 1);
    // The state keeps the ids the view answered, not the ones asked for.
    EXPECT_EQ(core.GetCurrentState(&view)->polylinesLayerId, 100);
    EXPECT_EQ(core.GetCurrentState(&view)->polygonsLayerId, 101);
    areas->RemoveFromMapView(&view);
    EXPECT_EQ(view.m_removed, (std::vector<long>{100, 101}));
}

TEST_F(MarkerCollectionTest, SketchesKeepALookPerMarker)
{
    std::unique_ptr<CMarkerSketches> points(CMarkerSketches::Produce(qor::MT_Point, {}));
    const CMarker a = Marker({{1, 1}}, "a"), b = Marker({{2, 2}}, "b"), c = Marker({{3, 3}}, "c");
    // The opposite of a plain collection, which refuses a look: here a marker without one is
    // refused with -4.
    EXPECT_EQ(points->AddMarker(a, 0), -4);
    EXPECT_EQ(points->GetCount(), 0);
    qor::MarkerRenderSettings unset;
    unset.image = qor::Image(qor::kNoImageId);
    // The look is adjusted before it is stored, so the unset image becomes the built-in marker
    // icon of a point collection.
    ASSERT_EQ(points->AddMarker(a, 0, unset), 0);
    ASSERT_NE(points->GetRenderSettings(0), nullptr);
    EXPECT_EQ(points->GetRenderSettings(0)->image.getConst()->GetUid(), unsigned(qorImpl::kMarkerIconId));
    qor::MarkerRenderSettings look;
    look.image = IconOf(7);
    // Inserted at index 0, which moves the first marker to index 1. Looks go by marker id and not
    // by index, so each stays with its marker.
    ASSERT_EQ(points->AddMarker(b, 0, look), 0);
    EXPECT_EQ(NameAt(*points, 0), "b");
    EXPECT_EQ(points->GetRenderSettings(0)->image.getConst()->GetUid(), 7u);
    // A repeated marker: the newest look is the one found.
    look.image = IconOf(8);
    ASSERT_EQ(points->AddMarker(a, -1, look), 0);
    EXPECT_EQ(points->GetRenderSettings(2)->image.getConst()->GetUid(), 8u);
    EXPECT_EQ(points->GetRenderSettings(1)->image.getConst()->GetUid(), 8u) << "one marker, one id";

    EXPECT_EQ(points->GetRenderSettings(3), nullptr);
    EXPECT_EQ(points->GetRenderSettings(-1), nullptr);
    // Three markers are in the list, so 3 is just past the end. A bad index gives -12, while a
    // valid index whose marker has no look gives -11.
    EXPECT_EQ(points->SetRenderSettings(3, look), -12);
    EXPECT_EQ(points->SetRenderSettings(-1, look), -12);
    look.image = IconOf(9);
    EXPECT_EQ(points->SetRenderSettings(0, look), 0);
    EXPECT_EQ(points->GetRenderSettings(0)->image.getConst()->GetUid(), 9u);

    // A marker whose look went: -11.
    ASSERT_EQ(points->GetCore()->InsertMarker(c, -1), 0);
    EXPECT_EQ(points->SetRenderSettings(3, look), -11);
    EXPECT_EQ(points->GetRenderSettings(3), nullptr);

    // Deleting b takes its look; the index then names the next marker.
    EXPECT_EQ(points->DelMarker(0), 0);
    EXPECT_EQ(NameAt(*points, 0), "a");
    EXPECT_EQ(points->GetRenderSettings(0)->image.getConst()->GetUid(), 8u) << "one of a's two looks went";
    EXPECT_EQ(points->DelMarker(5), -12);
    points->DelAllMarkers();
    EXPECT_EQ(points->GetCount(), 0);
    // Removing all markers must take their looks along, or they would stay in the core with no
    // marker to lead to them.
    EXPECT_FALSE(points->GetCore()->HasMarkerSettings());
}

TEST_F(MarkerCollectionTest, SketchAreasDrawEachWithItsOwnLook)
{
    using TPolygon = qorImpl::CDataProvider_Polygons::TTile::TPolygon;
    std::unique_ptr<CMarkerSketches> areas(CMarkerSketches::Produce(qor::MT_Polygon, {}));
    const CMarker a = Marker({{10, 10}, {1000, 10}, {1000, 1000}}, "a");
    const CMarker b = Marker({{-10, -10}, {-1000, -10}, {-1000, -1000}}, "b");
    qor::MarkerRenderSettings look;
    look.polygonFillColor = qor::Rgba{10, 20, 30, 128};
    ASSERT_EQ(areas->AddMarker(a, -1, look), 0);
    ASSERT_EQ(areas->GetCore()->InsertMarker(b, -1), 0) << "b has no look";

    // The view binds the sketches' own looks; its collection-wide fill is not drawn.
    qorImpl::CMarkerCollectionCore* core = areas->GetCore().get();
    qor::MarkerCollectionRenderSettings s = Settings();
    s.polygonFillColor = qor::Rgba{1, 1, 1, 1};
    s.markerRenderSettingsFunction = [core](const qor::ApiRef<qor::Marker>& m) { return core->GetSettings(m); };
    LayerRecordingMapView view;
    areas->AddToMapView(&view, s, false);
    qorImpl::SDK::SetCurrentMapView(&view, false);
    const auto* provider = dynamic_cast<qorImpl::CDataProvider_PolygonsSketches*>(core->GetPolygonsProvider().get());
    ASSERT_NE(provider, nullptr);

    // Asks the provider for the fill colour of one marker's polygon. The colour starts as 0xDD, so
    // getting 0xDD back means that the provider left the layer's value alone.
    const auto fillOf = [provider](const pz::weak_ptr<const qorImpl::CMarkerCore>& marker) {
        TPolygon polygon;
        polygon.marker = marker;
        TPolygonProperties area;
        area.m_fillColor = 0xDD;
        provider->UpdateProperties(polygon, 12u, area);
        return area.m_fillColor;
    };
    TPolygonProperties whole;
    whole.m_fillColor = 0xDD;
    // This overload sets up the layer as a whole. The sketches must not change anything here, even
    // though the settings of the view do have a fill colour.
    provider->UpdateProperties(12u, whole);
    EXPECT_EQ(whole.m_fillColor, 0xDDu) << "no collection-wide look";
    // Packed with the first component lowest: 10, 20, 30 and 128 are 0x0A, 0x14, 0x1E and 0x80,
    // which read from the top give 0x801E140A.
    EXPECT_EQ(fillOf(a.GetCoreRef()), 0x801E140Au);
    EXPECT_EQ(fillOf(b.GetCoreRef()), 0xDDu) << "no look: the layer's";
    // Filled from a marker that dies at the end of the block, so only the expired reference is
    // left, as for a polygon whose marker has been deleted.
    pz::weak_ptr<const qorImpl::CMarkerCore> gone;
    {
        const CMarker c = Marker({{5, 5}});
        gone = c.GetCoreRef();
    }
    EXPECT_EQ(fillOf(gone), 0xDDu) << "an expired marker: the layer's";

    // A new look for a refreshes its tiles and is the one drawn.
    qortest::MarkerRefreshLog log;
    qortest::MarkerRefreshListener listener(log, 0, 2);
    core->GetPolygonsProvider()->AddListener(&listener);
    look.polygonFillColor = qor::Rgba{40, 50, 60, 255};
    EXPECT_EQ(areas->SetRenderSettings(0, look), 0);
    // One refresh with the marker's own bounds, from (10, 10) to (1000, 1000). The leading 0 and 2
    // are the numbers that the listener was made with.
    EXPECT_EQ(log.refreshes, (std::vector<qortest::MarkerRefresh>{{0, 2, 10, 10, 1000, 1000}}));
    // The new colour appears without attaching again, because the provider asks for the look each
    // time it fills in a polygon. 40, 50, 60 and 255 pack to 0xFF3C3228.
    EXPECT_EQ(fillOf(a.GetCoreRef()), 0xFF3C3228u);
    EXPECT_EQ(areas->SetRenderSettings(1, look), -11);
    EXPECT_EQ(log.refreshes.size(), 1u) << "a refused look refreshes nothing";
    // Taken off before the function ends, since the listener is a local object.
    core->GetPolygonsProvider()->RemoveListener(&listener);
    areas->RemoveFromMapView(&view);
}

TEST_F(MarkerCollectionTest, ASketchWhoseLookCannotBeStoredStays)
{
    std::unique_ptr<CMarkerSketches> points(CMarkerSketches::Produce(qor::MT_Point, {}));
    const CMarker a = Marker({{1, 1}}, "a");
    // Room for the marker only: the settings list's first node is refused.
    ASSERT_EQ(points->GetCore()->InsertMarker(Marker({{0, 0}}), -1), 0);
    qor::MarkerRenderSettings look;
    look.image = IconOf(7);
    int result = 0;
    {
        // Refuses only requests of 400 bytes or more. Storing the marker handle asks for less and
        // succeeds, while the node that holds a whole look is larger and fails.
        const auto plan = qortest::ScopedHeapFaults::AtLeast(400);
        qortest::ScopedHeapFaults faults(plan);
        result = points->AddMarker(a, -1, look);
    }
    EXPECT_EQ(result, -14);
    // The marker goes in before its look, and a failure at the second step does not undo the
    // first. After a result of -14 the caller therefore finds the marker in the list without a
    // look.
    EXPECT_EQ(points->GetCount(), 2) << "the marker stays";
    EXPECT_EQ(points->GetRenderSettings(1), nullptr);
    EXPECT_EQ(points->AddMarker(a, -1, look), 0) << "the failure flag was cleared";
}

} // namespace

} // namespace MarkerCollection_test
} // namespace
