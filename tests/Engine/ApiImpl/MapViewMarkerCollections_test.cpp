/*
 * Checks the list of marker collections shown in a map view: adding, removing, sketches, hit
 * tests, saving and reading back, and at the end the upload of marker images as textures. The list
 * tells its listener about what it adds and removes, and ViewListener keeps the render settings as
 * the view's state on the collection's core, where the list finds them again. Without a listener
 * there is no such state, so asking for settings and saving fail while adding still works.
 * Listener and view are borrowed and have to outlive the lists that use them.
 */
#include "support/AnyIconDatabase.h"
#include "support/FakeRenderer.h"
#include "support/FakeSdkFixture.h"
#include "support/MarkerTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/TextureUploads.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MapViewState.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <DBTools/WGS84Utils.h>
#include <Icon/BitmapImpl.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/Labels/ILabelItem.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewMarkerCollections_test {

namespace {

using Bytes = std::vector<unsigned char>;
using Point = pz::Vec2<int>;
using qorImpl::CMapViewMarkerCollections;
using qorImpl::CMarker;
using qorImpl::CMarkerCollection;
using qorImpl::CMarkerCollectionCore;
using qorImpl::CMarkerCore;
using MatchList = qorImpl::CObjListImpl<qor::IMarkerMatch, qorImpl::CMarkerMatch, qor::MarkerMatch>;

// An empty unnamed point collection, and the same marked as the point sketches.
const Bytes kEmptyPoints = {0x03, 0x08, 0x00, 0x04};

// A bare map view that serves as the key under which collections keep their view state. Release
// does nothing because the fixture owns the object through a unique_ptr.
class StateView : public qorImpl::CMapView {
public:
    StateView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

// Stands in for the view: shows what is added with its settings, forgets what is removed and
// writes down both.
class ViewListener : public CMapViewMarkerCollections::IMapViewMarkerCollectionsListener {
public:
    explicit ViewListener(qorImpl::CMapView* view) : m_view(view) {}
    // Writes down the call even when it then refuses, so a test can tell "asked and refused" from
    // "not asked". A refusal returns before the state is set, which leaves the core without any
    // trace of the view.
    int CollectionAdded(const CMapViewMarkerCollections&, CMarkerCollection& collection,
                        const qor::MarkerCollectionRenderSettings& settings) override
    {
        m_events.push_back("added " + std::to_string(collection.GetType()));
        m_added.push_back(settings);
        if (m_refusal)
            return m_refusal;
        qorImpl::TMapViewState state;
        state.renderSettings = qorImpl::TMapViewState::TRenderSettings(settings);
        // This state is what makes a collection shown: GetRenderSettings and Serialize depend on
        // it, and a collection that lacks it cannot be saved.
        collection.GetCore()->SetViewState(m_view, state);
        return 0;
    }
    // Drops the view state first and runs the test's hook last, so a hook that calls back into the
    // list finds the old collection already off the view.
    void CollectionRemoved(CMarkerCollection& collection) override
    {
        m_events.push_back("removed " + std::to_string(collection.GetType()));
        if (collection.GetCore())
            collection.GetCore()->RemoveViewState(m_view);
        if (m_onRemoved)
            m_onRemoved();
    }
    qorImpl::CMapView* GetParentView() override { return m_view; }

