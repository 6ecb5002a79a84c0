/*
 * Reads the global SDK pointer during construction, so the SDK must exist first.
 */
#include "landmarkstoremanager.h"

#include <API/Sdk.h>

namespace Qorvane {

LandmarkStoreManager::LandmarkStoreManager(QObject* parent)
    : QObject(parent), m_service(qor::SDKPtr ? qor::SDKPtr->LandmarkStoreManager() : nullptr)
{
}

} // namespace Qorvane
