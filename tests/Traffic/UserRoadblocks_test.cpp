// The user's roadblocks as route calculations read them.
#include "support/PlatformFixture.h"
#include <Platform/IO/MemStream.h>
#include <Traffic/UserRoadblocks.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace UserRoadblocks_test {

using qortest::PlatformTest;

// Fills the store from plain values: Add builds a roadblock and hands it to the inherited File,
// whose false for an id already held comes back to the test.
class FiledRoadblocks : public CUserRoadblocks {
public:
    bool Add(uint32 id, uint32 mode, bool active, std::vector<uint64> links)
    {
        TRoadblock r;
        r.m_id = id;
        r.m_transportMode = mode;
        r.m_active = active;
        for (uint64 l : links)
            r.m_links.push_back(l);
        return File(r);
    }
};

using UserRoadblocks = PlatformTest;

TEST_F(UserRoadblocks, AffectedLinksWalkActiveRoadblocksOfTheModeAndStopWhenAsked)
{
    FiledRoadblocks roadblocks;
    ASSERT_TRUE(roadblocks.Add(1, 0, true, {10, 11}));
    ASSERT_TRUE(roadblocks.Add(2, 1, true, {20}));
    ASSERT_TRUE(roadblocks.Add(3, 0, false, {30}));
    ASSERT_TRUE(roadblocks.Add(4, 0, true, {40}));
    EXPECT_FALSE(roadblocks.Add(4, 0, true, {41})) << "the id is taken";

    std::vector<std::string> walk;
    // push_back returns nothing, so the comma expression records the visit and then yields true,
    // the answer that keeps the walk going.
    auto onEvent = [&walk](uint32 id) { return walk.push_back("e" + std::to_string(id)), true; };
    auto onLink = [&walk](uint64 key, uint32 id) {
        return walk.push_back(std::to_string(key) + "/" + std::to_string(id)), true;
    };
    EXPECT_TRUE(roadblocks.GetAffectedLinks(onEvent, onLink, 0));
    // Roadblock 2 is missing for its mode and 3 for being inactive; link 41 is missing because the
    // refused second filing under id 4 left the first one's links alone.
    EXPECT_EQ(walk, (std::vector<std::string>{"e1", "10/1", "11/1", "e4", "40/4"}));

    walk.clear();
    auto stopAtFirstLink = [&walk](uint64 key, uint32) { return walk.push_back(std::to_string(key)), false; };
    // onEvent still answers true, so the walk enters roadblock 1 and ends at its first link:
    // neither link 11 nor roadblock 4 is visited, and the caller gets false.
    EXPECT_FALSE(roadblocks.GetAffectedLinks(onEvent, stopAtFirstLink, 0));
    EXPECT_EQ(walk, (std::vector<std::string>{"e1", "10"}));

    EXPECT_TRUE(roadblocks.HasRoadblocks(1));
    EXPECT_FALSE(roadblocks.HasRoadblocks(3));
}

std::string Hex(const pz::BinMem& stream)
{
    std::string out;
    char two[3];
    for (long i = 0; i < stream.GetSize(); ++i) {
        std::snprintf(two, sizeof two, "%02x", stream.GetBuffer()[i]);
        out += two;
    }
    return out;
}

