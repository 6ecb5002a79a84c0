#pragma once
// Writes index text coded with a location prefix-code table: the text and its terminator taken
// two characters a symbol (low byte first; a text of even length ends with a symbol whose low
// byte is 0), each symbol's code written bit by bit, least significant bit of each byte first.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mapwriter {

// codes: per symbol its code as a text of '0' and '1' in walk order. Empty when a symbol of the
// text has no code.
std::vector<uint8_t> EncodeIndexText(const std::vector<std::pair<uint16_t, std::string>>& codes, const std::string& text);

} // namespace mapwriter
