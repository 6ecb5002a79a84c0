#pragma once
// Seam of the spoken-instruction driver: the navigation system makes one when the SDK has a voice
// prompt and asks it for prompts after each processed position. The driver with its car and walk
// phrasers replaces this body when it lands; the navigation system does not change.
#include <Platform/Alloc/MemMgr.h>

class CNavigationSys;

class CSpeakTurns : public pzAlloc {
public:
    // navigation (not owned) outlives the driver.
    explicit CSpeakTurns(CNavigationSys* navigation) : m_pNavigation(navigation) {}
    virtual ~CSpeakTurns() = default;
    // Adds the due announcements to the voice prompt; none yet.
    virtual void SpeakTurns() {}

protected:
    CNavigationSys* m_pNavigation;
};
