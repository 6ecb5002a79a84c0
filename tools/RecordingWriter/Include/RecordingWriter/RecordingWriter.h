#pragma once
// Recording files from a text list, one statement a line ('#' starts a comment, blank lines are
// skipped; times are acquisition milliseconds, positions degrees):
//
//   name N                          base name of the recording (default "recording")
//   type KIND DESCRIPTION           a kind the recording is made for; repeatable, in order
//   min-duration MS                 shortest recording kept (default 30000)
//   keep-images                     camera frames keep their picture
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
//   camera T WIDTH HEIGHT           a 4 x 2 picture, the frame size in its configuration
//   userdata T ID TEXT
//   soundmark                       a sound mark at the last position
//   usermeta KEY TEXT               one user metadata entry
//
// The records are handed to the writer in the list's order, on a clock that follows their times
// (a batch about each second of them), and the recording is finished at the end. Damaged files
// for the readers' tests are then made from the finished one, in the list's order:
//
//   entry-set KEY VALUE             the first entry of KEY gets the value (added at the end when
//                                   there is none); VALUE is one of: int N, real X, bool 0|1,
//                                   text T, pair X Y, ints N..., texts T..., pairs X Y ..., none
//                                   (an empty list)
//   entry-append KEY VALUE          one more entry of KEY at the end
//   entry-remove KEY                every entry of KEY goes
//   raw-record HEX                  bytes appended to the records as they are (blanks skipped)
//   prefix N BYTE                   N bytes of the hex BYTE in front, as a video would be
//
// The metadata length and the trailer are written for the result; offsets into the records keep.
#include <string>

namespace recordingwriter {

struct Result {
    bool m_ok = false;
    std::string m_error; // the line and what is wrong with it
    std::string m_path;  // the finished file; empty when the save conditions deleted it
};

// Writes the recording of list into the records folder (made when missing).
Result WriteRecording(const std::string& list, const std::string& folder);

} // namespace recordingwriter
