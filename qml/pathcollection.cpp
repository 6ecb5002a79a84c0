/*
 * Turns the borrowed reference into a stored pointer; nothing is copied.
 */
#include "pathcollection.h"

namespace Qorvane {

PathCollection::PathCollection(qor::IMapViewPathCollection& collection, QObject* parent)
    : QObject(parent), m_collection(&collection)
{
}

} // namespace Qorvane
