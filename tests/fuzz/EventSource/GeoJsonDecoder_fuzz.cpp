// Outside bytes through the GeoJSON reader with every flag set: points and the one list only.
#include "EventSource/GeoDecoderFuzz.h"

#include <EventSource/GeoParser/GeoJsonDecoder.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qorfuzz::DecodeAllFlags<geoparser::GeoJsonDecoder>(data, size, false, false);
}
