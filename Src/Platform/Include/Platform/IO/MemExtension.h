#pragma once
// pz::MemExtension: a named block of memory backed by the temporary map file "/tmp/" name ".m47".
// Allocate holds the block exclusively (no other process can take the same name); GlobalAlloc
// attaches to a block that every process calling it with the same name shares.
#include <Platform/IO/MapFile.h>

namespace pz {

class MemExtension : public MapFile {
public:
    MemExtension() = default;
    // CloseMap(0): the file keeps its length and stays in "/tmp/".
    ~MemExtension() override;

    // size bytes under an exclusive lock; null on failure (error 1 with the system error).
    const void* Allocate(const char16_t* name, unsigned long size);
    // size bytes shared by name; created tells whether this call made the file. Null on failure.
    const void* GlobalAlloc(const char16_t* name, unsigned long size, bool& created);

private:
    // Gives the block its length and maps it; on failure error 1, CloseMap(0), null.
    const void* MapBlock(unsigned long size);
    const void* Fail(int sysErr, unsigned line);
};

} // namespace pz
