#pragma once
// pz::Icon: a handle for one icon whose bytes (a vector image, a JPEG or a PNG, by the blob's
// type) come from a pz::IconBlobDataSource. It tells the icon's identifier, its natural size,
// and renders it over the whole of an image of any size.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Platform/Utils/BlobData.h>

namespace pz {

class Offscreen;

typedef Size<int32> Sizei;

// Where an icon's bytes come from; the sources of overlays, styles, countries and so on derive it.
class IconBlobDataSource : public pzAlloc {
public:
    virtual ~IconBlobDataSource() = default;
    // The source type in the top byte, the uid in the low 32 bits.
    uint64 GetUuid() const
    {
        return uint64(uint8(DoGetIconBlobDataSourceType())) << 56 | uint64(uint32(DoGetIconBlobDataUid()));
    }
    // Empty when the source has no bytes.
    shared_ptr<BlobData> GetData() const { return DoIconGetBlobData(); }

    virtual uint8 DoGetIconBlobDataSourceType() const = 0;
    virtual uint32 DoGetIconBlobDataUid() const = 0;
    virtual shared_ptr<BlobData> DoIconGetBlobData() const = 0;
};

class Icon : public pzAlloc {
public:
    // An icon without a source: not valid, measures (0, 0), renders nothing.
    Icon() = default;
    explicit Icon(const shared_ptr<IconBlobDataSource>& source) : m_pSource(source) {}

    // The source's identifier (0 without a source).
    uint64 GetUuid() const { return m_pSource ? m_pSource->GetUuid() : 0; }
    // A source that gives bytes.
    bool IsValid() const;
    // The natural size; (0, 0) when it cannot be read.
    Sizei GetSize() const;
    // Draws the icon over the whole of dest (16, 24 or 32 bits): vector images at dest's size
    // (byScale: scaled from their nominal size), pictures copied at equal size, else stretched
    // with the bell filter.
    bool Render(Offscreen& dest, bool byScale) const;

private:
    shared_ptr<IconBlobDataSource> m_pSource;
};

} // namespace pz
