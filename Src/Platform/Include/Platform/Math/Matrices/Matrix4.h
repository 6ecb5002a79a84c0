#pragma once
// pz::Mat4<T>: the homogeneous 4x4 transform of the scene (model, view and projection matrices),
// compiled for int, float and double. Elements are stored row by row (element (r, c) at 4r + c) and
// multiply column vectors, so in A * B the matrix B acts first. The builders with bTransposed write
// the transpose: the same transform in column order, as OpenGL takes it. Sums and products run in
// T; the int instance wraps.
//
//           col 0  col 1  col 2  col 3
//   row 0:   m0     m1     m2     m3     default layout: translation in m3, m7, m11
//   row 1:   m4     m5     m6     m7     transposed layout: translation in m12, m13, m14
//   row 2:   m8     m9     m10    m11
//   row 3:   m12    m13    m14    m15
#include <Platform/Math/Matrices/Matrix3.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/Math/Vectors/Vector4.h>
#include <Platform/Types.h>
#include <Platform/Utils/System.h>

namespace pz {

template <class T> class Quat;

template <class T> class Mat4 {
    using O = vec_detail::Ops<T>;

public:
    T m[16];

    Mat4() : m() {}
    explicit Mat4(const T* p) { *this = p; }
    Mat4(const Mat4& mat) = default;
    Mat4(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12, T m13, T m14, T m15)
    {
        Set(m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15);
    }
    // The 3x3 matrix as the upper-left block of an otherwise identity matrix.
    explicit Mat4(const Mat3<T>& mat) { *this = mat; }

    Mat4& operator=(const Mat4& mat) = default;
    Mat4& operator=(const T* p)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = p[i];
        return *this;
    }
    Mat4& operator=(const Mat3<T>& mat)
    {
        const T* a = mat.GetData();
        Set(a[0], a[1], a[2], T(0), a[3], a[4], a[5], T(0), a[6], a[7], a[8], T(0), T(0), T(0), T(0), T(1));
        return *this;
    }
    Mat4& operator=(T Scalar)
    {
        for (T& e : m)
            e = Scalar;
        return *this;
    }
    // The sixteen elements in storage order: row 0 first, each row left to right.
    void Set(T m0, T m1, T m2, T m3, T m4, T m5, T m6, T m7, T m8, T m9, T m10, T m11, T m12, T m13, T m14, T m15)
    {
        m[0] = m0, m[1] = m1, m[2] = m2, m[3] = m3;
        m[4] = m4, m[5] = m5, m[6] = m6, m[7] = m7;
        m[8] = m8, m[9] = m9, m[10] = m10, m[11] = m11;
        m[12] = m12, m[13] = m13, m[14] = m14, m[15] = m15;
    }

    T* GetData() { return m; }
    const T* GetData() const { return m; }
    // Row i as an array: (*this)[r][c] is element (r, c). No index check.
    const T* operator[](uint32 i) const { return m + 4 * i; }
    // Element (r, c). No index check.
    const T& operator()(uint32 r, uint32 c) const { return m[4 * r + c]; }

    void Identity() { *this = Ident(); }
    static Mat4 Zero() { return Mat4(); }
    static Mat4 Ident() { return Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

    // Exact element comparison (-0 equals +0, NaN equals nothing).
    bool operator==(const Mat4& mat) const
    {
        for (int i = 0; i < 16; ++i)
            if (!(m[i] == mat.m[i]))
                return false;
        return true;
    }
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }

    // Rows and columns as vectors. An index of 4 or more is reported and changes nothing.
    void GetRow(uint32 iRow, Vec4<T>& row) const
    {
        PZ_ASSERT(iRow < 4);
        if (iRow < 4) {
            const T* r = m + 4 * iRow;
            row.Set(r[0], r[1], r[2], r[3]);
        }
    }

    void SetRow(uint32 iRow, const Vec4<T>& row)
    {
        PZ_ASSERT(iRow < 4);
        if (iRow < 4) {
            m[4 * iRow] = row.x;
            m[4 * iRow + 1] = row.y;
            m[4 * iRow + 2] = row.z;
            m[4 * iRow + 3] = row.w;
        }
    }

    // Column iCol top to bottom: x is row 0, w is row 3.
    void GetColumn(uint32 iCol, Vec4<T>& col) const
    {
        PZ_ASSERT(iCol < 4);
        if (iCol < 4) {
            col.Set(m[iCol], m[4 + iCol], m[8 + iCol], m[12 + iCol]);
        }
    }

