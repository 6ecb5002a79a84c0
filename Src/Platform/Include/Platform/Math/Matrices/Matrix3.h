#pragma once
// pz::Mat3<T>: the 3x3 matrix of rotations and of the upper-left block of a 4x4 transform, compiled
// for int, float and double. Elements are stored row by row (element (r, c) at 3r + c) and multiply
// column vectors, so in A * B the matrix B acts first. Sums and products run in T; the int
// instance wraps. Inverse answers false when the determinant's magnitude is within the tolerance,
// and the int instance also when the inverse is not integral (|det| != 1): its elements would be
// cut to their integer parts.
//
//           col 0  col 1  col 2
//   row 0:   m0     m1     m2
//   row 1:   m3     m4     m5
//   row 2:   m6     m7     m8
#include <Platform/IO/Log.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Types.h>
#include <Platform/Utils/System.h>

namespace pz {

template <class T> class Mat4;
template <class T> class Quat;

template <class T> class Mat3 {
public:
    // Row by row: element (r, c) at 3r + c.
    T m[9];

    Mat3() : m() {}
    explicit Mat3(const T* p) { *this = p; }
    Mat3(const Mat3& mat) = default;
    // The nine elements in storage order: row 0 first, each row left to right.
    Mat3(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8)
    {
        m[0] = m0, m[1] = m1, m[2] = m2;
        m[3] = m3, m[4] = m4, m[5] = m5;
        m[6] = m6, m[7] = m7, m[8] = m8;
    }

    Mat3& operator=(const Mat3& mat) = default;
    // Nine elements from the array, in storage order.
    Mat3& operator=(const T* p)
    {
        for (int i = 0; i < 9; ++i)
            m[i] = p[i];
        return *this;
    }
    // Every element set to Scalar.
    Mat3& operator=(T Scalar)
    {
        for (T& e : m)
            e = Scalar;
        return *this;
    }

    // The nine elements in storage order.
    T* GetData() { return m; }
    const T* GetData() const { return m; }
    // Row i as an array: (*this)[r][c] is element (r, c). No index check.
    const T* operator[](uint32 i) const { return m + 3 * i; }
    // Element (r, c). No index check.
    const T& operator()(uint32 r, uint32 c) const { return m[3 * r + c]; }

    // Sets this to the identity.
    void Identity() { *this = Ident(); }
    static Mat3 Zero() { return Mat3(); }
    static Mat3 Ident() { return Mat3(T(1), T(0), T(0), T(0), T(1), T(0), T(0), T(0), T(1)); }

    // The row and column accessors check their index: one out of range is reported and then
    // touches neither the matrix nor the vector.
    //
    //   row i:     m[3i]   m[3i + 1]   m[3i + 2]
    //   column i:  m[i]    m[i + 3]    m[i + 6]

    // Writes (M(iRow, 0), M(iRow, 1), M(iRow, 2)) into the vector.
    void GetRow(uint32 iRow, Vec3<T>& vec) const
    {
        PZ_ASSERT(iRow < 3);
        if (iRow >= 3)
            return;
        vec.Set(m[3 * iRow], m[3 * iRow + 1], m[3 * iRow + 2]);
    }

    // Row iRow = (x, y, z) of the vector.
    void SetRow(uint32 iRow, const Vec3<T>& vec)
    {
        PZ_ASSERT(iRow < 3);
        if (iRow < 3) {
            m[3 * iRow] = vec.x;
            m[3 * iRow + 1] = vec.y;
            m[3 * iRow + 2] = vec.z;
        }
    }

    // Writes (M(0, iCol), M(1, iCol), M(2, iCol)) into the vector.
    void GetColumn(uint32 iCol, Vec3<T>& vec) const
    {
        PZ_ASSERT(iCol < 3);
        if (iCol >= 3)
            return;
        vec.Set(m[iCol], m[iCol + 3], m[iCol + 6]);
    }

    // Column iCol = (x, y, z) of the vector, x into row 0.
    void SetColumn(uint32 iCol, const Vec3<T>& vec)
    {
        PZ_ASSERT(iCol < 3);
        if (iCol < 3) {
            m[iCol] = vec.x;
            m[iCol + 3] = vec.y;
            m[iCol + 6] = vec.z;
        }
    }

    // Exact, in storage order, stopping at the first unequal pair (a NaN equals nothing).
    bool operator==(const Mat3& mat) const;
    bool operator!=(const Mat3& mat) const { return !(*this == mat); }

    Mat3 operator+(const Mat3& mat) const;
    // This minus mat.
    Mat3 operator-(const Mat3& mat) const;
    Mat3 operator+(T Scalar) const;
    Mat3 operator-(T Scalar) const;
    Mat3 operator*(T Scalar) const;
    Mat3 operator-() const;
    Mat3& operator+=(const Mat3& mat) { return *this = *this + mat; }
    Mat3& operator-=(const Mat3& mat) { return *this = *this - mat; }
    Mat3& operator+=(T Scalar) { return *this = *this + Scalar; }
    Mat3& operator-=(T Scalar) { return *this = *this - Scalar; }
    Mat3& operator*=(T Scalar) { return *this = *this * Scalar; }

    // The product this * mat.
    Mat3 operator*(const Mat3& mat) const;
    // This becomes this * mat, from the values both had before (m *= m squares m).
    Mat3& operator*=(const Mat3& mat) { return *this = *this * mat; }
    // This times the vector as a column.
    Vec3<T> operator*(const Vec3<T>& vec) const;
    // Replaces vec by this * vec.
    void Transform(Vec3<T>& vec) const { vec = *this * vec; }

    void Transpose();
    // Writes the transpose into out; this stays as it is.
    void Transpose(Mat3& out) const;

    // Expanded along row 0, in T.
    T Determinant() const;
    // Writes the inverse into out and returns true; when tolerance >= |det| it returns false with
    // the unscaled adjugate in out. The int instance succeeds only where the inverse is integral
    // (|det| = 1). This matrix is unchanged.
    bool Inverse(Mat3& out, T tolerance) const;
    // Inverts in place; on failure the matrix is unchanged.
    bool Inverse(T tolerance);

    // This becomes this * diag(x, y, z): column c scaled by component c of the vector.
    Mat3& ApplyScaling(Vec3<T>& vec);

    // The upper-left block of the 4x4 matrix: its elements 0, 1, 2, 4, 5, 6, 8, 9, 10.
    explicit Mat3(const Mat4<T>& mat);
    Mat3& operator=(const Mat4<T>& mat);
    // This becomes this * R, R the rotation matrix of q (its transpose with bTransposed); q is
    // not changed.
    Mat3& ApplyRotation(Quat<T>& q, bool bTransposed);
};

extern template class Mat3<int>;
extern template class Mat3<float>;
extern template class Mat3<double>;

} // namespace pz
