#pragma once
// The list of every open file stream, so that the platform can close, move or suspend files that
// other code holds open. Streams add and remove themselves; the platform record owns the list.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>

namespace pz {

class BinFile;

class PActiveFiles : public pzAlloc {
public:
    deque<BinFile*> m_Files; // not owned, in registration order
    ThreadSync m_Sync;       // guards m_Files
};

} // namespace pz
