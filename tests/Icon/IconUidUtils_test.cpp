/*
 * Checks how an icon uid is packed into 32 bits: a type in the top 5 and a 27-bit id below it,
 * which may hold two 12-bit categories, a country code or the parts of a social event. A table
 * runs the builders under a log capture and compares the uid, its type and the logged assertion
 * conditions. The decomposers then get fixed and built uids and must return the parts.
 */
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"
#include <Icon/IconUidUtils.h>

#include <functional>
#include <string>

namespace {
namespace IconUidUtils_test {

using namespace IconUidUtils;

// The condition texts of the assertions logged while f ran.
std::vector<std::string> Asserted(const std::function<void()>& f)
{
    qortest::ScopedCaptureLog log;
    f();
    std::vector<std::string> texts;
    // The text behind the first '|' is kept. For a line without one, find gives npos, npos + 1
    // wraps to 0 and the whole line stays.
    for (const std::string& line : qortest::AssertionLines(log))
        texts.push_back(line.substr(line.find('|') + 1));
    return texts;
}

class IconUidTest : public qortest::PlatformTest {};

TEST_F(IconUidTest, BuildersAsOneTable)
{
    const std::string kCategory = "mainCategoryId <= CATEGORY_ID_MASK && subcategoryId <= CATEGORY_ID_MASK";
    const std::string kFlag = "(countryIso3Number & ICON_ID_MASK) == countryIso3Number";
    struct Case {
        const char* name;
        std::function<uint32()> make;
        uint32 uid;
        uint32 type;
        std::vector<std::string> asserted;
    };
    // Type 5 shifted by 27 is 0x28000000, and the id cut to 0x7FFFFFF fills the rest. An oversized
    // part is asserted yet still packed: 4096 << 12 sets bit 24, and 0x80000041 joined with type 3
    // reads back as type 19.
    const Case cases[] = {
        {"an id is cut to 27 bits", [] { return CreateIconUid(5, 0xFFFFFFFFu); }, 0x2FFFFFFFu, 5, {}},
        {"type 0 of id 0", [] { return CreateIconUid(0, 0); }, 0u, 0, {}},
        {"largest categories", [] { return CreateMainAndSubcategoryIconUid(1, 4095, 4095); }, 0x08FFFFFFu, 1, {}},
        {"a category overflows into bit 24", [] { return CreateMainAndSubcategoryIconUid(1, 4096, 0); }, 0x09000000u,
         1, {kCategory}},
        {"a subcategory overflows into the main", [] { return CreateMainAndSubcategoryIconUid(2, 0, 4097); },
         0x10001001u, 2, {kCategory}},
        {"the anonymous resource icon", [] { return CreateMainAndSubcategoryIconUid(31, 0, 0); }, 0xF8000000u, 31, {}},
        {"a flag of DEU", [] { return CreateCountryFlagIconUid('D' | 'E' << 8 | 'U' << 16); }, 0x18554544u, 3, {}},
        {"a flag reaching a type bit", [] { return CreateCountryFlagIconUid(0x08000001u); }, 0x18000001u, 3, {kFlag}},
        {"a flag reaching the top bit", [] { return CreateCountryFlagIconUid(0x80000041u); }, 0x98000041u, 19,
         {kFlag}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32 uid = 0;
        EXPECT_EQ(Asserted([&] { uid = c.make(); }), c.asserted);
        EXPECT_EQ(uid, c.uid);
        EXPECT_EQ(GetTypeFromIconUid(uid), c.type);
    }
}

TEST_F(IconUidTest, DecomposersTakeTheirBits)
{
    uint16 main = 0, sub = 0;
    DecomposeMainAndSubcategory(0x0812F345u, main, sub);
    EXPECT_EQ(main, 0x12F);
    EXPECT_EQ(sub, 0x345);
    DecomposeMainAndSubcategory(CreateMainAndSubcategoryIconUid(4, 4095, 17), main, sub);
    EXPECT_EQ(main, 4095);
    EXPECT_EQ(sub, 17);

    EXPECT_EQ(ExtractCountryIso3FromCountryFlagIconUid(0x18554544u), 0x554544u);
    EXPECT_EQ(ExtractCountryIso3FromCountryFlagIconUid(0xFFFFFFFFu), 0x7FFFFFFu);

    struct Social {
        uint32 uid;
        uint32 second, third;
        bool flag;
    };
    // 0x00ABCDEF splits into its low 15 bits, 0x4DEF, the next 9, 0x157, and bit 24, which is
    // clear.
    const Social socials[] = {
        {0x00ABCDEFu, 0x157, 0x4DEF, false},
        {0x01FFFFFFu, 0x1FF, 0x7FFF, true},
        {0xFE000000u, 0, 0, false}, // the type bits and bits 25-26 belong to no part
        {0x01000000u, 0, 0, true},
    };
    for (const Social& s : socials) {
        SCOPED_TRACE(s.uid);
        uint32 second = 99, third = 99;
        // Starts opposite to the expected value, so a call that leaves it unwritten fails.
        bool flag = !s.flag;
        DecomposeSocialEvent(s.uid, second, third, flag);
        EXPECT_EQ(second, s.second);
        EXPECT_EQ(third, s.third);
        EXPECT_EQ(flag, s.flag);
    }
}

} // namespace IconUidUtils_test
} // namespace
