/*
 * Checks the texts CHelperFunctions builds for distances, durations, coordinates and street names,
 * and its bit count, against exact expected results. The fixture starts the platform, replaces the
 * static number separators with a point and a comma, and loads sample translations for the unit
 * words; teardown undoes this in reverse. Dist wraps the distance call, returning the text as
 * UTF-8 and the unit type through a reference. A test may change the separators midway, because
 * teardown puts the saved ones back.
 */
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/MapDBReader.h>
#include <Platform/Utils/System.h>

#include "Platform/IO/FileTestUtil.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeLanguageUtils.h"
#include "support/PlatformFixture.h"
#include "support/TranslatedMapTools.h"
#include "support/TranslationsResource.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace HelperFunctionsTexts_test {

using H = CHelperFunctions;

std::string Utf8(const pz::StringWBase& text) { return QString::fromUtf16(text.GetString()).toStdString(); }

pz::TLanguageCode Language(const char* code) { return pz::TLanguageCode(code, pz::TLanguageCode::eNormalizeDefault); }

class HelperFunctionsTextsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The separators are static and outlive the test, so they are saved before the first
        // change. Two elements are copied: the character and its terminating zero.
        std::copy(pz::System::m_DecimalSep, pz::System::m_DecimalSep + 2, m_SavedDecimal);
        std::copy(pz::System::m_GroupSep, pz::System::m_GroupSep + 2, m_SavedGroup);
        Separators(u'.', u',');
        m_pTexts.reset(new qortest::TranslatedMapTools(m_Scratch / "Translations.proto", qortest::SampleTranslations(), "eng"));
        m_pTools = m_pTexts->Tools();
        // A fatal failure here skips the test body, but TearDown still runs; the separators were
        // saved above, so it restores real values.
        ASSERT_TRUE(m_pTools);
    }
    void TearDown() override
    {
        // The pointer came from m_pTexts, so it is cleared before that object is destroyed.
        m_pTools = nullptr;
        m_pTexts.reset();
        std::copy(m_SavedDecimal, m_SavedDecimal + 2, pz::System::m_DecimalSep);
        std::copy(m_SavedGroup, m_SavedGroup + 2, pz::System::m_GroupSep);
        qortest::PlatformTest::TearDown();
    }
    static void Separators(char16_t decimal, char16_t group)
    {
        pz::System::m_DecimalSep[0] = decimal;
        pz::System::m_DecimalSep[1] = 0;
        pz::System::m_GroupSep[0] = group;
        pz::System::m_GroupSep[1] = 0;
    }
    // The system is passed as a plain int and cast here, so that a case can also use a number such
    // as 7.
    std::string Dist(uint32 meters, int system, bool navigation, int& type, const char* language = "eng")
    {
        pz::StringW text;
        type = H::_GetDistText(text, meters, H::q47UnitSystem(system), m_pTools, navigation, Language(language));
        return Utf8(text);
    }

    qortest::FileScratch m_Scratch;
    std::unique_ptr<qortest::TranslatedMapTools> m_pTexts;
    CDBTools* m_pTools = nullptr;
    char16_t m_SavedDecimal[2] = {}, m_SavedGroup[2] = {};
};

TEST_F(HelperFunctionsTextsTest, DistanceTextsAndUnitTypes)
{
    // Display rows give kilometres two decimals and type 0. Navigation rows round more coarsely:
    // 233 m becomes 250 m and 12600 m becomes 13 km. Their type also tells one unit from several:
    // 1020 m reads "1 km" with type 7, 2040 m reads "2 km" with type 8. At 1 or 2 m the text is
    // empty, yet a type is still returned. System 7 gives kilometres, as system 0 does.
    const struct {
        uint32 meters;
        int system;
        bool navigation;
        const char* text;
        int type;
    } cases[] = {
        {1234, 0, false, "1.23 km", 0},  {2600, 0, true, "2.6 km", 8},   {2040, 0, true, "2 km", 8},
        {1020, 0, true, "1 km", 7},      {12600, 0, true, "13 km", 8},   {87, 0, true, "90 m", 6},
        {233, 0, true, "250 m", 6},      {7, 0, true, "5 m", 6},         {1, 0, true, "", 5},
        {2, 0, true, "", 6},             {300, 2, true, "0.2 mi", 4},    {1609, 1, true, "1 mi", 3},
        {50, 1, true, "60 yd", 2},       {50, 1, false, "55 yd", 0},     {3, 1, true, "5 yd", 2},
        {1, 1, true, "", 1},             {30, 2, true, "100 ft", 0},     {999, 0, false, "999 m", 0},
        {5000, 7, false, "5.00 km", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.meters) + " m, system " + std::to_string(c.system));
        int type = -1;
        EXPECT_EQ(Dist(c.meters, c.system, c.navigation, type), c.text);
        EXPECT_EQ(type, c.type);
    }
    // The caller's buffer form writes the same.
    char16_t buffer[32] = {};
    pz::StringWS view(buffer, 32);
    EXPECT_EQ(H::_GetDistText(view, 2600, H::eMetric, m_pTools, true, Language("eng")), H::eUnitKilometres);
    EXPECT_EQ(Utf8(view), "2.6 km");
}

