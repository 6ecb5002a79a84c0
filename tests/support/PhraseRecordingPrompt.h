#pragma once
// A voice prompt that records the phrases the navigation phrasers build: the queued prompt ids
// and text pairs, each announcement handed on, with the text-to-speech mode, the voice language,
// the busy flag, localized texts by prompt id and by string id, and a text-to-speech player whose
// support level (0 to 3), playable mime types and language the test sets. Nothing is played.
#include <API/SoundPlayer.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LanguageImpl.h>
#include <Engine/SDK/Prompt.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qortest {

// The text-to-speech player: answers GetTtsSupportLevel with m_nLevel and records its questions
// as "language/code".
class PhraseTtsPlayer : public qor::ISoundPlayer {
public:
    int Play(qor::ISoundSource*, const qor::ISoundPlayingPreferences&, qor::ISoundPlayingListener*) override { return -4; }
    int Cancel(qor::ISoundPlayingListener*) override { return -4; }
    bool CanPlayMimeType(qor::EMimeType) const override { return false; }
    int GetTtsSupportLevel(const qor::IString& language, const qor::IString& region, const qor::IString&) const override
    {
        m_Asked.push_back(Text(language) + "/" + Text(region));
        return m_nLevel;
    }
    int GetLanguage(qor::ILanguage*& out) const override
    {
        out = m_pLanguage.get();
        return out ? 0 : -4;
    }
    bool CanPlayTtsMimeType(qor::ETtsMimeType type) const override { return m_MimeTypes.count(int(type)) != 0; }
    int PlayingSoundsCount() const override { return 0; }
    void Release() override {}

    // The player's language by its code ("eng"); none with an empty code.
    void UseLanguage(const char* code)
    {
        m_pLanguage.reset();
        if (!*code)
            return;
        m_pLanguage.reset(new qorImpl::CLanguage());
        m_pLanguage->SetLanguageCode(qorImpl::CString(code, -1));
    }
    static std::string Text(const qor::IString& s)
    {
        std::string out;
        for (int i = 0; i < s.GetLength(); ++i)
            out += char(s.GetData()[i]);
        return out;
    }

    int m_nLevel = 0;
    std::set<int> m_MimeTypes;
    mutable std::vector<std::string> m_Asked;
    std::unique_ptr<qorImpl::CLanguage> m_pLanguage;
};

class PhraseRecordingPrompt : public Sound::Prompt {
public:
    // The queued items as "id" and "text|text" entries.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        unsigned int text = 0;
        for (const unsigned short id : m_Ids) {
            if (id != 0xFFFF) {
                out.push_back(std::to_string(id));
                continue;
            }
            const TTextItem& item = GetTexts(text++);
            out.push_back(Narrow(item.m_display) + "|" + Narrow(item.m_spoken));
        }
        return out;
    }
    void NotifyObserver() override { m_Announced.push_back(Items()); }
    bool IsObserverBusy() const override { return m_bBusy; }
    const char16_t* GetText(unsigned int id) const override
    {
        const auto it = m_PromptTexts.find(id);
        return it == m_PromptTexts.end() ? nullptr : it->second.c_str();
    }
    pz::StringW GetTextFromStringResId(unsigned int id) const override { return Find(m_StringTexts, id); }
    pz::TLanguageCode GetLanguageCode() const override { return m_Language; }
    qor::ISoundPlayer* GetTTSPlayer() const override { return m_bHasPlayer ? &m_Player : nullptr; }

    static std::string Narrow(const pz::StringW& s)
    {
        std::string out;
        for (uint32 i = 0; i < s.GetLength(); ++i)
            out += char(s.GetString()[i]);
        return out;
    }

    bool m_bBusy = false;
    bool m_bHasPlayer = true;
    pz::TLanguageCode m_Language;
    std::map<unsigned int, std::u16string> m_PromptTexts;
    std::map<unsigned int, std::u16string> m_StringTexts;
    // Each announcement handed on, as Items() gave it then.
    std::vector<std::vector<std::string>> m_Announced;
    mutable PhraseTtsPlayer m_Player;

private:
    static pz::StringW Find(const std::map<unsigned int, std::u16string>& texts, unsigned int id)
    {
        const auto it = texts.find(id);
        return it == texts.end() ? pz::StringW() : pz::StringW(it->second.c_str());
    }
};

} // namespace qortest
