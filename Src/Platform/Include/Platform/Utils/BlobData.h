#pragma once
// The bytes of an encoded image with a tag saying what kind of image they are; the icon code
// measures and draws them by the tag. Shared between data sources and the icon code.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Types.h>

namespace pz {

class Stream;

class BlobData : public pzAlloc {
public:
    enum TBlobType : int32 {
        eBlobNone = 0,
        eBlobCVG = 16684,        // the foundation's own vector-graphics image
        eBlobJPEG = 25540,
        eBlobPNG = 33244,
        eBlobEmpty = 1659986894, // known to the icon code, which gives it no size and draws nothing
    };

    // Empty, type 0.
    BlobData() = default;
    // attach: the blob takes data (from the platform heap) and size as they are; otherwise it
    // copies size bytes from data.
    BlobData(const void* data, unsigned int size, TBlobType type, bool attach);
    BlobData(const BlobData&) = delete;
    BlobData& operator=(const BlobData&) = delete;

    TBlobType GetType() const { return m_Type; }
    void SetType(TBlobType type) { m_Type = type; }
    unsigned long GetSize() const { return static_cast<unsigned long>(m_Data.size()); }
    // Null when empty.
    const unsigned char* GetData() const { return m_Data.data(); }

    // Reads size bytes from stream. False when room cannot be had (the blob is then empty) or the
    // stream holds fewer bytes (the size stays, the tail is undefined).
    bool SetData(Stream& stream, unsigned int size);
    // Copies size bytes from data.
    bool SetData(const void* data, unsigned int size);
    // Releases the current bytes and takes ownership of data (from the platform heap) and size.
    void Attach(const void* data, unsigned int size);

private:
    mbuffer<unsigned char> m_Data;
    TBlobType m_Type = eBlobNone;
};

} // namespace pz
