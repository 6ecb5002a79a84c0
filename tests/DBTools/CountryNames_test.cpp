/*
 * Writes a countries file with several languages, loads it through CCountryDataResource and checks
 * the names and search words that come out. The selected language and the application variant
 * decide a country's name, while its search words come from all languages in the file. Tests
 * change the sample data before Load writes it, or overwrite the file afterwards, to reach the
 * failures.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/CountriesResource.h"
#include "support/PlatformFixture.h"
#include <DBTools/CountryData.h>
#include <Platform/Utils/AppVariant.h>

#include <gtest/gtest.h>
#include <fstream>
#include <string>

namespace {
namespace CountryNames_test {

using resourcewriter::TCountries;

pz::TLanguageCode Code(const char* text) { return pz::TLanguageCode(text, pz::TLanguageCode::eNormalizeResource); }

// Keeps the file, the loaded resource and the variant setting of one test together. Load comes
// first, since Name and Tokens use the resource without checking it.
class CountryNamesTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The resource is released while the platform is still up. The variant is set through a
        // static function and would otherwise carry over into later tests.
        m_pResource.reset();
        pz::TAppVariant::SetAppVariant(m_SavedVariant);
        qortest::PlatformTest::TearDown();
    }
    // Writes the file anew and replaces the held resource. After a failed load the result and
    // m_pResource are both null.
    pz::shared_ptr<CCountryDataResource> Load(const TCountries& r, const char* language)
    {
        m_Path = m_Scratch / "Countries.proto";
        qortest::WriteCountriesFile(m_Path, r);
        m_pResource = CCountryDataResource::CreateInstance(pz::StringW(m_Path.c_str()), Code(language), false);
        return m_pResource;
    }
    std::string Name(const char* code) const
    {
        return m_pResource->GetCountryDataByIso3Code(TIso3(code)).GetName().GetString();
    }
    std::string Tokens(const char* code) const
    {
        return m_pResource->GetCountryDataByIso3Code(TIso3(code)).GetCountryNameTranslationTokens().GetTokens().GetString();
    }

    qortest::FileScratch m_Scratch;
    // Kept as a member so that a test can overwrite the file behind a loaded resource.
    std::string m_Path;
    pz::shared_ptr<CCountryDataResource> m_pResource;
    const uint32 m_SavedVariant = pz::TAppVariant::GetAppVariant();
};

TEST_F(CountryNamesTest, TheBestMatchingLanguageNamesTheCountries)
{
    // "eng", "deu", "deu-AUT" in that order; GBR's name differs between the two German records.
    const struct {
        const char* selected;
        const char* gbr;
    } rows[] = {
        {"eng", "United Kingdom"},
        {"deu", "Vereinigtes Königreich"},
        {"deu-AUT", "Großbritannien"},
        {"deu-CHE", "Vereinigtes Königreich"}, // two records match alike: the earlier one
        {"qaa", ""},                           // cost 0 selects nothing
    };
    for (const auto& row : rows) {
        // The load succeeds for "qaa" too: a language that matches no record leaves the names
        // empty but is no error.
        ASSERT_TRUE(Load(qortest::SampleCountries(), row.selected)) << row.selected;
        EXPECT_EQ(Name("GBR"), row.gbr) << row.selected;
        EXPECT_EQ(m_pResource->GetCountryDataByIso3Code(TIso3("GBR")).GetCountryNameTranslationTokens().GetCountryIsoCode(),
                  TIso3("GBR"));
    }
}

TEST_F(CountryNamesTest, TheApplicationVariantPicksANameVariant)
{
    for (uint32 variant : {0u, 1u, 0xABC1u, 2u}) {
        // Set before the load, because the name is picked from the variant in force then. Only the
        // low four bits count in the expectation: 0xABC1 & 0xF is 1 and gives the same name as 1,
        // while 2 falls back to the plain name.
        pz::TAppVariant::SetAppVariant(variant);
        ASSERT_TRUE(Load(qortest::SampleCountries(), "deu"));
        EXPECT_EQ(Name("AUT"), (variant & 0xF) == 1 ? "Republik Österreich" : "Österreich") << variant;
    }
}

TEST_F(CountryNamesTest, TokensHoldEveryLanguagesWordsOnce)
{
    TCountries r = qortest::SampleCountries();
    // Blanks, ampersands and slashes separate words, and runs of them yield no empty ones. "Nevis"
    // is in two languages' names but is expected once, and all words come out in lower case.
    r.languages[0].names[3].name = "  Saint Kitts & Nevis//Trinidad&&Tobago / ";
    r.languages[1].names[3].name = "Nevis Frankreich";
    // Right-to-left and left-to-right marks around a word, a tab after one: trimmed away.
    r.languages[2].names[3].name = "\xE2\x80\x8FGamma\xE2\x80\x8E Delta\t";
    ASSERT_TRUE(Load(r, "eng"));
    // Byte order, each word once, from the names of all three languages.
    EXPECT_EQ(Tokens("FRA"), "delta frankreich gamma kitts nevis saint tobago trinidad");
    EXPECT_EQ(Tokens("ZZZ"), "") << "no names, no words";
}

TEST_F(CountryNamesTest, PartialMatchesStartAWord)
{
    // The words form one text with blanks between them, so a search may span two: "austria oster"
    // starts at a word and matches, "ria o" starts inside one and does not.
    const CountryNameTranslationsTokens tokens(pz::StringA("austria osterreich republik"));
    const struct {
        const char16_t* text;
        bool match;
    } rows[] = {
        {u"", true},       {u"aus", true},          {u"oster", true}, {u"reich", false},
        {u"ublik", false}, {u"austria oster", true}, {u"a", true},    {u"ria o", false},
        {u"re", true}, // first hit inside "osterreich", then "republik" starts with it
        {u"ich", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(tokens.CheckPartialMatch(pz::StringW(r.text)), r.match) << pz::StringA(r.text).GetString();
}

TEST_F(CountryNamesTest, AFailedLanguageChangeKeepsTheTokens)
{
    ASSERT_TRUE(Load(qortest::SampleCountries(), "eng"));
    // A copy, so that the comparison below does not look at tokens the language change may have
    // replaced.
    const CountryNameTranslationsTokens before =
        m_pResource->GetCountryDataByIso3Code(TIso3("DEU")).GetCountryNameTranslationTokens();
    ASSERT_TRUE(m_pResource->SelectLanguage(Code("deu")));
    EXPECT_EQ(Name("DEU"), "Deutschland");
    const CountryNameTranslationsTokens german =
        m_pResource->GetCountryDataByIso3Code(TIso3("DEU")).GetCountryNameTranslationTokens();
    // Equal although the language changed, because the words are gathered from every language.
    EXPECT_EQ(std::string(before.GetTokens().GetString()), std::string(german.GetTokens().GetString()));

    // The open file loses its translations: the change fails and the tokens stay.
    std::ofstream(m_Path, std::ios::binary | std::ios::trunc).write("cdrs", 4);
    // The temporary stream closed at the end of its statement, so the file is already cut to four
    // bytes. English was selected at the start, yet selecting it again needs the file.
    EXPECT_FALSE(m_pResource->SelectLanguage(Code("eng")));
    EXPECT_EQ(Name("DEU"), "Deutschland");
    EXPECT_EQ(std::string(m_pResource->GetCountryDataByIso3Code(TIso3("DEU"))
                              .GetCountryNameTranslationTokens()
                              .GetTokens()
                              .GetString()),
              std::string(german.GetTokens().GetString()));
}

TEST_F(CountryNamesTest, ANamesBlockEndingEarlyFailsTheLoad)
{
    // A country is a zero-terminated name followed by a count of variants. "A\0\0" takes three
    // bytes, so 15 bytes hold five countries. The lengths are given explicitly because a plain
    // literal would end at its first zero.
    const struct {
        const char* name;
        std::string block;
    } rows[] = {
        {"no count byte", std::string("Austria\0", 8)},
        {"no variant byte", std::string("Austria\0\x02\x01One\0", 13)},
        {"five of six countries", std::string("A\0\0B\0\0C\0\0D\0\0E\0\0", 15)},
    };
    for (const auto& row : rows) {
        TCountries r = qortest::SampleCountries();
        // The damage is in the third language while the first is asked for: a language that is not
        // selected can still fail the load.
        r.languages[2].namesBlock = row.block;
        EXPECT_FALSE(Load(r, "eng")) << row.name;
    }
}

TEST_F(CountryNamesTest, AnInflatedSectionAboveItsBoundFailsTheLoad)
{
    // Zeros deflate about a thousandfold: a small file that would inflate to 17 MiB. Read as a
    // names block they are empty names without variants, so only the bound refuses them.
    TCountries r = qortest::SampleCountries();
    // 17u << 20 is 17 MiB, of which six empty names without variants would need only 12 bytes.
    r.languages[2].namesBlock = std::string(17u << 20, '\0');
    EXPECT_FALSE(Load(r, "eng"));
    // The same content at 1 MiB loads, which shows that the size caused the refusal and that zeros
    // after the last country do no harm.
    r.languages[2].namesBlock = std::string(1u << 20, '\0');
    EXPECT_TRUE(Load(r, "eng"));
}

} // namespace CountryNames_test
} // namespace
