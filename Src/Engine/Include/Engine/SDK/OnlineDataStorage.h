#pragma once
// Stand-in for the online data storage of the tile caches until it lands here: there is no online
// tile cache yet, so there is nothing to prepare, check or clean. Its owner replaces the bodies.
namespace pz {
class StringW;
}

class COnlineDataStorage {
public:
    virtual ~COnlineDataStorage() = default;
    // Prepares the storage at start-up; false on failure.
    virtual bool Init() { return true; }
    // Cleans the storage up when storage space runs out.
    virtual void CleanUp() {}
    // Starts a check of the cache against the SDK settings' tiles max space on the worker pool;
    // with recheck, a check asked for during a clean-up runs again after it.
    virtual void CheckCacheSize(bool recheck) { (void)recheck; }
};
