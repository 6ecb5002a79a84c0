/*
 * Drives the flag word of pz::IPipelineOperations through its public calls and checks mask tests,
 * the save stack and behaviour when the heap refuses memory. Recorder sits between test and base
 * class: it logs flag changes, can replace the popped word, and exposes the saved words, while the
 * real work stays in the base. Saving pushes a copy of the current word and restoring pops one
 * back, so the tests depend on the order of those calls.
 */
#include <Platform/Utils/PipelineOperations.h>
#include "support/PlatformFixture.h"
#include <vector>

namespace {
namespace PipelineOperations_test {

namespace {

using qortest::PlatformTest;
using qortest::ScopedHeapFaults;

// Records the changes that go through SetFlag / ResetFlag, and can stand in for PopSavedFlags.
class Recorder : public pz::IPipelineOperations {
public:
    void SetFlag(int mask) override
    {
        // Logged before the base call, positive for a set and negative for a reset, so one vector
        // keeps both kinds in call order.
        calls.push_back(mask);
        IPipelineOperations::SetFlag(mask);
    }
    void ResetFlag(int mask) override
    {
        calls.push_back(-mask);
        IPipelineOperations::ResetFlag(mask);
    }
    // RestoreFlags must reach this override through virtual dispatch; the odd value 0xABCD makes
    // that visible in the flag word.
    unsigned int PopSavedFlags() override { return popOverride ? 0xABCDu : IPipelineOperations::PopSavedFlags(); }
    const pz::vector<uint32>& Saved() const { return m_SavedFlags; }

    std::vector<int> calls;
    bool popOverride = false;
};

class PipelineFlags : public PlatformTest {};

TEST_F(PipelineFlags, MasksTestAnyOfTheirBits)
{
    pz::IPipelineOperations ops;
    EXPECT_FALSE(ops.IsOneFlagSet());
    ops.SetFlag(0x10);
    ops.SetFlag(0x01);
    // The word is 0x11 here. Mask 0x12 matches through bit 4 alone, while mask 0 has no bit to
    // match and so reads as not set.
    struct Case {
        int mask;
        bool set;
    } const cases[] = {{0x11, true}, {0x01, true}, {0x10, true}, {0x02, false}, {0x12, true}, {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ops.IsFlagSet(c.mask), c.set) << std::hex << c.mask;

    ops.ResetFlag(0x10);
    EXPECT_FALSE(ops.IsFlagSet(0x10));
    EXPECT_TRUE(ops.IsFlagSet(0x01));
    // The top bit is a flag like any other.
    ops.SetFlag(static_cast<int>(0x80000000u));
    EXPECT_TRUE(ops.IsFlagSet(static_cast<int>(0x80000000u)));
    ops.ResetFlags();
    EXPECT_FALSE(ops.IsOneFlagSet());
}

TEST_F(PipelineFlags, SaveAndRestorePairLikeBrackets)
{
    pz::IPipelineOperations ops;
    ops.SetFlag(0x3);
    ops.SaveFlags();             // [0x3
    ops.ResetFlags();
    ops.SetFlag(0x4);
    ops.SaveFlags();             //   [0x4
    ops.SetFlag(0x8);
    ops.RestoreFlags();          //   ]
    EXPECT_TRUE(ops.IsFlagSet(0x4));
    // The mask is 0xB, and a test is true for any shared bit, so one false answer shows that bits
    // 0, 1 and 3 are all clear.
    EXPECT_FALSE(ops.IsFlagSet(0x8 | 0x3));
    ops.RestoreFlags();          // ]
    EXPECT_TRUE(ops.IsFlagSet(0x3));
    EXPECT_FALSE(ops.IsFlagSet(0x4));

    // With the stack empty, restoring keeps the current word and popping returns it.
    ops.SetFlag(0x20);
    ops.RestoreFlags();
    // The last pop brought back 0x3 and bit 0x20 was set after it, which makes 0x23.
    EXPECT_EQ(ops.PopSavedFlags(), 0x23u);
    EXPECT_TRUE(ops.IsFlagSet(0x20));
    EXPECT_TRUE(ops.IsFlagSet(0x03));
}

TEST_F(PipelineFlags, RestoreSetsTheWordDirectlyThroughTheDerivedPop)
{
    Recorder r;
    r.SetFlag(0x1);
    r.SaveFlags();
    r.SetFlag(0x2);
    // Drops the entries made by the setup, so that whatever is logged afterwards comes from the
    // restore.
    r.calls.clear();
    r.RestoreFlags();
    EXPECT_TRUE(r.calls.empty()) << "no SetFlag / ResetFlag on restore";
    EXPECT_TRUE(r.IsFlagSet(0x1));
    EXPECT_FALSE(r.IsFlagSet(0x2));

    r.popOverride = true;
    // The single saved word is already gone, so the base pop would return the current 0x1; seeing
    // 0xABCD shows the override was used.
    r.RestoreFlags();
    EXPECT_TRUE(r.IsFlagSet(0xABCD));
    EXPECT_FALSE(r.IsFlagSet(0x2)) << "0xABCD has no bit 1";
}

// A save that cannot grow the stack pushes nothing; a later restore finds an older word, or none.
TEST_F(PipelineFlags, SaveWithoutRoomPushesNothing)
{
    Recorder r;
    r.SetFlag(0x1);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        r.SaveFlags();
    }
    EXPECT_TRUE(r.Saved().empty());
    EXPECT_TRUE(r.Saved().is_alloc_failed());
    r.SetFlag(0x2);
    r.RestoreFlags();
    EXPECT_TRUE(r.IsFlagSet(0x2)) << "an empty stack keeps the current word";

    r.ResetFlags();
    r.SetFlag(0x4);
    r.SaveFlags(); // capacity 1
    r.SetFlag(0x8);
    {
        // The stack holds one word and must grow for the second. Refusing that request has to
        // leave the first word, 0x4, in place.
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(1));
        r.SaveFlags(); // needs capacity 2
    }
    EXPECT_EQ(r.Saved().size(), 1u);
    r.ResetFlags();
    r.RestoreFlags();
    EXPECT_TRUE(r.IsFlagSet(0x4));
    EXPECT_FALSE(r.IsFlagSet(0x8)) << "the older word comes back";
}

} // namespace

} // namespace PipelineOperations_test
} // namespace
