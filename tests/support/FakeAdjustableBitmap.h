/*
 * Backs the adjustable bitmap interface with a plain memory buffer, so a renderer can be run and
 * its pixels read back. The constructor and adjustSize() both go through Resize(), which replaces
 * the buffer, so a pointer from begin() must not be used after the size has been adjusted. Tests
 * steer it through the public fields and read the counters afterwards.
 */
#pragma once
#include "support/ImageCompare.h"
#include <API/OpenGLContext.h>

#include <algorithm>
#include <vector>

namespace qortest {

// An adjustable bitmap over a buffer of its own that counts begin() and end(); it keeps its size,
// takes the asked width, or answers another height on every request (its first one and one
// more, by turns).
class FakeAdjustableBitmap : public qor::IAdjustableBitmap {
public:
    // Oscillates compares with the height given at construction: starting from 100, successive
    // requests answer 101, 100, 101, so a caller that waits for the size to settle sees it change
    // each time.
    enum class Fit { Keeps, TakesWidth, Oscillates };
    FakeAdjustableBitmap(int w, int h, int encoding = 6, int bytesPerPixel = 4, Fit fit = Fit::Keeps)
        : m_Encoding(encoding), m_BytesPerPixel(bytesPerPixel), m_Fit(fit), m_FirstHeight(h)
    {
        Resize(w, h);
    }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(m_Encoding); }
    qor::RectType<int> viewport() const override
    {
        // A viewport without a positive width counts as not given; m_EmptyViewport matters only
        // then.
        if (m_Viewport.width > 0)
            return m_Viewport;
        return m_EmptyViewport ? qor::RectType<int>{} : qor::RectType<int>{0, 0, m_Size.width, m_Size.height};
    }
    // The call is counted even when it answers null, so begun tells of failed attempts too.
    void* begin() override { return ++begun, noPixels || m_Pixels.empty() ? nullptr : m_Pixels.data(); }
    void end() override { ++ended; }
    qor::SizeType<int> size() const override { return m_Size; }
    int alignment() const override { return 4; }
    int getDpi() const override { return dpi; }
    qor::SizeType<int> adjustSize(const qor::SizeType<int>& requested) override
    {
        ++adjusts;
        if (m_Fit == Fit::TakesWidth)
            Resize(requested.width, m_Size.height);
        else if (m_Fit == Fit::Oscillates)
            Resize(m_Size.width, m_Size.height == m_FirstHeight ? m_FirstHeight + 1 : m_FirstHeight);
        return m_Size;
    }

    qortest::RgbaImage Image() const
    {
        return qortest::ToRgba(m_Pixels.data(), m_Size.width, m_Size.height, m_Stride,
                               m_BytesPerPixel == 4 ? qortest::PixelFormat::BGRX32 : qortest::PixelFormat::RGB24);
    }

    const std::vector<unsigned char>& Pixels() const { return m_Pixels; }

    int begun = 0, ended = 0, adjusts = 0;
    int dpi = -1;
    bool noPixels = false;
    bool m_EmptyViewport = false;
    qor::RectType<int> m_Viewport{};  // given one, answered instead of the whole bitmap

private:
    void Resize(int w, int h)
    {
        m_Size = {w, h};
        const int row = std::max(w, 0) * m_BytesPerPixel;
        // Rows are padded to the four bytes that alignment() reports: 5 pixels of 3 bytes take 15
        // bytes and get a stride of 16.
        m_Stride = (row + 3) / 4 * 4;
        // At least 64 bytes are kept, so begin() has an address to give even for a zero or
        // negative size. The 0xA5 fill makes bytes nobody painted recognisable.
        m_Pixels.assign(std::max<size_t>(size_t(m_Stride) * size_t(std::max(h, 0)), 64), 0xA5);
    }
    int m_Encoding, m_BytesPerPixel;
    Fit m_Fit;
    int m_FirstHeight;
    qor::SizeType<int> m_Size;
    int m_Stride = 0;
    std::vector<unsigned char> m_Pixels;
};

} // namespace qortest
