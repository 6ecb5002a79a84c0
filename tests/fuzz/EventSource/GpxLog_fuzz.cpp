// Outside bytes as a GPX track, played back through the GPXReader.
#include "EventSource/PositionLogFuzz.h"

#include <EventSource/DataStorage/GPXReader.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qorfuzz::PlayPositionLog<esm::datastorage::GPXReader>(data, size, "fuzz.gpx");
}
