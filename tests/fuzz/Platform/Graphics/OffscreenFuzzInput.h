#pragma once
// The byte layout of the image fuzz inputs, shared by the targets and the seed writer:
//
//   0  source depth     (index into kDepths; 6 and up: a depth no converter takes)
//   1  flags            (kFlags below)
//   2  width, 3 height  (0-31 and 0-15)
//   4  source padding, 5 destination padding (0-8)
//   6  destination depth (as byte 0)
//   7-10 rectangle left, top, right, bottom (may lie outside the source)
//   11 mask width, 12 mask height (0-31, 0-15)
//   13... colour-table bytes and pixels, repeated to fill the image
#include <cstddef>
#include <cstdint>
#include <string>

namespace qorfuzz {

struct OffscreenInput {
    static constexpr int kDepths[] = {1, 4, 8, 16, 24, 32, 7};
    enum Flags : uint8_t {
        kSourceBGR = 1,
        kFlip = 2,
        kDestinationBGR = 4,
        kRect = 8,
        kSystem = 16,
        kKeep = 32,    // the destination exists beforehand with the result's size
        kMask = 64,    // CreateMaskedFrom with a mask of the given size instead of Convert
        kShortTable = 128,
    };
    static constexpr std::size_t kHeader = 13;

    uint8_t srcDepth = 4, flags = 0, width = 3, height = 2, srcPadding = 1, dstPadding = 1, dstDepth = 5;
    uint8_t rect[4] = {0, 0, 0, 0};
    uint8_t maskWidth = 0, maskHeight = 0;
    std::string body;

    static int Depth(uint8_t b) { return kDepths[b % 7]; }

    static OffscreenInput Parse(const uint8_t* data, std::size_t size)
    {
        OffscreenInput in;
        if (size < kHeader)
            return in;
        in.srcDepth = data[0];
        in.flags = data[1];
        in.width = data[2] % 32;
        in.height = data[3] % 16;
        in.srcPadding = data[4] % 9;
        in.dstPadding = data[5] % 9;
        in.dstDepth = data[6];
        for (int i = 0; i < 4; ++i)
            in.rect[i] = data[7 + i];
        in.maskWidth = data[11] % 32;
        in.maskHeight = data[12] % 16;
        in.body.assign(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
        return in;
    }

    std::string Encode() const
    {
        std::string out;
        for (uint8_t b : {srcDepth, flags, width, height, srcPadding, dstPadding, dstDepth, rect[0], rect[1], rect[2],
                          rect[3], maskWidth, maskHeight})
            out.push_back(char(b));
        return out + body;
    }
};

} // namespace qorfuzz
