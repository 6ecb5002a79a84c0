/*
 * Keeps the content type for type() and passes the parent to QObject.
 */
#include "contentupdater.h"

namespace Qorvane {

ContentUpdater::ContentUpdater(int type, QObject* parent) : QObject(parent), m_type(type) {}

} // namespace Qorvane
