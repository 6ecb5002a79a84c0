/*
 * Keeps a resizable block of bytes and converts it to and from Base64 text and BinMem memory.
 * Where it can, it takes over a BinMem's block instead of copying it.
 */
#include <API/String.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64Forms.h>
#include <Platform/Strings/DString.h>

#include <cstring>

namespace qorImpl {

CDataBuffer::CDataBuffer(const void* bytes, size_t size)
{
    if (bytes && size)
        set(static_cast<const char*>(bytes), size);
}

int CDataBuffer::SetData(const void* bytes, int size)
{
    // Null or empty input clears the buffer and counts as success.
    if (size <= 0 || !bytes) {
        clear();
        return 0;
    }
    if (static_cast<size_t>(size) == this->size()) {
        // Same size: the block stays, only the bytes change (they may be this buffer's own).
        std::memmove(data(), bytes, static_cast<size_t>(size));
        return 0;
    }
    return set(static_cast<const char*>(bytes), static_cast<size_t>(size)) ? 0 : -14;
}

int CDataBuffer::Reserve(int size)
{
    if (size < 0)
        return -15;
    if (static_cast<size_t>(size) == this->size())
        return 0;
    return set(static_cast<size_t>(size)) ? 0 : -14;
}

void CDataBuffer::ToString(qor::IString& out) const
{
    pz::StringA text;
    // A failed encoding gives an empty text, not a partial one.
    if (!pz::base64::Encode(text, reinterpret_cast<const uint8*>(data()), static_cast<uint32>(size())))
        text.Empty();
    out.Assign(text.GetPtr(), static_cast<int>(text.GetLength()));
}

void CDataBuffer::FromString(const qor::IString& text)
{
    const pz::StringA utf8(text.GetData(), static_cast<uint32>(text.GetLength()));
    pz::BinMem mem;
    pz::base64::Decode(mem, utf8);
    AttachFrom(mem);
}

// An owned block moves here without a copy, and Init then makes mem forget it so that it is not
// freed twice. A borrowed block is copied.
void CDataBuffer::AttachFrom(pz::BinMem& mem)
{
    const size_t bytes = static_cast<size_t>(mem.GetSize());
    if (!mem.IsOwned()) {
        set(reinterpret_cast<const char*>(mem.GetBuffer()), bytes);
        mem.Init();
        return;
    }
    clear();
    if (bytes == 0) {
        mem.Close();
        return;
    }
    _items = reinterpret_cast<char*>(mem.GetBuffer());
    _count = bytes;
    mem.Init();
}

// Passes on this buffer's own pointer, so the buffer must outlive mem's use of it and not be
// resized meanwhile.
void CDataBuffer::AttachTo(pz::BinMem& mem) const
{
    mem.Open(const_cast<char*>(data()), static_cast<unsigned long>(size()), false);
}

qor::DataBuffer CDataBuffer::ProduceFrom(pz::BinMem& mem)
{
    qor::DataBuffer buffer;
    qor::IDataBuffer* made = buffer.get();
    // Only this class can take over the block; any other implementation gets the bytes through
    // SetData.
    if (CDataBuffer* own = dynamic_cast<CDataBuffer*>(made))
        own->AttachFrom(mem);
    else if (made)
        made->SetData(mem.GetBuffer(), static_cast<int>(mem.GetSize()));
    return buffer;
}

} // namespace qorImpl
