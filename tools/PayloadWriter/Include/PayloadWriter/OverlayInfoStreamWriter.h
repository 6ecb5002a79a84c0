#pragma once
// The overlay-info stream as a whole and the bodies of its "ires" and "kres" chunks, byte by byte:
//
//   stream:  chunk ...  (marker, u64 little-endian body length, body; nothing between)
//   "ires":  [u64 n | n blob bytes] | 03 | 08 id | 12 size | 1A content | 20 len0 | 28 off0 | 30 len1 | 38 off1 | 04 ...
//   "kres":  03 | 12 keys blob | 1A values blob | 22 packed icon ids | 2A packed label key offsets | 04
//
// One icon with id 3 and nothing else gives 03 08 03 04; with a blob "AB" in front,
// 02 00 00 00 00 00 00 00 41 42 03 08 03 04.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

// One icon record; an unset has* leaves its fields out, so that the reader's carry-over of the
// record before can be seen.
struct IconRecord {
    bool hasId = true;
    uint32_t id = 0;
    bool hasSize = false;
    std::string size; // "<width>x<height>"
    bool hasContent = false;
    std::string content;
    bool hasSlices = false;
    uint32_t length0 = 0;
    uint64_t offset0 = 0;
    uint32_t length1 = 0;
    uint64_t offset1 = 0;
};

struct IconsBody {
    bool withBlob = false; // info version 1.1 and above
    std::string blob;
    bool hasDeclaredBlobLength = false; // a length other than the blob's, for damaged forms
    uint64_t declaredBlobLength = 0;
    std::vector<IconRecord> icons;
};
std::string WriteIconsBody(const IconsBody& body);

struct KeyValBody {
    std::string keysBlob;   // a texts blob (WriteTextsBlob) or any bytes; not written when empty
    std::string valuesBlob;
    std::vector<uint64_t> iconIds;
    std::vector<uint64_t> labelKeyOffsets;
};
std::string WriteKeyValBody(const KeyValBody& body);
// The offset of each text's count in the blob WriteTextsBlob makes of texts.
std::vector<uint64_t> TextsBlobOffsets(const std::vector<std::string>& texts);

struct InfoChunk {
    char marker[5]; // four letters, any four bytes for damaged forms
    std::string body;
};
// The chunks back to back, each with its body's true length.
std::string WriteInfoStream(const std::vector<InfoChunk>& chunks);

// A width x height PNG of one colour (0xAARRGGBB), written by QImage; empty when it cannot be.
std::string WritePngIcon(int width, int height, uint32_t argb);

} // namespace payloadwriter
