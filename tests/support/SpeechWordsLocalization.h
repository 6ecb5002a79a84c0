#pragma once
// A speech localization holding the English unit and time words of the walk phrasing's trip
// summary under their translation ids; any other id gives the empty text.
#include <API/LocalizationManager.h>
#include <API/StdString.h>
#include <Engine/Navigation/SpeakTurnsWalkSummary.h>

#include <map>
#include <string>

namespace qortest {

class SpeechWordsLocalization : public qor::ILocalizationManager {
public:
    SpeechWordsLocalization()
    {
        const char16_t* words[11] = {u"kilometers", u"meters", u"miles",   u"yards",  u"feet",   u"hour",
                                     u"hours",      u"minute", u"minutes", u"second", u"seconds"};
        for (int i = 0; i < 11; ++i)
            m_Words[CSpeakTurnsWalkSummary::kWordIds[i]] = words[i];
    }
    const char16_t* GetStringById(int id, bool) override
    {
        const auto it = m_Words.find(uint32(id));
        return it == m_Words.end() ? u"" : it->second.c_str();
    }
    const qor::IString& GetNativeLanguageName(const qor::ILanguage&) override { return m_Empty; }

    std::map<uint32, std::u16string> m_Words;
    qor::StdString m_Empty;
};

} // namespace qortest
