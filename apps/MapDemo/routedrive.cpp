/*
 * Runs one route and one simulated drive through the SDK and reports each outcome through a
 * callback. Show starts a calculation that fills m_routes and returns; the result comes back later
 * through Progress to OnCalculated, which puts the route on the map. Drive needs that finished
 * route in m_routes, so it belongs after shown has reported success. The two listener classes
 * change no state themselves: they queue calls to the owner's thread, where instruction, error and
 * deadline all end in EndDrive. Methods take a ServicesManagerLocker before they ask the SDK for a
 * service.
 */
#include "routedrive.h"
#include "routelook.h"

#include <mapservicedata.h>
#include <mapview.h>
#include <routecollection.h>
#include <xqmanager.h>

#include <API/Canvas.h>
#include <API/Coordinates.h>
#include <API/Geometry.h>
#include <API/Landmark.h>
#include <API/NavigationInstruction.h>
#include <API/NavigationService.h>
#include <API/RouteCollection.h>
#include <API/RoutePreferences.h>
#include <API/Sdk.h>
#include <API/String.h>

#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace mapdemo {

namespace {

// The town's streets lie in one level-12 tile of the grid (column 12157, row 9107; town.json):
// its left edge at -576,000,000 + 12157 x 46,880 map units, its top at -288,000,000 + 9108 x
// 46,880, 1/3,200,000 degree each; points count east and south from there.
constexpr double kUnitsPerDegree = 3200000.0;
constexpr double kTileLeft = -576000000.0 + 12157.0 * 46880.0;
// Rows count north from the bottom, so the lower edge of row 9108 is the top of row 9107:
// 138,983,040 units, about 43.43 degrees.
constexpr double kTileTop = -288000000.0 + 9108.0 * 46880.0;

// In degrees. The braced return in TownPoint relies on this order: latitude, which comes from y,
// stands first.
struct Corner {
    double latitude;
    double longitude;
};

// Takes map units from the tile's top left corner. As y grows southward it is subtracted, while x
// is added: (21000, 12000) gives 138,971,040 / 3,200,000 = 43.42845 north and -6,058,840 /
// 3,200,000 = -1.8933875 east.
Corner TownPoint(double x, double y)
{
    return {(kTileTop - y) / kUnitsPerDegree, (kTileLeft + x) / kUnitsPerDegree};
}

// The casts to uint8_t cut off the higher bytes: 0x7a3cff gives 122, 60 and 255, with full
// opacity.
qor::Rgba Colour(unsigned rgb)
{
    return qor::Rgba(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255);
}

// fromUtf16 copies the characters, so the result stays valid when the engine's string changes or
// goes.
QString Text(const qor::IString& text)
{
    return QString::fromUtf16(text.GetData(), text.GetLength());
}

// An engine result as the messages give it.
QString Why(int result)
{
    return QStringLiteral("(%1)").arg(result);
}

// The middles of Rue de la Plage's west block and of Rue du Fort's east block.
const Corner kStart = TownPoint(21000, 12000);
const Corner kEnd = TownPoint(41000, 42000);

} // namespace

// Hands the end of an engine operation to a method of the owner chosen at construction, so one
// class serves both the calculation (OnCalculated) and the simulation's start (OnNavigationError).
class RouteDrive::Progress : public qor::IProgressListener {
public:
    Progress(RouteDrive& owner, void (RouteDrive::*done)(int)) : m_owner(&owner), m_done(done) {}
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        // The lambda captures copies of the owner pointer, the method and the result, not this
        // listener, so the listener may be gone by the time the queued call runs.
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, done = m_done, result] {
                // The QPointer turns null when the owner is destroyed, and a call still pending
                // then does nothing.
                if (owner)
                    (owner.data()->*done)(result);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<RouteDrive> m_owner;
    void (RouteDrive::*m_done)(int);
};

class RouteDrive::Navigation : public qor::INavigationListener {
public:
    explicit Navigation(RouteDrive& owner) : m_owner(&owner) {}
    void onNavigationStarted() override {}
    using qor::INavigationListener::onNavigationInstructionUpdated;
    void onNavigationInstructionUpdated(const qor::NavigationInstruction& instruction) override
    {
        const qor::INavigationInstruction* now = instruction.getConst();
        // An update without a next turn is dropped; the drive goes on waiting for a later one or
        // for the deadline.
        if (!now || !now->HasNextTurnInfo())
            return;
        // Copied at once: the instruction is the navigation's and changes with the next position.
        const QString text = Text(now->GetNextTurnInstruction());
        const qor::TimeDistance left = now->GetTimeDistanceToNextTurn();
        // The distance comes in two parts, which together make the way to the turn: 120 and 30
        // give 150 m.
        const unsigned metres = left.unrestrictedDistance + left.restrictedDistance;
        Post([text, metres](RouteDrive& drive) { drive.OnInstruction(text, metres); });
    }
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int error) override
    {
        Post([error](RouteDrive& drive) { drive.OnNavigationError(error); });
    }
    void onRouteUpdated(const qor::Route&) override {}
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}

