// qorvane-recording-writer <list> <records folder>: writes the recording a text list of records
// describes (the statements are in RecordingWriter.h and the usage text) and prints the path of
// the finished file.
#include <RecordingWriter/RecordingWriter.h>

#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Shown when the argument count is wrong. The statements themselves are interpreted by
// WriteRecording(), so a change to the list's grammar there has to be repeated in this text.
const char kUsage[] =
    "usage: qorvane-recording-writer <list> <records folder>\n"
    "A list holds one statement a line ('#' starts a comment; times in ms, positions in degrees):\n"
    "  name N | type KIND DESCRIPTION | min-duration MS | keep-images\n"
    "  as-listed                    each record in a batch of its own: the file keeps the list's order\n"
    "  position T LAT LON | fix T LAT LON ALT COURSE SPEED HACC VACC SACC CACC QUALITY\n"
    "  track T0 T1 STEP LAT LON DLAT DLON | acceleration T X Y Z | accelerations T0 T1 STEP\n"
    "  rotation T X Y Z | battery T LEVEL | userdata T ID TEXT\n"
    "  camera T WIDTH HEIGHT [FIELD VALUE]...  fields: exposure iso hfov vfov rate focal-h focal-v\n"
    "                               focal-min sensor-w sensor-h min-exposure max-exposure min-iso\n"
    "                               max-iso exposure-offset\n"
    "  raw-record HEX               bytes among the records, where the statement stands\n"
    "  soundmark | usermeta KEY TEXT | usermeta-hex KEY HEX\n"
    "Then, on the finished file:\n"
    "  entry-set KEY VALUE | entry-append KEY VALUE | entry-remove KEY | prefix N BYTE\n"
    "  VALUE: int N | real X | bool 0|1 | text T | pair X Y | pair-kind X Y | triple X Y Z\n"
    "         | blob HEX | mark OFFSET LON LAT\n"
    "         | ints N... | texts T... | pairs X Y... | none | list VALUE | VALUE ...\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The list is read before the platform starts, so an unreadable path can return at once with
    // nothing to shut down.
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-recording-writer: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "qorvane-recording-writer: the platform did not start\n");
        return 1;
    }
    const recordingwriter::Result result = recordingwriter::WriteRecording(list, argv[2]);
    // Stopped before the result is looked at, so that this one call covers success and both
    // failures below. m_error and m_path are read afterwards, so they must not depend on memory
    // that goes away with the platform.
    pz::Platform::Uninitialize(false);
    if (!result.m_ok) {
        std::fprintf(stderr, "qorvane-recording-writer: %s: %s\n", argv[1], result.m_error.c_str());
        return 1;
    }
    // A run can be m_ok and still have no file: the list was accepted, but the recording was not
    // kept. It counts as a failure here, so exit code 0 always comes with a path on standard
    // output.
    if (result.m_path.empty()) {
        std::fprintf(stderr, "qorvane-recording-writer: the recording did not meet the save conditions\n");
        return 1;
    }
    // The path is the only thing this function itself prints to standard output; its messages go
    // to stderr, so a script can take the path from there.
    std::printf("%s\n", result.m_path.c_str());
    return 0;
}
