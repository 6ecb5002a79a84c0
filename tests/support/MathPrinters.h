#pragma once
// GoogleTest printers for the vector, matrix, quaternion, envelope and interval values, so that
// a failed comparison shows the components instead of their bytes. One set for every test file:
// files of one program are compiled together, where two printers of one type would clash.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Interval.h>
#include <Platform/Math/Quaternion.h>

#include <iomanip>
#include <ostream>
#include <type_traits>

namespace qortest {

// A coordinate as a number: a fixed-point one as its value, a small integer not as a character.
template <class T> auto Shown(T v)
{
    if constexpr (std::is_same<T, pz::Fixed<int, 16>>::value)
        return v.ToDouble();
    else
        return +v;
}

} // namespace qortest

namespace pz {

template <class T> void PrintTo(const Vec2<T>& v, std::ostream* os)
{
    *os << std::setprecision(17) << "(" << qortest::Shown(v.x) << ", " << qortest::Shown(v.y) << ")";
}

template <class T> void PrintTo(const Vec3<T>& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

template <class T> void PrintTo(const Vec4<T>& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}

template <class T> void PrintTo(const Quat<T>& q, std::ostream* os)
{
    *os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

// Row by row, the rows parted by " | ".
template <class T> void PrintTo(const Mat3<T>& m, std::ostream* os)
{
    for (int i = 0; i < 9; ++i)
        *os << (i == 0 ? "" : i % 3 ? " " : " | ") << m.m[i];
}

template <class T> void PrintTo(const Mat4<T>& m, std::ostream* os)
{
    for (int i = 0; i < 16; ++i)
        *os << (i == 0 ? "" : i % 4 ? " " : " | ") << m.m[i];
}

template <class T> void PrintTo(const Envelope<T>& e, std::ostream* os)
{
    using qortest::Shown;
    *os << "(" << Shown(e.left) << ", " << Shown(e.top) << ", " << Shown(e.right) << ", " << Shown(e.bottom) << ")";
}

template <class T> void PrintTo(const Interval<T>& i, std::ostream* os)
{
    *os << "(" << +i.low << ", " << +i.high << ")";
}

} // namespace pz