    qorImpl::CMapView* m_view;
    std::vector<std::string> m_events;
    // The settings of every addition, refused ones included, in the order of the calls.
    std::vector<qor::MarkerCollectionRenderSettings> m_added;
    std::function<void()> m_onRemoved;
    // What the view answers for a collection it cannot show (0: it shows every one).
    int m_refusal = 0;
};

// One inner vector for each part of the marker; the name stays empty.
CMarker MakeMarker(const std::vector<std::vector<Point>>& parts) { return qortest::MarkerOfParts("", parts); }

std::unique_ptr<CMarkerCollection> Collection(qor::EMarkerType type, const std::vector<CMarker>& markers = {})
{
    std::unique_ptr<CMarkerCollection> c(CMarkerCollection::Produce(type, nullptr));
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so need a
    // void function. The -1 is passed as the position.
    for (const CMarker& m : markers)
        EXPECT_EQ(c->AddMarker(m, -1), 0);
    return c;
}

Bytes BytesOf(const qor::IDataBuffer& buffer)
{
    // A buffer without bytes gives an empty vector instead of a range built on null.
    const auto* p = static_cast<const unsigned char*>(buffer.GetBytes());
    return p ? Bytes(p, p + buffer.GetSize()) : Bytes();
}

// A square of side 2d engine units around c, as an API area.
qorImpl::CRectangleGeographicArea AreaAround(Point c, int d)
{
    return qorImpl::CRectangleGeographicArea(pz::Envelope<int>(c.x - d, c.y - d, c.x + d, c.y + d, false));
}

class MarkerCollectionsTest : public qortest::MarkerSdkTest {
protected:
    void SetUp() override
    {
        MarkerSdkTest::SetUp();
        m_view = std::make_unique<StateView>();
        m_listener = std::make_unique<ViewListener>(m_view.get());
    }
    // Taken down in reverse: the listener holds a plain pointer to the view, and both go before
    // the SDK fixture does.
    void TearDown() override
    {
        m_listener.reset();
        m_view.reset();
        MarkerSdkTest::TearDown();
    }
    std::unique_ptr<StateView> m_view;
    std::unique_ptr<ViewListener> m_listener;
};

} // namespace

// A collection is identified by its core, not by the handle, so a second handle on the same core
// is refused with -5. An unknown collection has index -11, and a bad index gives -14 on removal
// and -15 for the settings.
TEST_F(MarkerCollectionsTest, ListKeepsOneHandlePerCoreAndRejectsBadIndexes)
{
    CMapViewMarkerCollections list(m_listener.get());
    auto a = Collection(qor::MT_Point);
    auto b = Collection(qor::MT_Polyline);
    const CMarkerCollection otherHandleOnA(a->GetCore());
    const qor::MarkerCollectionRenderSettings s = CMapViewMarkerCollections::DefaultRenderSettings();

    EXPECT_EQ(list.IndexOf(*a), -11);
    ASSERT_EQ(list.AddCollection(*a, s), 0);
    EXPECT_EQ(list.AddCollection(otherHandleOnA, s), -5) << "the same core through another handle";
    ASSERT_EQ(list.AddCollection(*b, s), 0);
    EXPECT_EQ(list.IndexOf(otherHandleOnA), 0);
    EXPECT_EQ(list.IndexOf(*b), 1);
    // Two entries for three calls: the refused duplicate does not reach the listener.
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"added 0", "added 1"}));

    // With two collections in the list the valid indexes are 0 and 1, so 2 is the first one past
    // the end.
    for (int bad : {-1, 2, 1000}) {
        EXPECT_EQ(list.RemoveCollection(bad), -14) << bad;
        EXPECT_EQ(list.SetRenderSettings(bad, s), -15) << bad;
        EXPECT_EQ(list.GetCollection(bad), nullptr) << bad;
        EXPECT_EQ(list.GetRenderSettings(bad), nullptr) << bad;
    }
    EXPECT_EQ(list.GetCount(), 2) << "failed removals leave the list";

    ASSERT_NE(list.GetRenderSettings(1), nullptr);
    // GetSketches makes the sketches on first use. They are kept apart from the numbered
    // collections, so neither the count nor the indexes change.
    ASSERT_NE(list.GetSketches(qor::MT_Point), nullptr);
    EXPECT_EQ(list.GetCount(), 2) << "sketches are not counted";
    EXPECT_FALSE(list.IsSketchesCollection(*a));
    EXPECT_TRUE(list.IsSketchesCollection(*list.GetSketches(0)));

    m_listener->m_events.clear();
    ASSERT_EQ(list.RemoveCollection(0), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.GetCollection(0)->Equals(*b)) << "later ones move down";
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"removed 0"}));
    // The state is gone because the list told the listener, which removed it from the core.
    EXPECT_EQ(a->GetCore()->GetCurrentState(m_view.get()), nullptr);

    EXPECT_EQ(list.AddCollection(CMarkerCollection(), s), -15) << "a handle without a collection";
    EXPECT_EQ(list.GetCount(), 1);

    // Without a listener a collection can still be added, but there is no parent view to hold its
    // settings, so setting them fails and reading them gives null.
    CMapViewMarkerCollections alone(nullptr);
    ASSERT_EQ(alone.AddCollection(*a, s), 0);
    EXPECT_EQ(alone.SetRenderSettings(0, s), -15) << "no listener";
    EXPECT_EQ(alone.GetRenderSettings(0), nullptr);
}

