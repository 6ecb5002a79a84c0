#include "servicesmanager.h"

#include "xqmanager.h"

#include <QQmlEngine>

namespace Qorvane {

ServicesManager* ServicesManager::instance()
{
    // Made after the Qt-side manager's static, so destroyed before it at process end.
    static ServicesManager s_instance;
    return &s_instance;
}

ServicesManager::ServicesManager() : m_manager(XqManager::instance())
{
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
}

ServicesManager::~ServicesManager() = default;

} // namespace Qorvane
