// Signposts and road names of a map from outside bytes, through the car phraser's
// text-to-speech extension and exit-number search with a voice that reads every 'S' name. The
// extension adds at most a road phrase, a signpost sentence and a road name; an exit number is
// either a full pair or nothing; values never run past their text.
//
// Input: records separated by 0x00: [kind] [flags] then the UTF-8 phoneme text. Kind 0xFF makes
// a name of the road taken (flags: its kind), any other kind a sign of that type (flags bit 0
// connection 1, bit 1 ambiguous, bits 4-7 shield type).
#include "support/PhraseRecordingPrompt.h"
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCar.h>
#include <Routing/RDSigns.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A navigation whose voice prompt and records the harness sets.
struct TNavigation : CNavigationSys {
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_voicePrompt;
};

struct TSpeaker {
    TSpeaker() : car(&nav)
    {
        nav.m_voicePrompt = &prompt;
        prompt.SetTtsMode(true);
        prompt.m_Player.m_nLevel = 3;
        prompt.m_PromptTexts = {{120, u"follow the signposts towards %s"}};
    }
    qortest::PhraseRecordingPrompt prompt;
    TNavigation nav;
    CSpeakTurnsCar car;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TSpeaker* speaker = new TSpeaker();
    CRDSigns signs;
    TNavigationInfo& nav = speaker->nav.m_navInfo;
    nav.vNextNames.clear();
    nav.pNextSigns = &signs;
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t kind = data[i];
        const uint8_t flags = data[i + 1];
        size_t end = i + 2;
        while (end < size && data[end] != 0)
            ++end;
        const std::string text(reinterpret_cast<const char*>(data) + i + 2, end - i - 2);
        if (kind == 0xFF) {
            DBReader::TLinkName name;
            name.m_strPhoneme = pz::StringW(text.c_str());
            name.m_uiKind = flags;
            nav.vNextNames.push_back(name);
        } else {
            CRDSign* sign = new CRDSign();
            sign->m_nType = kind;
            sign->m_nConnectionInfo = flags & 1;
            sign->m_bHasAmbiguity = (flags & 2) != 0;
            sign->m_nShieldType = flags >> 4;
            sign->m_strTextPhoneme = text.c_str();
            signs.m_signs.push_back(sign);
        }
        i = end + 1;
    }
    speaker->prompt.Clear();
    speaker->prompt.m_Player.m_Asked.clear();
    speaker->car.TTSExtension();
    // 153, 121, a pair; 34 and the sentence; or 153, 121 and a name.
    Check(speaker->prompt.GetItemsCount() <= 5);
    pz::StringW speech, written;
    speaker->car.TTSGetExitNumber(speech, written);
    Check(speech.IsEmpty() == written.IsEmpty());
    nav.pNextSigns = nullptr;
    return 0;
}
