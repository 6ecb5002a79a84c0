#pragma once
// The signpost target's input, shared by the target and the seed writer:
//
//   0      flags: bit 0 parse into signs (else only ask for sign content), bit 1 a map of
//          provider 2, bit 2 a line format from the language utilities
//   1..2   colour-scheme number (LE)
//   3      n = scheme table entries (mod 8), then 9 n bytes
//   next   f = format length in UTF-16 units (mod 32), then 2 f bytes (LE units)
//   next   t = sign text length in units (LE 16 bits), then 2 t bytes; the rest is the phoneme
//          text, both UTF-16 LE. Lengths past the input are cut to it.
#include <cstdint>
#include <string>
#include <vector>

namespace qorfuzz {

struct TSignpostInput {
    uint8_t flags = 0;
    uint16_t scheme = 0;
    std::vector<std::vector<uint8_t>> table;
    std::u16string format, text, phonemes;
};

inline std::string EncodeSignpostInput(const TSignpostInput& in)
{
    std::string b;
    const auto units = [&](const std::u16string& s) {
        for (char16_t c : s) {
            b.push_back(char(c & 0xFF));
            b.push_back(char(c >> 8));
        }
    };
    b.push_back(char(in.flags));
    b.push_back(char(in.scheme & 0xFF));
    b.push_back(char(in.scheme >> 8));
    b.push_back(char(in.table.size()));
    for (const std::vector<uint8_t>& entry : in.table)
        for (size_t i = 0; i < 9; ++i)
            b.push_back(char(i < entry.size() ? entry[i] : 0));
    b.push_back(char(in.format.size()));
    units(in.format);
    b.push_back(char(in.text.size() & 0xFF));
    b.push_back(char(in.text.size() >> 8));
    units(in.text);
    units(in.phonemes);
    return b;
}

inline TSignpostInput DecodeSignpostInput(const uint8_t* data, size_t size)
{
    TSignpostInput in;
    size_t at = 0;
    const auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    const auto units = [&](size_t count, std::u16string& out) {
        for (size_t i = 0; i < count && at + 1 < size; ++i, at += 2)
            out.push_back(char16_t(data[at] | data[at + 1] << 8));
    };
    in.flags = byte();
    in.scheme = uint16_t(byte() | byte() << 8);
    const size_t entries = byte() % 8;
    for (size_t e = 0; e < entries; ++e) {
        std::vector<uint8_t> entry;
        for (size_t i = 0; i < 9; ++i)
            entry.push_back(byte());
        in.table.push_back(entry);
    }
    units(byte() % 32, in.format);
    const size_t text = byte();
    units(text | size_t(byte()) << 8, in.text);
    units(size, in.phonemes);
    return in;
}

} // namespace qorfuzz
