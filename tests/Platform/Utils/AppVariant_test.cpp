/*
 * Checks how a 32-bit application word is packed from four numbers, and what is read back from it:
 * a compatible form and a product name. The stored word is process-wide state, so the fixture puts
 * it back after a test, and the table-driven test sets it before reading each row. The packing
 * test uses return values alone and pins the bit position of each argument.
 */
#include <Platform/Utils/AppVariant.h>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace AppVariant_test {

namespace {

// Restores the process-wide word after each test.
class AppVariant : public ::testing::Test {
protected:
    void TearDown() override { pz::TAppVariant::SetAppVariant(m_nSaved); }
    // Read while gtest constructs the fixture, which it does anew for each test, so the value
    // dates from before the body's first SetAppVariant.
    const uint32 m_nSaved = pz::TAppVariant::GetAppVariant();
};

// The compatible form keeps the fourth argument from bit 16 up and puts the second below it, or
// the first when the second is 0: (7, 3, 0, 64) gives 0x400003, (5, 0, 1, 48) gives 0x300005. A
// fourth argument of 255 gives 0xFFFFFFFF in both rows that use it.
TEST_F(AppVariant, FieldsCompatibleFormAndName)
{
    struct Case {
        uint32 variant;
        uint32 compatible;
        const char* name;
    };
    const Case cases[] = {
        {pz::TAppVariant::MakeAppVariant(5, 0, 1, 48), 0x300005, "PellucorBeta"},
        {pz::TAppVariant::MakeAppVariant(7, 3, 0, 64), 0x400003, "PellucorADASAlpha"},
        {0xFFFFF0, 0xFFFFFFFF, "Pellucor"},
        {pz::TAppVariant::MakeAppVariant(4095, 0, 15, 0x20), 0x200FFF, "PellucorCandidate"},
        {pz::TAppVariant::MakeAppVariant(9, 1, 2, 48), 0x300001, "PellucorServiceBeta"},
        {pz::TAppVariant::MakeAppVariant(9, 1, 2, 64), 0x400001, "PellucorService"},
        {pz::TAppVariant::MakeAppVariant(9, 1, 2, 32), 0x200001, "PellucorService"},
        {pz::TAppVariant::MakeAppVariant(9, 2, 2, 48), 0x300002, "PellucorWEB"},
        {pz::TAppVariant::MakeAppVariant(9, 3, 2, 32), 0x200003, "PellucorADASCandidate"},
        {pz::TAppVariant::MakeAppVariant(9, 3, 2, 1), 0x010003, "PellucorADAS"},
        {pz::TAppVariant::MakeAppVariant(9, 5, 2, 48), 0x300005, ""},
        {pz::TAppVariant::MakeAppVariant(9, 2, 0, 255), 0xFFFFFFFF, "PellucorWEB"},
        {0, 0, "Pellucor"},
    };
    for (const Case& c : cases) {
        // GetAppName and the overload without an argument take no word, so the row's word must be
        // stored first.
        pz::TAppVariant::SetAppVariant(c.variant);
        EXPECT_EQ(pz::TAppVariant::GetCompatibleAppVariant(c.variant), c.compatible) << std::hex << c.variant;
        EXPECT_EQ(pz::TAppVariant::GetCompatibleAppVariant(), c.compatible) << std::hex << c.variant;
        EXPECT_STREQ(pz::TAppVariant::GetAppName(), c.name) << std::hex << c.variant;
    }
}

TEST_F(AppVariant, MakeAppVariantPlacesEachField)
{
    EXPECT_EQ(pz::TAppVariant::MakeAppVariant(5, 0, 1, 48), 0x300051u);
    EXPECT_EQ(pz::TAppVariant::MakeAppVariant(7, 3, 0, 64), 0x03400070u);
    EXPECT_EQ(pz::TAppVariant::MakeAppVariant(4095, 0, 0, 255), 0xFFFFF0u);
    // 0xDE moves up 24 bits, 0x12 moves 16, 0xABC moves 4 and 0xF stays in the low four bits.
    EXPECT_EQ(pz::TAppVariant::MakeAppVariant(0xABC, 0xDE, 0xF, 0x12), 0xDE12ABCFu);
}

} // namespace

} // namespace AppVariant_test
} // namespace
