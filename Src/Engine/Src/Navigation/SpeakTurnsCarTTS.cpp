// The car phraser's text-to-speech extensions: the road number to take, the signpost
// destinations to follow and the exit number, all from the next instruction's signs and the
// names of the road after it, each as a (speech, written) pair.
#include <Engine/Navigation/SpeakTurnsCar.h>

#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>
#include <Routing/RDSigns.h>

#include <utility>

namespace {

constexpr Sound::ID kAnd = 34;
constexpr Sound::ID kOn = 121;
constexpr Sound::ID kRoadNumber = 153;
constexpr unsigned int kFollowSignpostsText = 120;

constexpr uint32 kSignDestination = 1;
constexpr uint32 kSignRoadNumber = 2;
constexpr uint32 kSignExitNumber = 4;
constexpr uint32 kSignOtherDestination = 7;

// The first two "\b"-separated values of a map text, as ranges of it (b empty when there is
// only one value).
struct TValues {
    const char16_t* a;
    uint32 aLength;
    const char16_t* b;
    uint32 bLength;
};

TValues SplitValues(const pz::StringW& text)
{
    const char16_t* p = text.GetString();
    const uint32 length = text.GetLength();
    uint32 cut = 0;
    while (cut < length && p[cut] != u'\b')
        ++cut;
    if (cut >= length)
        return {p, cut, p + cut, 0};
    uint32 end = cut + 1;
    while (end < length && p[end] != u'\b')
        ++end;
    return {p, cut, p + cut + 1, end - cut - 1};
}

pz::StringW Phoneme(const IRDSign& sign) { return pz::StringW(sign.GetTextPhoneme()); }

using TText = CSpeakTurnsFormat::TText;

// The pair rule over text's values, as parts of text; false for the empty pair. The values are
// asked about where they lie, so that only a pair taken is ever copied.
bool PairOf(CSpeakTurnsCommon& common, const pz::StringW& text, TText& speech, TText& written)
{
    const TValues v = SplitValues(text);
    if (v.bLength != 0 && v.aLength != 0 && common.TTSSupported(v.b, v.bLength, false)) {
        speech = {v.b, v.bLength};
        written = {v.a, v.aLength};
        return true;
    }
    if (common.TTSSupported(v.a, v.aLength, false)) {
        speech = written = {v.a, v.aLength};
        return true;
    }
    return false;
}

} // namespace

bool CSpeakTurnsCar::TextPair(const pz::StringW& text, pz::StringW& speech, pz::StringW& written)
{
    TText s{}, w{};
    if (!PairOf(m_common, text, s, w)) {
        speech.Empty();
        written.Empty();
        return false;
    }
    speech.SetString(s.units, s.length);
    written.SetString(w.units, w.length);
    return true;
}

void CSpeakTurnsCar::TTSGetExitNumber(pz::StringW& speech, pz::StringW& written)
{
    speech.Empty();
    written.Empty();
    const IRDSigns* signs = m_pNavSys->NavInfo().pNextSigns;
    if (!signs)
        return;
    const pz::vector<IRDSign*>& list = signs->GetSigns();
    for (size_t i = list.size(); i-- > 0;) {
        const IRDSign* sign = list[i];
        if (sign && sign->GetType() == kSignExitNumber && !sign->GetTextPhoneme().IsEmpty() &&
            TextPair(Phoneme(*sign), speech, written))
            return;
    }
    speech.Empty();
    written.Empty();
}

void CSpeakTurnsCar::SignpostSentence(const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written)
{
    const pz::StringW format = m_pNavSys->GetAudioPrompt()->GetText(kFollowSignpostsText);
    pz::StringW s, w;
    // A translation with other conversions drops the sentence and its "and".
    if (!CSpeakTurnsFormat::FormatText(format, speech, s) || !CSpeakTurnsFormat::FormatText(format, written, w))
        return;
    m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kAnd));
    m_strSpeech = std::move(s);
    AddPair(m_strSpeech, w);
}

void CSpeakTurnsCar::TTSExtension()
{
    const TNavigationInfo& nav = m_pNavSys->NavInfo();
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    pz::StringW roadSpeech, roadWritten;
    // The destination's text with its parentheses blanked, and its pair as parts of it.
    pz::StringW signText;
    TText signSpeech{}, signWritten{};
    bool signFound = false;
    if (const IRDSigns* signs = nav.pNextSigns) {
        const pz::vector<IRDSign*>& list = signs->GetSigns();
        // The shield type of the road taken, when one of its names matches a road-number sign.
        uint32 group = 0;
        // Without names of the road taken no sign can match one.
        for (size_t i = 0; i < (nav.vNextNames.empty() ? 0 : list.size()); ++i) {
            const IRDSign* sign = list[i];
            if (!sign || sign->GetType() != kSignRoadNumber || sign->GetTextPhoneme().IsEmpty())
                continue;
            bool found = false;
            for (const DBReader::TLinkName& name : nav.vNextNames)
                if (name.m_uiKind == sign->GetShieldType()) {
                    found = true;
                    break;
                }
            if (found && sign->GetShieldType() != 0) {
                group = sign->GetShieldType();
                break;
            }
        }
        for (const IRDSign* sign : list) {
            // Later signs change nothing once both phrases are found.
            if (!roadSpeech.IsEmpty() && signFound)
                break;
            if (!sign || (sign->GetType() != kSignRoadNumber && sign->GetHasAmbiguity()))
                continue;
            const uint32 type = sign->GetType();
            if (roadSpeech.IsEmpty() && type == kSignRoadNumber && sign->GetConnectionInfo() == 1 &&
                !sign->GetTextPhoneme().IsEmpty() && (group == 0 || sign->GetShieldType() == group))
                TextPair(Phoneme(*sign), roadSpeech, roadWritten);
            if (!signFound && (type == kSignDestination || type == kSignOtherDestination) &&
                !sign->GetTextPhoneme().IsEmpty()) {
                signText = Phoneme(*sign);
                for (char16_t* c = signText.GetPtr(); *c; ++c)
                    if (*c == u'(' || *c == u')')
                        *c = u' ';
                signFound = PairOf(m_common, signText, signSpeech, signWritten);
            }
        }
    }
    if (!roadSpeech.IsEmpty()) {
        prompt->Add(static_cast<unsigned short>(kRoadNumber));
        prompt->Add(static_cast<unsigned short>(kOn));
        AddPair(roadSpeech, roadWritten);
    }
    if (signFound)
        SignpostSentence(signSpeech, signWritten);
    if (!roadSpeech.IsEmpty() || nav.vNextNames.empty() || nav.nNextTurnType == eSE_Waypoint)
        return;
    // No road number on the signs: the name of the road taken, when the voice can read one.
    bool speakable = false;
    for (const DBReader::TLinkName& name : nav.vNextNames) {
        const TValues v = SplitValues(name.m_strPhoneme);
        if (m_common.TTSSupported(v.a, v.aLength, false) || m_common.TTSSupported(v.b, v.bLength, false)) {
            speakable = true;
            break;
        }
    }
    if (!speakable)
        return;
    for (const DBReader::TLinkName& name : nav.vNextNames) {
        pz::StringW speech, written;
        if (TextPair(name.m_strPhoneme, speech, written)) {
            prompt->Add(static_cast<unsigned short>(kRoadNumber));
            prompt->Add(static_cast<unsigned short>(kOn));
            AddPair(speech, written);
            return;
        }
    }
}
