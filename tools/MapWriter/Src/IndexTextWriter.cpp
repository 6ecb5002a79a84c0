/*
 * Codes a text with a table of bit strings, two characters to a symbol with the first in the low
 * byte, and packs the bits from the lowest of each byte up. A symbol without a code makes the
 * whole result empty.
 */
#include <MapWriter/IndexTextWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeIndexText(const std::vector<std::pair<uint16_t, std::string>>& codes, const std::string& text)
{
    std::vector<uint8_t> out;
    uint32_t bit = 0;
    const auto put = [&](bool one) {
        if (bit % 8 == 0)
            out.push_back(0);
        if (one)
            out.back() |= uint8_t(1u << (bit % 8));
        ++bit;
    };
    const std::string all = text + '\0';
    for (size_t i = 0; i < all.size(); i += 2) {
        const uint8_t low = uint8_t(all[i]);
        const bool ends = low == 0;
        const uint8_t high = ends || i + 1 >= all.size() ? 0 : uint8_t(all[i + 1]);
        const std::string* code = nullptr;
        for (const auto& c : codes) {
            // The character after the terminator is not read: any high byte matches there.
            if ((c.first & 0xFF) == low && (ends || (c.first >> 8) == high)) {
                code = &c.second;
                break;
            }
        }
        if (!code)
            return {};
        for (char b : *code)
            put(b == '1');
        // A text of odd length has just taken the terminator as its high byte, so "abc" ends after
        // two symbols.
        if (ends || high == 0)
            break;
    }
    return out;
}

} // namespace mapwriter
