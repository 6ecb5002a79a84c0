#pragma once
// Self-contained single-precision elementary functions after the Cephes library's float routines
// (no C maths library behind them), their `_c_ps` entries and the array kernels built on those.
//
// Results the routines define for awkward input (tested):
// - NaN in gives NaN out for sin, cos, sincos, log, atan, atan2, powif (n != 0) and powf (y != 0);
//   floorf, frexpf (*e = 0) and ldexpf give a NaN back unchanged, ldexpf an infinity too.
// - Overflow gives the largest float 3.4028235e38 with the sign of the true result (ldexpf of a
//   negative x, powif of an odd power of a negative x), never an infinity; underflow gives 0.
// - Subnormal arguments of logf and powf are scaled into the normal range first, so logf(1e-40)
//   is -92.1034; frexpf itself still answers 0 and *e = 0 for them.
namespace pz {

// Sine and cosine of radians; 0 beyond |x| > 16777215. Beyond |x| > 8192 the reduction is a
// single product and the absolute error grows to about 2.2e-8 * |x|.
float cephes_sinf(float x);
float cephes_cosf(float x);
// Both from one reduction.
void cephes_sincosf(float x, float& s, float& c);

// Largest integral value not above x; -0 and zero give +0, infinities come back unchanged.
float cephes_floorf(float x);
// Mantissa in [0.5, 1) with the sign of x, exponent in *e. Zero and subnormals give 0 and *e = 0;
// an infinity gives +-0.5 and *e = 129 (it counts as 2^128).
float cephes_frexpf(float x, int* e);
// x * 2^n; results below the normal range give 0.
float cephes_ldexpf(float x, int n);

// Natural logarithm; -103.27893 for x <= 0, 88.72284 for +infinity.
float cephes_logf(float x);
// x^n by squaring; powif(0, n < 0) is 3.4028235e38, powif(x, 0) is 1.
float cephes_powif(float x, int n);
// x^y. A negative x with a non-integral y gives 0; 0^y is 0 for y > 0, 1 for y = 0 and the largest
// float for y < 0; an infinite x counts as overflow (the largest float for y > 0, 0 for y < 0), an
// infinite y as an exponent beyond every limit (1 for |x| = 1).
float cephes_powf(float x, float y);

// Arc tangent in (-pi/2, pi/2).
float cephes_atanf(float x);
// The direction of (x, y), y first, in [-pi, pi]; (0, 0) gives 0, y = 0 with x < 0 gives pi, both
// infinite give NaN.
float cephes_atan2f(float y, float x);

// The entries the array kernels call: the same results as cephes_sinf, cephes_cosf,
// cephes_sincosf, cephes_logf, cephes_powf and cephes_atan2f.
float sin_c_ps(float x);
float cos_c_ps(float x);
void sincos_c_ps(float x, float& s, float& c);
float log_c_ps(float x);
float pow_c_ps(float x, float y);
float atan2_c_ps(float y, float x);

} // namespace pz

// Array kernels: element i of the output(s) from element i of the input(s), for i = 0 to count - 1
// in order; count 0 writes nothing. An output may be the same array as an input.
extern "C" {
void vsinf_c(const float* in, float* out, unsigned count);
void vcosf_c(const float* in, float* out, unsigned count);
void vlogf_c(const float* in, float* out, unsigned count);
void vsincosf_c(const float* in, float* sines, float* cosines, unsigned count);
// out[i] = pow_c_ps(base[i], exponent[i]).
void vpowf_c(const float* base, const float* exponent, float* out, unsigned count);
// out[i] = atan2_c_ps(y[i], x[i]): the x array comes first.
void vatan2f_c(const float* x, const float* y, float* out, unsigned count);
}
