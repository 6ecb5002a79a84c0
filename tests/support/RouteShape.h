#pragma once
// A route link's shape for fakes: heap routing coordinates behind the pointer list that
// IRDRouteLink::GetGeometryRaw gives, owned here. A copy owns copies of the points.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Module/Coordinate.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace qortest {

class RouteShape {
public:
    RouteShape() = default;
    RouteShape(const RouteShape& other) { *this = other; }
    RouteShape& operator=(const RouteShape& other)
    {
        if (this != &other) {
            clear();
            for (const auto& c : other.m_store)
                push_back(c->Vec2iN());
        }
        return *this;
    }

    // A point in engine units.
    void push_back(const pz::Vec2<int>& units)
    {
        m_store.push_back(std::make_unique<CCoordinate>());
        m_store.back()->AssignN(units);
        m_points.push_back(m_store.back().get());
    }
    void clear()
    {
        m_points.clear();
        m_store.clear();
    }
    bool empty() const { return m_points.empty(); }
    std::size_t size() const { return m_points.size(); }
    const pz::vector<ICoordinate*>& points() const { return m_points; }

private:
    pz::vector<ICoordinate*> m_points;
    std::vector<std::unique_ptr<CCoordinate>> m_store;
};

} // namespace qortest
