#pragma once
// Writers of BMP and TGA bytes for the image file tests, the fuzz seeds and the benchmark: every
// header field can be set, so that malformed files are as easy to make as sound ones.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace qortest {

using FileBytes = std::vector<unsigned char>;

inline void PutLE(FileBytes& b, std::size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + std::size_t(i)] = (unsigned char)(v >> (8 * i));
}

struct BmpSpec {
    int32_t width = 2;
    int32_t height = 2; // positive: bottom up
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    uint32_t colorsUsed = 0;
    std::vector<uint32_t> table;  // entries as 0x00RRGGBB, written B, G, R, 0 (or the masks)
    int64_t pixelOffset = -1;     // -1: right after the table
    std::vector<FileBytes> rows;  // stored rows in file order, each padded to 4 bytes here
};

inline FileBytes MakeBmp(const BmpSpec& s)
{
    const uint32_t tableBytes = 4 * uint32_t(s.table.size());
    const uint32_t offset = s.pixelOffset >= 0 ? uint32_t(s.pixelOffset) : 14 + s.headerSize + tableBytes;
    FileBytes b(std::max<std::size_t>(14 + s.headerSize + tableBytes, 54), 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE(b, 10, offset, 4);
    PutLE(b, 14, s.headerSize, 4);
    PutLE(b, 18, uint32_t(s.width), 4);
    PutLE(b, 22, uint32_t(s.height), 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, s.bits, 2);
    PutLE(b, 30, s.compression, 4);
    PutLE(b, 46, s.colorsUsed, 4);
    for (std::size_t i = 0; i < s.table.size(); ++i)
        PutLE(b, 14 + s.headerSize + 4 * i, s.table[i], 4);
    if (b.size() < offset)
        b.resize(offset, 0);
    for (const FileBytes& r : s.rows) {
        FileBytes row = r;
        row.resize((row.size() + 3) / 4 * 4, 0);
        b.insert(b.end(), row.begin(), row.end());
    }
    PutLE(b, 2, uint32_t(b.size()), 4);
    return b;
}

struct TgaSpec {
    uint8_t idLength = 0;
    uint8_t mapType = 0;
    uint8_t imageType = 2;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t width = 2;
    uint16_t height = 2;
    uint8_t bits = 24;
    uint8_t descriptor = 0; // bit 5: top down
    FileBytes map;          // entries as stored
    FileBytes data;         // pixel data as stored (raw or packets)
};

inline FileBytes MakeTga(const TgaSpec& s)
{
    FileBytes b(18, 0);
    b[0] = s.idLength;
    b[1] = s.mapType;
    b[2] = s.imageType;
    PutLE(b, 3, s.mapFirst, 2);
    PutLE(b, 5, s.mapLength, 2);
    b[7] = s.mapEntryBits;
    PutLE(b, 12, s.width, 2);
    PutLE(b, 14, s.height, 2);
    b[16] = s.bits;
    b[17] = s.descriptor;
    b.insert(b.end(), s.idLength, 'i');
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

} // namespace qortest
