/*
 * Passes the parent to QObject, which deletes this object with it.
 */
#include "mapscene.h"

namespace Qorvane {

MapScene::MapScene(QObject* parent) : QObject(parent) {}

} // namespace Qorvane
