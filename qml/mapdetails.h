#pragma once
// The QML object "MapDetails" (ServicesManager.mapDetails), over the SDK's map details service.
// So far it only takes that service; its queries come later.
#include <QObject>

namespace qor {
class IMapDetails;
}

namespace Qorvane {

class MapDetails : public QObject {
    Q_OBJECT
public:
    // Takes the SDK's service once; none when no SDK exists.
    explicit MapDetails(QObject* parent = nullptr);

private:
    qor::IMapDetails* m_details; // the SDK's, for the SDK's whole life
};

} // namespace Qorvane
