#pragma once
// The divisions of the 4x4 matrix members that may meet a zero divisor, over the scalar rules of
// the vectors. None of them traps.
#include "../Vectors/VectorKernels.h"

namespace pz {
namespace matn {

// a / b in T: IEEE for float and double; int truncates, a zero divisor gives 0 and the most
// negative value divided by -1 wraps to itself.
template <class T> T Divide(T a, T b)
{
    if (std::is_integral<T>::value && b == T(0))
        return T(0);
    return vecn::Quotient(a, b);
}

// a / b in double, stored into T; for int a zero divisor gives 0.
template <class T> T DivideInDouble(double a, T b)
{
    if (std::is_integral<T>::value && b == T(0))
        return T(0);
    return vecn::FromDouble<T>(a / double(b));
}

} // namespace matn
} // namespace pz
