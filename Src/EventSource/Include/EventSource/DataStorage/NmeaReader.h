#pragma once
// An NMEA 0183 log (extension "nmea") played back: the file is read whole, its lines grouped into
// entries that each begin with a line of the kind the file's first usable sentence has, and every
// entry with a GGA and an RMC line becomes one position record.
#include <EventSource/DataStorage/PositionFileReader.h>

namespace esm {
namespace datastorage {

class NmeaReader : public PositionFileReader {
public:
    // False for another extension, a file that cannot be read, one without a usable sentence (or
    // whose only one ends the file without a line end) and one that yields no record. Numbers are
    // read in the "C" locale of the calling thread; the process locale is left alone.
    bool Init(const pz::StringW& path) override;
};

} // namespace datastorage
} // namespace esm
