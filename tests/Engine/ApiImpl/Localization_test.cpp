/*
 * Checks two things about the localization: which record of its language table supplies a native
 * language name, and where it looks for the translations resource. The name tests fill the table
 * directly through a derived class and query it with a fake language, so they need no file. The
 * file tests set up two application folders in a scratch directory, and the lookup has to find the
 * resource under either of them. Both groups share a fixture that brings up the platform first.
 */
#include "Platform/IO/FileTestUtil.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/TranslationsResource.h"
#include <API/Language.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {
namespace Localization_test {

namespace {

using qorImpl::CLocalization;
using qorImpl::CString;

// Copies by the reported length and not up to a terminator, so a wrong length shows in the
// comparison.
std::u16string Units(const qor::IString& s)
{
    return std::u16string(s.GetData(), static_cast<size_t>(s.GetLength()));
}

// A language as the application builds one: only the codes and the variant are read.
class FakeLanguage : public qor::ILanguage {
public:
    FakeLanguage(const char16_t* language, const char16_t* region, const char16_t* script, int variant = 0)
        : m_Language(language, -1), m_Region(region, -1), m_Script(script, -1), m_Variant(variant)
    {
    }
    // This and the setters below do nothing, so a language keeps the codes it was constructed
    // with.
    int Assign(const qor::ILanguage&) override { return 0; }
    void SetName(const qor::IString&) override {}
    const qor::IString& GetName() const override { return m_Name; }
    void SetLanguageCode(const qor::IString&) override {}
    const qor::IString& GetLanguageCode() const override { return m_Language; }
    void SetRegionCode(const qor::IString&) override {}
    const qor::IString& GetRegionCode() const override { return m_Region; }
    void SetScriptCode(const qor::IString&) override {}
    const qor::IString& GetScriptCode() const override { return m_Script; }
    void SetVariant(qor::EScriptVariant) override {}
    qor::EScriptVariant GetVariant() const override { return static_cast<qor::EScriptVariant>(m_Variant); }
    bool IsRightToLeft() const override { return false; }
    const qor::IString& ToString() override { return m_Name; }
    const char* ToANSIString() override { return ""; }

private:
    CString m_Name, m_Language, m_Region, m_Script;
    int m_Variant;
};

// A localization whose language table the test writes, as a read resource would fill it.
class FakeLocalization : public CLocalization {
public:
    // Appends to the table, so the order of the calls is the order of the records, and that order
    // decides between equal costs.
    void Offer(const char* tag, const char16_t* name)
    {
        TLanguageInfo info;
        info.code = pz::TLanguageCode(tag, pz::TLanguageCode::eNormalizeDefault);
        info.name.SetString(name);
        m_Languages.push_back(info);
    }
};

class LocalizationTest : public qortest::PlatformTest {
protected:
    static pz::TLanguageCode Code(const char16_t* language, const char16_t* region, const char16_t* script)
    {
        return pz::TLanguageCode(language, region, script, 0);
    }
};

TEST_F(LocalizationTest, NativeNameIsTheFirstOfTheHighestCost)
{
    FakeLocalization loc;
    loc.Offer("deu-DEU", u"Deutsch");
    loc.Offer("deu-DEU", u"Deutsch (zweites)");
    loc.Offer("deu-AUT", u"Deutsch (Österreich)");
    loc.Offer("fra-FRA", u"Français");
    const pz::TLanguageCode deAT = Code(u"deu", u"AUT", u"");
    // The cases rest on this: an exact region has to cost more than a differing one. With equal
    // costs the earlier Deutsch would win for deu-AUT as well.
    ASSERT_GT(deAT.MatchCostISO(Code(u"deu", u"AUT", u"")), deAT.MatchCostISO(Code(u"deu", u"DEU", u"")));

    // For deu-AUT the two deu-DEU records come first but cost less, so the third record wins. For
    // deu-DEU the first two tie, and the second name must not show up.
    struct PCase {
        FakeLanguage language;
        const char16_t* name;
    } cases[] = {
        {{u"deu", u"DEU", u""}, u"Deutsch"}, // equal costs: the earlier record
        {{u"deu", u"AUT", u""}, u"Deutsch (Österreich)"}, // a later record of a higher cost
        {{u"fra", u"", u""}, u"Français"},
        // Longer texts are cut to three letters of language and region and four of script.
        {{u"deutsch", u"AUTRIA", u"Latnish"}, u"Deutsch (Österreich)"},
        {{u"fraise", u"FRANCE", u""}, u"Français"},
    };
    for (const PCase& c : cases)
        EXPECT_EQ(Units(loc.GetNativeLanguageName(c.language)), c.name)
            << CString(c.language.GetLanguageCode()).ConvertToString(0, -1) << "-"
            << CString(c.language.GetRegionCode()).ConvertToString(0, -1);
}

TEST_F(LocalizationTest, NoMatchGivesTheEmptyNameAndDropsThePreviousOne)
{
    FakeLocalization loc;
    loc.Offer("ell-GRC", u"Ελληνικά");
    const FakeLanguage greek(u"ell", u"GRC", u"");
    const FakeLanguage thai(u"tha", u"THA", u"Thai");
    // Without a cost of 0 here, the Greek record would be a weak match for Thai and the empty name
    // below would not be due.
    ASSERT_EQ(Code(u"tha", u"THA", u"Thai").MatchCostISO(Code(u"ell", u"GRC", u"")), 0)
        << "the table's one language must cost 0 against the request";

    // The result refers to a string kept in the localization, so its text has to be checked before
    // the next query overwrites it.
    const qor::IString& first = loc.GetNativeLanguageName(greek);
    EXPECT_EQ(Units(first), u"Ελληνικά");
    const qor::IString& second = loc.GetNativeLanguageName(thai);
    EXPECT_EQ(&second, &first) << "one result string per localization";
    EXPECT_EQ(Units(second), u"");

    // Its table was never filled, which has to give the empty name as well.
    CLocalization empty;
    EXPECT_EQ(Units(empty.GetNativeLanguageName(greek)), u"") << "no language read yet";
}

// The resource is looked up under both application folders.
class LocalizationFilesTest : public LocalizationTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the paths below are set on the system object reached
        // through the platform data.
        LocalizationTest::SetUp();
        std::filesystem::create_directories(m_Tmp / "res");
        std::filesystem::create_directories(m_Tmp / "data");
        ASSERT_TRUE(pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(
            qortest::U16(m_Tmp / "res").c_str(), false, qortest::U16(m_Tmp / "data").c_str(), true));
    }
    // The content is a mere placeholder, enough to test the lookup by path but not to be read as a
    // resource.
    void Make(const std::string& rel)
    {
        std::filesystem::create_directories(std::filesystem::path(m_Tmp / rel).parent_path());
        qortest::WriteText(m_Tmp / rel, "x");
    }
    qortest::FileScratch m_Tmp;
};

