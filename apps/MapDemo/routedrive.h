#pragma once
// The example's route and drive, as an application does them through the SDK: a car route across
// the town calculated by the routing service, shown by the map item as its main route, and a
// simulated drive along it whose first navigation instruction is reported.
#include <API/List.h>
#include <API/Listener.h>
#include <API/NavigationListener.h>
#include <API/ProgressListener.h>
#include <API/Route.h>

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace Qorvane {
class MapView;
}

namespace mapdemo {

class RouteDrive : public QObject {
    Q_OBJECT
public:
    // timeoutMs bounds the drive's wait for its first instruction.
    RouteDrive(Qorvane::MapView& map, int timeoutMs);
    ~RouteDrive() override;

    // Calculates the car route (fastest) from the middle of the town's north-west corner street
    // (Rue de la Plage's west block) to that of the opposite one (Rue du Fort's east block); once
    // it is ready, adds it to the map item's route collection as its main route and centres the
    // map on it, then calls shown with an empty text, or with the reason it failed.
    void Show(std::function<void(const QString& error)> shown);
    // Simulates a drive along the shown route and calls heard with the first navigation
    // instruction as "<text>, <distance>", or with the reason there is none in error.
    void Drive(std::function<void(const QString& instruction, const QString& error)> heard);

private:
    // Progress of the calculation and of the simulation's start: reported from the engine, handed
    // on to this object's thread.
    class Progress;
    // The navigation's notices, handed on likewise.
    class Navigation;

    void OnCalculated(int result);
    void OnInstruction(const QString& text, unsigned metres);
    void OnNavigationError(int error);
    void EndDrive(const QString& instruction, const QString& error);

    Qorvane::MapView& m_map;
    int m_timeoutMs;
    qor::List<qor::Route> m_routes;
    std::unique_ptr<Progress> m_calculation;
    std::unique_ptr<Progress> m_start;
    std::unique_ptr<Navigation> m_navigation;
    std::function<void(const QString&)> m_shown;
    std::function<void(const QString&, const QString&)> m_heard;
    bool m_driving = false;
    QTimer m_deadline;
};

} // namespace mapdemo
