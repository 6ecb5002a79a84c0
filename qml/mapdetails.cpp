/*
 * Asks the SDK pointer for its service at construction, never later.
 */
#include "mapdetails.h"

#include <API/Sdk.h>

namespace Qorvane {

MapDetails::MapDetails(QObject* parent)
    : QObject(parent), m_details(qor::SDKPtr ? qor::SDKPtr->MapDetails() : nullptr)
{
}

} // namespace Qorvane
