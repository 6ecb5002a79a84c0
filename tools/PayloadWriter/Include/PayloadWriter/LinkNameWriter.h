#pragma once
// Link-name records of online route replies, carried in field 18 of a link-attributes record:
//
//   name record:  1: name | 2: second text (UTF-8 bytes) | 3: kind | 4: rank (varints)
//   attributes:   03 | 18: name record ... | 04
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

// A field left empty (or unset) is not written.
struct LinkNameRecord {
    std::string name;
    std::string second;
    bool hasKind = false;
    uint32_t kind = 0;
    bool hasRank = false;
    uint32_t rank = 0;
};

std::string WriteLinkNameRecord(const LinkNameRecord& record);
std::string WriteLinkAttributes(const std::vector<LinkNameRecord>& names);

} // namespace payloadwriter
