// qorvane-style-writer write <description.json> <style file>: writes the map style file that the
//                                                             JSON description gives;
// qorvane-style-writer dump <style file> <description.json>:  the description of a style file;
// qorvane-style-writer generate <layers> <description.json>:  a description using the whole schema.
#include <StyleWriter/StyleWriter.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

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
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(bytes.data(), std::streamsize(bytes.size())));
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc == 4 ? argv[1] : "";
    if (std::strcmp(mode, "write") != 0 && std::strcmp(mode, "dump") != 0 && std::strcmp(mode, "generate") != 0) {
        std::fprintf(stderr, "usage: qorvane-style-writer write <description.json> <style file>\n"
                             "       qorvane-style-writer dump <style file> <description.json>\n"
                             "       qorvane-style-writer generate <layers> <description.json>\n");
        return 2;
    }
    std::string in, out, error;
    if (std::strcmp(mode, "generate") == 0) {
        int layers = 0;
        if (!stylewriter::ParseLayerCount(argv[2], layers)) {
            std::fprintf(stderr, "qorvane-style-writer: %s is no layer count\n", argv[2]);
            return 2;
        }
        out = stylewriter::GenerateStyleDescription(layers);
    } else {
        if (!Load(argv[2], in)) {
            std::fprintf(stderr, "qorvane-style-writer: cannot read %s\n", argv[2]);
            return 1;
        }
        const bool ok = std::strcmp(mode, "write") == 0 ? stylewriter::WriteStyle(in, out, error)
                                                         : stylewriter::DumpStyle(in, out, error);
        if (!ok) {
            std::fprintf(stderr, "qorvane-style-writer: %s\n", error.c_str());
            return 1;
        }
    }
    if (!Save(argv[3], out)) {
        std::fprintf(stderr, "qorvane-style-writer: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
