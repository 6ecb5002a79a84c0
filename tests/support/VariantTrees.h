#pragma once
// Variant trees written as literals in tests: MapOf({{"a", 1}, {"b", ListOf({2, "x"})}}).
#include <Platform/Utils/VariantType.h>
#include <initializer_list>
#include <utility>

namespace qortest {

inline pz::Variant MapOf(std::initializer_list<std::pair<const char*, pz::Variant>> entries)
{
    pz::Variant v(pz::Variant::vtMap);
    for (const auto& e : entries)
        v.GetMap()->insert(pz::Variant::TMap::value_type(pz::StringA(e.first), e.second));
    return v;
}

inline pz::Variant ListOf(std::initializer_list<pz::Variant> items)
{
    pz::Variant v(pz::Variant::vtList);
    for (const pz::Variant& item : items)
        v.GetList()->push_back(item);
    return v;
}

} // namespace qortest
