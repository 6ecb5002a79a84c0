#pragma once
// What the sensor records share in their fields: the comparison rule of floating-point fields,
// and runs of doubles under consecutive field numbers.
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Serialization/StructEncoder.h>
#include <cmath>

namespace esm {
namespace datatypes {

// The single-precision 1e-5, widened to double.
constexpr double kRecordTolerance = 9.999999747378752e-06;

// Within tolerance unless the difference compares greater, so a NaN on either side passes.
inline bool NearlyEqual(double a, double b, double tolerance = kRecordTolerance)
{
    return !(std::fabs(a - b) > tolerance);
}
template <unsigned N> bool NearlyEqual(const double (&a)[N], const double (&b)[N])
{
    for (unsigned i = 0; i < N; ++i)
        if (!NearlyEqual(a[i], b[i]))
            return false;
    return true;
}

// values[i] as field first + i; the result of the last write.
template <unsigned N> bool EncodeDoubles(pz::StructEncoder& encoder, uint32 first, const double (&values)[N])
{
    bool written = true;
    for (unsigned i = 0; i < N; ++i)
        written = encoder.encode(first + i, values[i]);
    return written;
}
template <unsigned N> void MapDoubles(pz::StructDecoder& decoder, uint32 first, double (&values)[N])
{
    for (unsigned i = 0; i < N; ++i)
        decoder.add(first + i, values[i]);
}

} // namespace datatypes
} // namespace esm
