// qorvane-map-writer <description.json> <root folder>: writes the map tree that the JSON
// description gives (the world map file under the root, and the region map files of its
// "routing" block).
#include <MapWriter/RoutingMapWriter.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qorvane-map-writer <description.json> <root folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-map-writer: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    mapwriter::TRoutingTree tree;
    if (!mapwriter::WriteRoutingTree(json, argv[2], tree, error)) {
        std::fprintf(stderr, "qorvane-map-writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
