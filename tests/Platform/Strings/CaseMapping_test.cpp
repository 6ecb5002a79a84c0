#include <Platform/Strings/StrOps.h>

#include <gtest/gtest.h>

namespace {
namespace CaseMapping_test {

namespace {

// The system ICU (libicuuc, installed with libicu-dev) is looked up as the platform start-up does.
class IcuCaseMapping : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pz::_InitIcuCaseMapping()) << "libicuuc not found"; }
    void TearDown() override { pz::_ExitIcuCaseMapping(); }
};

struct CasePair {
    char16_t upper, lower;
};

TEST_F(IcuCaseMapping, MapsBeyondAsciiWhateverTheLocale)
{
    // The process runs under the C locale, where the C library maps ASCII only.
    const CasePair pairs[] = {{u'A', u'a'},           {u'\u00C4', u'\u00E4'}, {u'\u0178', u'\u00FF'},
                              {u'\u0141', u'\u0142'}, {u'\u03A9', u'\u03C9'}, {u'\u0416', u'\u0436'},
                              {u'\u0531', u'\u0561'}, {u'\u1E9E', u'\u00DF'}, {u'\uFF21', u'\uFF41'}};
    for (const CasePair& p : pairs) {
        EXPECT_EQ(pz::towlower(p.upper), p.lower) << std::hex << static_cast<unsigned>(p.upper);
        if (p.upper != u'\u1E9E') { // capital sharp s lowers to ß, but ß has no simple upper case
            EXPECT_EQ(pz::towupper(p.lower), p.upper) << std::hex << static_cast<unsigned>(p.lower);
        }
    }
    // Simple mappings only: one unit in, one unit out.
    EXPECT_EQ(pz::towupper(u'\u00DF'), u'\u00DF');
    EXPECT_EQ(pz::towlower(u'\u0130'), u'i');
    EXPECT_EQ(pz::towlower(u'1'), u'1');
    // A lone surrogate is no character and stays.
    EXPECT_EQ(pz::towlower(char16_t(0xD801)), char16_t(0xD801));
}

TEST_F(IcuCaseMapping, DrivesTheCaseInsensitiveComparisons)
{
    EXPECT_EQ(pz::wcscmp_nocase(u"M\u00DCLLER", u"m\u00FCller"), 0);
    EXPECT_EQ(pz::wcscmp_nocase(u"ΔΕΛΦΟΙ", u"δελφοι"), 0);
    EXPECT_EQ(pz::wcscmp_nocase(u"\u00C4", u"\u00E5"), -1);
    EXPECT_EQ(pz::wcsncmp_nocase(u"\u0416\u0416x", u"\u0436\u0436y", 2), 0);
    // Beyond the folding table only the case mapping applies.
    EXPECT_EQ(pz::wcscmp_nocase_simple(u"\uFF21\u00C9", u"\uFF41e"), 0);
    EXPECT_EQ(pz::wcsncmp_nocase_simple(u"\uFF21x", u"\uFF41y", 1), 0);
}

TEST(IcuCaseMappingLifetime, InitIsRepeatableAndExitFallsBackToTheCLibrary)
{
    ASSERT_TRUE(pz::_InitIcuCaseMapping());
    EXPECT_TRUE(pz::_InitIcuCaseMapping()); // a second start-up keeps the first lookup
    EXPECT_TRUE(pz::_IsIcuCaseMappingActive());
    pz::_ExitIcuCaseMapping();
    EXPECT_FALSE(pz::_IsIcuCaseMappingActive());
    EXPECT_EQ(pz::towupper(u'q'), u'Q');
    EXPECT_EQ(pz::towlower(u'Q'), u'q');
    EXPECT_EQ(pz::wcscmp_nocase(u"ABC", u"abc"), 0);
    pz::_ExitIcuCaseMapping(); // harmless when closed

    ASSERT_TRUE(pz::_InitIcuCaseMapping());
    EXPECT_EQ(pz::towlower(u'\u00C9'), u'\u00E9');
    pz::_ExitIcuCaseMapping();
}

} // namespace

} // namespace CaseMapping_test
} // namespace
