// qorvane-resource-writer translations <description.json> <Translations.proto>: writes the
// translations resource that the JSON description gives.
#include <ResourceWriter/TranslationsWriter.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "translations") != 0) {
        std::fprintf(stderr, "usage: qorvane-resource-writer translations <description.json> <Translations.proto>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-resource-writer: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    resourcewriter::TTranslations resource;
    std::string error;
    if (!resourcewriter::TranslationsFromJson(json, resource, error)) {
        std::fprintf(stderr, "qorvane-resource-writer: %s\n", error.c_str());
        return 1;
    }
    const std::string bytes = resourcewriter::WriteTranslations(resource);
    std::ofstream out(argv[3], std::ios::binary);
    if (!out.write(bytes.data(), std::streamsize(bytes.size()))) {
        std::fprintf(stderr, "qorvane-resource-writer: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
