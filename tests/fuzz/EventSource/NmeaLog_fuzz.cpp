// Outside bytes as an NMEA log, played back through the NmeaReader.
#include "EventSource/PositionLogFuzz.h"

#include <EventSource/DataStorage/NmeaReader.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qorfuzz::PlayPositionLog<esm::datastorage::NmeaReader>(data, size, "fuzz.nmea");
}