TEST_F(HelperFunctionsTextsTest, SystemSeparatorsRuleTheNumbers)
{
    int type = 0;
    // The language's own comma gives way to the system's point.
    EXPECT_EQ(Dist(1234, 0, false, type, "deu"), "1.23 km");
    Separators(u',', u'.');
    EXPECT_EQ(Dist(1234, 0, false, type), "1,23 km");
    Separators(u'.', u',');
    pz::StringW text;
    // With the tools the text id adds the unit; with a null pointer, as in the next call, only the
    // grouped number is written.
    H::FormatDist_Int32(text, 1234567, m_pTools, 0xEC49635D, Language("eng"));
    EXPECT_EQ(Utf8(text), "1,234,567 m");
    H::FormatDist_Int32(text, 1234567, nullptr, 0xEC49635D, Language("eng"));
    EXPECT_EQ(Utf8(text), "1,234,567");
    EXPECT_EQ(Dist(1234567, 0, false, type), "1,234.57 km");
}

TEST_F(HelperFunctionsTextsTest, DisplayWithoutToolboxReportsAndLeavesTheUnitOut)
{
    // The capture must be in place before the call, or the assertion line would be missed.
    qortest::ScopedCaptureLog log;
    pz::StringW text;
    EXPECT_EQ(H::_GetDistText(text, 1234, H::eMetric, nullptr, false, Language("eng")), H::eUnitNone);
    EXPECT_EQ(Utf8(text), "1.23");
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // The condition is matched as source text, so rewording the assertion in the helper breaks
    // this test.
    EXPECT_NE(lines[0].find("bForNavigation || pUIString != nullptr"), std::string::npos);
}

TEST_F(HelperFunctionsTextsTest, DurationCoordinateStreetAndBitTexts)
{
    // Starts non-empty, so a helper that merely appended would fail; the 0 s case below must also
    // clear the text left by the case before it.
    pz::StringW text(u"x");
    // From an hour up the seconds are dropped: 3725 s is 1 h, 2 min and 5 s, shown as "1 h 2 min".
    for (const auto& c : {std::make_pair(3725u, "1 h 2 min"), std::make_pair(45u, "0 min 45 s"),
                          std::make_pair(0u, "")}) {
        H::_GetTimeText(text, c.first, m_pTools, Language("eng"));
        EXPECT_EQ(Utf8(text), c.second) << c.first;
    }
    // x is the longitude and y the latitude, at 3200000 units per degree: -43200000 / 3200000 =
    // -13.5. The minus sign stays in front of the number although the letter already gives the
    // direction.
    H::WgsToText(pz::Vec2<int>(-43200000, 167200000), text);
    EXPECT_EQ(Utf8(text), "-13.50 W  52.25 N");
    H::WgsToText(pz::Vec2<int>(3200000, -6400000), text);
    EXPECT_EQ(Utf8(text), "1.00 E  -2.00 S");
    for (const auto& c : {std::make_pair("12,3,Main Street", "Main Street"), std::make_pair("Main Street", "Main Street"),
                          std::make_pair("0815 Road", "815 Road"), std::make_pair("5th Avenue", "")}) {
        pz::StringW name(c.first);
        H::_ProcessStreetName(name);
        EXPECT_EQ(Utf8(name), c.second) << c.first;
    }
    EXPECT_EQ(H::CountBits(0), 0);
    EXPECT_EQ(H::CountBits(0xFFFFFFFFFFFFFFFFull), 64);
    // Bits 63, 8 and 0 are set, so the count must cover the top bit of the 64-bit value.
    EXPECT_EQ(H::CountBits(0x8000000000000101ull), 3);
}

} // namespace HelperFunctionsTexts_test
} // namespace
