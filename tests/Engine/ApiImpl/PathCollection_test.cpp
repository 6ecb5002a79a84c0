/*
 * Checks how a path collection keeps its paths in step with the polyline sketches that draw them.
 * Each path that is added gets a marker in the sketches, and the tests compare both sides after
 * adding, removing and hit testing. The fixture's fake answers hit tests from a scripted list and
 * hands out a real sketches collection, which a test can swap or take away. The closing test runs
 * over a view's real marker collections instead. The SDK pointer is shared global state: the
 * fixture swaps it before anything is made and restores it after everything is released.
 */
#include "support/FakeSdkFixture.h"
#include "support/MarkerTestSupport.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MarkerSketches.h>
#include <Engine/ApiImpl/PathCollection.h>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
namespace PathCollection_test {

using qorImpl::CCoordinates;
using qorImpl::CMarker;
using qorImpl::CMarkerCollection;
using qorImpl::CMarkerSketches;
using qorImpl::CPath;
using qorImpl::CPathCollection;
using CoordinateList = CPath::TCoordinateList;

// The view's marker collections as the path collection sees them: one polyline sketches collection
// (or none) and hit tests that answer the scripted matches, recording each call.
class RecordingMarkers : public qorImpl::IPathCollectionMarkers {
public:
    // The pointers are borrowed: the test must keep the marker and its collection alive while hits
    // are scripted.
    struct THit {
        const CMarker* marker;
        const CMarkerCollection* collection;
        int distance;
        int segment;
    };

    qor::IMarkerCollection* GetSketches(qor::EMarkerType type) override
    {
        return type == qor::MT_Polyline ? sketches : nullptr;
    }
    // The area is ignored and the matches go out in scripted order, so any filtering or sorting a
    // test sees was done by the path collection.
    void HitTest(const qor::IRectangleGeographicArea&, qor::IList<qor::IMarkerMatch>& matches,
                 const qor::IMarker* exclude) override
    {
        ++hitTests;
        excluded = exclude;
        // The distance doubles as the x of the hit position, with y at 0, so a hit at distance 10
        // lies at longitude 10 / 3200000.
        for (const THit& h : hits)
            matches.AppendItem(qorImpl::CMarkerMatch(*h.marker, *h.collection, 0, 0, h.segment, 3, h.distance,
                                                     pz::Vec2<int>(h.distance, 0)));
    }

    qor::IMarkerCollection* sketches = nullptr;
    std::vector<THit> hits;
    int hitTests = 0;
    // Starts as a non-null pattern, so a null seen later proves that a hit test ran and passed
    // null.
    const qor::IMarker* excluded = reinterpret_cast<const qor::IMarker*>(1);
};

using qortest::MatchSdk;

class PathCollectionTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        qortest::FakeSdkTest::SetUp();
        before = qor::SDKPtr;
        // The swap comes before the sketches are made, so everything the test creates goes through
        // this SDK.
        qor::SDKPtr = &lists;
        sketches = CMarkerSketches::Produce(qor::MT_Polyline, {});
        ASSERT_NE(sketches, nullptr);
        markers.sketches = sketches;
        // The collection asks markers for the sketches at each use, which is why tests can change
        // markers.sketches after this point.
        collection = std::make_unique<CPathCollection>(markers);
    }
    void TearDown() override
    {
        // The collection goes first, while the paths and sketches it works on still exist.
        collection.reset();
        for (CPath* p : made)
            p->Release();
        sketches->Release();
        // The defaults made through the lists' SDK (a coordinate, an icon) go with it, while the
        // platform whose heap holds them still runs.
        lists.RunCleanups();
        qor::SDKPtr = before;
        qortest::FakeSdkTest::TearDown();
    }
    // A path over a list of its own, named.
    CPath* Make(const char* name, double lat = 48.0)
    {
        // The local reference to the list is dropped once the path is built, so the path alone
        // decides how long the list lives.
        auto* list = new CoordinateList();
        list->AppendItem(CCoordinates(lat, 11.0, 0));
        list->AppendItem(CCoordinates(lat + 0.01, 11.0, 0));
        auto* path = new CPath(*list, nullptr, true);
        list->Release();
        path->SetName(*qor::String(name).getConst());
        // The fixture owns the reference made here and drops it in TearDown; tests must not
        // release these paths themselves.
        made.push_back(path);
        return path;
    }
    long long MarkerIdAt(int index) { return sketches->GetMarker(index)->GetId(); }

    MatchSdk lists;
    qor::ISdk* before = nullptr;
    RecordingMarkers markers;
    CMarkerSketches* sketches = nullptr;
    std::unique_ptr<CPathCollection> collection;
    std::vector<CPath*> made;
};

