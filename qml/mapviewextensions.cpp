/*
 * Keeps a plain pointer to the engine's extensions, non-null because a reference comes in.
 */
#include "mapviewextensions.h"

namespace Qorvane {

MapViewExtensions::MapViewExtensions(qor::IMapViewExtensions& extensions, QObject* parent)
    : QObject(parent), m_extensions(&extensions)
{
}

} // namespace Qorvane
