#pragma once
// The application's stored routes in a bookmarks database; freed by its own Release(). Its other
// operations come with the route API.

namespace qor {

class IRouteBookmarks {
public:
    virtual ~IRouteBookmarks() = default;
    virtual void Release() = 0;
};

} // namespace qor
