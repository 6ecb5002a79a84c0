#pragma once
// What the icon tests share: a blob source of fixed bytes, PNG icons of a patterned picture made
// with the image layer's own PNG writer, and an API bitmap over a test-owned buffer that counts its
// begin() and end() calls.
#include "support/FixedIconSource.h"
#include <API/OpenGLContext.h>
#include <Platform/Graphics/Icon.h>
#include <Platform/Graphics/Offscreen.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/BlobData.h>

#include <gtest/gtest.h>

#include <vector>

namespace qortest {
namespace icons {

using Bytes = std::vector<unsigned char>;

using FixedSource = qortest::FixedIconSource;

// An icon over bytes of a blob type (no bytes: a source that yields none).
inline pz::Icon IconOf(const Bytes& bytes, pz::BlobData::TBlobType type, uint32 uid = 7, uint8 sourceType = 1)
{
    pz::shared_ptr<pz::BlobData> blob;
    if (!bytes.empty())
        blob = pz::make_shared<pz::BlobData>(bytes.data(), unsigned(bytes.size()), type, false);
    return pz::Icon(pz::make_shared<FixedSource>(sourceType, uid, blob));
}

// PNG bytes of a w x h picture with a gradient, a checker and some transparency.
inline Bytes PngBytes(int w, int h)
{
    pz::Offscreen picture;
    EXPECT_TRUE(picture.Create(w, h, pz::Offscreen::clrDepthRGBA, pz::Offscreen::ctBGR, 1));
    {
        pz::Offscreen::PLock lock(picture);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = picture.GetImage() + y * picture.GetStride() + 4 * x;
                p[0] = static_cast<unsigned char>(12 * x);
                p[1] = static_cast<unsigned char>(12 * y);
                p[2] = (x + y) & 1 ? 255 : 0;
                p[3] = static_cast<unsigned char>(x < w / 2 ? 255 : 128);
            }
    }
    pz::BinMem stream;
    EXPECT_TRUE(picture.SavePNG(stream));
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

inline pz::Icon PngIcon(int w, int h) { return IconOf(PngBytes(w, h), pz::BlobData::eBlobPNG); }

// An API bitmap of the given encoding and row alignment over a buffer of its own.
class TestBitmap : public qor::IBitmap {
public:
    TestBitmap(int w, int h, int encoding, int alignment, int bitsPerPixel)
        : m_Size{w, h}, m_nEncoding(encoding), m_nAlignment(alignment)
    {
        const int rowBytes = w > 0 ? w * bitsPerPixel / 8 : 0;
        m_nStride = alignment > 1 && rowBytes % alignment ? rowBytes + alignment - rowBytes % alignment : rowBytes;
        m_Pixels.assign(std::size_t(m_nStride) * std::size_t(h > 0 ? h : 0), 0xA5);
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_nEncoding); }
    qor::RectType<int> viewport() const override { return {0, 0, m_Size.width, m_Size.height}; }
    void* begin() override { return ++m_nBegun, m_bNoPixels || m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    void end() override { ++m_nEnded; }
    qor::SizeType<int> size() const override { return m_Size; }
    int alignment() const override { return m_nAlignment; }

    // The pixel bytes of row y, without its padding.
    Bytes Row(int y, int bitsPerPixel) const
    {
        const unsigned char* r = m_Pixels.data() + std::size_t(y) * std::size_t(m_nStride);
        return Bytes(r, r + m_Size.width * bitsPerPixel / 8);
    }

    qor::SizeType<int> m_Size;
    int m_nEncoding;
    int m_nAlignment;
    int m_nStride = 0;
    bool m_bNoPixels = false;
    int m_nBegun = 0;
    int m_nEnded = 0;
    std::vector<unsigned char> m_Pixels;
};

// The pixel bytes of row y of an image, without its padding.
inline Bytes Row(const pz::Offscreen& image, int y)
{
    pz::Offscreen::PLock lock(image);
    const unsigned char* r = image.GetImage() + std::size_t(y) * std::size_t(image.GetStride());
    return Bytes(r, r + image.GetInfo().GetRowBytes());
}

} // namespace icons
} // namespace qortest