// Every component differs between the two colours, so swapped border and fill arguments would
// show.
const qor::Rgba kBorder(1, 2, 3, 255), kFill(4, 5, 6, 128);

// A path counts as already shown if it is the same object or uses the same coordinate list; both
// are refused with -5 and change neither count.
TEST_F(PathCollectionTest, AddRefusesTheSamePathOrItsListAndKeepsTheLook)
{
    CPath* a = Make("A");
    ASSERT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), 0);
    // One reference is from Make, the other from the collection.
    EXPECT_EQ(a->GetRefCount(), 2) << "the collection holds a reference";
    EXPECT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), -5);
    CPath sharing;
    // After Assign this is another path object over a's list, which the address check alone would
    // let through.
    sharing.Assign(*a);
    EXPECT_EQ(collection->AddPath(sharing, kBorder, kFill, 0.5, 2.0), -5);
    EXPECT_EQ(collection->GetCount(), 1);
    EXPECT_EQ(sketches->GetCount(), 1);
    EXPECT_EQ(MarkerIdAt(0), a->GetMarker()->GetId());
    EXPECT_EQ(collection->GetBorderColor(0), kBorder);
    EXPECT_EQ(collection->GetFillColor(0), kFill);
    EXPECT_EQ(collection->GetBorderSize(0), 0.5);
    EXPECT_EQ(collection->GetInnerSize(0), 2.0);
    // Reading a look outside the range is no error: colours come back default made and sizes as
    // -1.0, for an index too large as well as for a negative one.
    EXPECT_EQ(collection->GetBorderColor(1), qor::Rgba());
    EXPECT_EQ(collection->GetInnerSize(-1), -1.0);
}

// A missing sketches collection gives -14 and one that cannot hold looks gives -4. Neither may
// leave a path, or a reference to it, behind.
TEST_F(PathCollectionTest, AddFailuresOfTheSketches)
{
    CPath* a = Make("A");
    markers.sketches = nullptr;
    EXPECT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), -14);
    // A plain collection takes no per-marker looks.
    CMarkerCollection* plain = CMarkerCollection::Produce(qor::MT_Polyline, nullptr);
    ASSERT_NE(plain, nullptr);
    markers.sketches = plain;
    EXPECT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), -4);
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_EQ(a->GetRefCount(), 1);
    // The fixture's sketches go back before plain is released, so the path collection never finds
    // a dead one at teardown.
    markers.sketches = sketches;
    plain->Release();
}

TEST_F(PathCollectionTest, RemovalKeepsPathsAndMarkersTogether)
{
    CPath* p[3] = {Make("A"), Make("B"), Make("C")};
    for (CPath* path : p)
        ASSERT_EQ(collection->AddPath(*path, kBorder, kFill, 0.5, 2.0), 0);
    // An index past the end and a negative one have different results, -11 and -12. Removal by
    // object also answers -11 when the path is not shown.
    EXPECT_EQ(collection->RemovePath(3), -11);
    EXPECT_EQ(collection->RemovePath(-1), -12);
    EXPECT_EQ(collection->RemovePath(1), 0);
    EXPECT_EQ(p[1]->GetRefCount(), 1);
    ASSERT_EQ(collection->GetCount(), 2);
    // C moves from index 2 to 1, and its marker must move with it.
    EXPECT_EQ(collection->GetPath(1), p[2]);
    EXPECT_EQ(MarkerIdAt(1), p[2]->GetMarker()->GetId());

    // Another object over equal coordinates is not the shown path.
    CPath* twin = Make("A");
    EXPECT_EQ(collection->RemovePath(*twin), -11);
    EXPECT_EQ(collection->RemovePath(*p[0]), 0);
    EXPECT_EQ(collection->GetPath(0), p[2]);
    collection->RemoveAllPaths();
    EXPECT_EQ(collection->GetCount(), 0);
    EXPECT_EQ(sketches->GetCount(), 0);
}

