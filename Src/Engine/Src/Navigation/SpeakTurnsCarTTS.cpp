// The car phraser's text-to-speech extensions: the road number to take, the signpost
// destinations to follow and the exit number, all from the next instruction's signs and the
// names of the road after it, each as a (speech, written) pair.
#include <Engine/Navigation/SpeakTurnsCar.h>

#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>
#include <Platform/Strings/StrOps.h>
#include <Routing/RDSigns.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
    // Each search ends at the next separator or at the end, so that no value is measured twice.
    const char16_t* cut = pz::wcschrnul(p, u'\b');
    if (!*cut)
        return {p, uint32(cut - p), cut, 0};
    const char16_t* b = cut + 1;
    return {p, uint32(cut - p), b, uint32(pz::wcschrnul(b, u'\b') - b)};
}

// "(" and ")" of the length units at p become blanks; eight units a step where SSE2 is at hand.
void BlankParentheses(char16_t* p, uint32 length)
{
    uint32 i = 0;
#ifdef __SSE2__
    // '(' and ')' differ only in the lowest bit: one comparison after setting it.
    const __m128i low = _mm_set1_epi16(1);
    const __m128i close = _mm_set1_epi16(short(u')'));
    const __m128i blank = _mm_set1_epi16(short(u' '));
    for (; i + 8 <= length; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(p + i);
        const __m128i v = _mm_loadu_si128(at);
        const __m128i hit = _mm_cmpeq_epi16(_mm_or_si128(v, low), close);
        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(hit, blank), _mm_andnot_si128(hit, v)));
    }
#endif
    for (; i < length; ++i)
        if ((p[i] | 1) == u')')
            p[i] = u' ';
}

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

void CSpeakTurnsCar::AddOwnPair(pz::StringW& text, const TText& speech, const TText& written)
{
    // Each value ends at a separator or at the end of text: a terminator there lets the prompt
    // copy it straight out of text, which is only scratch.
    char16_t* units = text.GetPtr();
    units[speech.units - units + speech.length] = 0;
    units[written.units - units + written.length] = 0;
    pz::StringW speechView, writtenView;
    speechView.Borrow(speech.units, speech.length + 1);
    writtenView.Borrow(written.units, written.length + 1);
    AddPair(speechView, writtenView);
}

const pz::StringW& CSpeakTurnsCar::Phoneme(const IRDSign& sign, pz::StringW& buffer)
{
    buffer.SetString(sign.GetTextPhoneme().GetPtr());
    return buffer;
}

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
            TextPair(Phoneme(*sign, m_strRoadText), speech, written))
            return;
    }
    speech.Empty();
    written.Empty();
}

void CSpeakTurnsCar::SignpostSentence(const CSpeakTurnsFormat::TText& speech, const CSpeakTurnsFormat::TText& written)
{
    const char16_t* format = m_pNavSys->GetAudioPrompt()->GetText(kFollowSignpostsText);
    // A translation with other conversions drops the sentence and its "and", and leaves the
    // speech text as it was. The speech sentence is written straight into the speech text.
    if (!CSpeakTurnsFormat::FormatTextPair(format, written, speech, m_strPairWritten, m_strSpeech))
        return;
    m_pNavSys->GetAudioPrompt()->Add(static_cast<unsigned short>(kAnd));
    AddPair(m_strSpeech, m_strPairWritten);
}

void CSpeakTurnsCar::TTSExtension()
{
    const TNavigationInfo& nav = m_pNavSys->NavInfo();
    Sound::Prompt* prompt = m_pNavSys->GetAudioPrompt();
    // The pairs as parts of the road number's text and of the destination's (its parentheses
    // blanked), both converted into buffers that keep their blocks from run to run.
    TText roadSpeech{}, roadWritten{};
    bool roadFound = false;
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
            if (roadFound && signFound)
                break;
            if (!sign || (sign->GetType() != kSignRoadNumber && sign->GetHasAmbiguity()))
                continue;
            const uint32 type = sign->GetType();
            if (!roadFound && type == kSignRoadNumber && sign->GetConnectionInfo() == 1 &&
                !sign->GetTextPhoneme().IsEmpty() && (group == 0 || sign->GetShieldType() == group))
                roadFound = PairOf(m_common, Phoneme(*sign, m_strRoadText), roadSpeech, roadWritten);
            if (!signFound && (type == kSignDestination || type == kSignOtherDestination) &&
                !sign->GetTextPhoneme().IsEmpty()) {
                // Parentheses are blanked in the values taken only: neither the separators nor
                // the voice tag a value is asked about by can be one.
                Phoneme(*sign, m_strSignText);
                signFound = PairOf(m_common, m_strSignText, signSpeech, signWritten);
                if (signFound) {
                    char16_t* text = m_strSignText.GetPtr();
                    BlankParentheses(text + (signSpeech.units - text), signSpeech.length);
                    if (signWritten.units != signSpeech.units)
                        BlankParentheses(text + (signWritten.units - text), signWritten.length);
                }
            }
        }
    }
    if (roadFound) {
        prompt->Add(static_cast<unsigned short>(kRoadNumber));
        prompt->Add(static_cast<unsigned short>(kOn));
        AddOwnPair(m_strRoadText, roadSpeech, roadWritten);
    }
    if (signFound)
        SignpostSentence(signSpeech, signWritten);
    if (roadFound || nav.vNextNames.empty() || nav.nNextTurnType == eSE_Waypoint)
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
        TText speech{}, written{};
        if (PairOf(m_common, name.m_strPhoneme, speech, written)) {
            prompt->Add(static_cast<unsigned short>(kRoadNumber));
            prompt->Add(static_cast<unsigned short>(kOn));
            AddPair(speech, written);
            return;
        }
    }
}
