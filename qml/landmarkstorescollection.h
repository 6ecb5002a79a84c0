#pragma once
// The QML object "LandmarkStoresCollection": the (landmark store, category) pairs an engine object
// selects, over that object's engine collection (the map item's view, a search's preferences).
#include <API/LandmarkStoresCollection.h>

#include <QObject>

namespace Qorvane {

class LandmarkStoresCollection : public QObject {
    Q_OBJECT
public:
    // collection: borrowed from the engine object that owns it, which outlives this object.
    explicit LandmarkStoresCollection(qor::ILandmarkStoresCollection& collection, QObject* parent = nullptr);

    qor::ILandmarkStoresCollection* collection() const { return m_collection; }

private:
    qor::ILandmarkStoresCollection* m_collection;
};

} // namespace Qorvane