// The list makes room before it tells the listener. A failed allocation therefore ends the add
// with -14 while nothing has been changed or announced yet.
TEST_F(MarkerCollectionsTest, GrowthThatFailsAddsNothingAndTellsNothing)
{
    CMapViewMarkerCollections list(m_listener.get());
    auto a = Collection(qor::MT_Point);
    const qor::MarkerCollectionRenderSettings s = CMapViewMarkerCollections::DefaultRenderSettings();
    {
        // The first request of the add is the list's own storage.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_EQ(list.AddCollection(*a, s), -14);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(m_listener->m_events.empty());
    EXPECT_EQ(list.AddCollection(*a, s), 0) << "the failure is forgotten once answered";
    EXPECT_EQ(list.GetCount(), 1);
}

// A collection the view cannot show leaves no handle in the list and no sketches behind; the
// view's answer is the list's.
TEST_F(MarkerCollectionsTest, ACollectionTheViewRefusesStaysOutOfTheList)
{
    const qor::MarkerCollectionRenderSettings s = CMapViewMarkerCollections::DefaultRenderSettings();
    for (int refusal : {-1, -14}) {
        SCOPED_TRACE(refusal);
        CMapViewMarkerCollections list(m_listener.get());
        auto a = Collection(qor::MT_Point);
        // Set after the collection is built, so the refusal concerns the adding alone.
        m_listener->m_refusal = refusal;
        EXPECT_EQ(list.AddCollection(*a, s), refusal);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(list.IndexOf(*a), -11);
        EXPECT_EQ(list.GetSketches(qor::MT_Polyline), nullptr);
        // FindSketches looks without creating, unlike GetSketches, so its null shows that the
        // refused attempt left no half-made sketches behind.
        EXPECT_EQ(list.FindSketches(qor::MT_Polyline), nullptr);
        // Once the view can, both are shown.
        m_listener->m_refusal = 0;
        EXPECT_EQ(list.AddCollection(*a, s), 0);
        EXPECT_NE(list.GetSketches(qor::MT_Polyline), nullptr);
        EXPECT_EQ(list.GetCount(), 1);
        list.RemoveCollection(0);
    }

    // Saved records read back into a view that refuses them end the reading with the refusal:
    // the collection's own, -14 for sketches that cannot be shown.
    CMapViewMarkerCollections source(m_listener.get());
    auto points = Collection(qor::MT_Point, {MakeMarker({{Point(6400000, 3200000)}})});
    ASSERT_EQ(source.AddCollection(*points, s), 0);
    qorImpl::CDataBuffer collectionRecord;
    ASSERT_EQ(source.Serialize(collectionRecord), 0);
    // Taken out again so that the second record holds the sketches alone; otherwise the reading
    // would stop at the points collection and not get as far as them.
    ASSERT_EQ(source.RemoveCollection(0), 0);
    ASSERT_EQ(source.GetSketches(1)->AddMarker(MakeMarker({{Point(1, 2), Point(3, 4)}}), -1, qor::MarkerRenderSettings()), 0);
    qorImpl::CDataBuffer sketchRecord;
    ASSERT_EQ(source.Serialize(sketchRecord), 0);
    // A new list on the refusing listener: for the collection the listener's -1 comes through,
    // whereas refused sketches are reported as -14 whatever the listener said.
    m_listener->m_refusal = -1;
    CMapViewMarkerCollections restored(m_listener.get());
    EXPECT_EQ(restored.Deserialize(collectionRecord), -1);
    EXPECT_EQ(restored.GetCount(), 0);
    EXPECT_EQ(restored.Deserialize(sketchRecord), -14);
    EXPECT_EQ(restored.FindSketches(qor::MT_Polyline), nullptr);
    m_listener->m_refusal = 0;

    // Sketches of no marker type are a bad record (-15), not one the view refused.
    source.GetSketches(1)->GetCore()->SetType(5);
    qorImpl::CDataBuffer badType;
    ASSERT_EQ(source.Serialize(badType), 0);
    EXPECT_EQ(restored.Deserialize(badType), -15);
    EXPECT_EQ(restored.GetCount(), 0);
}

// There is at most one sketch collection per type. It is made on first request, and a replacement
// deletes the old one, so pointers from before a replacement must not be used again.
TEST_F(MarkerCollectionsTest, SketchesMadeOnceAndReplacedOnAGivenCore)
{
    std::unique_ptr<CMapViewMarkerCollections> list(new CMapViewMarkerCollections(m_listener.get()));
    EXPECT_EQ(list->GetSketches(3), nullptr);
    EXPECT_EQ(list->GetSketches(-1), nullptr);
    qorImpl::CMarkerSketches* first = list->GetSketches(1);
    // Asking twice gives the same object and a single "added" entry.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list->GetSketches(1), first);
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"added 1"}));
    EXPECT_EQ(first->GetType(), qor::MT_Polyline);

    // The per-marker settings of the view answer the sketch collection's own looks.
    CMarker marker = MakeMarker({{Point(10, 10), Point(20, 20)}});
    qor::MarkerRenderSettings look;
    look.imageSize = 7.0;
    ASSERT_EQ(first->AddMarker(marker, -1, look), 0);
    // The settings were handed over when the sketches were made, before this marker existed. The
    // function still finds its look, so it searches the sketches when called and holds no fixed
    // copy.
    const auto& fn = m_listener->m_added.back().markerRenderSettingsFunction;
    ASSERT_TRUE(fn);
    const qor::MarkerRenderSettings* got = fn(qor::ApiRef<qor::Marker>(&marker));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->imageSize, 7.0);

    // A given core replaces the old sketch collection, told as removed first.
    m_listener->m_events.clear();
    const pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Polyline);
    // The slot takes over the given core itself and not a copy. The old sketches are announced as
    // removed before the new ones are added, which means that first is dangling from here on.
    qorImpl::CMarkerSketches* second = list->CheckAndCreateSketch(1, core);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetCore(), core);
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"removed 1", "added 1"}));

    // A listener that puts a sketch collection back while told of the removal: that one stays.
    m_listener->m_events.clear();
    qorImpl::CMarkerSketches* putBack = nullptr;
    bool once = true;
    // Calls back into the list in the middle of the replacement. GetSketches makes a new
    // collection there, so the slot has to be empty already when the listener hears of the
    // removal. The flag keeps later removals from doing it again.
    m_listener->m_onRemoved = [&] {
        if (once)
            putBack = list->GetSketches(1);
        once = false;
    };
    // The slot is filled again by the time the listener returns, so the core passed here goes
    // unused and the answer is the collection from the callback. One "added" entry proves that no
    // second one was made.
    qorImpl::CMarkerSketches* third = list->CheckAndCreateSketch(1, CMarkerCollectionCore::Create(qor::MT_Polyline));
    EXPECT_EQ(third, putBack);
    EXPECT_EQ(list->GetSketches(1), putBack);
    EXPECT_EQ(m_listener->m_events, (std::vector<std::string>{"removed 1", "added 1"}));
    m_listener->m_onRemoved = nullptr;

    // Destruction deletes the sketches and tells nothing.
    list->GetSketches(0);
    list->GetSketches(2);
    // Weak pointers, so the test sees the cores go without keeping them alive itself.
    const pz::weak_ptr<CMarkerCollectionCore> kept[3] = {list->GetSketches(0)->GetCore(),
                                                          list->GetSketches(1)->GetCore(),
                                                          list->GetSketches(2)->GetCore()};
    m_listener->m_events.clear();
    // Destroying the list does not tell the listener, which would otherwise have removed the view
    // state, so the test removes it by hand.
    for (const auto& w : kept)
        w.lock()->RemoveViewState(m_view.get());
    list.reset();
    EXPECT_TRUE(m_listener->m_events.empty());
    for (const auto& w : kept)
        EXPECT_TRUE(w.expired());
}

