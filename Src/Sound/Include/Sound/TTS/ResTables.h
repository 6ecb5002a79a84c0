#pragma once
// Seam of the sound service's text-to-speech resource tables until the sound service lands here:
// the phoneme tables it has loaded, by language, script or table code and phoneme format. The
// loader registers each table; nothing is loaded before it exists, so no transcription is
// readable. Its owner replaces this file.
#include <API/String.h>

#include <set>
#include <string>
#include <tuple>

namespace Sound {
namespace TTS {

class CResTables {
public:
    // Whether a phoneme table serves transcriptions of language and code in phonemeFormat.
    static bool IsTTSPhoneTableAvailable(const qor::IString& language, const qor::IString& code, int phonemeFormat)
    {
        return Loaded().count(Key(language, code, phonemeFormat)) != 0;
    }
    // The loader's record of a table it has read, and of the tables it has dropped.
    static void AddPhoneTable(const qor::IString& language, const qor::IString& code, int phonemeFormat)
    {
        Loaded().insert(Key(language, code, phonemeFormat));
    }
    static void ClearPhoneTables() { Loaded().clear(); }

private:
    using TKey = std::tuple<std::u16string, std::u16string, int>;
    static TKey Key(const qor::IString& language, const qor::IString& code, int format)
    {
        return TKey(Text(language), Text(code), format);
    }
    static std::u16string Text(const qor::IString& s)
    {
        return s.GetData() ? std::u16string(s.GetData(), std::size_t(s.GetLength())) : std::u16string();
    }
    static std::set<TKey>& Loaded()
    {
        static std::set<TKey> loaded;
        return loaded;
    }
};

} // namespace TTS
} // namespace Sound
