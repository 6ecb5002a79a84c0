#pragma once
// Stand-in for the voice prompt of the sound service until it lands here: no voice bundle can be
// opened and no text-to-speech player is registered, so both are refused; the text-to-speech mode
// and the queued items are kept, and handing them on plays nothing. Its owner replaces the bodies
// in this file.
#include <API/Listener.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>

#include <cstdint>
#include <vector>

namespace qor {
class ILanguage;
class INavigationListener;
class ISoundPlayer;
} // namespace qor
namespace qorImpl {
class CLocalization;
}

namespace Sound {

// One prompt id as the phrasers keep it; -1 marks an empty phrase array. The prompt stores ids as
// 16-bit values.
typedef int32 ID;

// The voice prompt as navigation speaks through it: a queue of prompt ids and free text pairs,
// handed to the sound service as one announcement.
class IPrompt {
public:
    virtual ~IPrompt() = default;
    // True when the active voice is a text-to-speech voice.
    virtual bool IsTtsMode() const = 0;
    // Appends count ids; nothing for a null array or a count of 0.
    virtual void Add(const ID* ids, unsigned char count) = 0;
    // Appends one id; recorded voices have no samples for 134 and 135 and store 89 and 88.
    virtual void Add(unsigned short id) = 0;
    // Appends one free text item: the written form and the form to speak.
    virtual void Add(const pz::StringW& display, const pz::StringW& spoken) = 0;
    virtual void Clear() = 0;
    // Ids and texts queued.
    virtual unsigned int GetItemsCount() const = 0;
    // The id of item index; 0xFFFF for a text item or past the end.
    virtual unsigned short GetID(unsigned char index) const = 0;
    // The localized text of a prompt id, owned by the prompt's strings; null above 151 or
    // without one.
    virtual const char16_t* GetText(unsigned int id) const = 0;
    // The localized text of a string id; empty without one.
    virtual pz::StringW GetTextFromStringResId(unsigned int stringId) const = 0;
    // Hands the queued items to the sound service for playing.
    virtual void NotifyObserver() = 0;
    // True while the previous announcement is still being played.
    virtual bool IsObserverBusy() const = 0;
    // The language of the voice.
    virtual pz::TLanguageCode GetLanguageCode() const = 0;
    // The text-to-speech player (not owned), or null.
    virtual qor::ISoundPlayer* GetTTSPlayer() const = 0;
};

class Prompt : public IPrompt {
public:
    // The two texts of a text item.
    struct TTextItem {
        pz::StringW m_display;
        pz::StringW m_spoken;
    };

    ~Prompt() override = default;
    // The speech language's localization (not owned).
    virtual void SetStringsManager(const qorImpl::CLocalization* strings) { m_pStrings = strings; }
    // Text-to-speech on, the player configured again once the prompt is set up.
    virtual void ForceTtsMode() { m_bTtsMode = true; }
    // Leaves text-to-speech and opens the recorded bundle of path; false when it cannot be used.
    virtual bool SetBundleFilePath(const pz::StringW& path)
    {
        (void)path;
        m_bTtsMode = false;
        return false;
    }
    virtual void SetTtsMode(bool on) { m_bTtsMode = on; }
    // Asks the host's player for its best language for language; true when one was accepted.
    virtual bool SetTTSVoiceForLanguage(const qor::ILanguage& language) { return (void)language, false; }
    // The navigation listener the prompt asks about sounds; an empty one removes it.
    virtual void SetObserver(qor::Listener<qor::INavigationListener> observer) { m_observer = observer; }

    bool IsTtsMode() const override { return m_bTtsMode; }
    void Add(const ID* ids, unsigned char count) override
    {
        for (unsigned char i = 0; ids && i < count; ++i)
            Add(static_cast<unsigned short>(ids[i]));
    }
    void Add(unsigned short id) override
    {
        if (!IsTtsMode() && (id == 134 || id == 135))
            id = id == 134 ? 89 : 88;
        m_Ids.push_back(id);
    }
    void Add(const pz::StringW& display, const pz::StringW& spoken) override
    {
        // Text slots outlive Clear: a prompt filled once per second copies its texts into blocks
        // it already has instead of allocating two for every sentence.
        if (m_nTexts == m_Texts.size())
            m_Texts.emplace_back();
        TTextItem& text = m_Texts[m_nTexts++];
        text.m_display = display;
        text.m_spoken = spoken;
        m_Ids.push_back(0xFFFF);
    }
    void Clear() override
    {
        m_Ids.clear();
        m_nTexts = 0;
    }
    unsigned int GetItemsCount() const override { return static_cast<unsigned int>(m_Ids.size()); }
    unsigned short GetID(unsigned char index) const override
    {
        return index < m_Ids.size() ? m_Ids[index] : static_cast<unsigned short>(0xFFFF);
    }
    const char16_t* GetText(unsigned int id) const override { return (void)id, nullptr; }
    pz::StringW GetTextFromStringResId(unsigned int stringId) const override { return (void)stringId, pz::StringW(); }
    void NotifyObserver() override {}
    bool IsObserverBusy() const override { return false; }
    pz::TLanguageCode GetLanguageCode() const override { return pz::TLanguageCode(); }
    qor::ISoundPlayer* GetTTSPlayer() const override { return nullptr; }

    // The texts of the index-th queued text item (index below the number of text items).
    const TTextItem& GetTexts(unsigned int index) const { return m_Texts[index]; }

protected:
    const qorImpl::CLocalization* m_pStrings = nullptr;
    bool m_bTtsMode = false;
    qor::Listener<qor::INavigationListener> m_observer;
    // One id per item, 0xFFFF for a text item; the n-th text item's texts are m_Texts[n].
    std::vector<unsigned short> m_Ids;
    // The first m_nTexts slots are queued; the rest keep their blocks for later texts.
    std::vector<TTextItem> m_Texts;
    unsigned int m_nTexts = 0;
};

} // namespace Sound