// The online route request's form: the count of every roadblock held, then the active lists of
// the mode in id order, whatever order they were filed in.
TEST_F(UserRoadblocks, SerializeCountsAllAndWritesActiveListsOfTheModeByIds)
{
    FiledRoadblocks roadblocks;
    pz::BinMem none;
    ASSERT_TRUE(roadblocks.Serialize(none, 0));
    EXPECT_EQ(Hex(none), "00");

    ASSERT_TRUE(roadblocks.Add(9, 0, true, {0x0000000580000009ull}));
    ASSERT_TRUE(roadblocks.Add(2, 0, true, {0x0000000500000020ull, 0x0000000500000041ull}));
    ASSERT_TRUE(roadblocks.Add(3, 1, true, {0x30}));  // a truck's
    ASSERT_TRUE(roadblocks.Add(4, 0, false, {0x40})); // inactive
    std::vector<uint64> many(130, 0x77);
    ASSERT_TRUE(roadblocks.Add(5, 2, true, many));
    pz::BinMem car;
    ASSERT_TRUE(roadblocks.Serialize(car, 0));
    // 05 counts all five, though only two lists follow. Roadblock 2 comes before 9 despite being
    // filed later. Each list is its link count, then eight bytes a link, lowest first:
    // 0x0000000500000020 becomes 20 00 00 00 05 00 00 00. The ids set the order but are not
    // written.
    EXPECT_EQ(Hex(car), "05"
                        "02" "2000000005000000" "4100000005000000"
                        "01" "0900008005000000");
    pz::BinMem pedestrian;
    ASSERT_TRUE(roadblocks.Serialize(pedestrian, 2));
    ASSERT_EQ(pedestrian.GetSize(), 1 + 2 + 130 * 8);
    // 130 is 1 * 128 + 2: the low seven bits, 2, go first with the continuation bit 0x80 set,
    // giving 82, and the remaining 1 follows as 01.
    EXPECT_EQ(Hex(pedestrian).substr(0, 6), "058201") << "a link count past 127 takes two varint bytes";
}

TEST_F(UserRoadblocks, RemoveAllByKindTellsWhetherAnyWent)
{
    // Add sets no schedule, so removing the unscheduled roadblocks takes both and removing the
    // scheduled ones takes none. The last row starts empty, so even eRemoveAll answers false.
    const struct {
        CUserRoadblocks::TRemoveType kind;
        bool filled, removed, left;
    } cases[] = {
        {CUserRoadblocks::eRemoveAll, true, true, false},
        {CUserRoadblocks::eRemoveAllKinds, true, true, false},
        {CUserRoadblocks::eRemoveUnscheduled, true, true, false},
        {CUserRoadblocks::eRemoveScheduled, true, false, true},
        {CUserRoadblocks::eRemoveAll, false, false, false},
    };
    for (const auto& c : cases) {
        FiledRoadblocks roadblocks;
        if (c.filled) {
            ASSERT_TRUE(roadblocks.Add(1, 0, true, {10}));
            ASSERT_TRUE(roadblocks.Add(2, 1, false, {20}));
        }
        EXPECT_EQ(roadblocks.RemoveAll(c.kind), c.removed) << int(c.kind);
        EXPECT_EQ(roadblocks.HasRoadblocks(0) || roadblocks.HasRoadblocks(1), c.left) << int(c.kind);
    }
}

// A route remembers the hash it was calculated under: any change of the roadblocks must show.
TEST_F(UserRoadblocks, EventsHashChangesWithEveryPartOfARoadblock)
{
    const auto hash = [](std::vector<std::pair<uint32, std::vector<uint64>>> blocks, bool active = true,
                         uint32 mode = 0) {
        FiledRoadblocks roadblocks;
        // EXPECT rather than ASSERT inside the loop: gtest's ASSERT macros return without a value,
        // which a lambda returning the hash can't do.
        for (auto& b : blocks)
            EXPECT_TRUE(roadblocks.Add(b.first, mode, active, b.second));
        return roadblocks.GetEventsHashCode();
    };
    const unsigned long base = hash({{1, {10, 11}}});
    EXPECT_EQ(hash({{1, {10, 11}}}), base) << "the same list, the same hash";
    EXPECT_NE(hash({}), base);
    EXPECT_NE(hash({{2, {10, 11}}}), base) << "id";
    EXPECT_NE(hash({{1, {10, 12}}}), base) << "link";
    EXPECT_NE(hash({{1, {10}}}), base) << "link count";
    EXPECT_NE(hash({{1, {10, 11}}}, false), base) << "activity";
    EXPECT_NE(hash({{1, {10, 11}}}, true, 1), base) << "mode";
    // Both sides hold links 10 and 11 in the same order, so a hash over the links alone would be
    // equal here.
    EXPECT_NE(hash({{1, {10}}, {2, {11}}}), hash({{1, {10, 11}}})) << "the split between roadblocks";
}

} // namespace UserRoadblocks_test
} // namespace
