#pragma once
// An owned block of bytes handed between the application and the engine (image bytes, recorded
// data, exported files), and its handle. Its text form is standard Base64.
#include <API/ApiObject.h>

namespace qor {

class IString;

class IDataBuffer : public IShared {
public:
    virtual int GetSize() const = 0;
    // The first byte; null when empty. Both forms give the same pointer.
    virtual const void* GetBytes() const = 0;
    virtual void* GetBytes() = 0;
    // Replaces the bytes with a copy of size bytes (size 0 or null bytes empty the buffer): 0, or
    // -14 and an empty buffer when the block cannot be had.
    virtual int SetData(const void* bytes, int size) = 0;
    // Resizes to size bytes keeping the leading ones (0 empties): 0, or -14 and an empty buffer.
    virtual int Reserve(int size) = 0;
    // out := the Base64 text of the bytes.
    virtual void ToString(IString& out) const = 0;
    // The bytes of a Base64 text (whatever the decoder yields for text that is not Base64).
    virtual void FromString(const IString& text) = 0;

    // What a handle's copy takes: the other's bytes.
    int Assign(const IDataBuffer& other) { return SetData(other.GetBytes(), other.GetSize()); }
};

class DataBuffer : public ApiObject<IDataBuffer, true> {
public:
    DataBuffer() = default;
    using ApiObject<IDataBuffer, true>::ApiObject;
};

} // namespace qor
