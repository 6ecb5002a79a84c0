#pragma once
// The QML object "MapScene" (ServicesManager.mapScene): the SDK's default map scene as QML sees
// it. It keeps nothing of its own; its operations come later.
#include <QObject>

namespace Qorvane {

class MapScene : public QObject {
    Q_OBJECT
public:
    explicit MapScene(QObject* parent = nullptr);
};

} // namespace Qorvane
