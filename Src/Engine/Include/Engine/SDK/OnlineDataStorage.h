#pragma once
// Stand-in for the online data storage of the tile caches until it lands here: there is no online
// tile cache yet, so there is nothing to check or clean; the storage folder is already chosen.
// Its owner replaces the bodies.
#include <Platform/Strings/DString.h>

class COnlineDataStorage {
public:
    virtual ~COnlineDataStorage() = default;
    // Prepares the storage at start-up: the folder "Data\Temporary\Tiles\" under the writable
    // data path (the resource path when there is none); false on failure.
    virtual bool Init();
    // Cleans the storage up when storage space runs out.
    virtual void CleanUp() {}
    // Starts a check of the cache against the SDK settings' tiles max space on the worker pool;
    // with recheck, a check asked for during a clean-up runs again after it.
    virtual void CheckCacheSize(bool recheck) { (void)recheck; }
    // The folder of the online cache, ending in '/'; empty before Init.
    virtual const char16_t* GetStoragePath() const { return m_Path.GetString(); }

private:
    pz::StringW m_Path;
};