namespace {

// A label of the view over a marker point.
class PointLabel : public ILabelItem {
public:
    // Wraps one marker point the way a drawn label refers to it; the hit test gets from the label
    // to the marker through GetTileObject.
    explicit PointLabel(pz::shared_ptr<qorImpl::CDataProvider_Points::CPoint> point) : m_point(std::move(point)) {}
    bool PrepareForRender(C3DCameraView*, Camera*, NCLabeller*, IRenderLayer*) override { return false; }
    dp::ITileObject* GetTileObject() override { return m_point.get(); }

    pz::shared_ptr<qorImpl::CDataProvider_Points::CPoint> m_point;
};

// One label as the view would report it, with the source and param that the hit test filters by.
// The label is borrowed and may be null.
struct ReportedLabel {
    ILabelItem* label;
    unsigned source;
    unsigned param;
};

// The view's label selection replaced by a fixed report; the area asked for is kept.
class LabelledCollections : public CMapViewMarkerCollections {
public:
    using CMapViewMarkerCollections::CMapViewMarkerCollections;
    // Keeps the area that was asked for and passes on all labels in their given order, unfiltered.
    // What is missing from a result was therefore dropped by the hit test itself.
    void SelectMarkerLabels(qorImpl::CMapView&, const pz::Envelope<int>& area, const TLabelVisitor& found) const override
    {
        m_asked.push_back(area);
        for (const ReportedLabel& r : m_labels)
            found(r.label, r.source, r.param);
    }
    std::vector<ReportedLabel> m_labels;
    // Mutable because the selection is a const method and still has to write down what it was
    // asked.
    mutable std::vector<pz::Envelope<int>> m_asked;
};

} // namespace

