// The module is the QML layer's library linked whole (see CMakeLists.txt); the plug-in class and
// its entry points live there.
