/*
 * Ties the QML object to the engine collection it is given.
 */
#include "routecollection.h"

namespace Qorvane {

RouteCollection::RouteCollection(qor::IMapViewRouteCollection& collection, QObject* parent)
    : QObject(parent), m_collection(&collection)
{
}

} // namespace Qorvane
