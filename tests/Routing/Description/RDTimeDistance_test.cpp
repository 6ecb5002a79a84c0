// Time and distance in three parts: what a fresh, an assigned and a summed record read out, the
// restricted begin/end share, and the asserted misuses.
#include <Routing/Description/RDTimeDistance.h>

#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace RDTimeDistance_test {

using TimeDistanceTest = qortest::PlatformTest;
using T = CRDTimeDistance;

// (unrestricted, restricted-begin, restricted-end) seconds and metres.
CRDTimeDistance Make(uint32 t0, uint32 t1, uint32 t2, uint32 d0, uint32 d1, uint32 d2, bool split = true)
{
    // Goes through the setters, which also mark the record valid. Tests that need an invalid
    // record write the fields directly instead.
    CRDTimeDistance td(split);
    td.SetTimeS(t0, T::ETDSUnrestricted);
    td.SetTimeS(t1, T::ETDSRestrictedBegin);
    td.SetTimeS(t2, T::ETDSRestrictedEnd);
    td.SetDistanceM(d0, T::ETDSUnrestricted);
    td.SetDistanceM(d1, T::ETDSRestrictedBegin);
    td.SetDistanceM(d2, T::ETDSRestrictedEnd);
    return td;
}

std::vector<std::string> Asserted(const qortest::ScopedCaptureLog& log)
{
    std::vector<std::string> texts;
    // Keeps what follows the first bar of an assertion line, which is the text of the failed
    // expression. A line without a bar stays whole, because npos + 1 wraps to 0.
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

TEST_F(TimeDistanceTest, FreshRecordIsInvalidAndReadsNothing)
{
    const CRDTimeDistance td(true);
    // The interface reference selects the getters that take a read-out type. The class has others
    // of the same name that take one stored part.
    const IRDTimeDistance& i = td;
    EXPECT_FALSE(i.IsValid());
    for (IRDTimeDistance::ETDType type : {IRDTimeDistance::ETDTAll, IRDTimeDistance::ETDTUnrestricted,
                                          IRDTimeDistance::ETDTRestricted}) {
        EXPECT_EQ(i.GetTimeS(type), 0u);
        EXPECT_EQ(i.GetDistanceM(type), 0u);
    }
    EXPECT_EQ(i.GetRestrictedBeginEndRatio(), -1.0);
    qor::TimeDistance out;
    // Filled with 99 beforehand, so the zeros below prove that Get writes all four numbers even
    // for an invalid record.
    out.unrestrictedTime = out.restrictedTime = out.unrestrictedDistance = out.restrictedDistance = 99;
    i.Get(out);
    EXPECT_EQ(out.unrestrictedTime + out.restrictedTime + out.unrestrictedDistance + out.restrictedDistance, 0u);
    // -1 stands for no ratio, as 0 is a real result: everything restricted lies at the beginning.
    EXPECT_EQ(out.restrictedBeginEndRatio, -1.0);
}

TEST_F(TimeDistanceTest, ReadOutsSumTheirParts)
{
    // Different numbers per part make a mix-up visible: all time is 10 + 20 + 30 = 60, restricted
    // time 20 + 30 = 50, all distance 500 and restricted distance 300 + 100 = 400.
    const CRDTimeDistance td = Make(10, 20, 30, 100, 300, 100);
    const IRDTimeDistance& i = td;
    EXPECT_TRUE(i.IsValid());
    EXPECT_EQ(i.GetTimeS(IRDTimeDistance::ETDTAll), 60u);
    EXPECT_EQ(i.GetTimeS(IRDTimeDistance::ETDTUnrestricted), 10u);
    EXPECT_EQ(i.GetTimeS(IRDTimeDistance::ETDTRestricted), 50u);
    EXPECT_EQ(i.GetDistanceM(IRDTimeDistance::ETDTAll), 500u);
    EXPECT_EQ(i.GetDistanceM(IRDTimeDistance::ETDTRestricted), 400u);
    // By number, 0 is the whole.
    EXPECT_EQ(i.GetTimeS(0u), 60u);
    // Number 1 is the unrestricted part, here 100 m.
    EXPECT_EQ(i.GetDistanceM(1u), 100u);
    // The stored pairs one by one.
    EXPECT_EQ(td.GetTimeS(T::ETDSRestrictedBegin), 20u);
    EXPECT_EQ(td.GetDistanceM(T::ETDSRestrictedEnd), 100u);

    // Unrestricted then restricted time, unrestricted then restricted distance, then the ratio.
    qor::TimeDistance out;
    i.Get(out);
    EXPECT_EQ(out.unrestrictedTime, 10u);
    EXPECT_EQ(out.restrictedTime, 50u);
    EXPECT_EQ(out.unrestrictedDistance, 100u);
    EXPECT_EQ(out.restrictedDistance, 400u);
    // The share of the end part in the restricted distance, 100 / (300 + 100). The unrestricted
    // 100 m do not count, and a quarter is exact in binary, so a plain comparison works.
    EXPECT_EQ(out.restrictedBeginEndRatio, 0.25);
}

TEST_F(TimeDistanceTest, SumsWrapAtThirtyTwoBits)
{
    const uint32 max = std::numeric_limits<uint32>::max();
    // For the time, max + 2 + 0 passes 2^32 and leaves 1. The restricted distance, max + 5, leaves
    // 4. As the divisor wraps as well, the ratio becomes 5 / 4 and is not confined to the range 0
    // to 1.
    const CRDTimeDistance td = Make(max, 2, 0, 1, max, 5);
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTAll), 1u);
    EXPECT_EQ(td.GetDistanceM(IRDTimeDistance::ETDTRestricted), 4u);
    // The ratio's sum is taken in 32 bits too: max + 5 is 4.
    EXPECT_EQ(td.GetRestrictedBeginEndRatio(), 5.0 / 4.0);

    CRDTimeDistance sum = Make(max, 0, 0, 0, 0, 0);
    // The compound operators wrap in both directions: max + 3 gives 2, and 2 - 5 gives 2^32 - 3,
    // which is max - 2.
    sum += Make(3, 0, 0, 0, 0, 0);
    EXPECT_EQ(sum.GetTimeS(T::ETDSUnrestricted), 2u);
    sum -= Make(5, 0, 0, 0, 0, 0);
    EXPECT_EQ(sum.GetTimeS(T::ETDSUnrestricted), max - 2);
}

