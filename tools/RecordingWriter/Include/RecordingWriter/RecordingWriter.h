#pragma once
// Recording files from a text list, one statement a line ('#' starts a comment, blank lines are
// skipped; times are acquisition milliseconds, positions degrees):
//
//   name N                          base name of the recording (default "recording")
//   type KIND DESCRIPTION           a kind the recording is made for; repeatable, in order
//   min-duration MS                 shortest recording kept (default 30000)
//   keep-images                     camera frames keep their picture
//   as-listed                       every record is written in a batch of its own, so the file
//                                   holds them in the list's order (the writer otherwise sorts
//                                   each batch by time)
//   position T LAT LON
//   fix T LAT LON ALT COURSE SPEED HACC VACC SACC CACC QUALITY
//                                   a position with every value given (QUALITY the fix quality)
//   track T0 T1 STEP LAT LON DLAT DLON
//                                   positions from T0 up to T1 every STEP ms, moving by DLAT,
//                                   DLON per step
//   acceleration T X Y Z
//   accelerations T0 T1 STEP        20 Hz and the like: a sine on x, cosine on y, 1 g on z
//   rotation T X Y Z                a device rotation rate
//   battery T LEVEL                 a battery record
//   camera T WIDTH HEIGHT [FIELD VALUE]...
//                                   a 4 x 2 picture, the frame size in its configuration; the
//                                   fields: exposure, iso, hfov, vfov, rate, focal-h, focal-v,
//                                   focal-min, sensor-w, sensor-h, min-exposure, max-exposure,
//                                   min-iso, max-iso, exposure-offset
//   userdata T ID TEXT
//   given [N]                       the caller's next N records (all that are left without N);
//                                   only through WriteRecording's record source
//   raw-record HEX                  bytes put in the records as they are (blanks skipped): after
//                                   the records listed before it, before those listed after it;
//                                   the index and user data offsets keep naming their records
//   soundmark                       a sound mark at the last position
//   usermeta KEY TEXT               one user metadata entry
//   usermeta-hex KEY HEX            one user metadata entry of any bytes
//
// The records are handed to the writer in the list's order, on a clock that follows their times
// (a batch about each second of them), and the recording is finished at the end. Damaged files
// for the readers' tests are then made from the finished one, in the list's order:
//
//   entry-set KEY VALUE             the first entry of KEY gets the value (added at the end when
//                                   there is none); VALUE is one of: int N, real X, bool 0|1,
//                                   text T, pair X Y (two doubles, as the writer stores positions),
//                                   pair-kind X Y (two doubles of the platform's pair kind),
//                                   triple X Y Z, blob HEX, mark OFFSET LON LAT (a sound mark's 24
//                                   bytes), ints N..., texts T..., pairs X Y ..., none (an empty
//                                   list), list VALUE | VALUE ... (a list of any values)
//   entry-append KEY VALUE          one more entry of KEY at the end
//   entry-remove KEY                every entry of KEY goes
//   prefix N BYTE                   N bytes of the hex BYTE in front, as a video would be
//
// The metadata length and the trailer are written for the result; offsets into the records keep.
#include <EventSource/DataTypes/IData.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace recordingwriter {

struct Result {
    bool m_ok = false;
    std::string m_error; // the line and what is wrong with it
    std::string m_path;  // the finished file; empty when the save conditions deleted it
    // Where each record of the finished file starts, from the start of its records (as the index
    // counts), in the file's order; raw bytes are not records.
    std::vector<uint64_t> m_offsets;
};

// The records of "given" statements: the next one on each call, empty when there is none.
using TRecordSource = std::function<pz::shared_ptr<esm::datatypes::IData>()>;

// Writes the recording of list into the records folder (made when missing).
Result WriteRecording(const std::string& list, const std::string& folder, const TRecordSource& given = TRecordSource());

// Applies the damage statements of list (entry-set, entry-append, entry-remove, prefix) to the
// finished file at path, in place; the line and what is wrong, or empty when done.
std::string ReshapeRecording(const std::string& path, const std::string& list);

} // namespace recordingwriter
