#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace CountryData_test {

namespace {

class CountryDataTest : public qortest::PlatformTest {
};

TEST_F(CountryDataTest, IsoCodeKeepsTextAndPackedFormTogether)
{
    const struct {
        unsigned packed;
        const char* text;
        unsigned kept;
    } fromPacked[] = {
        {0x554544, "DEU", 0x554544},
        {0x41554544, "DEU", 0x554544}, // a fourth byte is no letter of the code
        {0x550044, "D", 0x44},         // the letters end at the first zero byte
        {0, "", 0},
    };
    for (const auto& c : fromPacked) {
        const TFixedSizeIso<3> code(c.packed);
        EXPECT_EQ(std::string(code.GetText()), c.text) << std::hex << c.packed;
        EXPECT_EQ(code.GetPacked(), c.kept) << std::hex << c.packed;
    }
    EXPECT_EQ(TFixedSizeIso<3>("AUT").GetPacked(), 0x545541u);
    EXPECT_EQ(TFixedSizeIso<2>("AT").GetPacked(), 0x5441u);
    for (const char* wrong : {"AT", "AUTS", "", static_cast<const char*>(nullptr)}) {
        const TFixedSizeIso<3> code(wrong);
        EXPECT_EQ(code.GetPacked(), 0u) << (wrong ? wrong : "null");
        EXPECT_EQ(std::string(code.GetText()), "");
    }
}

TEST_F(CountryDataTest, SharedInstanceComesFromTheCreateCallback)
{
    EXPECT_FALSE(CCountryDataResource::GetInstance()) << "no callback installed";
    const pz::shared_ptr<CCountryDataResource> made = pz::make_shared<CCountryDataResource>();
    ASSERT_TRUE(made);
    int calls = 0;
    CCountryDataResource::SetCreateCallback([&calls, made]() {
        ++calls;
        return made;
    });
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), made.get());
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), made.get());
    EXPECT_EQ(calls, 2);
    CCountryDataResource::RemoveCreateCallback();
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 2);
}

} // namespace

} // namespace CountryData_test
} // namespace