TEST_F(TimeDistanceTest, RestrictedBeginEndRatio)
{
    // The ratio needs the split flag and a restricted distance above zero. Without either it is
    // -1, which also avoids dividing by zero. With 300 and 0 it is 0.0, with 0 and 100 it is 1.0.
    const struct {
        uint32 begin, end;
        bool split;
        double ratio;
    } cases[] = {
        {300, 100, true, 0.25}, {300, 0, true, 0.0},   {0, 100, true, 1.0},
        {0, 0, true, -1.0},     {300, 100, false, -1.0}, {0, 100, false, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.begin << "/" << c.end << " split " << c.split);
        // The 7 unrestricted metres are there to show that they stay out of the ratio.
        EXPECT_EQ(Make(0, 0, 0, 7, c.begin, c.end, c.split).GetRestrictedBeginEndRatio(), c.ratio);
    }
}

TEST_F(TimeDistanceTest, AssignScalesAndRoundsHalfAwayFromZero)
{
    // The halves decide the rounding rule: 5 x 0.5 = 2.5 goes to 3, and 9 x 0.5 = 4.5 goes to 5,
    // where rounding to even would give 4. Below a half it goes down: 1 x 0.49 gives 0 and 1000 x
    // 0.3333 = 333.3 gives 333.
    const struct {
        uint32 value;
        double ratio;
        uint32 expected;
    } cases[] = {
        {5, 0.5, 3}, {4, 0.5, 2}, {7, 1.0, 7}, {3, 0.0, 0}, {1, 0.49, 0}, {1000, 0.3333, 333}, {9, 0.5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.ratio);
        // The source need not be valid, its split flag is taken, and every part is scaled alike.
        CRDTimeDistance source(false);
        // Written to the fields directly, since a setter would make the source valid.
        source.m_nUnrestrictedTimeS = source.m_nUnrestrictedDistanceM = c.value;
        source.m_nRestrictedBeginTimeS = source.m_nRestrictedBeginDistanceM = c.value;
        source.m_nRestrictedEndTimeS = source.m_nRestrictedEndDistanceM = c.value;
        CRDTimeDistance td(true);
        static_cast<IRDTimeDistance&>(td).Assign(source, c.ratio);
        EXPECT_TRUE(td.IsValid());
        // The target began with the flag set, so false can only come from the source.
        EXPECT_FALSE(td.m_bSplit);
        for (T::ETDSTypeSet set : {T::ETDSUnrestricted, T::ETDSRestrictedBegin, T::ETDSRestrictedEnd}) {
            EXPECT_EQ(td.GetTimeS(set), c.expected);
            EXPECT_EQ(td.GetDistanceM(set), c.expected);
        }
    }
}

