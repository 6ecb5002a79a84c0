#pragma once
// Stand-in for the search objects until they land here: they keep no static data yet, so there
// is nothing to free at shut-down. Their owner replaces the body in this file.

class IAtomicSearchObj {
public:
    virtual ~IAtomicSearchObj() = default;
    // Frees the static data the search objects share.
    static void ReleaseStaticData() {}
};
