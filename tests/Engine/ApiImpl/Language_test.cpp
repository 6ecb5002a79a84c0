/*
 * Checks the text, native name and reading direction that CLanguage derives from a language code,
 * and what Assign and Clear do to them. The fixture offers native names for two languages, and the
 * tests build their languages from normalised codes.
 */
#include "support/FakeSettingsServices.h"
#include <Engine/ApiImpl/LanguageImpl.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {
namespace Language_test {

namespace {

using qortest::Utf8;

class LanguageTest : public qortest::SettingsTest {
protected:
    void SetUp() override
    {
        qortest::SettingsTest::SetUp();
        m_pUi->Offer({{"srp-SRB-Latn-1", u"Srpski"}, {"ara-SAU", u"العربية"}});
    }
    static pz::TLanguageCode Code(const char* tag) { return pz::TLanguageCode(tag, pz::TLanguageCode::eNormalizeDefault); }
};

TEST_F(LanguageTest, TextFormEndsInTheVariantDigitOrAHyphen)
{
    const struct {
        int variant;
        const char* text;
    } cases[] = {{0, "eng-USA-Latn-0"}, {256, "eng-USA-Latn-1"}, {512, "eng-USA-Latn-2"}, {1, "eng-USA-Latn-"}, {-256, "eng-USA-Latn-"}};
    // The variant is set before the first ToString builds the text. Of the values tried, 0, 256
    // and 512 give the digits 0, 1 and 2; 1 and -256 leave the last hyphen bare.
    for (const auto& c : cases) {
        qorImpl::CLanguage language(Code("eng-USA"));
        language.SetVariant(qor::EScriptVariant(c.variant));
        EXPECT_EQ(Utf8(language.ToString()), c.text) << c.variant;
        EXPECT_STREQ(language.ToANSIString(), c.text) << c.variant;
    }
}

TEST_F(LanguageTest, BuiltFromACodeWithTheResourcesNativeName)
{
    const struct {
        const char* tag;
        const char* text;
        const char* name;
        bool rightToLeft;
    } cases[] = {
        {"srp-SRB-Latn-1", "srp-SRB-Cyrl-1", "Srpski", false},
        {"ara-SAU", "ara-SAU-Arab-0", "العربية", true},
        // Nothing in the resource (no Latin script, no English) scores above 0 for Chinese.
        {"zho-CHN-Hans", "cmn-CHN-Hans-0", "", false},
    };
    // The text need not repeat the tag: Latn becomes Cyrl for Serbian, zho becomes cmn, and absent
    // parts are filled in, as Arab and 0 are for ara-SAU.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        qorImpl::CLanguage language(Code(c.tag));
        EXPECT_EQ(Utf8(language.ToString()), c.text);
        EXPECT_EQ(Utf8(language.GetName()), c.name);
        EXPECT_EQ(language.IsRightToLeft(), c.rightToLeft);
        // GetLanguageName hands over a new string that the caller must delete.
        const std::unique_ptr<qorImpl::CString> name(qorImpl::CLanguage::GetLanguageName(Code(c.tag)));
        EXPECT_EQ(Utf8(*name), c.name);
    }
}

TEST_F(LanguageTest, AssignCopiesTheValueButNotTheTextForms)
{
    qorImpl::CLanguage arabic(Code("ara-SAU"));
    qorImpl::CLanguage copy(Code("eng-USA"));
    // Builds copy's text before the assignment, so that a stale text surviving Assign would show
    // below.
    EXPECT_STREQ(copy.ToANSIString(), "eng-USA-Latn-0");
    copy.Assign(static_cast<const qor::ILanguage&>(arabic));
    EXPECT_TRUE(copy.IsRightToLeft());
    EXPECT_EQ(Utf8(copy.GetName()), "العربية");
    EXPECT_EQ(Utf8(copy.GetLanguageCode()), "ara");
    EXPECT_EQ(Utf8(copy.GetScriptCode()), "Arab");
    // The text forms are rebuilt only when asked for.
    EXPECT_STREQ(copy.ToANSIString(), "ara-SAU-Arab-0");
    copy.Clear();
    // Language, country and script are empty now, which leaves their separators and variant 0.
    EXPECT_STREQ(copy.ToANSIString(), "---0");
    EXPECT_FALSE(copy.IsRightToLeft());
}

} // namespace

} // namespace Language_test
} // namespace
