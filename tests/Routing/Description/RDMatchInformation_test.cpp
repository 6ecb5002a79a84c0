// The shared match record starts, and resets, to nothing matched: a reset coordinate loses the
// flags its assignments only ever add.
#include <Routing/Description/RDMatchInformation.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace RDMatchInformation_test {

using MatchRecordTest = qortest::PlatformTest;

// Reads through the interface alone, so it serves for a new record and a reset one; the raw flags
// have to be checked separately.
void ExpectNothingMatched(const IRDMatchInformation& m)
{
    EXPECT_FALSE(m.IsValid());
    EXPECT_FALSE(m.GetProjectedCoordinate().IsValid());
    EXPECT_FALSE(m.GetProjectedCoordinate().HasAltitude());
    // Without an altitude the getter still returns a number, and it is not 0, so callers need
    // HasAltitude to tell.
    EXPECT_EQ(m.GetProjectedCoordinate().GetAltitude(), -32640.0);
    EXPECT_EQ(m.GetProjectedCoordinate().GetLatitude(), 0.0);
    // A sum is enough because the test sets positive values: if only the partial time survived a
    // reset, this would read 4.0.
    EXPECT_EQ(m.GetProjectedDistanceM() + m.GetPartialDistanceM() + m.GetPartialTimeS(), 0.0);
    EXPECT_EQ(m.GetForwardAngle() + m.GetReverseAngle() + m.GetRatio(), 0.0);
    EXPECT_EQ(m.GetSegment(), 0u);
}

TEST_F(MatchRecordTest, ResetForgetsTheLastMatch)
{
    CRDMatchInformation m;
    ExpectNothingMatched(m);
    m.m_projectedCoordinate.SetLatitude(48.1);
    m.m_projectedCoordinate.SetLongitude(11.5);
    m.m_projectedCoordinate.SetAltitude(520.0);
    m.m_dProjectedDistanceM = 3.0;
    m.m_dPartialDistanceM = 40.0;
    m.m_dPartialTimeS = 4.0;
    m.m_dForwardAngle = 90.0;
    m.m_dReverseAngle = 270.0;
    m.m_dRatio = 0.4;
    m.m_nSegment = 2;
    m.m_nFlags = 0x7F;
    m.m_bValid = true;
    // Proves the coordinate really was filled; otherwise the check after the reset could pass
    // without anything having been cleared.
    ASSERT_TRUE(m.GetProjectedCoordinate().IsValid() && m.GetProjectedCoordinate().HasAltitude());
    m.Reset();
    ExpectNothingMatched(m);
    EXPECT_EQ(m.m_nFlags, 0u);
}

} // namespace RDMatchInformation_test
} // namespace
