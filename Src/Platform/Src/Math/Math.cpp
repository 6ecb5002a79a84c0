// Members of pz::Math<T> and its three instances.
#include <Platform/Math/Math.h>
#include <Platform/Types.h>

#include <cstdlib>
#include <cstring>

#include "MathKinds.h"

namespace pz {

template <class T> T Math<T>::RangeRandom(T low, T high)
{
    const T span = static_cast<T>(high - low);
    const double r = static_cast<double>(std::rand());
    return static_cast<T>(low + static_cast<T>(static_cast<double>(span) * r / 2147483647.0));
}

namespace {

// The first guess of the fast inverse square root and h = x / 2, both in single precision.
inline float InvSqrtGuess(float x, float& h)
{
    int32 bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Subtracted in unsigned: a negative x of small magnitude (-0 among them) overflows an int.
    const uint32 guess = 0x5f3759dfu - uint32(bits >> 1);
    float y;
    std::memcpy(&y, &guess, sizeof y);
    h = 0.5f * x;
    return y;
}

inline float InvSqrt(float x)
{
    float h;
    float y = InvSqrtGuess(x, h);
    y = y * (1.5f - h * y * y);
    y = y * (1.5f - h * y * y);
    return y;
}

// The guess and h come from x in single precision; the Newton steps run in double.
inline double InvSqrt(double x)
{
    float hf;
    double y = double(InvSqrtGuess(float(x), hf));
    const double h = double(hf);
    y = y * (1.5 - h * y * y);
    y = y * (1.5 - h * y * y);
    return y;
}

// The float value converted back saturating: the int instance has no meaningful result anyway.
inline int InvSqrt(int x) { return math_detail::TruncSaturated<int>(double(InvSqrt(float(x)))); }

template <class T> inline T Sqrt(T x) { return x * InvSqrt(x); }
inline int Sqrt(int x) { return x <= 0 ? 0 : math_detail::TruncSaturated<int>(double(float(x) * InvSqrt(float(x)))); }

} // namespace

template <class T> T Math<T>::FastInvSqrt(T x)
{
    return InvSqrt(x);
}

template <class T> T Math<T>::FastSqrt(T x)
{
    return Sqrt(x);
}

template <class T> T Math<T>::FastLength(T x, T y)
{
    const T s = x * x + y * y;
    return s * InvSqrt(s);
}

template class Math<float>;
template class Math<double>;
// FastLength has no int instance.
template int Math<int>::RangeRandom(int, int);
template int Math<int>::FastInvSqrt(int);
template int Math<int>::FastSqrt(int);

} // namespace pz
