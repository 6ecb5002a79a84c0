#pragma once
// Writes a link's names text: every name of the link in one text, segments separated by ','. A
// main name is written whole (or after the digit 0 when it starts with a digit itself); a road
// code follows its kind digit 1..9. The text is stored as one string record (StringRecordWriter.h).
#include <cstdint>
#include <string>
#include <vector>

namespace mapwriter {

struct TLinkNameDesc {
    std::u16string name;
    uint32_t kind = 0;      // 0 a main name, else the kind digit 1..9
    bool zeroDigit = false; // a main name written after the digit 0
};

std::u16string LinkNamesText(const std::vector<TLinkNameDesc>& names);

} // namespace mapwriter
