#pragma once
// The process's one services manager, the QML singleton "ServicesManager". So far it only keeps
// the Qt-side manager (and with it the SDK) alive; the services it owns join it later.
#include "threadsafeqobject.h"

#include <memory>

namespace Qorvane {

class XqManager;

class ServicesManager : public ThreadSafeQObject {
    Q_OBJECT
public:
    // The one object; the first call creates the Qt-side manager and the SDK. No QML engine
    // owns it.
    static ServicesManager* instance();
    ~ServicesManager() override;

private:
    ServicesManager();
    std::shared_ptr<XqManager> m_manager;
};

} // namespace Qorvane
