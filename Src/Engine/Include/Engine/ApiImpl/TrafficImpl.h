#pragma once
// Stand-in for the API's traffic object until traffic lands here: there is no traffic manager.
// Its owner replaces the bodies in this file.
#include <API/Traffic.h>
#include <Engine/MapOverlay/TrafficManager.h>
#include <Platform/STL/shared_ptr.h>

namespace qorImpl {

class CTraffic : public qor::ITraffic {
public:
    virtual ~CTraffic() = default;
    // The traffic manager; empty when there is none.
    virtual pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const { return pz::shared_ptr<CTrafficManager>(); }
    // Tells the traffic manager, when there is one, that the language changed.
    virtual void LanguageChanged() {}
    // Switches the use of traffic on (1) or off (0); 0 or a negative code.
    virtual int SetUseTraffic(int use) { return (void)use, 0; }
    // The traffic usage: 0 off, 1 and 2 on. Without a traffic service traffic is not used.
    virtual int GetUseTraffic() const { return 0; }
    // Creates the traffic overlay over the open map; a failure sets the traffic service's
    // restriction flag 0x20000. Without a traffic manager there is nothing to create.
    virtual void InitTrafficOverlay() {}
};

} // namespace qorImpl
