#pragma once
// A data root the SDK starts on, laid out as an installation keeps it: the resources that the
// start-up requires by name, with those it opens written by the format writers from the caller's
// contents, the world map and region maps, and the scene description files.
//
//   Data/Res/Icon.db  Translations.proto  Countries.proto  WM_1_0.map  Obj/arrow.obj
//   Data/Res/MapScheme.proto  Traffic.proto  Weather.proto  Renderer/Fonts2.chf  Renderer/Font-2.sys
//   Data/SceneRes/Basic1.style  Schemas/...  SceneConfig/...      Data/Maps/Region<id>.cmap
#include <IconDbWriter/IconDbWriter.h>
#include <ResourceWriter/CountriesWriter.h>
#include <ResourceWriter/TrafficWriter.h>
#include <ResourceWriter/TranslationsWriter.h>
#include <ResourceWriter/WeatherWriter.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datatreewriter {

struct TDataTree {
    // The read-only icon database, opened at start-up (it may hold no icons).
    std::vector<icondbwriter::IconRecord> icons;
    // The localizations' strings, read at start-up.
    resourcewriter::TTranslations translations;
    // The country data, read on first use.
    resourcewriter::TCountries countries;
    // Data/Res/WM_1_0.map, opened at start-up over the region maps (id, bytes).
    std::vector<uint8_t> worldMap;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> regionMaps;
    // The position tracker's default model (OBJ text), read when a tracker is shown; not written
    // when empty.
    std::string arrowModel;
};

// Writes the tree below root, making its folders; false with a message naming the file that
// could not be written.
bool WriteDataTree(const std::string& root, const TDataTree& tree, std::string& error);

// Writes one file of a tree, making its folders; false with a message naming the file.
bool WriteTreeFile(const std::string& path, const char* data, size_t size, std::string& error);

} // namespace datatreewriter
