// Outside bytes as a binary GNSS log, played back through the GNSSReader.
#include "EventSource/PositionLogFuzz.h"

#include <EventSource/DataStorage/GNSSReader.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return qorfuzz::PlayPositionLog<esm::datastorage::GNSSReader>(data, size, "fuzz.gnss");
}
