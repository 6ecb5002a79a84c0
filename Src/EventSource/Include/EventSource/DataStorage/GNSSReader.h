#pragma once
// A binary GNSS log played back: tagged records, of which tag 3 is a 65-byte position record of
// big-endian signed fields; bytes of other records are crossed one by one.
//
//   0 tag 3 | 1 unused | 5 time s (+315957600) | 9 fix flag | 13 lat 1e-10 deg | 21 lon 1e-10 deg
//   | 29 alt mm | 33 speed mm/s | 37 course 0.1 deg | 41 v.acc mm | 45 h.acc mm | 49 unused (16)
#include <EventSource/DataStorage/PositionFileReader.h>

namespace esm {
namespace datastorage {

class GNSSReader : public PositionFileReader {
public:
    static constexpr unsigned kRecordSize = 65;
    static constexpr uint8 kPositionTag = 3;
    // Seconds from 1970 to the log's epoch (no leap seconds).
    static constexpr int64 kEpochOffsetSeconds = 315957600;

    // Any extension; true whenever the file opens. The metadata is filled from three records on.
    bool Init(const pz::StringW& path) override;
};

} // namespace datastorage
} // namespace esm
