// A resource icon over outside bytes drawn into a host's API bitmap of any pixel format, row
// alignment and size, whose buffer holds exactly the rows it describes.
#include "support/FixedIconSource.h"
#include "support/FuzzPlatform.h"
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Utils/BlobData.h>

#include <vector>

namespace {

// A host bitmap whose buffer holds exactly its rows in its format's depth, padded to its alignment:
// anything written past them is ASan's to find.
class FuzzBitmap : public qor::IBitmap {
public:
    FuzzBitmap(int w, int h, int encoding, int alignment) : m_nW(w), m_nH(h), m_nEncoding(encoding), m_nAlignment(alignment)
    {
        const int row = w * int(icon::Service::getColorDepth(encoding)) / 8;
        const int stride = alignment > 1 && row % alignment ? row + alignment - row % alignment : row;
        m_Pixels.resize(std::size_t(stride) * std::size_t(h));
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_nEncoding); }
    qor::RectType<int> viewport() const override { return {0, 0, m_nW, m_nH}; }
    void* begin() override { return m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    void end() override {}
    qor::SizeType<int> size() const override { return {m_nW, m_nH}; }
    int alignment() const override { return m_nAlignment; }

private:
    int m_nW, m_nH, m_nEncoding, m_nAlignment;
    std::vector<unsigned char> m_Pixels;
};

} // namespace

// Byte 0: pixel format (bits 0-2) and blob type (bit 3: JPEG, else PNG); byte 1: row alignment
// (0 to 15); byte 2: width and height (nibbles, 0 to 15); the rest is the blob.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    if (size < 3)
        return 0;
    const pz::BlobData::TBlobType type = data[0] & 8 ? pz::BlobData::eBlobJPEG : pz::BlobData::eBlobPNG;
    const icon::CProtofileIcon icon(qortest::FixedBytesIcon(data + 3, unsigned(size - 3), type), 31, 0, 0);
    FuzzBitmap bitmap(data[2] & 15, data[2] >> 4, data[0] & 7, data[1] & 15);
    icon.Render(bitmap);
    icon.GetAspectRatio();
    return 0;
}
