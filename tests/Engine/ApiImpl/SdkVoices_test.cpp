/*
 * Checks how the settings build their voice list from content-store bundles and speech languages,
 * choose a voice by path, rank voices for a requested language and install a raw bundle. The
 * fixture fills a fake store and a fake speech engine, and a fake audio prompt can be told to
 * refuse a bundle or a speech language. Calls to these fakes land in the shared journal, so their
 * order is checked along with the result code and the current voice. Voices and lists handed out
 * by the settings are released by the helpers or by the test that asked for them.
 */
#include "support/CaptureLog.h"
#include "support/FakeSettingsServices.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace SdkVoices_test {

namespace {

using qortest::FakeContentItem;
using qortest::Journal;
using qortest::Utf8;

class SdkVoicesTest : public qortest::SettingsTest {
protected:
    // The base set-up runs first because the lines after it work on the fakes inherited from it.
    void SetUp() override
    {
        qortest::SettingsTest::SetUp();
        // The trailing false leaves Ben's bundle incomplete, which makes ben.vb a path that the
        // voice list must not know.
        m_pContentStore->m_Items = {FakeContentItem("deu-DEU", "Anna", "anna.vb", 11),
                                    FakeContentItem("eng-GBR", "Ben", "ben.vb", 12, false),
                                    FakeContentItem("fra-FRA", "Chloe", "chloe.vb", 13)};
        m_pSpeech->Offer({{"eng-USA", u"English"}, {"deu-DEU", u"Deutsch"}});
    }
    static qorImpl::CString Text(const char* text) { return qorImpl::CString(text, -1); }
    // A plain copy of a voice's properties, so it can be compared as a whole and stays valid after
    // the voice is released.
    struct TVoiceSeen {
        std::string name, file, language;
        int type;
        uint64_t id;
        bool operator==(const TVoiceSeen& o) const
        {
            return name == o.name && file == o.file && language == o.language && type == o.type && id == o.id;
        }
    };
    static TVoiceSeen Seen(const qor::IVoice& voice)
    {
        const qor::ILanguage& language = voice.GetLanguage();
        return {Utf8(voice.GetName()), Utf8(voice.GetFileName()), Utf8(language.GetLanguageCode()),
                static_cast<int>(voice.GetType()), voice.GetId()};
    }
    // GetVoice hands out a reference that the caller gives back, so the properties are copied
    // before Release().
    TVoiceSeen CurrentVoice()
    {
        qor::IVoice* voice = nullptr;
        EXPECT_EQ(m_pSettings->GetVoice(voice), 0);
        const TVoiceSeen seen = Seen(*voice);
        voice->Release();
        return seen;
    }
    // The names of the best matches, best first, after the result when it is not 0 and "null"
    // when no list came out.
    std::vector<std::string> BestNames(const char* language, const char* country)
    {
        // Starts as null so that a call that produces no list can be told from one that produces
        // an empty list.
        qor::IList<qor::IVoice>* list = nullptr;
        const int result = m_pSettings->GetBestVoiceMatch(list, Text(language), Text(country));
        std::vector<std::string> names;
        if (result != 0)
            names.push_back(std::to_string(result));
        if (!list)
            names.push_back("null");
        for (int i = 0; list && i < list->GetCount(); ++i)
            names.push_back(Utf8(list->GetItem(i)->GetName()));
        if (list)
            list->Release();
        return names;
    }
};

TEST_F(SdkVoicesTest, ListHoldsCompletedBundlesThenOneSpeechVoicePerLanguage)
{
    // Before a voice is chosen the current one is the empty voice, not a null pointer.
    const TVoiceSeen empty{"", "", "", 0, 0};
    EXPECT_EQ(CurrentVoice(), empty);
    // The incomplete bundle is not listed; the speech voices are.
    EXPECT_EQ(m_pSettings->SetVoiceByPath(Text("ben.vb"), nullptr), -11);
    ASSERT_EQ(m_pSettings->SetVoiceByPath(Text("Deutsch.proto"), nullptr), 0);
    // A speech voice takes its file name from the language's name plus ".proto" and has type 1 and
    // id 0. Its code is cut from "deu-DEU" to "deu". A bundle has type 0 and the store's id, as
    // with Chloe's 13.
    EXPECT_EQ(CurrentVoice(), (TVoiceSeen{"Deutsch", "Deutsch.proto", "deu", 1, 0}));
    ASSERT_EQ(m_pSettings->SetVoiceByPath(Text("chloe.vb"), nullptr), 0);
    EXPECT_EQ(CurrentVoice(), (TVoiceSeen{"Chloe", "chloe.vb", "fra", 0, 13}));

    // With no bundles every speech language still has its voice.
    m_pContentStore->m_Items.clear();
    qor::IList<qor::IVoice>* list = nullptr;
    ASSERT_EQ(m_pSettings->GetBestVoiceMatch(list, Text("deu"), Text("")), 0);
    // English is offered as a fallback for a German request and comes after the German voice.
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(Seen(*list->GetItem(0)), (TVoiceSeen{"Deutsch", "Deutsch.proto", "deu", 1, 0}));
    EXPECT_EQ(Seen(*list->GetItem(1)), (TVoiceSeen{"English", "English.proto", "eng", 1, 0}));
    list->Release();

    // Nothing at all: -11 from every loading operation, the output untouched.
    m_pSpeech->Offer({});
    EXPECT_EQ(m_pSettings->LoadVoiceList(true), -11);
    EXPECT_EQ(m_pSettings->SetVoiceByPath(Text("chloe.vb"), nullptr), -11);
    qor::IList<qor::IVoice>* untouched = nullptr;
    EXPECT_EQ(m_pSettings->GetBestVoiceMatch(untouched, Text("deu"), Text("")), -11);
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(SdkVoicesTest, CurrentVoiceTakesTheStoresNameOfItsFile)
{
    ASSERT_EQ(m_pSettings->SetVoiceByPath(Text("anna.vb"), nullptr), 0);
    // Only the name changes. The file stays anna.vb, which is how the reload finds the current
    // voice again and takes over the new name.
    m_pContentStore->m_Items[0].m_Name.Assign("Anna (neu)", -1);
    EXPECT_EQ(m_pSettings->LoadVoiceList(true), 0);
    EXPECT_EQ(CurrentVoice().name, "Anna (neu)");
    // Without the reload flag a filled list stays as it is.
    m_pContentStore->m_Items[0].m_Name.Assign("Anna (alt)", -1);
    m_Journal.clear();
    EXPECT_EQ(m_pSettings->LoadVoiceList(false), 0);
    // A reload would have left an entry in the journal.
    EXPECT_TRUE(m_Journal.empty());
    EXPECT_EQ(CurrentVoice().name, "Anna (neu)");
}

TEST_F(SdkVoicesTest, SetVoiceByPathAsksThePromptForBundleOrSpeech)
{
    // A bundle switches speech mode off, is installed, and then passes its language to the speech
    // engine; a refusal stops this after the second step with -15. For a speech voice the language
    // is set before the mode goes on, and a refused language gives -11 with the mode left on. An
    // unknown path never reaches the prompt.
    const struct {
        const char* what;
        const char* path;
        bool acceptBundle, acceptTts, withFrench;
        int result;
        Journal heard;
        bool ttsMode;
        const char* current;
    } cases[] = {
        {"bundle", "anna.vb", true, true, false, 0, {"ttsMode:0", "bundle:anna.vb", "ttsVoice:deu"}, false, "Anna"},
        {"refused bundle", "anna.vb", false, true, false, -15, {"ttsMode:0", "bundle:anna.vb"}, false, ""},
        {"speech", "English.proto", true, true, false, 0, {"ttsVoice:eng", "ttsMode:1"}, true, "English"},
        {"speech in another language", "English.proto", true, true, true, 0, {"ttsVoice:fra", "ttsMode:1"}, true,
         "English"},
        {"refused speech language", "English.proto", true, false, false, -11, {"ttsVoice:eng", "ttsMode:1"}, true, ""},
        {"unknown path", "nobody.vb", true, true, false, -11, {}, false, ""},
    };
    // A language passed along replaces the voice's own for the speech engine: English.proto then
    // asks for "fra", yet the current voice is still English.
    const qorImpl::CLanguage french(pz::TLanguageCode("fra-FRA", pz::TLanguageCode::eNormalizeDefault));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pSettings->SetRawBundleFileOrTTS(qorImpl::CString(), true); // back to the empty voice
        // The fallback in the line above turns speech mode on, so it has to be switched off after
        // that call and not before.
        m_pPrompt->SetTtsMode(false);
        m_pPrompt->m_bAcceptBundle = c.acceptBundle;
        m_pPrompt->m_bAcceptTts = c.acceptTts;
        qortest::ScopedCaptureLog log;
        m_Journal.clear();
        EXPECT_EQ(m_pSettings->SetVoiceByPath(Text(c.path), c.withFrench ? &french : nullptr), c.result);
        // erase() needs an entry to exist, so this relies on SetVoiceByPath reloading the list
        // first, even for an unknown path.
        m_Journal.erase(m_Journal.begin()); // the list's reload
        EXPECT_EQ(m_Journal, c.heard);
        EXPECT_EQ(m_pPrompt->IsTtsMode(), c.ttsMode);
        EXPECT_EQ(CurrentVoice().name, c.current);
        EXPECT_EQ(log.Matching("Invalid human voice resource !").size(), c.result == -15 ? 1u : 0u);
        EXPECT_EQ(log.Matching("SetVoiceByPath(): vc = ").size(), 1u);
    }

    m_pRegistry->m_pAudioPrompt.reset();
    EXPECT_EQ(m_pSettings->SetVoiceByPath(Text("anna.vb"), nullptr), -45);
}

TEST_F(SdkVoicesTest, BestMatchRefusesMalformedCodesWithAnEmptyList)
{
    // A language code needs three letters and a country code three or none, so two and four
    // letters are tried for both. The first element names the pair type that the braced ones after
    // it take on.
    for (const auto& codes : {std::pair<const char*, const char*>{"de", ""}, {"deu", "DE"}, {"deut", ""}, {"deu", "DEUT"}}) {
        SCOPED_TRACE(std::string(codes.first) + "/" + codes.second);
        // A lone "-15" also proves that a list came out, because a missing one would have added
        // "null".
        EXPECT_EQ(BestNames(codes.first, codes.second), std::vector<std::string>{"-15"});
    }
}

// Store voices only; the cost of each against the request is in its comment. Equal costs come out
// in the order the min-heap sort leaves them, not in list order.
TEST_F(SdkVoicesTest, BestMatchOrdersByCostAsTheHeapSortDoes)
{
    m_pSpeech->Offer({});
    // A higher cost is a better match here: 8 for the requested language, 5 for English of the
    // USA, 4 for other English. The voices at 3 and 1 are dropped.
    const struct {
        const char* what;
        const char* language;
        const char* country;
        std::vector<FakeContentItem> voices;
        // For x, y, z with costs 4, 5, 4 the heap's root x is swapped to the end, which puts z at
        // the root; z is then swapped behind y, giving y, z, x. Five equal costs p to t end as q,
        // r, s, t, p in the same way.
        std::vector<std::string> order;
    } cases[] = {
        {"German of every country, then English of USA, then other English; French and qaa left out",
         "deu",
         "",
         {FakeContentItem("eng-GBR", "a", "a", 1),   // 4
          FakeContentItem("deu-AUT", "b", "b", 2),   // 8
          FakeContentItem("eng-USA", "c", "c", 3),   // 5
          FakeContentItem("deu-DEU", "d", "d", 4),   // 8
          FakeContentItem("fra-FRA", "e", "e", 5),   // 1
          FakeContentItem("eng-AUS", "f", "f", 6),   // 4
          FakeContentItem("deu-CHE", "g", "g", 7),   // 8
          FakeContentItem("qaa", "h", "h", 8)},      // 3
         {"g", "b", "d", "c", "f", "a"}},
        {"five of one cost", "deu", "DEU",
         {FakeContentItem("deu-DEU", "p", "p", 1), FakeContentItem("deu-DEU", "q", "q", 2),
          FakeContentItem("deu-DEU", "r", "r", 3), FakeContentItem("deu-DEU", "s", "s", 4),
          FakeContentItem("deu-DEU", "t", "t", 5)},
         {"q", "r", "s", "t", "p"}},
        {"two of one cost swap", "fra", "", {FakeContentItem("fra-FRA", "p", "p", 1), FakeContentItem("fra-CAN", "q", "q", 2)},
         {"q", "p"}},
        {"no voice of the language: English only, USA first", "ita", "",
         {FakeContentItem("eng-USA", "u1", "u1", 1), FakeContentItem("eng-GBR", "g1", "g1", 2),
          FakeContentItem("eng-USA", "u2", "u2", 3), FakeContentItem("eng-AUS", "g2", "g2", 4),
          FakeContentItem("eng-GBR", "g3", "g3", 5), FakeContentItem("fra-FRA", "f", "f", 6)},
         {"u1", "u2", "g2", "g3", "g1"}},
        {"not stable", "spa", "", {FakeContentItem("eng-GBR", "x", "x", 1), FakeContentItem("eng-USA", "y", "y", 2),
                                   FakeContentItem("eng-AUS", "z", "z", 3)},
         {"y", "z", "x"}},
        {"one candidate", "deu", "", {FakeContentItem("deu-DEU", "d", "d", 1), FakeContentItem("fra-FRA", "f", "f", 2)}, {"d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Nothing reloads the list explicitly, so the match itself has to pick up the replaced
        // store items.
        m_pContentStore->m_Items = c.voices;
        EXPECT_EQ(BestNames(c.language, c.country), c.order);
    }
}

TEST_F(SdkVoicesTest, RawBundleFallsBackToSpeechWithTheEmptyVoice)
{
    // In the last case the prompt would accept the bundle but is never offered it, because a
    // failed transformation goes straight to speech.
    const struct {
        bool transformFailed, accept;
        Journal heard;
        const char* logged;
        // Whether Anna is still the current voice: installing a raw bundle leaves the current
        // voice alone, while falling back replaces it with the empty one.
        bool current;
    } cases[] = {
        {false, true, {"bundle:raw.vb"}, nullptr, true},
        {false, false, {"bundle:raw.vb", "forceTts"}, "Failed to set raw: raw.vb", false},
        {true, true, {"forceTts"}, "Failed to transform: raw.vb", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged ? c.logged : "installed");
        ASSERT_EQ(m_pSettings->SetVoiceByPath(Text("anna.vb"), nullptr), 0);
        m_pPrompt->m_bAcceptBundle = c.accept;
        qortest::ScopedCaptureLog log;
        m_Journal.clear();
        m_pSettings->SetRawBundleFileOrTTS(qorImpl::CString("raw.vb", -1), c.transformFailed);
        EXPECT_EQ(m_Journal, c.heard);
        EXPECT_EQ(CurrentVoice().name, c.current ? "Anna" : "");
        EXPECT_EQ(m_pPrompt->IsTtsMode(), !c.current);
        if (c.logged) {
            EXPECT_EQ(log.Matching(c.logged).size(), 1u);
            EXPECT_EQ(log.Matching("Fallback to TTS...").size(), 1u);
        }
        // The next round begins by choosing anna.vb, which a prompt still refusing bundles would
        // turn down.
        m_pPrompt->m_bAcceptBundle = true;
    }
    ASSERT_EQ(m_pSettings->SetVoiceByPath(Text("anna.vb"), nullptr), 0);
    m_pRegistry->m_pAudioPrompt.reset();
    // Cleared along with the registry's pointer, so nothing below reaches for the released prompt.
    m_pPrompt = nullptr;
    m_Journal.clear();
    m_pSettings->SetRawBundleFileOrTTS(qorImpl::CString("raw.vb", -1), true);
    EXPECT_TRUE(m_Journal.empty());
    // Without a prompt even the fallback is skipped: the failed transformation leaves the current
    // voice in place.
    EXPECT_EQ(CurrentVoice().name, "Anna");
}

} // namespace

} // namespace SdkVoices_test
} // namespace
