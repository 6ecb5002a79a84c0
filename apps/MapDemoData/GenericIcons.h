#pragma once
// The built-in icon database's generic icons (ids 54000-54008: balls, the search pin, the "more"
// circle and the waypoint flags), drawn as small PNG images with the icon database writer's JSON
// list beside them, so that the bundle's icon database is written from them at build time.
#include <string>

namespace mapdemodata {

// Writes the nine PNG images and "icons.json" ([{"key": id, "file": name}, ...]) into folder;
// false, and why, when a file cannot be written.
bool WriteGenericIcons(const std::string& folder, std::string& error);

} // namespace mapdemodata
