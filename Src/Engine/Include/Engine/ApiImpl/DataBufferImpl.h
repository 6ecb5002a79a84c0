#pragma once
// The engine's byte buffer behind qor::IDataBuffer: one exactly sized block of the platform heap,
// handed to and taken from the foundation's memory streams without copying.
#include <API/DataBuffer.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>

#include <cstddef>

namespace pz {
class BinMem;
}

namespace qorImpl {

class CDataBuffer : public qor::IDataBuffer, public pz::mbuffer<char>, public pzAlloc {
public:
    CDataBuffer() = default;
    // A copy of the bytes; empty for none, or when the block cannot be had.
    CDataBuffer(const void* bytes, size_t size);

    int GetSize() const override { return static_cast<int>(size()); }
    const void* GetBytes() const override { return data(); }
    void* GetBytes() override { return data(); }
    int SetData(const void* bytes, int size) override;
    int Reserve(int size) override;
    void ToString(qor::IString& out) const override;
    void FromString(const qor::IString& text) override;

    int SetData(const qor::IDataBuffer& other) { return Assign(other); }
    // Takes over mem's block and data size; mem is left empty, no longer referring to the block.
    // A stream over a block it does not own is copied instead, so its owner keeps the block.
    void AttachFrom(pz::BinMem& mem);
    // Opens mem for reading over the bytes; mem does not own them, which must outlive the reading.
    void AttachTo(pz::BinMem& mem) const;
    // A handle on a new buffer that has taken over mem's block (as AttachFrom); an empty handle
    // when no buffer can be made.
    static qor::DataBuffer ProduceFrom(pz::BinMem& mem);
};

} // namespace qorImpl
