#pragma once
// The data the map item's benchmark starts the engine over: the example's, when the linked module's
// resource bundle carries its world map (the resources the bundle's, the data folder a scratch copy
// of the example's, written beside qorvane-map-demo at build time); otherwise a data tree of the
// tests' writers in a scratch folder, whose world map holds no land, whose text renderer starts
// without a font and whose maps are read through the tests' installed-maps storage.
namespace qorbench {

// Points the Qt-side manager at the data, before it exists; false when it cannot be written.
// exampleFolder is the example's data folder, used when it exists.
bool UseMapBenchData(const char* exampleFolder);

// Whether the example's data is in use.
bool UsesExampleData();

} // namespace qorbench
