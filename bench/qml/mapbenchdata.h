#pragma once
// The data the map item's benchmark starts the engine over: the example's. The resources are the
// linked module's bundle (the world map written from Natural Earth's country outlines, the style,
// fonts and the rest); the data folder is a scratch copy of the example's, which the build writes
// beside qorvane-map-demo.
namespace qorbench {

// Points the Qt-side manager at the data, before it exists; false, with a message, when the
// bundle holds no world map or the copy cannot be made.
bool UseMapBenchData(const char* exampleFolder);

// The same over the example's folder: QOR_BENCH_EXAMPLE_DATA, else the one the build writes beside
// qorvane-map-demo (seen from the benchmark's folder). After the Qt application is made.
bool UseExampleBenchData();

} // namespace qorbench
