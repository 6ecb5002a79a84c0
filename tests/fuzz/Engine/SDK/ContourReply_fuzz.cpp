// The contour reply from outside bytes: the first byte seeds the chunk sizes, the rest is the
// reply as the transfer thread hands it over. Decoding must end on any input; a reply decoded in
// chunks must end as it ends whole, a whole one with the same contour, whose part ends never
// pass its points and end on the last one.
#include <Engine/SDK/ContourDecoder.h>
#include <Engine/Searching/LocationContourReader.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Result {
    bool ok = true;
    bool inside = false;
    TAlgErrors error = 0;
    pz::vector<unsigned int> parts;
    pz::vector<pz::Vec2<int>> points;
};

Result Read(const uint8_t* data, size_t size, uint32_t seed)
{
    Result out;
    CLocationContourReader reader;
    for (size_t at = 0; at < size && out.ok;) {
        size_t n = size - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            n = std::min<size_t>(n, 1 + (seed >> 16) % 16);
        }
        out.ok = reader.Load(data + at, static_cast<unsigned int>(n));
        at += n;
    }
    out.error = reader.GetError();
    out.inside = reader.IsInsideReply();
    reader.FillResultedContourParts(out.parts);
    reader.FillResultedContourPoints(out.points);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 65536)
        return 0;
    const Result whole = Read(data + 1, size - 1, 0);
    const Result chunked = Read(data + 1, size - 1, data[0] | 1u);
    Check(whole.ok == chunked.ok);
    if (!whole.ok)
        return 0;
    Check(whole.inside == chunked.inside);
    // A reply cut inside its record is not handed over.
    if (whole.inside)
        return 0;
    Check(whole.error == chunked.error);
    Check(std::equal(whole.parts.begin(), whole.parts.end(), chunked.parts.begin(), chunked.parts.end()) &&
          whole.points.size() == chunked.points.size());
    unsigned int previous = 0;
    for (const unsigned int end : whole.parts) {
        Check(end >= previous && end <= whole.points.size());
        previous = end;
    }
    // The ends cover every point, so a later reply's parts continue from them.
    Check(whole.parts.empty() ? whole.points.empty() : whole.parts.back() == whole.points.size());
    return 0;
}
