/*
 * Writes a directory tree of resource files below a root from one description. Parts held in
 * memory as bytes go through the Save overloads to WriteTreeFile, which also makes the folders,
 * while the icon database and the scene description files are written by their own writers.
 * WriteDataTree stops at the first failure, with the reason in the error string, and leaves the
 * files already written in place.
 */
#include <DataTreeWriter/DataTreeWriter.h>

#include <SceneResourceWriter/SceneResourceWriter.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace datatreewriter {

namespace {

namespace fs = std::filesystem;

bool Save(const fs::path& path, const std::string& bytes, std::string& error)
{
    return WriteTreeFile(path.string(), bytes.data(), bytes.size(), error);
}
bool Save(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error)
{
    return WriteTreeFile(path.string(), reinterpret_cast<const char*>(bytes.data()), bytes.size(), error);
}

// The weather conditions' images: the vector images among the tree's icons (one empty image when
// it has none, which draws nothing).
std::vector<std::string> WeatherIcons(const TDataTree& tree)
{
    // Tree order is kept and images after the eighth are dropped. The whole kind byte is compared,
    // so a PNG (0x12) is passed over.
    std::vector<std::string> icons;
    for (const icondbwriter::IconRecord& icon : tree.icons)
        if (icon.kind == 0x15 && icons.size() < 8)
            icons.push_back(icon.bytes);
    if (icons.empty())
        icons.emplace_back();
    return icons;
}

} // namespace

bool WriteTreeFile(const std::string& path, const char* data, size_t size, std::string& error)
{
    std::error_code ec;
    // A failure here is not reported by itself: the stream below then cannot open and its write
    // gives the error. A bare file name, whose parent path is empty, still works.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush brings out errors, such as a full disk, that the stream's destructor would
    // swallow.
    if (!out.write(data, std::streamsize(size)) || !out.flush()) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool WriteDataTree(const std::string& root, const TDataTree& tree, std::string& error)
{
    // The start-up only looks these up by name; the map scheme is read when a map view first asks
    // for it and the fonts by the renderer, neither of which a bare start-up runs.
    for (const char* file : {"Data/Res/MapScheme.proto", "Data/Res/Renderer/Fonts2.chf", "Data/Res/Renderer/Font-2.sys",
                             "Data/SceneRes/Basic1.style"})
        if (!Save(fs::path(root) / file, std::string("x"), error))
            return false;
    const fs::path res = fs::path(root) / "Data/Res";
    const fs::path iconDb = res / "Icon.db";
    // WriteIconDb opens its file without making folders, so Data/Res must already exist; the
    // placeholder files above have made it.
    if (!icondbwriter::WriteIconDb(iconDb.string(), tree.icons, error)) {
        error = iconDb.string() + ": " + error;
        return false;
    }
    if (!Save(res / "Translations.proto", resourcewriter::WriteTranslations(tree.translations), error) ||
        !Save(res / "Countries.proto", resourcewriter::WriteCountries(tree.countries), error) ||
        !Save(res / "Traffic.proto", resourcewriter::WriteShippedTraffic(), error) ||
        !Save(res / "Weather.proto", resourcewriter::WriteWeather(resourcewriter::EnglishWeather(WeatherIcons(tree))), error) ||
        !Save(res / "WM_1_0.map", tree.worldMap, error))
        return false;
    const fs::path maps = fs::path(root) / "Data/Maps";
    // Region 7 becomes Region7.cmap.
    for (const auto& region : tree.regionMaps)
        if (!Save(maps / ("Region" + std::to_string(region.first) + ".cmap"), region.second, error))
            return false;
    if (!tree.arrowModel.empty() && !Save(res / "Obj/arrow.obj", tree.arrowModel, error))
        return false;
    if (!sceneresourcewriter::WriteDataTree(root)) {
        error = "cannot write the scene description files below " + root;
        return false;
    }
    return true;
}

} // namespace datatreewriter
