/*
 * Stores the collection's address only; nothing here takes or releases a reference.
 */
#include "landmarkstorescollection.h"

namespace Qorvane {

LandmarkStoresCollection::LandmarkStoresCollection(qor::ILandmarkStoresCollection& collection, QObject* parent)
    : QObject(parent), m_collection(&collection)
{
}

} // namespace Qorvane
