#pragma once
// Stand-in for the voice prompt of the sound service until it lands here: no voice bundle can be
// opened and no text-to-speech player is registered, so both are refused; only the
// text-to-speech mode is kept. Its owner replaces the bodies in this file.
#include <Platform/Strings/DString.h>

#include <cstdint>
#include <vector>

namespace qor {
class ILanguage;
}
namespace qorImpl {
class CLocalization;
}

namespace Sound {

class Prompt {
public:
    virtual ~Prompt() = default;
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

    // The queue of prompt ids the navigation fills. No sound is played yet, so the observer is
    // never busy and a notified queue is handed on (emptied) at once.
    virtual bool IsObserverBusy() const { return false; }
    virtual void Clear() { m_items.clear(); }
    virtual void Add(unsigned short promptId) { m_items.push_back(promptId); }
    virtual unsigned GetItemsCount() const { return unsigned(m_items.size()); }
    // Has the queued prompts spoken.
    virtual void NotifyObserver() { m_items.clear(); }

protected:
    std::vector<unsigned short> m_items;
    const qorImpl::CLocalization* m_pStrings = nullptr;
    bool m_bTtsMode = false;
};

} // namespace Sound
