#pragma once
// Stand-in for the route objects until they land here: they keep no static data yet. Its owner
// replaces the bodies in this file.

class CRouteSys {
public:
    // Frees the static data of the route objects.
    static void ReleaseStaticData() {}
};