    // x into row 0 ... w into row 3.
    void SetColumn(uint32 iCol, const Vec4<T>& col)
    {
        PZ_ASSERT(iCol < 4);
        if (iCol < 4) {
            m[iCol] = col.x;
            m[4 + iCol] = col.y;
            m[8 + iCol] = col.z;
            m[12 + iCol] = col.w;
        }
    }


    Mat4 operator+(const Mat4& mat) const { return Mat4(*this) += mat; }
    Mat4 operator-(const Mat4& mat) const { return Mat4(*this) -= mat; }
    Mat4 operator+(T Scalar) const { return Mat4(*this) += Scalar; }
    Mat4 operator-(T Scalar) const { return Mat4(*this) -= Scalar; }
    Mat4 operator*(T Scalar) const { return Mat4(*this) *= Scalar; }
    Mat4 operator-() const
    {
        Mat4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = O::Neg(m[i]);
        return r;
    }
    Mat4& operator+=(const Mat4& mat)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = O::Add(m[i], mat.m[i]);
        return *this;
    }
    Mat4& operator-=(const Mat4& mat)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = O::Sub(m[i], mat.m[i]);
        return *this;
    }
    Mat4& operator+=(T Scalar)
    {
        for (T& e : m)
            e = O::Add(e, Scalar);
        return *this;
    }
    Mat4& operator-=(T Scalar)
    {
        for (T& e : m)
            e = O::Sub(e, Scalar);
        return *this;
    }
    Mat4& operator*=(T Scalar)
    {
        for (T& e : m)
            e = O::Mul(e, Scalar);
        return *this;
    }

    // The product this * mat; each element summed over k = 0..3 in that order.
    Mat4 operator*(const Mat4& mat) const
    {
        Mat4 r;
        Product(m, mat.m, r.m);
        return r;
    }
    // this = this * mat from the values before the call (m *= m squares m).
    Mat4& operator*=(const Mat4& mat)
    {
        const Mat4 r = *this * mat;
        return *this = r;
    }
    // M * v, the vector as a column.
    Vec4<T> operator*(const Vec4<T>& v) const
    {
        return Vec4<T>(Row(0, v.x, v.y, v.z, v.w), Row(4, v.x, v.y, v.z, v.w), Row(8, v.x, v.y, v.z, v.w),
                       Row(12, v.x, v.y, v.z, v.w));
    }
    void Transform(Vec4<T>& v) const { v = *this * v; }
    // The point (x, y, z, 1) transformed and divided by its fourth coordinate. The int instance
    // truncates; there a fourth coordinate of 0 gives the zero vector.
    Vec3<T> operator*(const Vec3<T>& v) const;

    void Transpose();
    void Transpose(Mat4& out) const;
    // Inverts [R t; 0 0 0 1] with R orthonormal, in place: R becomes its transpose, t becomes -R^T t.
    // Nothing is tested; for any other matrix the result is not the inverse.
    void FastInverse();
    void FastInverse(Mat4& out) const
    {
        out = *this;
        out.FastInverse();
    }
    // Gauss-Jordan elimination taking as pivot the first row whose element has a magnitude of at
    // least tolerance. False, and the matrix unchanged, when a column has no such element (reported
    // as "false") or, for int, when the integer result times the matrix is not exactly the identity.
    bool Inverse(T tolerance);
    // out = this matrix inverted as above; out holds a copy of this one when that fails.
    bool Inverse(Mat4& out, T tolerance) const
    {
        out = *this;
        return out.Inverse(tolerance);
    }

    // Row i += f * row j (j may be i). No index check.
    void AddRow(uint32 i, uint32 j, T f)
    {
        // Row j is read before row i is written, so the four lanes go as one vector operation.
        const T b[4] = {m[4 * j], m[4 * j + 1], m[4 * j + 2], m[4 * j + 3]};
        T* a = m + 4 * i;
        a[0] = O::Add(a[0], O::Mul(f, b[0]));
        a[1] = O::Add(a[1], O::Mul(f, b[1]));
        a[2] = O::Add(a[2], O::Mul(f, b[2]));
        a[3] = O::Add(a[3], O::Mul(f, b[3]));
    }
    // No index check.
    void SwapRow(uint32 i, uint32 j)
    {
        const T b[4] = {m[4 * j], m[4 * j + 1], m[4 * j + 2], m[4 * j + 3]};
        T* a = m + 4 * i;
        T* c = m + 4 * j;
        for (int k = 0; k < 4; ++k)
            c[k] = a[k];
        for (int k = 0; k < 4; ++k)
            a[k] = b[k];
    }
    // The 3x3 minor without that row and column; an index above 3 acts as 3.
    void SubMat(uint32 row, uint32 col, Mat3<T>& out) const;
    // Expansion along row 0 over the 3x3 minors, in T.
    T Determinant() const;

    // Compose X = translation (v.x, v.y, v.z) or diag(v.x, v.y, v.z, 1) so that X acts first: M * X
    // with bTransposed false (translation in m3, m7, m11), X * M with it true (in m12, m13, m14).
    // v.w is ignored.
    Mat4& ApplyTranslation(const Vec4<T>& v, bool bTransposed);
    Mat4& ApplyScaling(const Vec4<T>& v, bool bTransposed);
    // The same with the rotation matrix of q (its transpose with bTransposed).
    Mat4& ApplyRotation(const Quat<T>& q, bool bTransposed);

    // OpenGL projections (eye looking down -Z, depth -1 at near and +1 at far); every element is
    // written. Angles in degrees. The int instance divides with truncation, and a zero width,
    // height or depth gives 0 for each quotient over it.
    Mat4& SetOrtographic(T left, T right, T bottom, T top, T near, T far, bool bTransposed);
    Mat4& SetPerspective(T left, T right, T bottom, T top, T near, T far, bool bTransposed);
    // The far plane at infinity.
    Mat4& SetInfinitePerspective(T left, T right, T bottom, T top, T near, bool bTransposed);
    // fovy: the full vertical field of view; aspect: width / height.
    Mat4& SetPerspective(T fovy, T aspect, T near, T far, bool bTransposed);
    // Each angle from the view axis toward its side, positive when the frustum contains the axis.
    Mat4& SetAsymmetricPerspective(T up, T down, T left, T right, T near, T far, bool bTransposed);

