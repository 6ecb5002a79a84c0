#pragma once
// The input of fuzz_FillLandmark, shared with its seed writer:
//
//   u8 kind | u16 LE object type | u16 LE subcategory | s32 LE entrance dx, dy |
//   s32 LE box left, top, right, bottom | s32 LE auxiliary box left, top, right, bottom |
//   u8 contour ids (mod 8) | that many u64 LE ids | the name, the native name, the English
//   name and the encyclopaedia text as UTF-8 (an online reply's form), each ended by a zero byte
//   (the last one may run to the end)
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

constexpr size_t kFillLandmarkHead = 46;

struct TFillLandmarkInput {
    uint8_t kind = 255;
    uint16_t objectType = 0, subcategory = 0;
    int32_t entrance[2] = {0, 0};
    int32_t box[4] = {0, 0, 0, 0}, aux[4] = {0, 0, 0, 0};
    std::vector<uint64_t> ids;
    std::string texts[4]; // name, native name, English name, encyclopaedia text
};

inline void AppendLittleEndian(std::string& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char(uint8_t(value >> (8 * i)));
}

inline std::string EncodeFillLandmarkInput(const TFillLandmarkInput& in)
{
    std::string out;
    out += char(in.kind);
    AppendLittleEndian(out, in.objectType, 2);
    AppendLittleEndian(out, in.subcategory, 2);
    for (int32_t v : in.entrance)
        AppendLittleEndian(out, uint32_t(v), 4);
    for (int32_t v : in.box)
        AppendLittleEndian(out, uint32_t(v), 4);
    for (int32_t v : in.aux)
        AppendLittleEndian(out, uint32_t(v), 4);
    out += char(in.ids.size() % 8);
    for (size_t i = 0; i < in.ids.size() % 8; ++i)
        AppendLittleEndian(out, in.ids[i], 8);
    for (const std::string& text : in.texts) {
        out += text;
        out += '\0';
    }
    return out;
}

inline uint64_t ReadLittleEndian(const uint8_t* data, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(data[i]) << (8 * i);
    return value;
}

// False when the input is shorter than its head and ids.
inline bool DecodeFillLandmarkInput(const uint8_t* data, size_t size, TFillLandmarkInput& in)
{
    if (size < kFillLandmarkHead)
        return false;
    in.kind = data[0];
    in.objectType = uint16_t(ReadLittleEndian(data + 1, 2));
    in.subcategory = uint16_t(ReadLittleEndian(data + 3, 2));
    size_t at = 5;
    for (int32_t& v : in.entrance)
        v = int32_t(uint32_t(ReadLittleEndian(data + at, 4))), at += 4;
    for (int32_t& v : in.box)
        v = int32_t(uint32_t(ReadLittleEndian(data + at, 4))), at += 4;
    for (int32_t& v : in.aux)
        v = int32_t(uint32_t(ReadLittleEndian(data + at, 4))), at += 4;
    const size_t count = data[at++] % 8;
    if (size < at + 8 * count)
        return false;
    in.ids.clear();
    for (size_t i = 0; i < count; ++i, at += 8)
        in.ids.push_back(ReadLittleEndian(data + at, 8));
    for (std::string& text : in.texts) {
        text.clear();
        while (at < size && data[at] != 0)
            text += char(data[at++]);
        ++at;
    }
    return true;
}

} // namespace qorfuzz
