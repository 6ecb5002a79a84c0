#pragma once
// The QML object "LandmarkStoreManager" (ServicesManager.landmarkStoreManager), over the SDK's one
// landmark store manager. So far it only takes that manager; its operations come later.
#include <QObject>

namespace qor {
class ILandmarkStoreManager;
}

namespace Qorvane {

class LandmarkStoreManager : public QObject {
    Q_OBJECT
public:
    // Takes the SDK's manager once; none when no SDK exists.
    explicit LandmarkStoreManager(QObject* parent = nullptr);

private:
    qor::ILandmarkStoreManager* m_service; // the SDK's, for the SDK's whole life
};

} // namespace Qorvane
