#pragma once
// The QML value of one route: a gadget over the API route handle, shared as the handle is. What QML reads of
// it joins with the route value's own members.
#include <API/Route.h>

#include <QMetaType>
#include <QObject>

namespace Qorvane {

class Route {
    Q_GADGET
public:
    Route() = default;
    explicit Route(qor::Route route) : m_route(std::move(route)) { }
    // A new copy of route, through the SDK; the default (empty) route when none can be made.
    static Route fromXq(const qor::IRoute& route);

    const qor::Route& toXqRoute() const { return m_route; }

private:
    qor::Route m_route;
};

} // namespace Qorvane

Q_DECLARE_METATYPE(Qorvane::Route)