// A sketch of the application's own in the polyline sketches: each path still finds its own marker.
TEST_F(PathCollectionTest, ForeignSketchesAreNeverRemovedForAPath)
{
    CPath* a = Make("A");
    CPath* b = Make("B");
    ASSERT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), 0);
    CMarker foreign;
    foreign.SetName("mine");
    // Put in at index 0, the foreign marker shifts the others: the paths run A, B while the
    // markers run foreign, A, B. Neither of its sizes is 2.0, so a look read by path index from
    // the sketches would be caught.
    ASSERT_EQ(sketches->AddMarker(foreign, 0, CPathCollection::Settings(kFill, kBorder, 1.0, 3.0)), 0);
    ASSERT_EQ(collection->AddPath(*b, kBorder, kFill, 0.5, 2.0), 0);
    EXPECT_EQ(collection->GetInnerSize(0), 2.0) << "path 0's own look, not marker 0's";

    // The foreign hit is nearer, 1 against 5, but belongs to no path and is dropped. B's marker is
    // third in the sketches, yet the match must carry its path index, 1.
    markers.hits = {{b->GetMarker(), sketches, 5, 0}, {&foreign, sketches, 1, 0}};
    qorImpl::CListImpl<qor::PathMatch, qor::PathMatch> found;
    collection->HitTest(qorImpl::CRectangleGeographicArea(), found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetItem(0)->index, 1);

    EXPECT_EQ(collection->RemovePath(0), 0);
    ASSERT_EQ(sketches->GetCount(), 2);
    EXPECT_EQ(MarkerIdAt(0), foreign.GetId());
    // With a foreign marker present, removing all paths may not simply clear the sketches.
    collection->RemoveAllPaths();
    ASSERT_EQ(sketches->GetCount(), 1);
    EXPECT_EQ(MarkerIdAt(0), foreign.GetId());
}

TEST_F(PathCollectionTest, SiblingsAddStopsAndRemoveGoesOn)
{
    CPath* a = Make("A");
    CPath* b = Make("B");
    CPath* c = Make("C");
    // Each entry takes its own reference, given back by the deleter, so one path can appear twice
    // in a list without being released too often.
    auto of = [](std::initializer_list<CPath*> paths) {
        CPathCollection::TPaths out;
        for (CPath* p : paths) {
            p->AddRef();
            out.push_back(pz::shared_ptr<CPath>(p, [](CPath* q) { q->Release(); }));
        }
        return out;
    };
    const CPathCollection::TPaths siblings = of({a, b, a, c});
    // A and B go in, the second A is refused with -5 and C is never tried. What was added before
    // the failure stays.
    EXPECT_EQ(collection->AddSiblingsPaths(siblings, kBorder, kFill, 0.5, 2.0), -5);
    EXPECT_EQ(collection->GetCount(), 2);

    EXPECT_EQ(collection->RemoveSiblingsPaths(of({})), 0);
    // Not as many as the sketches' markers: removed one by one, the last failure kept.
    const CPathCollection::TPaths some = of({c, a, c});
    // Three entries against two markers: C is not shown and fails, A is removed, C fails again.
    // The failures do not stop the loop, and B remains.
    EXPECT_EQ(collection->RemoveSiblingsPaths(some), -11);
    EXPECT_EQ(collection->GetCount(), 1);
    EXPECT_EQ(collection->GetPath(0), b);
    ASSERT_EQ(collection->AddPath(*c, kBorder, kFill, 0.5, 2.0), 0);
    const CPathCollection::TPaths all = of({a, c});
    // Two entries against two markers count as everything: the collection is emptied in one go, so
    // B goes without being listed and A, which is not shown, causes no failure.
    EXPECT_EQ(collection->RemoveSiblingsPaths(all), 0);
    EXPECT_EQ(collection->GetCount(), 0);
}

