#pragma once
// The example's camera, placed from C++ under the engine lock, and its pictures: each place is
// photographed once the map shows it at rest.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <vector>

class QQuickWindow;

namespace Qorvane {
class MapView;
}

namespace mapdemo {

// What the camera looks at: the point at the view's centre and the engine's zoom level (0..98).
struct Place {
    QString picture; // file name of its picture
    double latitude;
    double longitude;
    int zoomLevel;
    // What else the picture shows, set up once the camera is there; it calls its argument with an
    // empty text when done, else with the reason it failed.
    std::function<void(std::function<void(const QString& error)>)> arrange;
};

// Western Europe: land, sea, borders and country names.
Place WorldPlace();
// The town where the France-Spain border meets the Atlantic, at street level.
Place TownPlace();
// The town again, for its route's picture (arrange adds the route).
Place RoutePlace();

// Gives the map the style of the resources and hides the cursor. False, with the reason in
// error, when there is no style or the engine refuses it.
bool ShowTheStyle(Qorvane::MapView& map, QString& error);

// Centres the map on place at once. False, with the reason in error, when the item has no engine
// map view or the engine refuses.
bool CentreOn(Qorvane::MapView& map, const Place& place, QString& error);

// Puts the camera on the first place once the map has drawn its first frame. With a folder, then
// writes each place's picture into it in turn and announces finished(0) with the written paths
// (or finished(1) and the reason); without one it only places the camera.
class CameraShots : public QObject {
    Q_OBJECT
public:
    CameraShots(Qorvane::MapView& map, QQuickWindow& window, std::vector<Place> places, QString folder,
                int timeoutMs);

    const QStringList& written() const { return m_written; }
    const QString& failure() const { return m_failure; }

signals:
    void finished(int status);

private:
    void OnRendered(int tilesStatus, int cameraStatus);
    void GoTo(size_t index);
    void Shoot();
    void Fail(const QString& why);

    Qorvane::MapView& m_map;
    QQuickWindow& m_window;
    std::vector<Place> m_places;
    QString m_folder;
    int m_timeoutMs;
    size_t m_index = 0;
    // Counts the places gone to, so that a late report of an earlier one's arrange is dropped.
    unsigned m_visit = 0;
    bool m_started = false;
    // Frames reported before the camera moved may still be queued when it does: only frames
    // announced after a marker posted behind them count.
    bool m_armed = false;
    bool m_done = false;
    QTimer m_deadline;
    QTimer m_quiet;
    QElapsedTimer m_restSince;
    QStringList m_written;
    QString m_failure;
};

} // namespace mapdemo
