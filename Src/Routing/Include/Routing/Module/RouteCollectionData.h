#pragma once
// The result of one calculation: the routes, the main route first and the alternatives in the
// order they were accepted, the time the calculation finished and the pipeline error every
// step overwrites (the graph search writes 1, 2, 3, 6, 7, 11 and 15; the modules add their own).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IBaseRoute;

class IRouteCollectionData : public pzAlloc {
public:
    virtual ~IRouteCollectionData() = default;
    // Routes exist, a time stamp was set and the error is 0.
    virtual bool IsValid() const = 0;
    // Universal time of the last successful calculation; 0 before.
    virtual const pz::Time& GetTimestamp() const = 0;
    virtual const pz::vector<pz::shared_ptr<IBaseRoute>>& GetRoutes() const = 0;
};

class CRouteCollectionData : public IRouteCollectionData {
public:
    CRouteCollectionData() = default;
    ~CRouteCollectionData() override = default;

    bool IsValid() const override { return !m_routes.empty() && m_timestamp.GetTime() != 0 && m_error == 0; }
    const pz::Time& GetTimestamp() const override { return m_timestamp; }
    const pz::vector<pz::shared_ptr<IBaseRoute>>& GetRoutes() const override { return m_routes; }
    pz::vector<pz::shared_ptr<IBaseRoute>>& GetRoutes() { return m_routes; }

    int32 GetError() const { return m_error; }
    void SetError(int32 error) { m_error = error; }

    pz::Time m_timestamp;
    pz::vector<pz::shared_ptr<IBaseRoute>> m_routes;
    // A TAlgErrors value.
    int32 m_error = 0;
};