private:
    // Element r of a row starting at flat index i, times the column (x, y, z, w).
    T Row(int i, T x, T y, T z, T w) const
    {
        return O::Add(O::Add(O::Add(O::Mul(m[i], x), O::Mul(m[i + 1], y)), O::Mul(m[i + 2], z)),
                      O::Mul(m[i + 3], w));
    }
    // Element (r, c) of a * b for the row r starting at a.
    static T Dot(const T* a, const T* b, int c)
    {
        return O::Add(O::Add(O::Add(O::Mul(a[0], b[c]), O::Mul(a[1], b[4 + c])), O::Mul(a[2], b[8 + c])),
                      O::Mul(a[3], b[12 + c]));
    }
    // r = a * b, written out element by element. The result is formed in a local first: r may then
    // be a or b, and the compiler need not reload a and b after every store, which lets it keep
    // four columns in one vector register.
    static void Product(const T* a, const T* b, T* r)
    {
        const T o[16] = {Dot(a, b, 0),      Dot(a, b, 1),      Dot(a, b, 2),      Dot(a, b, 3),
                         Dot(a + 4, b, 0),  Dot(a + 4, b, 1),  Dot(a + 4, b, 2),  Dot(a + 4, b, 3),
                         Dot(a + 8, b, 0),  Dot(a + 8, b, 1),  Dot(a + 8, b, 2),  Dot(a + 8, b, 3),
                         Dot(a + 12, b, 0), Dot(a + 12, b, 1), Dot(a + 12, b, 2), Dot(a + 12, b, 3)};
        for (int i = 0; i < 16; ++i)
            r[i] = o[i];
    }
    // this = x * this (bTransposed) or this * x.
    Mat4& Compose(const Mat4& x, bool bTransposed)
    {
        const Mat4 a(*this);
        Product(bTransposed ? x.m : a.m, bTransposed ? a.m : x.m, m);
        return *this;
    }
    // The matrix just written in the default layout, transposed when bTransposed asks for it.
    Mat4& InLayout(bool bTransposed)
    {
        if (bTransposed)
            Transpose();
        return *this;
    }
    // Writes the frustum matrix, transposed on request.
    Mat4& SetFrustum(T p00, T p02, T p11, T p12, T p22, T p23, bool bTransposed);
};

extern template class Mat4<int>;
extern template class Mat4<float>;
extern template class Mat4<double>;

} // namespace pz