TEST_F(TimeDistanceTest, AssignOfTimeAndDistanceDropsTheRestrictedParts)
{
    CRDTimeDistance td = Make(1, 2, 3, 4, 5, 6);
    // Time comes first, then distance. Both go into the unrestricted part and the old restricted
    // values are cleared, not kept beside them.
    td.Assign(7u, 100u);
    EXPECT_TRUE(td.IsValid());
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTAll), 7u);
    EXPECT_EQ(td.GetDistanceM(IRDTimeDistance::ETDTAll), 100u);
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTRestricted), 0u);
    EXPECT_EQ(td.GetDistanceM(IRDTimeDistance::ETDTRestricted), 0u);
    // The split flag is still on. The ratio is missing because no restricted distance is left to
    // divide.
    EXPECT_EQ(td.GetRestrictedBeginEndRatio(), -1.0);
}

TEST_F(TimeDistanceTest, CopiesAreValidWhateverTheSource)
{
    // Made without a setter, so it is invalid although a field holds a value. The copy takes over
    // that value and the split flag but not the invalid state.
    CRDTimeDistance invalid(false);
    invalid.m_nRestrictedEndDistanceM = 8;
    const CRDTimeDistance copy(invalid);
    EXPECT_TRUE(copy.IsValid());
    EXPECT_FALSE(copy.m_bSplit);
    EXPECT_EQ(copy.m_nRestrictedEndDistanceM, 8u);

    CRDTimeDistance target = Make(1, 1, 1, 1, 1, 1);
    IRDTimeDistance& i = target;
    // Assigns through the interface on both sides, which has to carry over all parts of the
    // concrete record and the flag. The old ones must be gone.
    i = static_cast<const IRDTimeDistance&>(Make(0, 0, 4, 0, 0, 9, false));
    EXPECT_EQ(target.GetTimeS(T::ETDSUnrestricted), 0u);
    EXPECT_EQ(target.GetDistanceM(T::ETDSRestrictedEnd), 9u);
    EXPECT_FALSE(target.m_bSplit);
}

// Numbers of 2^31 and above: a copy keeps them exactly, a ratio holds its result to 0 ... 2^32 - 1.
TEST_F(TimeDistanceTest, LargeNumbersCopyExactlyAndScaleWithinTheRange)
{
    const uint32 max = std::numeric_limits<uint32>::max();
    // Four of the six numbers are 2^31 or more apart from 3000000000 in the begin distance, so a
    // copy that went through a signed 32-bit number would change them.
    const CRDTimeDistance source = Make(max, 0x80000000u, max - 1, 0x80000001u, 3000000000u, 7, false);
    // Used for all three ways to copy, which have to agree on the six numbers, on being valid and
    // on the split flag taken from the source.
    const auto expectSame = [&](const CRDTimeDistance& td) {
        for (T::ETDSTypeSet set : {T::ETDSUnrestricted, T::ETDSRestrictedBegin, T::ETDSRestrictedEnd}) {
            EXPECT_EQ(td.GetTimeS(set), source.GetTimeS(set));
            EXPECT_EQ(td.GetDistanceM(set), source.GetDistanceM(set));
        }
        EXPECT_TRUE(td.IsValid());
        EXPECT_FALSE(td.m_bSplit);
    };
    {
        SCOPED_TRACE("copy constructor");
        expectSame(CRDTimeDistance(source));
    }
    {
        SCOPED_TRACE("class assignment");
        CRDTimeDistance td;
        td = source;
        expectSame(td);
    }
    {
        SCOPED_TRACE("interface assignment");
        CRDTimeDistance td;
        // Both casts are needed to pick the interface's assignment instead of the class's own one
        // tested before.
        static_cast<IRDTimeDistance&>(td) = static_cast<const IRDTimeDistance&>(source);
        expectSame(td);
    }

    // Results inside the range are exact, such as 0x80000000 x 1.5 = 0xC0000000. Too large ones
    // stop at max instead of wrapping, negative ones become 0, and so does a ratio that is not a
    // number.
    const struct {
        uint32 value;
        double ratio;
        uint32 expected;
    } cases[] = {
        {max, 1.0, max},           {0x80000000u, 1.0, 0x80000000u}, {3000000000u, 0.5, 1500000000u},
        {0x80000000u, 1.5, 0xC0000000u}, {max, 2.0, max},           {0x90000000u, 1e10, max},
        {10, -1.0, 0},             {max, -0.5, 0},                 {5, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " x " << c.ratio);
        CRDTimeDistance from;
        // One time and one distance are enough to see the limits. The begin time stays 0 in the
        // source and must also be 0 after scaling.
        from.m_nUnrestrictedTimeS = from.m_nRestrictedEndDistanceM = c.value;
        CRDTimeDistance td;
        td.Assign(from, c.ratio);
        EXPECT_EQ(td.m_nUnrestrictedTimeS, c.expected);
        EXPECT_EQ(td.m_nRestrictedEndDistanceM, c.expected);
        EXPECT_EQ(td.m_nRestrictedBeginTimeS, 0u);
    }
}