// The same point and area in two lists. Without a view the geometry decides, and both the
// collection and the sketches match; with a view points count through reported labels alone, and
// here none is reported.
TEST_F(MarkerCollectionsTest, HitTestFindsPointsGeometricallyOnlyOutsideAView)
{
    const Point p(3200000, 6400000);
    CMarker marker = MakeMarker({{p}});
    auto points = Collection(qor::MT_Point, {marker});
    const qorImpl::CRectangleGeographicArea area = AreaAround(p, 100);
    const qor::MarkerCollectionRenderSettings s = CMapViewMarkerCollections::DefaultRenderSettings();

    CMapViewMarkerCollections alone(nullptr);
    ASSERT_EQ(alone.AddCollection(*points, s), 0);
    ASSERT_EQ(alone.GetSketches(0)->AddMarker(marker, -1, qor::MarkerRenderSettings()), 0);
    MatchList found;
    alone.HitTest(area, found, nullptr);
    EXPECT_EQ(found.GetCount(), 2) << "the collection, then the sketches";

    LabelledCollections shown(m_listener.get());
    ASSERT_EQ(shown.AddCollection(*points, s), 0);
    found.RemoveAll();
    shown.HitTest(area, found, nullptr);
    EXPECT_EQ(found.GetCount(), 0) << "a view shows its points only through its labels";
}

