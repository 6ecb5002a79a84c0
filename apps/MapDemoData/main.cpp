// qorvane-map-demo-data: writes the map example's data at build time with the project's writers.
//
//   qorvane-map-demo-data --shapes <base> --iso-codes <iso_3166-1.json> --town <town.json>
//                         --fonts <folder> --resources <folder> --town-data <folder>
//                         [--qrc <file> --qrc-template <file>] [--generic-icons <folder>]
//
// --resources receives the resource bundle (Data/Res: the world map with the land and country
// outlines of the shapefile <base>, the countries (coded by the ISO list), fonts, map scheme, icons and strings;
// Data/SceneRes: the style and the scene files); --town-data the town's region map (Data/Maps),
// from the routing map description town.json with the town's coast and border added as areas.
// --qrc writes a resource file that holds the template's resources (the qmldir, version.txt) and
// every bundle file under "/__QORVANE_DATA__", sorted. --generic-icons receives the images of the
// built-in icon database's generic icons and their list for qorvane-icondb-writer, which the
// build then writes into the bundle's Data/Res/Icon.db. Same inputs, same bytes.
#include "DemoResources.h"
#include "DemoStyle.h"
#include "GenericIcons.h"
#include "MapDescription.h"
#include "WorldAreas.h"

#include <DataTreeWriter/DataTreeWriter.h>
#include <Platform/Utils/Platform.h>
#include <MapWriter/RoutingMapWriter.h>
#include <ShapeReader/ShapeReader.h>
#include <StyleWriter/StyleWriter.h>

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const std::string& bytes, std::string& error)
{
    return datatreewriter::WriteTreeFile(path.string(), bytes.data(), bytes.size(), error);
}

std::string ReadAll(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;")
                                                          : c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
}

// The resource file: the template's resources (its files made absolute against its folder), and
// every regular file below root, by its path under root and sorted, added to the prefix
// "/__QORVANE_DATA__".
bool WriteQrc(const fs::path& qrc, const fs::path& root, const fs::path& templ, std::string& error)
{
    bool read = false;
    const std::string source = ReadAll(templ.string(), read);
    if (!read) {
        error = "cannot read " + templ.string();
        return false;
    }
    // (prefix, [(alias, path)]) in the template's order.
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> groups;
    QXmlStreamReader xml(QByteArray::fromStdString(source));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("qresource")) {
            groups.emplace_back(xml.attributes().value(QLatin1String("prefix")).toString().toStdString(),
                                std::vector<std::pair<std::string, std::string>>());
        } else if (xml.name() == QLatin1String("file") && !groups.empty()) {
            const std::string alias = xml.attributes().value(QLatin1String("alias")).toString().toStdString();
            const std::string file = xml.readElementText().trimmed().toStdString();
            groups.back().second.emplace_back(alias.empty() ? file : alias,
                                              (fs::absolute(templ).parent_path() / file).lexically_normal().generic_string());
        }
    }
    if (xml.hasError()) {
        error = templ.string() + ": " + xml.errorString().toStdString();
        return false;
    }
    const std::string dataPrefix = "/__QORVANE_DATA__";
    if (std::none_of(groups.begin(), groups.end(), [&](const auto& g) { return g.first == dataPrefix; }))
        groups.emplace_back(dataPrefix, std::vector<std::pair<std::string, std::string>>());
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), root).generic_string());
    if (ec) {
        error = "cannot list " + root.string() + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    const std::string absolute = fs::absolute(root).lexically_normal().generic_string();
    std::string text = "<RCC>\n";
    for (auto& group : groups) {
        if (group.first == dataPrefix)
            for (const std::string& f : files)
                group.second.emplace_back(f, absolute + "/" + f);
        text += "    <qresource prefix=\"" + Escaped(group.first) + "\">\n";
        for (const auto& file : group.second)
            text += "        <file alias=\"" + Escaped(file.first) + "\">" + Escaped(file.second) + "</file>\n";
        text += "    </qresource>\n";
    }
    text += "</RCC>\n";
    // Unchanged bytes keep the file's time.
    bool had = false;
    if (ReadAll(qrc.string(), had) == text && had)
        return true;
    return Save(qrc, text, error);
}

