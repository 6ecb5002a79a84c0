#pragma once
// The data the map item's benchmark starts the engine over. Until the module's bundle carries the
// example's world map, a data tree of the tests' writers in a scratch folder, whose text renderer
// starts without a font and whose maps are read through the tests' installed-maps storage.
namespace qorbench {

// Points the Qt-side manager at the data; false when it cannot be written.
bool UseMapBenchData();

} // namespace qorbench