// Points come from the labels the view reports, in that order, and the line collections follow
// with their own geometric test. Labels are dropped for a wrong source or param, a collection that
// is not in this list, or a position that is no point of the marker.
TEST_F(MarkerCollectionsTest, HitTestInAViewMatchesMarkerLabelsThenLinesAndAreas)
{
    const Point c(3200000, 6400000);
    const Point p1(c.x + 30, c.y - 20);
    const Point p2(c.x - 20, c.y + 8);
    // p1 is the second point of the second part, so its match must say part 1 and point 1. The
    // marker is also added second, which gives it index 1.
    CMarker near = MakeMarker({{Point(0, 0)}, {Point(5, 5), p1}});
    CMarker other = MakeMarker({{p2}});
    CMarker sketch = MakeMarker({{c}});
    CMarker line = MakeMarker({{Point(c.x - 50, c.y), Point(c.x + 50, c.y)}});
    auto points = Collection(qor::MT_Point, {other, near});
    auto lines = Collection(qor::MT_Polyline, {line});
    const qor::MarkerCollectionRenderSettings s = CMapViewMarkerCollections::DefaultRenderSettings();

    LabelledCollections list(m_listener.get());
    ASSERT_EQ(list.AddCollection(*points, s), 0);
    ASSERT_EQ(list.GetSketches(0)->AddMarker(sketch, -1, qor::MarkerRenderSettings()), 0);
    // Holds the same marker but is not added to the list, so its label has to be ignored although
    // marker and position would fit.
    auto stranger = Collection(qor::MT_Point, {other});

    using CPoint = qorImpl::CDataProvider_Points::CPoint;
    const auto label = [](const CMarker& m, Point at, int count, const CMarkerCollection& owner) {
        return std::make_unique<PointLabel>(pz::make_shared<CPoint>(&m, at, count, owner.GetCore()));
    };
    auto l1 = label(near, p1, 1, *points);
    auto l2 = label(other, p2, 3, *points);
    auto l3 = label(sketch, c, 0, *list.GetSketches(0));
    auto lStranger = label(other, p2, 1, *stranger);
    auto lNoPoint = label(near, Point(1, 1), 1, *points);
    // Four of the nine entries count. The second has source 0x108, whose low byte is 8, and
    // repeats the first label, so that marker is matched twice: the hit test does not remove
    // duplicates. The last entry has no label at all.
    list.m_labels = {
        {l1.get(), 8, 12},        {l1.get(), 0x108, 12} /* only the low byte counts */,
        {l2.get(), 9, 12},        {l2.get(), 8, 11},
        {lStranger.get(), 8, 12}, {lNoPoint.get(), 8, 12},
        {l2.get(), 8, 12},        {l3.get(), 8, 12},
        {nullptr, 8, 12},
    };

    MatchList found;
    list.HitTest(AreaAround(c, 100), found, nullptr);
    ASSERT_EQ(list.m_asked.size(), 1u);
    // The labels are asked for in a box of 32 units around the centre of the area, not in the 100
    // units given.
    EXPECT_EQ(list.m_asked[0], pz::Envelope<int>(c.x - 32, c.y - 32, c.x + 32, c.y + 32, false));

    // In the order the view reports them.
    struct Want {
        int markerIndex, part, point, type;
        Point at;
    } want[] = {{1, 1, 1, 1, p1}, {1, 1, 1, 1, p1}, {0, 0, 0, 2, p2}, {0, 0, 0, 1, c}};
    ASSERT_EQ(found.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(found.ToStd()[i].getConst(), nullptr) << i;
        const qor::IMarkerMatch& m = *found.ToStd()[i].getConst();
        EXPECT_EQ(m.GetMarkerIndex(), want[i].markerIndex) << i;
        EXPECT_EQ(m.GetPartIndex(), want[i].part) << i;
        EXPECT_EQ(m.GetSegment(), want[i].point) << i;
        EXPECT_EQ(m.GetType(), want[i].type) << i;
        // Whole metres from the centre of the area, cut off. p1 is about 36 units away, roughly
        // 1.25 m, and gives 1; p2 is about 21.5 units away, less than a metre, and gives 0.
        EXPECT_EQ(m.GetDistance(), int(CWGS84Utils::GetGlobalDistMWGS84(c, want[i].at))) << i;
    }
    EXPECT_GT(found.ToStd()[0]->GetDistance(), 0);
    EXPECT_TRUE(found.ToStd()[0]->GetMarkerCollection().Equals(*points));
    EXPECT_TRUE(found.ToStd()[3]->GetMarkerCollection().Equals(*list.GetSketches(0)));

    // Then the line collections, by their own hit test.
    ASSERT_EQ(list.AddCollection(*lines, s), 0);
    found.RemoveAll();
    list.HitTest(AreaAround(c, 100), found, nullptr);
    ASSERT_EQ(found.GetCount(), 5);
    EXPECT_EQ(std::count_if(found.ToStd().begin(), found.ToStd().end(),
                            [&](const qor::MarkerMatch& m) { return m->GetMarkerCollection().Equals(*lines); }),
              1);

    // The excluded marker is skipped.
    found.RemoveAll();
    // The label of near is dropped by the exclusion; that of other and the line remain, which
    // makes 2.
    list.m_labels = {{l1.get(), 8, 12}, {l2.get(), 8, 12}};
    list.HitTest(AreaAround(c, 100), found, &near);
    ASSERT_EQ(found.GetCount(), 2);
    for (const qor::MarkerMatch& m : found.ToStd())
        EXPECT_FALSE(m->GetMarker().Equals(near));
}

namespace {

// The records of a list: each record is its collection message and its settings message, each
// behind its 64-bit little-endian length.
Bytes Record(const Bytes& collection, const Bytes& settings)
{
    Bytes out;
    for (const Bytes* part : {&collection, &settings}) {
        // Low byte first: a message of 4 bytes is preceded by 04 and seven zero bytes.
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<unsigned char>(uint64_t(part->size()) >> (8 * i)));
        out.insert(out.end(), part->begin(), part->end());
    }
    return out;
}

// The default render settings as the collection records write them.
Bytes DefaultSettingsMessage()
{
    pz::BinMem mem;
    // Uses the product's own serializer, so the expected bytes follow the default settings and are
    // not fixed in the test.
    EXPECT_TRUE(qorImpl::TSettingsSerializer::Serialize(CMapViewMarkerCollections::DefaultRenderSettings(), mem));
    const auto* p = static_cast<const unsigned char*>(mem.GetBuffer());
    return Bytes(p, p + mem.GetSize());
}

// Reads as a record that answers 0 and consumes nothing.
class StuckReader : public CMapViewMarkerCollections {
public:
    using CMapViewMarkerCollections::CMapViewMarkerCollections;
    int ReadRecord(pz::BinMem&, CMarkerCollection&, qor::MarkerCollectionRenderSettings&, bool&) override
    {
        // A loop that went on after a read without progress would not end. From the fourth read on
        // the answer is an error, so such a loop fails the test instead of hanging it.
        return ++m_reads > 3 ? -99 : 0;
    }
    int m_reads = 0;
};

} // namespace