TEST_F(LocalizationFilesTest, MissingResourceFailsCreate)
{
    // Two near misses: the right folder with another file name, then the right file name one
    // folder too high. Neither may be taken for the resource.
    Make("data/Data/Res/Other.proto");
    Make("data/Data/Translations.proto");
    qortest::ScopedCaptureLog log;
    CLocalization loc;
    pz::StringW path;
    EXPECT_FALSE(loc.GetResPath(path));
    EXPECT_FALSE(loc.Create("eng-USA"));
    // The capture spans both failing calls, so together they have to leave exactly one such
    // message.
    EXPECT_EQ(log.Matching("Cannot find translations resource!").size(), 1u);
}

TEST_F(LocalizationFilesTest, ResourceIsFoundUnderEitherFolder)
{
    for (const char* base : {"res", "data"}) {
        SCOPED_TRACE(base);
        const std::string rel = std::string(base) + "/Data/Res/Translations.proto";
        // Makes the folders and a placeholder file; the real resource is written over it further
        // down.
        Make(rel);
        resourcewriter::TTranslations resource;
        resource.ids = {1};
        resource.translations.emplace_back("eng-USA", "English - American", std::vector<std::string>{"one"});
        qortest::WriteTranslationsFile(m_Tmp / rel, resource);
        CLocalization loc;
        pz::StringW path;
        ASSERT_TRUE(loc.GetResPath(path));
        EXPECT_EQ(qortest::U8(path.GetString()), m_Tmp / rel);
        EXPECT_TRUE(loc.Create("eng-USA"));
        // Removed so that the second round can find the resource under the data folder alone, and
        // not the one left under res.
        std::filesystem::remove(m_Tmp / rel);
    }
}

} // namespace

} // namespace Localization_test
} // namespace
