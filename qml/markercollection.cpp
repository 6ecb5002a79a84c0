/*
 * Stores the reference as a pointer, so it is never null.
 */
#include "markercollection.h"

namespace Qorvane {

MarkerCollection::MarkerCollection(qor::IMapViewMarkerCollections& collections, QObject* parent)
    : QObject(parent), m_collections(&collections)
{
}

} // namespace Qorvane
