// qorvane-scene-resource-writer tree <root>:               the schema and the sample description
//                                                          below root, where an installation keeps them;
// qorvane-scene-resource-writer schema <file>:             the schema alone;
// qorvane-scene-resource-writer generate <scenes> <objects> <file>: a description of that many
//                                                          scenes of that many objects.
#include <SceneResourceWriter/SceneResourceWriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

bool Save(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    return bool(out.write(text.data(), std::streamsize(text.size())));
}

// A count from 0 to 100000 and nothing else.
bool Count(const char* text, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < 0 || v > 100000)
        return false;
    out = int(v);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: qorvane-scene-resource-writer tree <root>\n"
                         "       qorvane-scene-resource-writer schema <file>\n"
                         "       qorvane-scene-resource-writer generate <scenes> <objects> <file>\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace sceneresourcewriter;
    if (argc == 3 && std::strcmp(argv[1], "tree") == 0) {
        if (!WriteDataTree(argv[2])) {
            std::fprintf(stderr, "qorvane-scene-resource-writer: cannot write below %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::string text;
    const char* target = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "schema") == 0) {
        text = SceneSchema();
        target = argv[2];
    } else if (argc == 5 && std::strcmp(argv[1], "generate") == 0) {
        int scenes = 0, objects = 0;
        if (!Count(argv[2], scenes) || !Count(argv[3], objects)) {
            std::fprintf(stderr, "qorvane-scene-resource-writer: counts are whole numbers from 0 to 100000\n");
            return 2;
        }
        text = WriteDescription(GenerateDescription(scenes, objects));
        target = argv[4];
    } else {
        return Usage();
    }
    if (!Save(target, text)) {
        std::fprintf(stderr, "qorvane-scene-resource-writer: cannot write %s\n", target);
        return 1;
    }
    return 0;
}
