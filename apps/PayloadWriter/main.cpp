// qorvane-payload-writer <description.json> <output file>: writes the online payload that the JSON
// description gives.
#include <PayloadWriter/PayloadDescription.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorvane-payload-writer <description.json> <output file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-payload-writer: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses round the first iterator keep this line from being parsed as a
    // function declaration.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bytes, error;
    if (!payloadwriter::WritePayload(json, bytes, error)) {
        std::fprintf(stderr, "qorvane-payload-writer: %s\n", error.c_str());
        return 1;
    }
    // Opened only after WritePayload() has succeeded, because opening empties an existing file; a
    // bad description leaves the earlier payload in place. A failed open also shows in the write
    // check below.
    std::ofstream out(argv[2], std::ios::binary);
    if (!out.write(bytes.data(), std::streamsize(bytes.size()))) {
        std::fprintf(stderr, "qorvane-payload-writer: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