private:
    // Queues a call on the owner's thread. The callable is copied into the event, so what it
    // captures must be held by value, as the text and numbers above are.
    template <class F> void Post(F call)
    {
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, call] {
                if (owner)
                    call(*owner);
            },
            Qt::QueuedConnection);
    }
    QPointer<RouteDrive> m_owner;
};

RouteDrive::RouteDrive(Qorvane::MapView& map, int timeoutMs) : m_map(map), m_timeoutMs(timeoutMs)
{
    m_deadline.setSingleShot(true);
    // The deadline ends the drive as an error does. The message gives whole seconds: 20000 ms
    // reads as 20 s.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        EndDrive(QString(),
                 QStringLiteral("the simulated drive gave no instruction within %1 s").arg(m_timeoutMs / 1000));
    });
}

// Both cancellations come before the members are destroyed, as the engine holds plain pointers to
// the listeners that the unique_ptrs own. A drive that has already ended was cancelled by
// EndDrive, hence the test of m_driving.
RouteDrive::~RouteDrive()
{
    Qorvane::ServicesManagerLocker locker;
    qor::INavigationService* navigation = nullptr;
    qor::IRoutingService* routing = nullptr;
    if (qor::ISdk* sdk = qor::SDKPtr) {
        // Neither service reports to these listeners once they go.
        if (m_driving && sdk->Produce(navigation) == 0 && navigation)
            navigation->CancelNavigation(qor::Listener<qor::INavigationListener>(m_navigation.get()));
        if (m_calculation && sdk->Produce(routing) == 0 && routing)
            routing->CancelRoute(qor::Listener<qor::IProgressListener>(m_calculation.get()));
    }
    // The map item outlives this object: the route leaves its collection before the engine stops.
    if (qor::IRouteCollection* collection = m_map.routeCollection() ? m_map.routeCollection()->collection() : nullptr)
        collection->RemoveAll();
    // Lets go of the routes while the locker is still held; the members themselves are destroyed
    // after this body, when the locker is gone.
    m_routes = qor::List<qor::Route>();
}

void RouteDrive::Show(std::function<void(const QString&)> shown)
{
    // Stored first, because each failure below reports through it, in which case shown runs before
    // Show returns.
    m_shown = std::move(shown);
    Qorvane::ServicesManagerLocker locker;
    qor::IRoutingService* routing = nullptr;
    if (!qor::SDKPtr || qor::SDKPtr->Produce(routing) != 0 || !routing) {
        m_shown(QStringLiteral("the SDK has no routing service"));
        return;
    }
    qor::List<qor::Landmark> waypoints;
    qor::IList<qor::ILandmark>* list = waypoints.get();
    for (const auto& [name, corner] : {std::pair<const char*, Corner>{"Rue de la Plage", kStart},
                                       std::pair<const char*, Corner>{"Rue du Fort", kEnd}}) {
        const qor::Landmark waypoint(qor::String(name), qor::Coordinates(corner.latitude, corner.longitude));
        if (!list || !waypoint.getConst() || list->AppendItem(*waypoint) != 0) {
            m_shown(QStringLiteral("the engine made no waypoints"));
            return;
        }
    }
    qor::RoutePreferences preferences;
    qor::IRoutePreferences* car = preferences.get();
    // The engine fills this list after Show has returned, so it is a member and not a local.
    qor::IList<qor::IRoute>* routes = m_routes.get();
    if (!car || !routes) {
        m_shown(QStringLiteral("the engine made no route preferences or route list"));
        return;
    }
    car->SetTransportMode(qor::ERouteTransportMode_Car);
    car->SetRouteType(qor::ERouteType_Fastest);
    car->SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
    // The engine keeps a plain pointer to the listener, so it has to exist before the request and
    // live on past this method.
    m_calculation = std::make_unique<Progress>(*this, &RouteDrive::OnCalculated);
    const int result = routing->CalculateRoute(*routes, *list, *car,
                                               qor::Listener<qor::IProgressListener>(m_calculation.get()));
    if (result != 0)
        m_shown(QStringLiteral("the routing service refused the route %1").arg(Why(result)));
}

