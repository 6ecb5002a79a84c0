/*
 * Checks how a marker match is made, compared, copied and kept alive, against a real collection
 * core and a fake SDK. The fixture puts one marker into a point collection twice; the tests then
 * build matches by hand, through Produce, or from the core's hit test. A match holds shared
 * references to the marker's core and the collection's core but plain copies of its indexes, and
 * most cases here turn on that difference. The last two tests cover what happens to a collection
 * when a match was the last thing holding it.
 */
#include "support/FakeSdk.h"
#include "support/PlatformFixture.h"
#include <API/MarkerMatch.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {
namespace MarkerMatch_test {

namespace {

using qorImpl::CMarker;
using qorImpl::CMarkerCollection;
using qorImpl::CMarkerCollectionCore;
using qorImpl::CMarkerMatch;
using Point = pz::Vec2<int>;
using MatchList = qorImpl::CObjListImpl<qor::IMarkerMatch, CMarkerMatch, qor::MarkerMatch>;

// The fake SDK, making real matches: a list copies its items through the SDK.
class MatchSdk : public qortest::FakeSdk {
public:
    using qortest::FakeSdk::Produce;
    // Hands a raw pointer to the caller through out, which then owns the match; when memory runs
    // out, out is null and the result is -14.
    int Produce(qor::IMarkerMatch*& out) override
    {
        out = CMarkerMatch::Produce();
        return out ? 0 : -14;
    }
};

class MarkerMatchTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_Sdk = std::make_unique<MatchSdk>();
        qor::SDKPtr = m_Sdk.get();
        m_Core = CMarkerCollectionCore::Create(qor::MT_Point);
        ASSERT_TRUE(m_Core);
        // Engine units run 3200000 to the degree with x as longitude, so this point is longitude
        // 1, latitude 2.
        m_Marker.AddCoordinate(qorImpl::CCoordinates(Point(3200000, 6400000), 0.0), -1, 0);
        // Both entries, 0 and 1, refer to the same marker core, so a change to the marker shows in
        // each.
        ASSERT_TRUE(m_Core->AddMarker(m_Marker));
        ASSERT_TRUE(m_Core->AddMarker(m_Marker));
    }
    void TearDown() override
    {
        // A marker's core lists the collections it belongs to in m_collections, so the collection
        // is emptied before its core and the marker are let go.
        m_Core->DeleteAllMarkers();
        m_Core.reset();
        m_Marker = CMarker(false);
        m_Sdk->RunCleanups();
        // SDKPtr is a bare pointer into m_Sdk: clear it before the object is destroyed, and only
        // after the cleanups have run.
        qor::SDKPtr = nullptr;
        m_Sdk.reset();
        PlatformTest::TearDown();
    }
    // The matches the core's hit test reports around p, as the collection builds them.
    std::vector<std::unique_ptr<CMarkerMatch>> HitsAround(const Point& p)
    {
        // The matches keep m_Core alive, so callers hold the result in a local of the test body,
        // which is gone before TearDown starts.
        std::vector<std::unique_ptr<CMarkerMatch>> hits;
        const CMarkerCollection collection(m_Core);
        m_Core->HitTest(
            pz::Envelope<int>(p.x - 10, p.y - 10, p.x + 10, p.y + 10, false),
            [&](const CMarker& marker, const qorImpl::TMatchDetails& d) {
                hits.emplace_back(new CMarkerMatch(marker, collection, d.markerIndex, d.partIndex, d.segment, d.type,
                                                   d.distance, d.position));
            },
            nullptr);
        return hits;
    }

    std::unique_ptr<MatchSdk> m_Sdk;
    pz::shared_ptr<CMarkerCollectionCore> m_Core;
    CMarker m_Marker;
};

TEST_F(MarkerMatchTest, ProduceGivesAnEmptyMatchOnNewCores)
{
    std::unique_ptr<CMarkerMatch> a(CMarkerMatch::Produce()), b(CMarkerMatch::Produce());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetType(), 0);
    EXPECT_EQ(a->GetDistance(), 0);
    EXPECT_EQ(a->GetMarkerIndex(), 0);
    EXPECT_EQ(a->GetPartIndex(), 0);
    EXPECT_EQ(a->GetSegment(), 0);
    // An unset position reads as the largest 32-bit integer on both axes, far outside any range of
    // degrees, while the altitude is plain 0.
    EXPECT_EQ(a->GetCoordinates().GetLatitude(), 2147483647.0);
    EXPECT_EQ(a->GetCoordinates().GetLongitude(), 2147483647.0);
    EXPECT_EQ(a->GetCoordinates().GetAltitude(), 0.0);
    const auto& collection = static_cast<const CMarkerCollection&>(a->GetMarkerCollection());
    ASSERT_TRUE(collection.GetCore());
    EXPECT_EQ(collection.GetCore()->GetMarkerCount(), 0u);
    EXPECT_EQ(collection.GetCore()->GetType(), qor::MT_Point);
    EXPECT_NE(static_cast<const CMarker&>(a->GetMarker()).GetCore(), nullptr);
    EXPECT_EQ(a->GetMarker().GetPartCount(), 0);
    // Coordinates that are no position equal nothing, so neither do the matches.
    EXPECT_FALSE(a->Equals(*b));
    // Every core is its own.
    EXPECT_NE(static_cast<const CMarker&>(a->GetMarker()).GetCore(), static_cast<const CMarker&>(b->GetMarker()).GetCore());
}

