// qorvane-mapscheme-writer write <description.json> <map scheme file>: writes the map scheme
//                                                 resource file that the JSON description gives;
// qorvane-mapscheme-writer dump <map scheme file> <description.json>: the description of a file;
// qorvane-mapscheme-writer generate <description.json>: a description of the built-in file's shape.
#include <MapSchemeWriter/MapSchemeWriter.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps the bytes as they are, since JSON and map scheme files both pass through here.
// An empty file still gives true with an empty out, which leaves rejecting it to the conversion.
bool Load(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool Save(const char* path, const std::string& bytes)
{
    // The open needs no check of its own: if it fails, the stream is in a fail state, write() does
    // nothing and the result is false.
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())));
}

int Usage()
{
    std::fprintf(stderr, "usage: qorvane-mapscheme-writer write <description.json> <map scheme file>\n"
                         "       qorvane-mapscheme-writer dump <map scheme file> <description.json>\n"
                         "       qorvane-mapscheme-writer generate <description.json>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // argv[1] is read only when at least two arguments follow the program name; otherwise the
    // empty mode matches none of the three.
    const char* mode = argc >= 3 ? argv[1] : "";
    // Each mode is tied to its exact argument count: write with a single path has argc 3, sets no
    // flag and ends in Usage().
    const bool generate = std::strcmp(mode, "generate") == 0 && argc == 3;
    const bool write = std::strcmp(mode, "write") == 0 && argc == 4;
    const bool dump = std::strcmp(mode, "dump") == 0 && argc == 4;
    if (!generate && !write && !dump)
        return Usage();
    std::string in, out, error;
    if (generate) {
        out = mapschemewriter::MapSchemeToJson(mapschemewriter::GenerateBuiltInShape());
    } else {
        if (!Load(argv[2], in)) {
            std::fprintf(stderr, "qorvane-mapscheme-writer: cannot read %s\n", argv[2]);
            return 1;
        }
        mapschemewriter::TMapScheme scheme;
        bool ok = false;
        if (write) {
            ok = mapschemewriter::MapSchemeFromJson(in, scheme, error);
            if (ok)
                out = mapschemewriter::WriteMapScheme(scheme);
        } else {
            ok = mapschemewriter::DumpMapScheme(in, out, error);
        }
        if (!ok) {
            std::fprintf(stderr, "qorvane-mapscheme-writer: %s\n", error.c_str());
            return 1;
        }
    }
    // generate takes no input, so its output path stands one place earlier. The conversion has
    // succeeded by now, so a bad input leaves an existing target untouched, which Save() would
    // empty on opening.
    const char* target = generate ? argv[2] : argv[3];
    if (!Save(target, out)) {
        std::fprintf(stderr, "qorvane-mapscheme-writer: cannot write %s\n", target);
        return 1;
    }
    return 0;
}
