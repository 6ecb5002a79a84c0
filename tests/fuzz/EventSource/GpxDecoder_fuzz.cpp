// Outside bytes through the GPX reader with every flag set: points, route points, tracks and the
// waypoint list.
#include "EventSource/GeoDecoderFuzz.h"

#include <EventSource/GeoParser/GpxDecoder.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qorfuzz::DecodeAllFlags<geoparser::GpxDecoder>(data, size, true, true);
}