void RouteDrive::OnCalculated(int result)
{
    Qorvane::ServicesManagerLocker locker;
    const qor::IList<qor::IRoute>* routes = m_routes.getConst();
    if (result != 0 || !routes || routes->GetCount() < 1) {
        m_shown(QStringLiteral("the route across the town was not calculated %1").arg(Why(result)));
        return;
    }
    const qor::IRoute* route = routes->GetItem(0);
    if (!route) {
        m_shown(QStringLiteral("the route list holds no route"));
        return;
    }
    qor::IRouteCollection* collection = m_map.routeCollection() ? m_map.routeCollection()->collection() : nullptr;
    qor::IMapView* view = m_map.serviceData() ? m_map.serviceData()->mapView() : nullptr;
    if (!collection || !view) {
        m_shown(QStringLiteral("the map item has no route collection"));
        return;
    }
    qor::RouteRenderSettings look;
    // Adds the flag to the options the settings start with, instead of replacing them.
    look.options |= qor::RouteRenderSettings::Main;
    look.innerColor = Colour(kRouteInner);
    look.outerColor = Colour(kRouteOuter);
    look.innerSizeMM = kRouteInnerSizeMM;
    look.outerSizeMM = kRouteOuterSizeMM;
    if (const int added = collection->AddRoute(*route, look, nullptr, nullptr); added != 0) {
        m_shown(QStringLiteral("the map's route collection refused the route %1").arg(Why(added)));
        return;
    }
    // The whole route in the window, with room around it for the streets beside its ends.
    const int w = int(m_map.width()), h = int(m_map.height());
    // A window of 800 x 600 gives 100, 75, 600 and 450: with the last two as width and height, an
    // eighth of the window stays free on each side.
    const qor::RectType<int> inside{w / 8, h / 8, w - w / 4, h - h / 4};
    // An empty listener goes with the call, so success here means that the engine accepted the
    // centring, not that the map has come to rest.
    if (const int centred = view->CenterOnRoute(*route, inside, static_cast<qor::EAnimation>(0),
                                                qor::Listener<qor::IProgressListener>(), 0);
        centred != 0) {
        m_shown(QStringLiteral("the engine refused to centre the map on the route %1").arg(Why(centred)));
        return;
    }
    m_shown(QString());
}

void RouteDrive::Drive(std::function<void(const QString&, const QString&)> heard)
{
    // Stored before the checks: EndDrive reports the early failures below only because m_heard is
    // set, as m_driving is still false.
    m_heard = std::move(heard);
    Qorvane::ServicesManagerLocker locker;
    qor::INavigationService* navigation = nullptr;
    if (!qor::SDKPtr || qor::SDKPtr->Produce(navigation) != 0 || !navigation) {
        EndDrive(QString(), QStringLiteral("the SDK has no navigation service"));
        return;
    }
    const qor::IList<qor::IRoute>* routes = m_routes.getConst();
    const qor::IRoute* route = routes ? routes->GetItem(0) : nullptr;
    // Show returns before its calculation ends, so a Drive called too early is turned away here.
    if (!route || route->GetStatus() != 3) {
        EndDrive(QString(), QStringLiteral("there is no calculated route to drive"));
        return;
    }
    m_navigation = std::make_unique<Navigation>(*this);
    m_start = std::make_unique<Progress>(*this, &RouteDrive::OnNavigationError);
    // The fastest the simulation goes: the first turn, a block away, comes within seconds.
    const float speed = navigation->GetSimulationMaxSpeedMultiplier();
    // Set before the start, so that a refusal is undone by EndDrive like any other end: flag
    // cleared, deadline stopped, navigation cancelled.
    m_driving = true;
    m_deadline.start(m_timeoutMs);
    const int result = navigation->StartSimulation(*route, qor::Listener<qor::INavigationListener>(m_navigation.get()),
                                                   qor::Listener<qor::IProgressListener>(m_start.get()), speed);
    if (result != 0)
        EndDrive(QString(), QStringLiteral("the navigation service refused the simulation %1").arg(Why(result)));
}

// The first instruction with a text ends the drive, so later ones already queued find m_driving
// false and are ignored. "Turn left" with 120 is reported as "Turn left, 120 m".
void RouteDrive::OnInstruction(const QString& text, unsigned metres)
{
    if (!m_driving || text.isEmpty())
        return;
    EndDrive(QStringLiteral("%1, %2 m").arg(text).arg(metres), QString());
}

void RouteDrive::OnNavigationError(int error)
{
    // The start's progress ends with 0; any other end, or a navigation error, ends the drive.
    if (error != 0)
        EndDrive(QString(), QStringLiteral("the simulated drive ended %1").arg(Why(error)));
}

void RouteDrive::EndDrive(const QString& instruction, const QString& error)
{
    // With both cleared the end has been reported already; this makes repeated ends harmless, such
    // as an error that arrives after the instruction.
    if (!m_driving && !m_heard)
        return;
    m_driving = false;
    m_deadline.stop();
    {
        Qorvane::ServicesManagerLocker locker;
        qor::INavigationService* navigation = nullptr;
        if (m_navigation && qor::SDKPtr && qor::SDKPtr->Produce(navigation) == 0 && navigation)
            navigation->CancelNavigation(qor::Listener<qor::INavigationListener>(m_navigation.get()));
    }
    // Emptied before the call, so heard runs once per drive and may itself start another Drive
    // without its new callback being wiped here.
    auto heard = std::exchange(m_heard, nullptr);
    if (heard)
        heard(instruction, error);
}

} // namespace mapdemo
