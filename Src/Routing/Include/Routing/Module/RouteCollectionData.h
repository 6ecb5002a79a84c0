#pragma once
// The result holder of one search: the route calculation error code the search writes (1 no
// path, 2 link limit, 3 and 6 settled-edge store exhausted, 7 out of memory, 11 cancelled, 15
// missing map data; the modules add their own) and the routes, the main route first.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IBaseRoute;

class CRouteCollectionData : public pzAlloc {
public:
    CRouteCollectionData() = default;
    virtual ~CRouteCollectionData() = default;

    int32 GetError() const { return m_error; }
    void SetError(int32 error) { m_error = error; }
    uint64 GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(uint64 stamp) { m_timeStamp = stamp; }
    pz::vector<pz::shared_ptr<IBaseRoute>>& GetRoutes() { return m_routes; }
    const pz::vector<pz::shared_ptr<IBaseRoute>>& GetRoutes() const { return m_routes; }
    // Routes exist and no error was set.
    bool IsValid() const { return !m_routes.empty() && m_error == 0; }

private:
    int32 m_error = 0;
    uint64 m_timeStamp = 0;
    pz::vector<pz::shared_ptr<IBaseRoute>> m_routes;
};
