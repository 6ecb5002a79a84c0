#include "camerashots.h"

#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <API/Canvas.h>
#include <API/Coordinates.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Platform/Utils/System.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QQuickWindow>

#include <utility>

namespace mapdemo {

namespace {

// A frame at rest is photographed once no other frame followed it for this long (labels may
// still fade in over a few frames), or after the longer time when frames at rest keep coming.
constexpr int kQuietMs = 500;
constexpr qint64 kLongestRestMs = 5000;

} // namespace

// Western Europe in the window: the Atlantic west of Ireland to Romania, Denmark to Spain.
Place WorldPlace()
{
    return {QStringLiteral("world.png"), 47.5, 2.0, 17, nullptr};
}

// The middle of the town's grid of streets (qml/CMakeLists.txt says where the data program puts
// it), just north-east of 43.42 N, 1.90 W, where the border meets the coast: the whole grid fits
// the window, with both beside it.
Place TownPlace()
{
    return {QStringLiteral("town.png"), 43.4238, -1.8903, 69, nullptr};
}

Place RoutePlace()
{
    Place route = TownPlace();
    route.picture = QStringLiteral("route.png");
    return route;
}

bool ShowTheStyle(Qorvane::MapView& map, QString& error)
{
    Qorvane::ServicesManagerLocker locker;
    // Neither QML nor the map view interface sets a style yet, and without a content store the
    // engine's view has no default one: the engine's own view takes the resources' style, the one
    // the example's data program writes.
    auto* view = dynamic_cast<qorImpl::CMapView*>(map.serviceData() ? map.serviceData()->mapView() : nullptr);
    if (!view) {
        error = QStringLiteral("the map item has no engine map view");
        return false;
    }
    pz::StringW path;
    if (!pz::System::GetAppropriateFilePath(u"Data\\SceneRes", u"Basic1.style", path)) {
        error = QStringLiteral("the resources hold no map style (Data/SceneRes/Basic1.style)");
        return false;
    }
    const int result = view->SetMapStyleByPath(qorImpl::CString(path.GetString(), path.GetLength()), false);
    if (result != 0) {
        error = QStringLiteral("the engine refused the map style (%1)").arg(result);
        return false;
    }
    // The cursor's cross would cover the middle of the map.
    view->EnableCursorRender(false);
    return true;
}

bool CentreOn(Qorvane::MapView& map, const Place& place, QString& error)
{
    Qorvane::ServicesManagerLocker locker;
    qor::IMapView* view = map.serviceData() ? map.serviceData()->mapView() : nullptr;
    if (!view) {
        error = QStringLiteral("the map item has no engine map view");
        return false;
    }
    const qor::Coordinates where(place.latitude, place.longitude);
    if (!where.getConst()) {
        error = QStringLiteral("the engine made no coordinates");
        return false;
    }
    // North up, looking straight down; no animation: the camera is there at the next frame, and
    // the picture waits only for tiles.
    const double heading = 0.0, pitch = 0.0;
    const int result = view->CenterOnCoordinates(*where, &heading, &pitch, place.zoomLevel, {0, 0},
                                                 static_cast<qor::EAnimation>(0),
                                                 qor::Listener<qor::IProgressListener>(), 0);
    if (result != 0) {
        error = QStringLiteral("the engine refused to centre the map (%1)").arg(result);
        return false;
    }
    return true;
}

CameraShots::CameraShots(Qorvane::MapView& map, QQuickWindow& window, std::vector<Place> places, QString folder,
                         int timeoutMs)
    : m_map(map), m_window(window), m_places(std::move(places)), m_folder(std::move(folder)), m_timeoutMs(timeoutMs)
{
    connect(&m_map, &Qorvane::MapView::mapRendered, this,
            [this](Qorvane::MapView::TilesInViewStatus tiles, Qorvane::MapView::CameraTransitionStatus camera) {
                OnRendered(tiles, camera);
            });
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &CameraShots::Shoot);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        const QString what = m_started ? QStringLiteral("the map did not come to rest on %1").arg(m_places[m_index].picture)
                                       : QStringLiteral("the map drew no frame");
        Fail(QStringLiteral("%1 within %2 s").arg(what).arg(m_timeoutMs / 1000));
    });
    if (!m_folder.isEmpty())
        m_deadline.start(m_timeoutMs);
}

void CameraShots::OnRendered(int tilesStatus, int cameraStatus)
{
    if (m_done || m_places.empty())
        return;
    if (!m_started) {
        // Before its first frame the engine view has no size to place a camera in, nor a style.
        m_started = true;
        QString error;
        if (!ShowTheStyle(m_map, error)) {
            Fail(error);
            return;
        }
        GoTo(0);
        return;
    }
    if (!m_armed || m_folder.isEmpty())
        return;
    if (tilesStatus == Qorvane::MapView::Complete && cameraStatus == Qorvane::MapView::Stationary) {
        if (!m_restSince.isValid())
            m_restSince.start();
        if (m_restSince.elapsed() >= kLongestRestMs)
            Shoot();
        else
            m_quiet.start(kQuietMs);
    } else {
        m_restSince.invalidate();
        m_quiet.stop();
    }
}

void CameraShots::GoTo(size_t index)
{
    m_index = index;
    m_armed = false;
    m_restSince.invalidate();
    m_quiet.stop();
    QString error;
    if (!CentreOn(m_map, m_places[index], error)) {
        Fail(error);
        return;
    }
    if (m_folder.isEmpty())
        return;
    m_deadline.start(m_timeoutMs);
    const auto arm = [this] {
        // Posted after every frame the engine reported before the move.
        QMetaObject::invokeMethod(this, [this] { m_armed = true; }, Qt::QueuedConnection);
    };
    if (!m_places[index].arrange) {
        arm();
        return;
    }
    const unsigned visit = ++m_visit;
    m_places[index].arrange([this, visit, arm](const QString& failure) {
        if (visit != m_visit || m_done)
            return;
        if (!failure.isEmpty())
            Fail(failure);
        else
            arm();
    });
}

void CameraShots::Shoot()
{
    if (m_done || !m_armed)
        return;
    m_quiet.stop();
    const QString path = QFileInfo(QDir(m_folder), m_places[m_index].picture).absoluteFilePath();
    const QImage picture = m_window.grabWindow();
    if (picture.isNull()) {
        Fail(QStringLiteral("the window gave no picture for %1").arg(path));
        return;
    }
    if (!QDir().mkpath(m_folder)) {
        Fail(QStringLiteral("can't make the folder %1").arg(m_folder));
        return;
    }
    if (!picture.convertToFormat(QImage::Format_RGB32).save(path, "PNG")) {
        Fail(QStringLiteral("can't write %1").arg(path));
        return;
    }
    m_written << path;
    if (m_index + 1 < m_places.size()) {
        GoTo(m_index + 1);
        return;
    }
    m_done = true;
    m_deadline.stop();
    emit finished(0);
}

void CameraShots::Fail(const QString& why)
{
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    m_quiet.stop();
    m_failure = why;
    emit finished(1);
}

} // namespace mapdemo
