// Grouping symbols over the head-id mask: squares that meet within the margin join the earlier
// one's group; ids follow on from the last group's.
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/SymbolGroupMask.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
namespace SymbolGroupMask_test {

template <class T> std::vector<T> Std(const pz::vector<T>& v) { return std::vector<T>(v.begin(), v.end()); }

class SymbolGroupMaskTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMask.reset(new pz::SoftDrawContext16);
        ASSERT_TRUE(m_pMask->Create(400, 200, pz::Offscreen::otMemory));
        symbolgroups::Clear(*m_pMask);
    }
    // The mask's image lives on the platform heap: it goes before the platform stops.
    void TearDown() override
    {
        m_pMask.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<pz::SoftDrawContext16> m_pMask;
};

TEST(SymbolGroupMargin, IsOneMillimetrePlusTwo)
{
    struct Case {
        float dpi;
        int margin;
    };
    for (const Case& c : {Case{96, 6}, Case{160, 8}, Case{320, 15}, Case{0, 2}})
        EXPECT_EQ(labelmath::MillimetreMargin(c.dpi), c.margin) << c.dpi;
}

TEST(SymbolGroupSquare, IsCentredWithAnEvenSide)
{
    const pz::Envelope<int> s = symbolgroups::Square(pz::Vec2<int>(50, 40), 25); // side 24
    EXPECT_EQ(s.left, 38);
    EXPECT_EQ(s.top, 28);
    EXPECT_EQ(s.right, 62);
    EXPECT_EQ(s.bottom, 52);
}

TEST_F(SymbolGroupMaskTest, SquaresMeetingWithinTheMarginFormOneGroupHeadedByTheEarlier)
{
    const int m = labelmath::MillimetreMargin(96); // 6
    pz::vector<pz::Envelope<int>> squares = {
        symbolgroups::Square({100, 100}, 24),          // head of 1
        symbolgroups::Square({100 + 24 + m - 1, 100}, 24), // a pixel short of the margin: joins 1
        symbolgroups::Square({300, 100}, 24),          // far: head of 2
        symbolgroups::Square({300 + 24 + m, 100}, 24), // exactly the margin apart: free, head of 3
    };
    pz::vector<short> headOf;
    pz::vector<bool> isHead;
    EXPECT_EQ(symbolgroups::GroupInOrder(*m_pMask, squares, m, 0, headOf, isHead), 3);
    EXPECT_EQ(Std(headOf), (std::vector<short>{1, 1, 2, 3}));
    EXPECT_EQ(Std(isHead), (std::vector<bool>{true, false, true, true}));
    // A child is not painted: the square beyond it (clear of the head) is free.
    EXPECT_EQ(symbolgroups::Find(*m_pMask, symbolgroups::Square({100 + 2 * (24 + m) - 2, 100}, 24), m), 0);
}

TEST_F(SymbolGroupMaskTest, IdsContinueFromTheLastGroupAndSurviveOffscreenSquares)
{
    pz::vector<pz::Envelope<int>> squares = {symbolgroups::Square({-100, -100}, 24),
                                             symbolgroups::Square({50, 50}, 24)};
    pz::vector<short> headOf;
    pz::vector<bool> isHead;
    EXPECT_EQ(symbolgroups::GroupInOrder(*m_pMask, squares, 6, 7, headOf, isHead), 9);
    EXPECT_EQ(Std(headOf), (std::vector<short>{8, 9}));
    symbolgroups::Clear(*m_pMask);
    EXPECT_EQ(symbolgroups::Find(*m_pMask, symbolgroups::Square({50, 50}, 24), 6), 0);
}

} // namespace SymbolGroupMask_test
} // namespace
