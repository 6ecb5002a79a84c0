// qorvane-resource-writer translations <description.json> <Translations.proto>: writes the
// translations resource that the JSON description gives.
// qorvane-resource-writer countries <Countries.proto> <image>...: writes the countries resource of
// the installed ISO 3166 list with those images as flags and shields.
// qorvane-resource-writer traffic <description.json | shipped> <Traffic.proto>: writes the
// traffic-and-routing parameters resource that the JSON description gives, or the shipped one.
// qorvane-resource-writer weather <Weather.proto> <image.cvg>...: writes the weather resource of
// the shipped parameters with English texts, a few conditions and those images as their icons.
#include <ResourceWriter/CountriesWriter.h>
#include <ResourceWriter/TrafficWriter.h>
#include <ResourceWriter/TranslationsWriter.h>
#include <ResourceWriter/WeatherWriter.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reports its own failure, so callers only turn the result into an exit code and must not print a
// second message. A path that cannot be opened is caught by the same check, as write() fails on a
// stream that did not open.
bool WriteFile(const char* path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    if (!out.write(bytes.data(), std::streamsize(bytes.size()))) {
        std::fprintf(stderr, "qorvane-resource-writer: cannot write %s\n", path);
        return false;
    }
    return true;
}

// The output path comes before the inputs here: argv[2] is the resource and the images start at
// argv[3]. They are loaded in argument order, and one unreadable image ends the run before the
// output is opened, so an existing resource survives.
int WriteCountriesFile(int argc, char** argv)
{
    std::vector<std::string> images;
    for (int k = 3; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qorvane-resource-writer: cannot read %s\n", argv[k]);
            return 1;
        }
        images.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    resourcewriter::TCountries resource;
    std::string error;
    // The two code pairs are fixed here and cannot be set from the command line; only the images
    // vary between runs.
    if (!resourcewriter::CountriesFromIsoCodes(images, {{"deu", "de"}, {"fra", "fr"}}, resource, error)) {
        std::fprintf(stderr, "qorvane-resource-writer: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(argv[2], resourcewriter::WriteCountries(resource)) ? 0 : 1;
}

int WriteTrafficFile(const char* description, const char* path)
{
    // The word is compared before any file is tried, so a description that is really named shipped
    // has to be given with a folder, as in ./shipped.
    if (std::strcmp(description, "shipped") == 0)
        return WriteFile(path, resourcewriter::WriteShippedTraffic()) ? 0 : 1;
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-resource-writer: cannot read %s\n", description);
        return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bytes, error;
    // The output is opened only once the whole description has been converted, so an error in the
    // JSON does not empty an existing file.
    if (!resourcewriter::TrafficFromJson(json, bytes, error)) {
        std::fprintf(stderr, "qorvane-resource-writer: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(path, bytes) ? 0 : 1;
}

// Same argument layout as the countries command. The position of an icon in the list is its
// position on the command line: argv[3] becomes icons[0], argv[4] becomes icons[1].
int WriteWeatherFile(int argc, char** argv)
{
    std::vector<std::string> icons;
    for (int k = 3; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qorvane-resource-writer: cannot read %s\n", argv[k]);
            return 1;
        }
        icons.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return WriteFile(argv[2], resourcewriter::WriteWeather(resourcewriter::EnglishWeather(icons))) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The commands that take a list of images come first, because their argument count is open.
    // With two images argc is 5, which the exact test for translations below would turn into the
    // usage text. At least one image is required.
    if (argc >= 4 && std::strcmp(argv[1], "countries") == 0)
        return WriteCountriesFile(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "weather") == 0)
        return WriteWeatherFile(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "traffic") == 0)
        return WriteTrafficFile(argv[2], argv[3]);
    // What is left must be translations with exactly two paths. The count is tested first, so
    // argv[1] is not read when the program is run without arguments. A known command with too few
    // arguments also ends here.
    if (argc != 4 || std::strcmp(argv[1], "translations") != 0) {
        std::fprintf(stderr, "usage: qorvane-resource-writer translations <description.json> <Translations.proto>\n"
                             "       qorvane-resource-writer countries <Countries.proto> <image>...\n"
                             "       qorvane-resource-writer traffic <description.json | shipped> <Traffic.proto>\n"
                             "       qorvane-resource-writer weather <Weather.proto> <image.cvg>...\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "qorvane-resource-writer: cannot read %s\n", argv[2]);
        return 1;
    }
    // The doubled parentheses make this a variable; without them it would declare a function named
    // json.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    resourcewriter::TTranslations resource;
    std::string error;
    if (!resourcewriter::TranslationsFromJson(json, resource, error)) {
        std::fprintf(stderr, "qorvane-resource-writer: %s\n", error.c_str());
        return 1;
    }
    return WriteFile(argv[3], resourcewriter::WriteTranslations(resource)) ? 0 : 1;
}
