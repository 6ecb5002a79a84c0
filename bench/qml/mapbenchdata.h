#pragma once
// The data the map item's benchmark starts the engine over: the example's. The resources are the
// linked module's bundle (the world map written from Natural Earth's country outlines, the style,
// fonts and the rest); the data folder is a scratch copy of the example's, which the build writes
// beside qorvane-map-demo.
namespace qorbench {

// Points the Qt-side manager at the data, before it exists; false, with a message, when the
// bundle holds no world map or the copy cannot be made.
bool UseMapBenchData(const char* exampleFolder);
// The same with the example's data folder beside qorvane-map-demo, or $QOR_BENCH_EXAMPLE_DATA;
// after the application exists.
bool UseExampleBenchData();

// The environment of a Qt Quick benchmark, set before the application is made: no session bus,
// the linked module rather than one on an import path, no idle delay before window updates, and
// no informational engine lines unless the caller sets its own rules.
void SetQuickBenchEnvironment();

} // namespace qorbench
