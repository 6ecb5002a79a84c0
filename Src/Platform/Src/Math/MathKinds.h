#pragma once
// The kinds of component type the maths templates tell apart, shared by their sources (which are
// compiled together in unity batches, so each name must exist once).
#include <Platform/Math/Vectors/Fixed.h>

#include <type_traits>

namespace pz {
namespace math_detail {

using Fix = Fixed<int, 16>;

template <class T> constexpr bool kIsFloat = std::is_floating_point<T>::value;
template <class T> constexpr bool kIsFixed = std::is_same<T, Fix>::value;
template <class T> constexpr bool kIsInteger = std::is_integral<T>::value;
template <class T> constexpr bool kIsShort = std::is_same<T, short>::value;

} // namespace math_detail
} // namespace pz
