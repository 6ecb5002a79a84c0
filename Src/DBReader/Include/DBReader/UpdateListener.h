#pragma once
// Base of every object that wants to hear of map changes: registered with the process-wide
// reader on construction, removed on destruction.
#include <Platform/Types.h>

namespace DBReader {

class IUpdateListener {
public:
    enum TUpdType : uint32 {
        eUpdOpened = 0,             // opened over a storage folder given by path
        eUpdRefreshed = 1,          // storage refreshed without a path, or a deletion did not happen
        eUpdClosing = 2,            // the reader is being closed for good
        eUpdWorldMapReplacing = 3,  // everything read so far becomes invalid
        eUpdWorldMapReopened = 4,   // re-opened with a new world map
        eUpdMapAdding = 5,          // a newly installed map is about to be added
        eUpdMapDeleting = 6,        // a map's data is about to be deleted
    };

    // registerNow: join the process-wide reader's list (at its front when atFront), if one exists.
    IUpdateListener(bool registerNow, bool atFront);
    // Leaves the process-wide reader's list, if one exists.
    virtual ~IUpdateListener();
    IUpdateListener(const IUpdateListener&) = delete;
    IUpdateListener& operator=(const IUpdateListener&) = delete;

    virtual void MapUpdated(TUpdType kind) = 0;
};

} // namespace DBReader
