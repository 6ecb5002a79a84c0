/*
 * Merges the completed human voices of the content store and the languages of the text-to-speech
 * tables into m_Voices, then points the audio prompt player at one of them. SetVoiceByPath and
 * GetBestVoiceMatch both rebuild the list through LoadVoiceList before they look at it, so
 * pointers to its elements must not outlive a call. A voice is identified by its file name, and
 * the ending of that name decides how the player is set up. m_CurrentVoice receives another voice
 * only after the player took it, or a default one when SetRawBundleFileOrTTS falls back.
 */
#include <API/LocalizationManager.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/Prompt.h>
#include <Platform/IO/Log.h>

#include <new>
#include <utility>

namespace qorImpl {

namespace sdk_voices_detail {

using TVoiceList = CObjListImpl<qor::IVoice, CVoice, qor::Voice>;

// Points into m_Voices rather than copying, so it is valid only until the list is next rebuilt. A
// higher cost is a better match here.
struct TVoiceCandidate {
    int cost;
    const CVoice* voice;
};

// Unequal lengths settle the answer before any characters are compared; case matters.
bool SameText(const qor::IString& a, const qor::IString& b)
{
    return a.GetLength() == b.GetLength() && a.CompareCaseSensitive(b) == 0;
}

pz::StringW WideOf(const qor::IString& text)
{
    return pz::StringW(text.GetData(), static_cast<uint32>(text.GetLength()));
}

// Sifts i down a min-heap on cost within indices 0..last.
void SiftDown(std::vector<TVoiceCandidate>& heap, size_t i, size_t last)
{
    // Sinks the entry until neither child is strictly cheaper. An equal child stops the descent,
    // which is part of the tie order that SortByCostDescending promises.
    for (;;) {
        const size_t left = 2 * i + 1;
        if (left > last)
            return;
        size_t child = left;
        // The right child only when strictly smaller: equal costs keep the left one.
        if (left + 1 <= last && heap[left + 1].cost < heap[left].cost)
            child = left + 1;
        if (!(heap[child].cost < heap[i].cost))
            return;
        std::swap(heap[i], heap[child]);
        i = child;
    }
}

// Non-increasing cost by an in-place heap sort on a min-heap: the order of equal costs is the
// one this sort gives, which callers see, so no other sort may stand in for it.
void SortByCostDescending(std::vector<TVoiceCandidate>& candidates)
{
    const size_t n = candidates.size();
    if (n < 2)
        return;
    // Heap building starts at the last index that can have a child and ends at the root, so both
    // subtrees are already heaps when their parent is sifted.
    for (size_t i = n / 2; i-- > 0;)
        SiftDown(candidates, i, n - 1);
    // Each pass moves the cheapest remaining entry to the end. Ties may change places: A5, B9, C5
    // is already a heap, the first swap gives C5, B9, A5 and the second B9, C5, A5, so C ends up
    // before A.
    for (size_t last = n - 1; last >= 1; --last) {
        std::swap(candidates[0], candidates[last]);
        if (last > 1)
            SiftDown(candidates, 0, last - 1);
    }
}

// The voice's language and region as a code; script and variant 0.
pz::TLanguageCode VoiceCode(const qor::ILanguage& language)
{
    // Script and variant are cleared in the request of GetBestVoiceMatch too, so neither can
    // influence the match cost.
    pz::TLanguageCode code(language.GetLanguageCode().GetData(), language.GetRegionCode().GetData(), nullptr, 0);
    code.m_Script = 0;
    code.m_Variant = 0;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace sdk_voices_detail

// Returns 0 with a filled list, -1 without a content store and -11 when neither source yields a
// voice. Without reload a non-empty list is kept as it is; with it the old entries are gone even
// if the store is then unavailable.
int CSdkSettings::LoadVoiceList(bool reload)
{
    if (!reload && !m_Voices.empty())
        return 0;
    m_Voices.clear();
    CContentStore* store = SDK::GetContentStore(true);
    if (!store)
        return -1;
    TContentStoreItemList bundles;
    store->GetLocalContentList(4, bundles);
    for (int i = 0; i < bundles.GetCount(); ++i) {
        const qor::IContentStoreItem* item = bundles.GetItem(i);
        // Items still incomplete are left out, so their files cannot be chosen as a voice.
        if (!item || !item->IsCompleted())
            continue;
        const qor::IString& name = item->GetName();
        const qor::IString& file = item->GetFileName();
        const qor::ILanguage& language = item->GetLanguage();
        // The current voice follows the store's translation of its name.
        if (sdk_voices_detail::SameText(m_CurrentVoice.GetFileName(), file))
            m_CurrentVoice.SetName(CString(name));
        const pz::TLanguageCode code(language.GetLanguageCode().GetData(), language.GetRegionCode().GetData(),
                                     language.GetScriptCode().GetData(), static_cast<int>(language.GetVariant()));
        const unsigned long id = item->GetId();
        m_Voices.emplace_back(code, sdk_voices_detail::WideOf(name), sdk_voices_detail::WideOf(file),
                              qor::EHumanVoice, id);
    }
    // If the localization is absent or of another class, the cast gives null and the list holds
    // human voices only.
    const CProtoStrings* speech = dynamic_cast<const CProtoStrings*>(SDK::GetTTSLocalization());
    if (speech) {
        for (const CProtoStrings::TLanguageInfo& entry : speech->GetLanguages()) {
            // These entries get a file name made from the language name plus ".proto" and the id
            // 0. SetVoiceByPath recognises them by that ending, so the two places must change
            // together.
            pz::StringW file(entry.name);
            file.Append(u".proto");
            m_Voices.emplace_back(entry.code, entry.name, file, qor::ETextToSpeechVoice, 0UL);
        }
    }
    return m_Voices.empty() ? -11 : 0;
}

int CSdkSettings::GetVoice(qor::IVoice*& out) const
{
    // Hands out a fresh copy that is not kept here, so the caller has to release it and later
    // voice changes do not show in it.
    out = new CVoice(m_CurrentVoice);
    return out ? 0 : -14;
}

// Selects the voice whose file name equals path exactly, case included. The language argument
// counts only for text-to-speech voices, where it overrides the voice's own language; a human
// voice uses its own. Every error return leaves the selection in m_CurrentVoice as it was.
int CSdkSettings::SetVoiceByPath(const qor::IString& path, const qor::ILanguage* language)
{
    if (const int loaded = LoadVoiceList(true))
        return loaded;
    Sound::Prompt* prompt = SDK::GetAudioPrompt();
    if (!prompt)
        return -45;
    pz::LogHelper(pz::Log::eDebug, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> CCommonSettingsImpl::SetVoiceByPath(): vc = %s", "SDK", PZ_FUNC_NAME, path.GetData());
    const CVoice* found = nullptr;
    for (const CVoice& voice : m_Voices) {
        if (sdk_voices_detail::SameText(voice.GetFileName(), path)) {
            found = &voice;
            break;
        }
    }
    if (!found)
        return -11;
    const int length = path.GetLength();
    static const char16_t kTtsSuffix[] = u"proto";
    // Compares the last five characters with "proto". For "abc.proto" the length is 9, so indices
    // 4 to 8 are tested; the length check keeps shorter paths from being read before their start.
    bool tts = length >= 5;
    for (int i = 0; tts && i < 5; ++i)
        tts = path.GetData()[length - 5 + i] == kTtsSuffix[i];
    if (!tts) {
        prompt->SetTtsMode(false);
        if (!prompt->SetBundleFilePath(sdk_voices_detail::WideOf(path))) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Invalid human voice resource !", "SDK", PZ_FUNC_NAME);
            return -15;
        }
        // Even with a human voice the player is given a text-to-speech language; the answer does
        // not affect the result.
        prompt->SetTTSVoiceForLanguage(found->GetLanguage());
        m_CurrentVoice.Assign(*found);
        return 0;
    }
    const bool accepted = prompt->SetTTSVoiceForLanguage(language ? *language : found->GetLanguage());
    // Text-to-speech mode whatever the player answered.
    prompt->SetTtsMode(true);
    if (!accepted)
        return -11;
    m_CurrentVoice.Assign(*found);
    return 0;
}

// Fills the list with copies of the matching voices, best first. The language code must have three
// letters and the country code three or none, otherwise -15. The list is created before that
// check, so out then holds an empty list; no match at all still returns 0.
int CSdkSettings::GetBestVoiceMatch(qor::IList<qor::IVoice>*& out, const qor::IString& languageCode,
                                    const qor::IString& countryCode)
{
    if (const int loaded = LoadVoiceList(true))
        return loaded;
    sdk_voices_detail::TVoiceList* list = new sdk_voices_detail::TVoiceList();
    out = list;
    if (!list)
        return -14;
    const int country = countryCode.GetLength();
    if (languageCode.GetLength() != 3 || (country != 0 && country != 3))
        return -15;
    pz::TLanguageCode request(languageCode.GetData(), countryCode.GetData(), nullptr, 0);
    static const int32 kNoRegion = 'Z' | 'Z' << 8 | 'Z' << 16;
    // The country code ZZZ is turned into region 0, so it is not matched as a country of its own.
    if (request.m_Region == kNoRegion)
        request.m_Region = 0;
    request.m_Script = 0;
    request.m_Variant = 0;

    std::vector<sdk_voices_detail::TVoiceCandidate> candidates;
    for (const CVoice& voice : m_Voices) {
        const int cost = request.MatchCostISO(sdk_voices_detail::VoiceCode(voice.GetLanguage()));
        // Above 3: the requested language, its macro-language, or English as the last resort.
        if (cost > 3)
            candidates.push_back({cost, &voice});
    }
    sdk_voices_detail::SortByCostDescending(candidates);
    for (const sdk_voices_detail::TVoiceCandidate& candidate : candidates)
        list->AppendItem(*candidate.voice);
    return 0;
}

// Tries path as a human voice bundle unless its transformation already failed. Success returns
// early and leaves m_CurrentVoice alone; both kinds of failure run on to the fallback at the end.
void CSdkSettings::SetRawBundleFileOrTTS(CString path, bool transformFailed)
{
    Sound::Prompt* prompt = SDK::GetAudioPrompt();
    if (!prompt)
        return;
    if (transformFailed) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed to transform: %s", "SDK", PZ_FUNC_NAME, path.GetData());
    } else {
        if (prompt->SetBundleFilePath(sdk_voices_detail::WideOf(path)))
            return;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Failed to set raw: %s", "SDK", PZ_FUNC_NAME, path.GetData());
    }
    pz::LogHelper(pz::Log::eWarning, __FILE__, __LINE__, "E").LogA("<%s><%s> Fallback to TTS...", "SDK", PZ_FUNC_NAME);
    // The recorded voice is reset together with the player's mode, so GetVoice no longer reports a
    // bundle that is not in use.
    m_CurrentVoice.Assign(CVoice());
    prompt->ForceTtsMode();
}

} // namespace qorImpl