TEST_F(MarkerMatchTest, ProduceShortOfMemoryFreesWhatItMadeAndGivesNull)
{
    // Makes the k-th allocation fail for k = 1, 2, 3 and so on. If Produce needs n allocations,
    // rounds 1 to n give null and round n + 1 gives a match, which ends the loop; the bound of 50
    // stops a Produce that never succeeds.
    bool made = false;
    for (uint64 k = 1; !made; ++k) {
        ASSERT_LT(k, 50u);
        CMarkerMatch* match = nullptr;
        {
            // The inner scope ends the faults before the checks and the release, so only Produce
            // meets them.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::KthAndItsRetry(k));
            match = CMarkerMatch::Produce();
        }
        made = match != nullptr;
        if (match)
            match->Release();
    }
}

TEST_F(MarkerMatchTest, TheConstructorConvertsThePositionBack)
{
    // The five numbers all differ, so swapped arguments would show. The position gives 8000000 /
    // 3200000 = 2.5 for latitude and -4800000 / 3200000 = -1.5 for longitude. Part 2 does not
    // exist in the marker: the constructor stores indexes as given.
    const CMarkerMatch match(m_Marker, CMarkerCollection(m_Core), 1, 2, 3, 4, 5, Point(-4800000, 8000000));
    EXPECT_DOUBLE_EQ(match.GetCoordinates().GetLatitude(), 2.5);
    EXPECT_DOUBLE_EQ(match.GetCoordinates().GetLongitude(), -1.5);
    EXPECT_EQ(match.GetCoordinates().GetAltitude(), 0.0);
    EXPECT_EQ(match.GetMarkerIndex(), 1);
    EXPECT_EQ(match.GetPartIndex(), 2);
    EXPECT_EQ(match.GetSegment(), 3);
    EXPECT_EQ(match.GetType(), 4);
    EXPECT_EQ(match.GetDistance(), 5);
}

TEST_F(MarkerMatchTest, EqualsComparesAllButTheMarkerIndex)
{
    const pz::shared_ptr<CMarkerCollectionCore> otherCore = CMarkerCollectionCore::Create(qor::MT_Point);
    const CMarker otherMarker;
    const CMarkerCollection collection(m_Core), otherCollection(otherCore);
    const Point at(3200000, 6400000);
    const CMarkerMatch base(m_Marker, collection, 0, 0, 0, 1, 7, at);
    struct Variant {
        const char* name;
        CMarkerMatch match;
        bool equal;
    };
    // Each variant changes a single argument of base, so a failure points at one field. The moved
    // position is 32000 units, or 0.01 degrees, to the east.
    const Variant variants[] = {
        {"another marker index", CMarkerMatch(m_Marker, collection, 1, 0, 0, 1, 7, at), true},
        {"another marker", CMarkerMatch(otherMarker, collection, 0, 0, 0, 1, 7, at), false},
        {"another collection", CMarkerMatch(m_Marker, otherCollection, 0, 0, 0, 1, 7, at), false},
        {"another part", CMarkerMatch(m_Marker, collection, 0, 1, 0, 1, 7, at), false},
        {"another segment", CMarkerMatch(m_Marker, collection, 0, 0, 1, 1, 7, at), false},
        {"another type", CMarkerMatch(m_Marker, collection, 0, 0, 0, 3, 7, at), false},
        {"another distance", CMarkerMatch(m_Marker, collection, 0, 0, 0, 1, 8, at), false},
        {"another position", CMarkerMatch(m_Marker, collection, 0, 0, 0, 1, 7, Point(at.x + 32000, at.y)), false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(base.Equals(v.match), v.equal);
        // Equality has to hold in both directions, so each pair is also compared the other way
        // round.
        EXPECT_EQ(v.match.Equals(base), v.equal);
    }
}

TEST_F(MarkerMatchTest, OneMarkerAddedTwiceGivesEqualMatches)
{
    // Two entries share the marker: the hit test reports the later, a second test over the
    // earlier copy alone gives the same match but for its index.
    auto hits = HitsAround(Point(3200000, 6400000));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->GetMarkerIndex(), 1);
    // Repeats every value of the hit except the index, now 0. ToVec2i turns the coordinates back
    // into the engine units the constructor takes.
    const CMarkerMatch earlier(*m_Core->GetMarker(0), CMarkerCollection(m_Core), 0, hits[0]->GetPartIndex(),
                               hits[0]->GetSegment(), hits[0]->GetType(), hits[0]->GetDistance(),
                               static_cast<const qorImpl::CCoordinates&>(hits[0]->GetCoordinates()).ToVec2i());
    EXPECT_TRUE(earlier.Equals(*hits[0]));
}

