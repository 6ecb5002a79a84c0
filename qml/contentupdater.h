#pragma once
// The QML object "ContentUpdater" (ServicesManager.contentUpdater(type)): the update of one content
// type. So far it only knows its type; the engine updater and its progress come later.
#include <QObject>

namespace Qorvane {

class ContentUpdater : public QObject {
    Q_OBJECT
public:
    ContentUpdater(int type, QObject* parent);

    int type() const { return m_type; }

private:
    int m_type;
};

} // namespace Qorvane
