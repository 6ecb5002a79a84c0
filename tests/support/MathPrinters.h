#pragma once
// GoogleTest printers for the vector, matrix and quaternion values, so that a failed comparison
// shows the components instead of their bytes.
#include <Platform/Math/Quaternion.h>

#include <ostream>

namespace pz {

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

} // namespace pz
