// Prompt texts of voice bundles and translations from outside bytes: as each of the five formats
// through the checked formatter, and as transcription names through the text-to-speech check at
// each support level. A filled-in format holds exactly the arguments' units in place of its
// conversions; a refused one leaves nothing; an empty or unknown-kind name is never readable.
//
// Input: [selector] then UTF-16 units, low byte first. Selector bits 0-2: 0 to 4 the formats ("%s"
// once as texts 120, 124 and the exit text, "%d." once, "%s" twice as text 136), 5 to 7 a name;
// bits 3-5 the player's support level (mod 5), bit 7 the any-level question.
#include "support/PhraseRecordingPrompt.h"
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCommon.h>
#include <Engine/Navigation/SpeakTurnsFormat.h>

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
    TSpeaker()
    {
        nav.m_voicePrompt = &prompt;
        prompt.m_Player.m_MimeTypes = {4};
        prompt.m_Player.UseLanguage("eng");
        common.Init(&nav);
    }
    qortest::PhraseRecordingPrompt prompt;
    TNavigation nav;
    CSpeakTurnsCommon common;
};

// The units a successful fill gives: the format's, "%%" as one unit, each conversion replaced.
size_t ExpectedLength(const std::u16string& format, size_t argumentUnits, size_t conversions)
{
    size_t percents = 0;
    for (size_t i = 0; i + 1 < format.size(); ++i)
        if (format[i] == u'%') {
            percents += 1;
            ++i;
        }
    return format.size() - percents * 2 + (percents - conversions) + argumentUnits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static TSpeaker* speaker = new TSpeaker();
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) {
        const char16_t u = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        // The engine's texts end at the first NUL.
        if (u == 0)
            break;
        units.push_back(u);
    }
    const pz::StringW text(units.c_str(), uint32(units.size()));
    const int selector = data[0] & 7;
    pz::StringW out;
    if (selector < 3) {
        const pz::StringW arg(u"A1 %s %d");
        if (CSpeakTurnsFormat::FormatText(text, arg, out))
            Check(out.GetLength() == ExpectedLength(units, arg.GetLength(), 1));
        else
            Check(out.IsEmpty());
    } else if (selector == 3) {
        if (CSpeakTurnsFormat::FormatNumber(text, -2147483647 - 1, out))
            Check(out.GetLength() == ExpectedLength(units, 11, 1));
        else
            Check(out.IsEmpty());
    } else if (selector == 4) {
        const pz::StringW first(u"12 km"), second(u"%s");
        if (CSpeakTurnsFormat::FormatTexts(text, first, second, out))
            Check(out.GetLength() == ExpectedLength(units, first.GetLength() + second.GetLength(), 2));
        else
            Check(out.IsEmpty());
    } else {
        speaker->prompt.m_Player.m_nLevel = ((data[0] >> 3) & 7) % 5;
        const bool supported = speaker->common.TTSSupported(text, (data[0] & 0x80) != 0);
        if (units.empty() || (units[0] != u'P' && units[0] != u'R' && units[0] != u'S'))
            Check(!supported);
    }
    return 0;
}
