#pragma once
// An image as pixel-format metadata plus a pixel buffer, and the pixel buffer itself, which owns
// its bytes or borrows them from its creator. Images and buffers are shared by reference: no
// frame built from an image, and no image built from a buffer, copies a pixel.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Types.h>

namespace esm {

// The public image formats 1 to 9, passed through unchanged. 7, 8 and 9 are laid out as a plane
// of 8-bit luma samples (width x height bytes, row by row) followed by a half-resolution plane of
// interleaved two-byte chroma pairs (width x height / 2 bytes).
enum EPixelFormat : int32 {
    PF_Unknown = 0,
};

// 1 is a buffer in process memory, the only kind whose bytes a system buffer points at; 0 is the
// empty buffer's type. Other values are kept as types without a pointer.
enum EDirectBufferType : int32 {
    DBT_None = 0,
    DBT_ProcessMemory = 1,
};

namespace datatypes {

// The data pointer and its byte count.
using TBufferView = pz::pair<const void*, unsigned long>;

class ISystemBuffer : public pzAlloc {
public:
    virtual ~ISystemBuffer();
    virtual EDirectBufferType GetDirectBufferType() const = 0;
    virtual unsigned long GetSize() const = 0;
    virtual const void* GetDirectBuffer() const = 0;
    // The bytes of a type-1 buffer; a null pointer and 0 otherwise.
    virtual TBufferView GetBuffer() const = 0;
    virtual void SetBuffer(EDirectBufferType type, const void* data, unsigned long size, bool owned) = 0;
    virtual void Release() = 0;

    // Each in one allocation with its control block.
    static pz::shared_ptr<ISystemBuffer> Produce();
    static pz::shared_ptr<ISystemBuffer> Produce(EDirectBufferType type, const void* data, unsigned long size,
                                                 bool owned);
    // size bytes of the platform heap, not cleared, owned by a type-1 buffer; an empty buffer when
    // they cannot be had.
    static pz::shared_ptr<ISystemBuffer> Produce(unsigned long size);
};

class SystemBuffer : public ISystemBuffer {
public:
    SystemBuffer() = default;
    // A null data pointer gives the defaults; otherwise the pointer is kept for type 1 only.
    SystemBuffer(EDirectBufferType type, const void* data, unsigned long size, bool owned);
    // Owned bytes of type 1 go back to the platform heap.
    ~SystemBuffer() override;
    SystemBuffer(const SystemBuffer&) = delete;
    SystemBuffer& operator=(const SystemBuffer&) = delete;

    EDirectBufferType GetDirectBufferType() const override { return m_type; }
    unsigned long GetSize() const override { return m_size; }
    const void* GetDirectBuffer() const override { return m_data; }
    TBufferView GetBuffer() const override;
    // Releases first; a null data pointer then leaves type, size and ownership as they were.
    void SetBuffer(EDirectBufferType type, const void* data, unsigned long size, bool owned) override;
    // Frees owned bytes and forgets them; borrowed bytes stay pointed at.
    void Release() override;

private:
    EDirectBufferType m_type = DBT_None;
    const void* m_data = nullptr;
    unsigned long m_size = 0;
    bool m_owned = true;
};

class IImageData {
public:
    struct Metadata {
        EPixelFormat pixelFormat = PF_Unknown;
        int32 width = 0;
        int32 height = 0;
    };

    virtual ~IImageData();
    virtual const Metadata& GetMetadata() const = 0;
    virtual pz::shared_ptr<ISystemBuffer> GetBuffer() const = 0;
    // Converts nothing: a null pointer with 7, whatever the format.
    virtual TBufferView GetBuffer(EPixelFormat format) const = 0;

    // Holds the metadata and shares the buffer; one allocation with its control block.
    static pz::shared_ptr<IImageData> Produce(const Metadata& metadata, pz::shared_ptr<ISystemBuffer> buffer);
};

class ImageData : public IImageData, public pzAlloc {
public:
    ImageData() = default;
    ImageData(const Metadata& metadata, pz::shared_ptr<ISystemBuffer> buffer);
    ~ImageData() override;

    const Metadata& GetMetadata() const override { return m_metadata; }
    pz::shared_ptr<ISystemBuffer> GetBuffer() const override { return m_buffer; }
    TBufferView GetBuffer(EPixelFormat format) const override;
    void SetMetadata(Metadata& metadata) { m_metadata = metadata; }
    void SetBuffer(pz::shared_ptr<ISystemBuffer> buffer) { m_buffer = buffer; }

private:
    pz::shared_ptr<ISystemBuffer> m_buffer;
    Metadata m_metadata;
};

} // namespace datatypes
} // namespace esm
