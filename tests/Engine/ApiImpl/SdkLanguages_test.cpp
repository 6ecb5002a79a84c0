/*
 * Checks how the settings object picks, lists and changes the interface language, using fakes in
 * place of the localization resource and the notified services. The fixture offers four languages,
 * makes eng-USA both the registry's interface language and the startup language, and empties the
 * journal before the test body runs. Matching tests go through a helper that turns the answer, or
 * the error code, into one string. Tests of changes read the journal, in which the fakes note
 * their calls in order.
 */
#include "support/FakeSettingsServices.h"
#include <Engine/ApiImpl/SDKImpl.h>

#include <gtest/gtest.h>
#include <string>

namespace {
namespace SdkLanguages_test {

namespace {

using qortest::CodeText;
using qortest::Journal;
using qortest::Utf8;

class SdkLanguagesTest : public qortest::SettingsTest {
protected:
    void SetUp() override
    {
        qortest::SettingsTest::SetUp();
        // The order of this list matters: ties go to the earlier entry, and the language list is
        // indexed in the same order.
        m_pUi->Offer({{"eng-USA", u"English (US)"}, {"eng-GBR", u"English (UK)"}, {"deu-DEU", u"Deutsch"},
                      {"fra-FRA", u"Français"}});
        m_pRegistry->m_UILanguage = Code("eng-USA");
        m_pSettings->SetStartupLanguage(Code("eng-USA"));
        // Whatever the setup itself noted is dropped, so a test sees just the calls that its own
        // body causes.
        m_Journal.clear();
    }
    static pz::TLanguageCode Code(const char* tag) { return pz::TLanguageCode(tag, pz::TLanguageCode::eNormalizeDefault); }
    static qorImpl::CString Text(const char* text) { return qorImpl::CString(text, -1); }
    // The best match's text form, or the result when there is none.
    std::string Best(const char* language, const char* region, const char* script, int variant = 0)
    {
        qor::ILanguage* out = nullptr;
        const int result = m_pSettings->GetBestLanguageMatch(out, Text(language), Text(region), Text(script), variant);
        // A failure comes back as its number in text, such as "-36", so a caller can compare one
        // string for either outcome.
        if (result != 0 || !out)
            return std::to_string(result);
        std::string text = out->ToANSIString();
        out->Release();
        return text;
    }
    std::string Current()
    {
        qor::ILanguage* out = nullptr;
        // A fatal assertion needs a function that returns void, so this one carries on after a
        // failure and the null checks below are needed.
        EXPECT_EQ(m_pSettings->GetLanguage(out), 0);
        std::string text = out ? out->ToANSIString() : "";
        if (out)
            out->Release();
        return text;
    }
};

TEST_F(SdkLanguagesTest, MalformedCodesLeaveTheOutputUntouched)
{
    // The rows get one length wrong at a time: a language of 2 or 4 letters, a region of 2, a
    // script of 3 or 5. The last row has no language at all. An empty region or script is no error
    // by itself, as the matching tests below show.
    const struct {
        const char* language;
        const char* region;
        const char* script;
    } cases[] = {{"en", "", ""}, {"engl", "", ""}, {"eng", "US", ""}, {"eng", "", "Lat"}, {"eng", "", "Latin"}, {"", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "/" + c.region + "/" + c.script);
        // A local object serves as a marker: if the call wrote null or another language to the
        // output, the pointer would no longer equal its address. It lives on the stack and must
        // not be released.
        qorImpl::CLanguage sentinel;
        qor::ILanguage* out = &sentinel;
        EXPECT_EQ(m_pSettings->GetBestLanguageMatch(out, Text(c.language), Text(c.region), Text(c.script), 0), -15);
        EXPECT_EQ(out, &sentinel);
    }
}

TEST_F(SdkLanguagesTest, BestMatchIsTheFirstOfTheHighestCost)
{
    EXPECT_EQ(Best("deu", "", ""), "deu-DEU-Latn-0");
    EXPECT_EQ(Best("eng", "GBR", ""), "eng-GBR-Latn-0");
    EXPECT_EQ(Best("eng", "", "Latn"), "eng-USA-Latn-0");
    // French for Canada is not offered, so the entry with the right language but another region
    // wins.
    EXPECT_EQ(Best("fra", "CAN", ""), "fra-FRA-Latn-0");

    // Two regions that serve New Zealand English alike: the earlier one in the resource.
    const pz::TLanguageCode request(u"eng", u"NZL", u"", 0);
    // This guards the premise. If the two costs differed, the order of the offer would not decide
    // and the checks below would prove nothing.
    ASSERT_EQ(request.MatchCostISO(Code("eng-AUS")), request.MatchCostISO(Code("eng-IND")));
    m_pUi->Offer({{"eng-AUS", u"English (AU)"}, {"eng-IND", u"English (IN)"}});
    EXPECT_EQ(Best("eng", "NZL", ""), "eng-AUS-Latn-0");
    m_pUi->Offer({{"eng-IND", u"English (IN)"}, {"eng-AUS", u"English (AU)"}});
    EXPECT_EQ(Best("eng", "NZL", ""), "eng-IND-Latn-0");

    // Two exact matches: the first one, whose native name the language carries too.
    m_pUi->Offer({{"fra-FRA", u"Français"}, {"deu-DEU", u"Deutsch"}, {"deu-DEU", u"Hochdeutsch"}});
    // The text form is deu-DEU-Latn-0 for both German entries, so the helper could not tell them
    // apart; only the native name can.
    qor::ILanguage* out = nullptr;
    ASSERT_EQ(m_pSettings->GetBestLanguageMatch(out, Text("deu"), Text("DEU"), Text("Latn"), 0), 0);
    EXPECT_EQ(Utf8(out->GetName()), "Deutsch");
    out->Release();
}

TEST_F(SdkLanguagesTest, AResourceOfferedAfterASelectionIsReadAgain)
{
    // Selecting first makes the resource be used with the old four languages, so a list kept from
    // then would show up below as a wrong count or match.
    ASSERT_TRUE(m_pUi->SetCurrentLanguage(Code("deu-DEU")));
    m_pUi->Offer({{"eng-AUS", u"English (AU)"}, {"eng-IND", u"English (IN)"}});
    ASSERT_EQ(m_pUi->GetLanguages().size(), 2u);
    EXPECT_EQ(Best("eng", "NZL", ""), "eng-AUS-Latn-0");
}

TEST_F(SdkLanguagesTest, NoPositiveCostGivesTheFirstLanguageAndNoLanguagesGiveMinus36)
{
    // Arabic scores 0 against Chinese in either Han script.
    m_pUi->Offer({{"zho-TWN-Hant", u"繁體中文"}, {"zho-CHN-Hans", u"简体中文"}});
    ASSERT_EQ(pz::TLanguageCode(u"ara", u"", u"", 0).MatchCostISO(Code("zho-CHN-Hans")), 0);
    // The entry offered as zho-TWN-Hant reads back with the language cmn.
    EXPECT_EQ(Best("ara", "", ""), "cmn-TWN-Hant-0");
    m_pUi->Offer({});
    EXPECT_EQ(Best("ara", "", ""), "-36");
}

TEST_F(SdkLanguagesTest, LanguageListFollowsTheResource)
{
    qor::IList<qor::ILanguage>* list = nullptr;
    ASSERT_EQ(m_pSettings->GetLanguageList(list), 0);
    ASSERT_EQ(list->GetCount(), 4);
    // Items count from zero, so 1 is the second language offered and 3 the last of the four.
    EXPECT_EQ(Utf8(list->GetItem(1)->GetName()), "English (UK)");
    EXPECT_EQ(Utf8(list->GetItem(3)->GetLanguageCode()), "fra");
    list->Release();
}

TEST_F(SdkLanguagesTest, SetLanguageByExactNativeName)
{
    // The name of the language already in use answers -5, while a name not offered answers -11;
    // the lower-case "deutsch" shows that case counts.
    EXPECT_EQ(m_pSettings->SetLanguage(Text("English (US)")), -5);
    EXPECT_EQ(m_pSettings->SetLanguage(Text("deutsch")), -11);
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Klingon")), -11);
    EXPECT_TRUE(m_Journal.empty());

    EXPECT_EQ(m_pSettings->SetLanguage(Text("Deutsch")), 0);
    EXPECT_EQ(Current(), "deu-DEU-Latn-0");
    EXPECT_EQ(CodeText(m_pSettings->GetMapLanguageCode()), "deu-DEU-Latn-0");
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Deutsch")), -5);

    // A failed selection changes nothing and is not remembered as the current name.
    m_pUi->m_bFound = false;
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Français")), -11);
    // Had the failed name been remembered as current, this second call would answer -5.
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Français")), -11);
    EXPECT_EQ(Current(), "deu-DEU-Latn-0");
    EXPECT_EQ(CodeText(m_pSettings->GetMapLanguageCode()), "deu-DEU-Latn-0");
    // The resource still refuses selections here, yet the answer is -5 and not -11: the current
    // name is recognised without a new selection.
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Deutsch")), -5);
}

TEST_F(SdkLanguagesTest, NativeMapLanguageHoldsQaaUntilAutomaticTakesTheInterfaceLanguage)
{
    m_pSettings->SetMapLanguage(qor::ENativeLanguage);
    // The three letters are packed with the first in the lowest byte: 0x71, 0x61 and 0x61 give
    // 0x616171.
    EXPECT_EQ(m_pSettings->GetMapLanguageCode().m_Language, 'q' | 'a' << 8 | 'a' << 16);
    EXPECT_EQ(qorImpl::SDK::GetMapLanguage().m_Language, 'q' | 'a' << 8 | 'a' << 16);
    EXPECT_EQ(m_pSettings->SetLanguage(Text("Deutsch")), 0);
    EXPECT_EQ(m_pSettings->GetMapLanguageCode().m_Language, 'q' | 'a' << 8 | 'a' << 16);
    // The interface language changed while the native mode held the code, and leaving that mode
    // picks the change up.
    m_pSettings->SetMapLanguage(qor::EAutomaticLanguage);
    EXPECT_EQ(m_pSettings->GetMapLanguage(), qor::EAutomaticLanguage);
    EXPECT_EQ(CodeText(m_pSettings->GetMapLanguageCode()), "deu-DEU-Latn-0");
}

TEST_F(SdkLanguagesTest, LanguageChangeTellsTheServicesInOrder)
{
    ASSERT_EQ(m_pSettings->SetLanguage(Text("Deutsch")), 0);
    // The whole journal is compared, so a missing, extra or misplaced call fails the test.
    EXPECT_EQ(m_Journal, (Journal{"traffic", "scheme:deu-DEU-Latn-0", "countries:deu-DEU-Latn-0", "retranslate",
                                  "categoriesReset", "categoriesInit", "weather", "trafficParams", "voices:4", "overlays",
                                  "waypoints", "viewsLanguage"}));

    // A mode change fans out with the empty code: only the waypoints and the views hear of it.
    m_Journal.clear();
    m_pSettings->SetMapLanguage(qor::ENativeLanguage);
    EXPECT_EQ(m_Journal, (Journal{"waypoints", "viewsLanguage"}));
    m_Journal.clear();
    // Setting the mode that is already set notifies nobody.
    m_pSettings->SetMapLanguage(qor::ENativeLanguage);
    EXPECT_TRUE(m_Journal.empty());
}

TEST_F(SdkLanguagesTest, LanguageChangeMakesNoContentStoreOrWeatherForIt)
{
    m_pRegistry->m_pWeather.reset();
    m_pRegistry->m_pContentStore.reset();
    m_pSettings->ResetLanguageSettings(Code("fra-FRA"));
    EXPECT_EQ(m_pRegistry->m_pWeather.get(), nullptr);
    // Compared with the full change above, "retranslate", "weather" and "voices:4" are missing.
    EXPECT_EQ(m_Journal, (Journal{"traffic", "scheme:fra-FRA-Latn-0", "countries:fra-FRA-Latn-0", "categoriesReset",
                                  "categoriesInit", "trafficParams", "overlays", "waypoints", "viewsLanguage"}));
}

} // namespace

} // namespace SdkLanguages_test
} // namespace
