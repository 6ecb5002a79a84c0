#pragma once
// pz::Math<T>: the static numeric functions of the foundation, instantiated for int, float and
// double. The other members join this class as the numeric subsystem brings them.
namespace pz {

template <class T> class Math {
public:
    Math() = delete;

    // A pseudo-random value from low to high: low + (high - low) * rand() / 2147483647.0, the
    // difference in T, the product and quotient in double, the result converted to T (the int
    // instance truncates toward zero, so it reaches high only when rand() gives its maximum).
    static T RangeRandom(T low, T high);
};

extern template class Math<int>;
extern template class Math<float>;
extern template class Math<double>;

} // namespace pz
