#pragma once
// Stand-in for the voice prompt of the sound service until it lands here: no voice bundle can be
// opened and no text-to-speech player is registered, so both are refused; only the
// text-to-speech mode is kept. Its owner replaces the bodies in this file.
#include <API/Listener.h>
#include <Platform/Strings/DString.h>

namespace qor {
class ILanguage;
class INavigationListener;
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
    // The navigation listener the prompt asks about sounds; an empty one removes it.
    virtual void SetObserver(qor::Listener<qor::INavigationListener> observer) { m_observer = observer; }

protected:
    const qorImpl::CLocalization* m_pStrings = nullptr;
    bool m_bTtsMode = false;
    qor::Listener<qor::INavigationListener> m_observer;
};

} // namespace Sound