// The output is the records in list order with nothing before or between them. It replaces what
// the buffer held, and on failure the buffer is left alone.
TEST_F(MarkerCollectionsTest, SerializeWritesRecordsBackToBackWithoutHeader)
{
    auto a = Collection(qor::MT_Point);
    auto b = Collection(qor::MT_Point);
    CMapViewMarkerCollections list(m_listener.get());
    ASSERT_EQ(list.AddCollection(*a, CMapViewMarkerCollections::DefaultRenderSettings()), 0);
    ASSERT_EQ(list.AddCollection(*b, CMapViewMarkerCollections::DefaultRenderSettings()), 0);
    list.GetSketches(2); // empty: no record

    qorImpl::CDataBuffer buffer(kEmptyPoints.data(), kEmptyPoints.size());
    ASSERT_EQ(list.Serialize(buffer), 0);
    const Bytes one = Record(kEmptyPoints, DefaultSettingsMessage());
    Bytes two = one;
    two.insert(two.end(), one.begin(), one.end());
    EXPECT_EQ(BytesOf(buffer), two);

    // A collection the view does not show: -15, the buffer as it was.
    b->GetCore()->RemoveViewState(m_view.get());
    qorImpl::CDataBuffer kept(kEmptyPoints.data(), kEmptyPoints.size());
    EXPECT_EQ(list.Serialize(kept), -15);
    EXPECT_EQ(BytesOf(kept), kEmptyPoints);
    CMapViewMarkerCollections alone(nullptr);
    // Without a listener there is no view to take settings from, so even an empty list answers
    // -15.
    EXPECT_EQ(alone.Serialize(kept), -15);
    EXPECT_EQ(BytesOf(kept), kEmptyPoints);
}

// Records are added as they are read and not taken back when a later one is bad. An empty buffer
// is a valid list without records and answers 0.
TEST_F(MarkerCollectionsTest, DeserializeAddsRecordsUntilTheFirstBadOne)
{
    const Bytes one = Record(kEmptyPoints, DefaultSettingsMessage());
    CMapViewMarkerCollections list(m_listener.get());
    EXPECT_EQ(list.Deserialize(qorImpl::CDataBuffer()), 0);
    EXPECT_EQ(list.GetCount(), 0);

    Bytes wire = one;
    wire.insert(wire.end(), one.begin(), one.end());
    // Two bytes where a length of eight is expected, so the third record fails before any message
    // is reached.
    wire.insert(wire.end(), {0x09, 0x00}); // a third record cut short
    EXPECT_EQ(list.Deserialize(qorImpl::CDataBuffer(wire.data(), wire.size())), -15);
    EXPECT_EQ(list.GetCount(), 2) << "the records before the bad one stay";
    EXPECT_EQ(list.GetCollection(0)->GetType(), qor::MT_Point);

    // Round trip of a list with a marker and filled sketches: the same bytes again.
    CMapViewMarkerCollections source(m_listener.get());
    auto points = Collection(qor::MT_Point, {MakeMarker({{Point(6400000, 3200000)}})});
    ASSERT_EQ(source.AddCollection(*points, CMapViewMarkerCollections::DefaultRenderSettings()), 0);
    qor::MarkerRenderSettings look;
    ASSERT_EQ(source.GetSketches(1)->AddMarker(MakeMarker({{Point(1, 2), Point(3, 4)}}), -1, look), 0);
    qorImpl::CDataBuffer saved;
    ASSERT_EQ(source.Serialize(saved), 0);

    // A second listener on the same view, so that the restored list reports to a journal of its
    // own.
    ViewListener otherView(m_listener->m_view);
    CMapViewMarkerCollections restored(&otherView);
    ASSERT_EQ(restored.Deserialize(saved), 0);
    EXPECT_EQ(restored.GetCount(), 1);
    ASSERT_NE(restored.GetSketches(1), nullptr);
    // GetSketches would also have made an empty collection, so the marker count is what proves
    // that the sketches came from the record.
    EXPECT_EQ(restored.GetSketches(1)->GetCount(), 1) << "a sketch record becomes the type's sketches";
    EXPECT_EQ(restored.GetCollection(0)->GetCount(), 1);
}