struct TArgs {
    std::map<std::string, std::string> values;
    std::string Get(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

bool Parse(int argc, char** argv, TArgs& args)
{
    static const char* const kKeys[] = {"--shapes",    "--iso-codes", "--town", "--fonts",
                                        "--resources", "--town-data", "--qrc",  "--qrc-template",
                                        "--generic-icons"};
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys) || i + 1 >= argc)
            return false;
        args.values[key] = argv[i + 1];
    }
    for (const char* required : {"--shapes", "--iso-codes", "--town", "--fonts", "--resources", "--town-data"})
        if (args.Get(required).empty())
            return false;
    return args.Get("--qrc").empty() == args.Get("--qrc-template").empty();
}

// Only the folders this program writes are emptied first, never the caller's whole folder.
void Clear(const fs::path& folder)
{
    std::error_code ec;
    fs::remove_all(folder, ec);
}

int Run(const TArgs& args)
{
    std::string error;
    std::vector<shapereader::TShapeRecord> records;
    if (!shapereader::ReadPolygons(args.Get("--shapes"), {"name", "iso_a3"}, records, error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    const std::vector<mapdemodata::TCountryShape> countries = mapdemodata::ToCountries(records);
    std::map<std::string, std::string> iso2ByIso3;
    if (!mapdemodata::ReadIsoCodes(args.Get("--iso-codes"), iso2ByIso3, error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    bool read = false;
    const std::string town = ReadAll(args.Get("--town"), read);
    if (!read) {
        std::fprintf(stderr, "qorvane-map-demo-data: cannot read %s\n", args.Get("--town").c_str());
        return 1;
    }
    std::string description;
    if (!mapdemodata::DemoMapDescription(town, countries, description, error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    mapwriter::TRoutingTree maps;
    if (!mapwriter::BuildRoutingTree(description, maps, error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: the map description: %s\n", error.c_str());
        return 1;
    }
    std::string style;
    if (!stylewriter::WriteStyle(mapdemodata::DemoStyleDescription(), style, error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: the style: %s\n", error.c_str());
        return 1;
    }

    const fs::path resources = args.Get("--resources"), townData = args.Get("--town-data");
    Clear(resources / "Data");
    Clear(townData / "Data/Maps");
    datatreewriter::TDataTree tree;
    tree.translations = mapdemodata::DemoTranslations();
    tree.countries = mapdemodata::DemoCountries(countries, iso2ByIso3);
    // The world map first among the description's files; the regions are the town's.
    tree.worldMap = maps.files.front().second;
    if (!datatreewriter::WriteDataTree(resources.string(), tree, error) ||
        !Save(resources / "Data/Res/MapScheme.proto", mapdemodata::DemoMapScheme(), error) ||
        !Save(resources / "Data/SceneRes/Basic1.style", style, error) ||
        !mapdemodata::WriteDemoFonts(args.Get("--fonts"), (resources / "Data/Res/Renderer").string(), error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    for (size_t i = 1; i < maps.files.size(); ++i)
        if (!datatreewriter::WriteTreeFile((townData / maps.files[i].first).string(),
                                           reinterpret_cast<const char*>(maps.files[i].second.data()),
                                           maps.files[i].second.size(), error)) {
            std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
            return 1;
        }
    if (!args.Get("--generic-icons").empty() && !mapdemodata::WriteGenericIcons(args.Get("--generic-icons"), error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    if (!args.Get("--qrc").empty() &&
        !WriteQrc(args.Get("--qrc"), resources, args.Get("--qrc-template"), error)) {
        std::fprintf(stderr, "qorvane-map-demo-data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // QImage writes the map scheme's PNG images.
    QCoreApplication app(argc, argv);
    TArgs args;
    if (!Parse(argc, argv, args)) {
        std::fprintf(stderr, "usage: qorvane-map-demo-data --shapes <base> --iso-codes <iso_3166-1.json>\n"
                             "         --town <town.json> --fonts <folder>\n"
                             "         --resources <folder> --town-data <folder>\n"
                             "         [--qrc <file> --qrc-template <file>] [--generic-icons <folder>]\n");
        return 2;
    }
    // The font range cache is written through the platform's files.
    if (!pz::Platform::Initialize(false)) {
        std::fprintf(stderr, "qorvane-map-demo-data: the platform did not start\n");
        return 1;
    }
    const int status = Run(args);
    pz::Platform::Uninitialize(false);
    return status;
}
