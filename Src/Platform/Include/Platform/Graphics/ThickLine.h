#pragma once
// Seam: the thick-line drawing core's shared data, holding what platform start-up needs: the
// record, its set-up on the main thread's working buffer and its release. The software drawing
// subsystem fills it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_vector.h>

namespace pz {

class _PThickLineCoreData : public pzAlloc {
public:
    void* m_pScratch[2] = {nullptr, nullptr}; // both halves of the main thread's working buffer
    vector<unsigned char> m_Scratch;
};

class _PThickLineEngine {
public:
    // The working buffer the core needs on the thread that sets it up.
    static unsigned int GetCoreDataSize() { return 524288; }
    // Takes both halves of the calling thread's working buffer; false when the scratch vector
    // cannot be had.
    static bool InitCoreData(_PThickLineCoreData* data);
    static void EmptyCoreData(_PThickLineCoreData* data);
};

} // namespace pz
