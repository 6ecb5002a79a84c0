#pragma once
// The fixture of the image tests: a running platform, the calling thread's last error, images
// built from literal rows, and their rows read back as bytes.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include <Platform/Graphics/Offscreen.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qortest {

using Bytes = std::vector<unsigned char>;

class GraphicsTest : public PlatformTest {
protected:
    using Img = pz::Offscreen;

    void SetUp() override
    {
        PlatformTest::SetUp();
        ClearError();
    }

    static void ClearError() { pz::Platform::GetLastErrorData()->m_Type = pz::Exception::eNoError; }
    static pz::Exception::PTypes LastError() { return pz::Platform::GetLastErrorData()->m_Type; }

    // A memory image whose rows hold the given pixel bytes (each row's bytes without padding).
    static void Fill(Img& img, const std::vector<Bytes>& rows)
    {
        Img::PLock lock(img);
        const std::size_t rowBytes = std::size_t(img.GetInfo().GetRowBytes());
        for (std::size_t y = 0; y < rows.size() && y < std::size_t(img.GetHeight()); ++y)
            std::memcpy(img.GetImage() + y * std::size_t(img.GetStride()), rows[y].data(),
                        std::min(rows[y].size(), rowBytes));
    }

    static void Make(Img& img, int w, int h, Img::PColorDepth depth, Img::PColorTypes type, int padding,
                     const std::vector<Bytes>& rows)
    {
        ASSERT_TRUE(img.Create(w, h, depth, type, padding));
        Fill(img, rows);
    }

    // A memory image (padding 1) whose every byte is fill: a sentinel for untouched pixels.
    static void FilledImage(Img& img, int w, int h, Img::PColorDepth depth, Img::PColorTypes type, unsigned char fill)
    {
        ASSERT_TRUE(img.Create(w, h, depth, type, 1));
        Img::PLock lock(img);
        std::memset(img.GetImage(), fill, std::size_t(img.GetStride()) * std::size_t(h));
    }

    // Each row's pixel bytes (padding left out).
    static std::vector<Bytes> Rows(const Img& img)
    {
        Img::PLock lock(img);
        std::vector<Bytes> out;
        const int rowBytes = img.GetInfo().GetRowBytes();
        for (int y = 0; y < img.GetHeight(); ++y) {
            const unsigned char* row = img.GetImage() + std::size_t(y) * img.GetStride();
            out.emplace_back(row, row + rowBytes);
        }
        return out;
    }

    static Bytes Entry(const Img& img, int i)
    {
        const unsigned char* e = img.GetInfo().pColorTable + 4 * i;
        return Bytes(e, e + 4);
    }

    static void SetEntry(Img& img, int i, Bytes e)
    {
        std::memcpy(img.GetInfo().pColorTable + 4 * i, e.data(), 4);
    }

    // A memory image (ctBGR, padding 1) whose bytes differ from their neighbours: byte i holds
    // i x mul + add.
    static void PatternImage(Img& img, int w, int h, Img::PColorDepth depth, int mul, int add)
    {
        ASSERT_TRUE(img.Create(w, h, depth, Img::ctBGR, 1));
        Img::PLock lock(img);
        for (int i = 0; i < img.GetStride() * h; ++i)
            img.GetImage()[i] = (unsigned char)(i * mul + add);
    }
};

} // namespace qortest