TEST_F(PathCollectionTest, GetPathByNameIsCaseSensitive)
{
    CPath* a = Make("Ridge");
    CPath* b = Make("Ridge", 49.0);
    ASSERT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), 0);
    ASSERT_EQ(collection->AddPath(*b, kBorder, kFill, 0.5, 2.0), 0);
    // Both paths bear this name; the one added first is found.
    EXPECT_EQ(collection->GetPath(*qor::String("Ridge").getConst()), a);
    EXPECT_EQ(collection->GetPath(*qor::String("ridge").getConst()), nullptr);
}

TEST_F(PathCollectionTest, HitsAreSortedAndOnlyThePathsOwn)
{
    CPath* a = Make("A");
    CPath* b = Make("B");
    ASSERT_EQ(collection->AddPath(*a, kBorder, kFill, 0.5, 2.0), 0);
    ASSERT_EQ(collection->AddPath(*b, kBorder, kFill, 0.5, 2.0), 0);
    CMarkerCollection* other = CMarkerCollection::Produce(qor::MT_Polyline, nullptr);
    CMarker near;
    ASSERT_EQ(other->AddMarker(near, -1), 0);
    // A path's own marker shown by another collection too: its hits there are not the path's.
    ASSERT_EQ(other->AddMarker(*a->GetMarker(), -1), 0);
    // Only hits on a path's marker in the sketches count. The distances 1 and 5 come from the
    // other collection and are dropped, which leaves B at 10 ahead of A at 30 although A was
    // scripted first.
    markers.hits = {{a->GetMarker(), sketches, 30, 0}, {&near, other, 1, 0}, {b->GetMarker(), sketches, 10, 2},
                    {a->GetMarker(), other, 5, 1}};

    qorImpl::CListImpl<qor::PathMatch, qor::PathMatch> found;
    collection->HitTest(qorImpl::CRectangleGeographicArea(), found);
    EXPECT_EQ(markers.excluded, nullptr);
    ASSERT_EQ(found.GetCount(), 2);
    EXPECT_EQ(found.GetItem(0)->index, 1);
    EXPECT_EQ(found.GetItem(0)->distance, 10);
    EXPECT_EQ(found.GetItem(0)->segment, 2);
    EXPECT_NEAR(found.GetItem(0)->coordinates->GetLongitude(), 10 / 3200000.0, 1e-12);
    EXPECT_EQ(found.GetItem(1)->index, 0);

    // The overload for a screen rectangle returns the nearest path itself, or null when no hit
    // belongs to a path.
    EXPECT_EQ(collection->HitTest(pz::Envelope<int>(0, 0, 10, 10, true)), b);
    markers.hits = {{&near, other, 1, 0}};
    EXPECT_EQ(collection->HitTest(pz::Envelope<int>(0, 0, 10, 10, true)), nullptr);
    other->Release();
}

TEST_F(PathCollectionTest, OverAViewsMarkerCollectionsThePathsAreTheLinesSketches)
{
    qorImpl::CMapViewMarkerCollections list(nullptr);
    // Declared after the list it works on, so it is destroyed before it.
    CPathCollection paths(list);
    CPath* a = Make("A");
    ASSERT_EQ(paths.AddPath(*a, kBorder, kFill, 0.5, 2.0), 0);
    ASSERT_NE(list.GetSketches(qor::MT_Polyline), nullptr);
    ASSERT_EQ(list.GetSketches(qor::MT_Polyline)->GetCount(), 1);
    EXPECT_EQ(list.GetCount(), 0) << "sketches are not in the list";

    // A tap on the path's first point, through the list's own hit test.
    const pz::Vec2<int> at(int(11.0 * 3200000), int(48.0 * 3200000));
    qorImpl::CListImpl<qor::PathMatch, qor::PathMatch> found;
    // One degree is 3200000 units, so the point at 48, 11 lies at x 35200000, y 153600000; the
    // tapped square reaches 50 units to each side.
    paths.HitTest(qorImpl::CRectangleGeographicArea(pz::Envelope<int>(at.x - 50, at.y - 50, at.x + 50, at.y + 50, false)),
                  found);
    ASSERT_EQ(found.GetCount(), 1);
    EXPECT_EQ(found.GetItem(0)->index, 0);
    paths.RemoveAllPaths();
    EXPECT_EQ(list.GetSketches(qor::MT_Polyline)->GetCount(), 0);
}

} // namespace PathCollection_test
} // namespace
