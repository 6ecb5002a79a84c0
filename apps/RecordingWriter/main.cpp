// qorvane-recording-writer <list> <records folder>: writes the recording a text list of records
// describes (the statements are in RecordingWriter.h) and prints the path of the finished file.
#include <RecordingWriter/RecordingWriter.h>

#include <Platform/Utils/Platform.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorvane-recording-writer <list> <records folder>\n");
        return 2;
    }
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
    pz::Platform::Uninitialize(false);
    if (!result.m_ok) {
        std::fprintf(stderr, "qorvane-recording-writer: %s: %s\n", argv[1], result.m_error.c_str());
        return 1;
    }
    if (result.m_path.empty()) {
        std::fprintf(stderr, "qorvane-recording-writer: the recording did not meet the save conditions\n");
        return 1;
    }
    std::printf("%s\n", result.m_path.c_str());
    return 0;
}