TEST_F(MarkerMatchTest, AssignSharesBothCoresAndAListKeepsAnEqualCopy)
{
    auto hits = HitsAround(Point(3200000, 6400000));
    ASSERT_EQ(hits.size(), 1u);
    // Starts from an empty match, so whatever equals the hit afterwards must have come through
    // Assign.
    std::unique_ptr<CMarkerMatch> copy(CMarkerMatch::Produce());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Assign(*hits[0]), 0);
    EXPECT_TRUE(copy->Equals(*hits[0]));
    EXPECT_EQ(copy->GetMarkerIndex(), 1);
    // Comparing the cores themselves shows that Assign shares them; a deep copy would have other
    // addresses.
    EXPECT_EQ(static_cast<const CMarkerCollection&>(copy->GetMarkerCollection()).GetCore(), m_Core);
    EXPECT_EQ(static_cast<const CMarker&>(copy->GetMarker()).GetCore(), m_Marker.GetCore().get());

    MatchList list;
    ASSERT_EQ(list.AppendItem(*hits[0]), 0);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_NE(list.GetItem(0), hits[0].get());
    EXPECT_TRUE(list.GetItem(0)->Equals(*hits[0]));
}

TEST_F(MarkerMatchTest, EditsThroughAMatchReachTheCollectionButNotItsIndexes)
{
    auto hits = HitsAround(Point(3200000, 6400000));
    ASSERT_EQ(hits.size(), 1u);
    // The match's marker shares its core with the collection's entries, so moving its only
    // coordinate to 1 degree shows up as 3200000 on both axes in entry 1.
    ASSERT_EQ(hits[0]->GetMarker().UpdCoordinate(qorImpl::CCoordinates(1.0, 1.0, 0.0), 0, 0), 0);
    const CMarker* inCollection = m_Core->GetMarker(1);
    ASSERT_TRUE(inCollection);
    EXPECT_EQ(inCollection->GetCore()->m_parts[0].coordinates[0], Point(3200000, 3200000));

    // Removing entry 0 moves the remaining marker down to entry 0, yet the match still says 1, now
    // past the end. An index taken from a match is good only until the collection changes.
    ASSERT_TRUE(m_Core->DeleteMarker(0));
    EXPECT_EQ(hits[0]->GetMarkerIndex(), 1);
    EXPECT_EQ(m_Core->GetMarkerCount(), 1u);
}

TEST_F(MarkerMatchTest, TheLastMatchOfACollectionEmptiesItAsItGoes)
{
    // A fresh marker, because m_Marker already belongs to m_Core and would list a second
    // collection.
    CMarker marker;
    ASSERT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(Point(100, 100), 0.0), -1, 0), 0);
    std::unique_ptr<CMarkerMatch> match;
    {
        pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Point);
        ASSERT_TRUE(core->AddMarker(marker));
        // Once this block ends, the match is the only holder of the core.
        match.reset(new CMarkerMatch(marker, CMarkerCollection(core), 0, 0, 0, 1, 0, Point(100, 100)));
    }
    // Still listed although the local core pointer is gone: the match keeps the collection alive
    // with its marker in it.
    ASSERT_EQ(marker.GetCore()->m_collections.size(), 1u);
    match.reset();
    EXPECT_TRUE(marker.GetCore()->m_collections.empty());
}

TEST_F(MarkerMatchTest, AMatchAssignedAwayFromTheLastHoldOnACollectionEmptiesIt)
{
    CMarker marker;
    ASSERT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(Point(100, 100), 0.0), -1, 0), 0);
    std::unique_ptr<CMarkerMatch> match;
    {
        pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(qor::MT_Point);
        ASSERT_TRUE(core->AddMarker(marker));
        match.reset(new CMarkerMatch(marker, CMarkerCollection(core), 0, 0, 0, 1, 0, Point(100, 100)));
    }
    auto hits = HitsAround(Point(3200000, 6400000));
    ASSERT_EQ(hits.size(), 1u);
    // Here the old collection loses its last holder inside Assign, not in a destructor, and its
    // marker must be unlinked all the same. The match itself lives on, now holding m_Core.
    ASSERT_EQ(match->Assign(*hits[0]), 0);
    EXPECT_TRUE(marker.GetCore()->m_collections.empty());
}

} // namespace

} // namespace MarkerMatch_test
} // namespace
