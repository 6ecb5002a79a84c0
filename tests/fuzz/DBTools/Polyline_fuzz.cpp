// The Encoded Polyline decoder of an outside route's geometry on arbitrary bytes (the text ends at
// the first zero byte, as a string holds it). Decoding ends without reading past the text, adds
// at most one point per two characters behind a point already held, and the value decoder moves
// its position on by at least one character and never beyond the text's end.
#include <DBTools/DBTools.h>

#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <string>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the text, so that the sanitizers see any read past it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    pz::StringA text(bytes.c_str(), uint32(strnlen(bytes.c_str(), size)));
    const unsigned long length = text.GetLength();

    pz::vector<pz::Vec2<int>> points;
    const pz::Vec2<int> held(7, -7);
    points.push_back(held);
    CDBTools::ExternalRoute::DecodePolyline(text, points);
    Check(points.size() >= 1 && points[0] == held);
    Check(points.size() - 1 <= length / 2);

    unsigned long position = 0;
    while (position < length) {
        const unsigned long before = position;
        const double value = CDBTools::ExternalRoute::DecodeCoordinate(text, position);
        Check(position > before && position <= length);
        Check(value >= -21475.0 && value <= 21475.0);
    }
    return 0;
}