TEST_F(TimeDistanceTest, ResetKeepsTheSplitFlag)
{
    // Starts with the flag off, which differs from what Make uses by default, so a Reset that
    // restored a default of true would be noticed.
    CRDTimeDistance td = Make(1, 2, 3, 4, 5, 6, false);
    td.Reset();
    EXPECT_FALSE(td.IsValid());
    EXPECT_FALSE(td.m_bSplit);
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTAll), 0u);
    EXPECT_EQ(td.GetDistanceM(IRDTimeDistance::ETDTAll), 0u);
}

TEST_F(TimeDistanceTest, AddingAndSubtractingKeepValidityAndSplit)
{
    // The result is valid as soon as one side is. Two invalid records stay invalid.
    const struct {
        bool left, right, result;
    } cases[] = {{false, true, true}, {true, false, true}, {false, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " + " << c.right);
        CRDTimeDistance left(false), right(true);
        left.m_bValid = c.left;
        right.m_bValid = c.right;
        left.m_nUnrestrictedTimeS = 10;
        left.m_nRestrictedEndDistanceM = 20;
        right.m_nUnrestrictedTimeS = 3;
        right.m_nRestrictedBeginTimeS = 4;
        right.m_nRestrictedEndDistanceM = 5;

        CRDTimeDistance sum = left;
        // The copy above came out valid whatever left was, so the flag under test has to be set
        // again.
        sum.m_bValid = c.left;
        static_cast<IRDTimeDistance&>(sum) += right;
        EXPECT_EQ(sum.IsValid(), c.result);
        // The right side has the flag set, so false shows that the left side's own flag is kept.
        EXPECT_FALSE(sum.m_bSplit);
        // Part by part: 10 + 3 = 13, 0 + 4 = 4 and 20 + 5 = 25. The difference below gives 10 - 3
        // = 7 and 20 - 5 = 15.
        EXPECT_EQ(sum.m_nUnrestrictedTimeS, 13u);
        EXPECT_EQ(sum.m_nRestrictedBeginTimeS, 4u);
        EXPECT_EQ(sum.m_nRestrictedEndDistanceM, 25u);

        CRDTimeDistance difference = left;
        difference.m_bValid = c.left;
        static_cast<IRDTimeDistance&>(difference) -= right;
        EXPECT_EQ(difference.IsValid(), c.result);
        EXPECT_FALSE(difference.m_bSplit);
        EXPECT_EQ(difference.m_nUnrestrictedTimeS, 7u);
        EXPECT_EQ(difference.m_nRestrictedEndDistanceM, 15u);
    }
}

