#pragma once
// Heap blocks for a search's large stores that it reads at random (the settled-edge table):
// spread over far more small pages than the TLB holds, nearly every access would first walk the
// page tables.
#include <Platform/Types.h>

// The huge page of the x86-64 kernel.
constexpr uint64 kRutHugePage = uint64(2) << 20;

// A heap block for bytes whose part at starts on a huge-page boundary, advised into huge pages
// (which the kernel may refuse: small pages then serve as before). Below one huge page, or when
// the heap refuses the padding, a plain block with at equal to it. Null when even the plain size
// is refused. The block, not at, goes back to the heap; at's bytes hold nothing defined.
void* RutAllocHugePaged(uint64 bytes, void*& at);
