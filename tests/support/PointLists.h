#pragma once
// Point lists of the geometry tests, written as pairs of doubles and converted to the instance's
// component type.
#include <Platform/Math/Vectors/Vector2.h>
#include <initializer_list>
#include <utility>
#include <vector>

namespace qortest {

using Points = std::initializer_list<std::pair<double, double>>;

template <class T, class List> std::vector<pz::Vec2<T>> PointListOf(const List& points)
{
    std::vector<pz::Vec2<T>> v;
    for (const auto& p : points)
        v.emplace_back(T(p.first), T(p.second));
    return v;
}

template <class T> std::vector<pz::Vec2<T>> PointList(Points points)
{
    return PointListOf<T>(points);
}

// The same from a table's stored list.
template <class T> std::vector<pz::Vec2<T>> PointList(const std::vector<std::pair<double, double>>& points)
{
    return PointListOf<T>(points);
}

} // namespace qortest
