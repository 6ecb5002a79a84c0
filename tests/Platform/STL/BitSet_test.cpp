// pz::bitset<N>: the count of set bits follows every change, and positions outside the set are
// refused rather than written past its words.
#include <Platform/STL/bitset.h>
#include <gtest/gtest.h>

namespace {
namespace BitSet_test {

namespace {

TEST(FixedBitSet, CountFollowsChangesAndOutsideIsRefused)
{
    pz::bitset<40> s;
    EXPECT_TRUE(s.none());
    EXPECT_TRUE(s.set(0));
    EXPECT_TRUE(s.set(31));
    EXPECT_TRUE(s.set(32)); // second word
    EXPECT_TRUE(s.set(39));
    EXPECT_TRUE(s.set(32)); // again: counted once
    EXPECT_EQ(s.count(), 4u);
    EXPECT_FALSE(s.set(40));
    EXPECT_FALSE(s.test(40));
    s.reset(40);
    s.reset(31);
    s.reset(31);
    EXPECT_EQ(s.count(), 3u);
    EXPECT_TRUE(s.test(0) && !s.test(31) && s.test(32) && s.test(39) && !s.test(1));
    s.clear();
    EXPECT_TRUE(s.none());
    EXPECT_FALSE(s.test(32));
}

} // namespace

} // namespace BitSet_test
} // namespace
