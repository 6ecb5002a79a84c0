#pragma once
// The QML object "FollowingPositionSettings": how a map view behaves while it follows the position,
// over its engine following-position preferences. A child of its map item.
#include <API/MapViewPreferences.h>

#include <QObject>

namespace Qorvane {

class FollowingPositionSettings : public QObject {
    Q_OBJECT
public:
    // preferences: borrowed from the map view, which owns it and outlives this object.
    explicit FollowingPositionSettings(qor::IFollowPositionPreferences& preferences, QObject* parent = nullptr);

    qor::IFollowPositionPreferences* preferences() const { return m_preferences; }

private:
    qor::IFollowPositionPreferences* m_preferences;
};

} // namespace Qorvane
