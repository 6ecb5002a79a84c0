#pragma once
// Stand-in for the overlay service until overlays land here: there are no overlay collections or
// managers to tell anything. Its owner replaces the bodies in this file.
#include <API/OverlayService.h>

namespace qorImpl {

class COverlayService : public qor::IOverlayService {
public:
    virtual ~COverlayService() = default;
    // Tells every overlay collection that the language changed.
    virtual void LanguageChanged() {}
    // The online state of the generic online tiles, for every overlay manager.
    virtual void SetOnlineMode(bool online) { (void)online; }
};

} // namespace qorImpl
