#pragma once
// A calculated route and its shareable handle. Only what the handle and the records holding routes
// need is declared here; the routes' queries join with the route objects, in their slot order
// (the base's five queries first, then those after Assign).
#include <API/ApiObject.h>
#include <API/List.h>

namespace qor {

class IRouteBase : public IShared {
};

class IRoute : public IRouteBase {
public:
    // Takes on the other route.
    virtual int Assign(const IRoute& other) = 0;
};

// Until routes are made, an empty route handle holds null.
class Route : public ApiObject<IRoute, true> {
public:
    Route() = default;
    using ApiObject<IRoute, true>::ApiObject;
};

template <> struct ApiHandle<IRoute> {
    using type = Route;
};

} // namespace qor
