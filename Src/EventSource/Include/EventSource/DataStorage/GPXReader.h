#pragma once
// A GPX track (extension "gpx") played back at a steady pace: the track points, then the
// waypoints, are one sequence of points, and along the straight segment between consecutive
// points a record is placed every 5 m, one second apart. The file's own times are not replayed:
// only the first point's time starts the clock.
#include <EventSource/DataStorage/PositionFileReader.h>

namespace esm {
namespace datastorage {

class GPXReader : public PositionFileReader {
public:
    // Records one second apart whose duration in milliseconds still fits the metadata's 32 bits;
    // resampling stops there.
    static constexpr uint64 kMaxRecords = 2147483;
    static constexpr double kStepMetres = 5.0;

    // False for another extension, a file that does not open and one that yields no record. A
    // document rejected part-way keeps the records made before (the decoder's error is logged).
    bool Init(const pz::StringW& path) override;
};

} // namespace datastorage
} // namespace esm