// The read answers success but leaves the buffer where it was. This counts as a bad record after a
// single attempt, and nothing is added.
TEST_F(MarkerCollectionsTest, RecordReadingNothingEndsTheReading)
{
    const Bytes one = Record(kEmptyPoints, DefaultSettingsMessage());
    StuckReader list(m_listener.get());
    EXPECT_EQ(list.Deserialize(qorImpl::CDataBuffer(one.data(), one.size())), -15);
    EXPECT_EQ(list.m_reads, 1);
    EXPECT_EQ(list.GetCount(), 0);
}

namespace {

using qortest::SizedIcon;
using qortest::TextureRenderer;

// The error code last stored by the platform, through which CreateTexture reports why a drawing
// failed.
int LastError() { return pz::Platform::GetLastErrorData()->m_SysErr; }

} // namespace

TEST(TextureSize, NearestPowerOfTwoTakesTheLargerOnATie)
{
    // 3 lies midway between 2 and 4, and 96 midway between 64 and 128; both go up. 5 is one away
    // from 4 and three from 8, so it goes down. Zero and negative sizes give 1.
    const int cases[][2] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 4}, {6, 8}, {12, 16}, {96, 128},
                            {100, 128}, {60, 64}, {48, 64}, {64, 64}, {0, 1}, {-3, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(qorImpl::NearestPowerOfTwo(c[0]), c[1]) << c[0];
}

// Width and height are rounded separately, so a side may also shrink: 3 by 5 becomes 4 by 4. The
// result is the renderer's texture id, 5 here, and 0 stands for no texture.
TEST_F(MarkerCollectionsTest, CreateTextureUploadsAPowerOfTwoSurface)
{
    TextureRenderer renderer;
    const struct {
        int w, h, wantW, wantH;
    } sizes[] = {{100, 60, 128, 64}, {96, 48, 128, 64}, {3, 5, 4, 4}};
    for (const auto& c : sizes) {
        // Emptied each round, so the size check below also proves that there was exactly one
        // upload.
        renderer.m_params.clear();
        const qor::Image image(new SizedIcon(c.w, c.h, 1), qor::AdoptTag{});
        EXPECT_EQ(qorImpl::CreateTexture(image, &renderer), 5u);
        ASSERT_EQ(renderer.m_params.size(), 1u);
        EXPECT_EQ(renderer.m_params[0].width, c.wantW);
        EXPECT_EQ(renderer.m_params[0].height, c.wantH);
        EXPECT_EQ(int(renderer.m_params[0].format), 0x4200);
        EXPECT_EQ(renderer.m_depth, 32);
    }

    // The renderer's refusal is no texture.
    renderer.m_answer = 0xFFFFFFFFu;
    EXPECT_EQ(qorImpl::CreateTexture(qor::Image(new SizedIcon(4, 4, 1), qor::AdoptTag{}), &renderer), 0u);
    renderer.m_answer = 5;

    // A failed drawing: 0 or below is the last error; only a negative one stops the upload.
    EXPECT_EQ(qorImpl::CreateTexture(qor::Image(new SizedIcon(4, 4, -7), qor::AdoptTag{}), &renderer), 0u);
    EXPECT_EQ(LastError(), -7);
    EXPECT_EQ(qorImpl::CreateTexture(qor::Image(new SizedIcon(4, 4, 0), qor::AdoptTag{}), &renderer), 5u);
    EXPECT_EQ(LastError(), 0);

    // A surface that cannot hold 32 bits a pixel.
    for (pz::Offscreen::PColorDepth depth : {pz::Offscreen::clrDepth64k, pz::Offscreen::clrDepthRGB}) {
        // Static, so that the lambda below can read the depth without capturing it.
        static pz::Offscreen::PColorDepth s_depth;
        s_depth = depth;
        renderer.m_params.clear();
        const auto shallow = [](icon::CBitmapImpl& surface, int w, int h) {
            // The qualified call goes to the base class's Create and so gives the surface the
            // chosen depth. The drawing itself would succeed, so -4 and the missing upload are due
            // to the surface alone.
            return surface.pz::Offscreen::Create(w, h, s_depth, pz::Offscreen::ctRGB, 4);
        };
        EXPECT_EQ(qorImpl::CreateTexture(qor::Image(new SizedIcon(4, 4, 1), qor::AdoptTag{}), &renderer, shallow), 0u);
        EXPECT_EQ(LastError(), -4);
        EXPECT_TRUE(renderer.m_params.empty());
    }
}

} // namespace MapViewMarkerCollections_test
} // namespace