TEST_F(TimeDistanceTest, AddingAPairGoesToTheUnrestrictedPartAlone)
{
    for (bool valid : {false, true}) {
        CRDTimeDistance td(false);
        td.m_bValid = valid;
        IRDTimeDistance& i = td;
        // The pair is distance first, then time, the reverse of Assign. Negative numbers subtract:
        // 120 - 20 = 100 m and 9 + 1 = 10 s.
        i += pz::pair<int, int>{120, 9};
        i += pz::pair<int, int>{-20, 1};
        EXPECT_EQ(td.m_nUnrestrictedDistanceM, 100u);
        EXPECT_EQ(td.m_nUnrestrictedTimeS, 10u);
        EXPECT_EQ(td.GetTimeS(T::ETDSRestrictedBegin) + td.GetDistanceM(T::ETDSRestrictedEnd), 0u);
        // Unlike adding a whole record or calling a setter, adding a pair leaves the valid flag as
        // it found it.
        EXPECT_EQ(td.IsValid(), valid);
        EXPECT_FALSE(td.m_bSplit);
    }
}

TEST_F(TimeDistanceTest, PairsOutsideTheSetAssert)
{
    CRDTimeDistance td = Make(1, 2, 3, 4, 5, 6);
    {
        qortest::ScopedCaptureLog log;
        // The value 3 names none of the three parts. The setter asserts, stores nothing and takes
        // away the validity that Make had given.
        td.SetTimeS(5, T::ETDSTypeSet(3));
        EXPECT_EQ(Asserted(log), std::vector<std::string>{"false"});
    }
    // Nothing stored, and the record is no longer valid.
    EXPECT_FALSE(td.IsValid());
    // Still 1 + 2 + 3, so the 5 went nowhere.
    EXPECT_EQ(td.GetTimeS(IRDTimeDistance::ETDTAll), 6u);
    {
        qortest::ScopedCaptureLog log;
        td.SetDistanceM(5, T::ETDSTypeSet(9));
        // The distances are untouched as well, 4 + 5 + 6 = 15.
        EXPECT_EQ(td.GetDistanceM(IRDTimeDistance::ETDTAll), 15u);
        // The pair getters answer 0 for an unknown pair without a word.
        EXPECT_EQ(td.GetTimeS(T::ETDSTypeSet(3)), 0u);
        EXPECT_EQ(td.GetDistanceM(T::ETDSTypeSet(3)), 0u);
        // One assertion, from the setter. The two getters in between added none.
        EXPECT_EQ(Asserted(log), std::vector<std::string>{"false"});
    }
    {
        qortest::ScopedCaptureLog log;
        const IRDTimeDistance& i = td;
        // The interface's getters also answer 0 for an unknown type, but in contrast to the pair
        // getters they assert, once per call.
        EXPECT_EQ(i.GetTimeS(7u), 0u);
        EXPECT_EQ(i.GetDistanceM(IRDTimeDistance::ETDType(3)), 0u);
        EXPECT_EQ(Asserted(log), (std::vector<std::string>{"false", "false"}));
    }
}

TEST_F(TimeDistanceTest, ProduceIsOneAllocation)
{
    const CRDTimeDistance source = Make(1, 2, 3, 4, 5, 6, false);
    pz::shared_ptr<IRDTimeDistance> fresh, copy;
    {
        // The block ends the counting before the checks below, so their own allocations cannot
        // disturb it.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        fresh = IRDTimeDistance::Produce(false);
        // One request covers the record and its shared ownership together. The counter runs on, so
        // the second Produce brings it to 2.
        EXPECT_EQ(counting.Requests(), 1u);
        copy = IRDTimeDistance::Produce(source);
        EXPECT_EQ(counting.Requests(), 2u);
    }
    ASSERT_TRUE(fresh && copy);
    EXPECT_FALSE(fresh->IsValid());
    EXPECT_EQ(fresh->GetRestrictedBeginEndRatio(), -1.0);
    // Produced from a record, it is valid like any copy, while one produced from the flag alone
    // starts invalid.
    EXPECT_TRUE(copy->IsValid());
    EXPECT_EQ(copy->GetTimeS(IRDTimeDistance::ETDTAll), 6u);
    // There are 5 and 6 restricted metres, but the source had the split flag off and the copy
    // keeps it.
    EXPECT_EQ(copy->GetRestrictedBeginEndRatio(), -1.0);

    // From here on heap requests are refused. Produce has to answer with an empty pointer, which
    // callers must check.
    qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_FALSE(IRDTimeDistance::Produce(true));
}

} // namespace RDTimeDistance_test
} // namespace
