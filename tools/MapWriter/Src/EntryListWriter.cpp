/*
 * Codes lists of entries as varint gaps, each number taken from the one before it, starting from
 * 0. The lists must be in ascending order, since a step back would wrap into a huge unsigned gap.
 */
#include <MapWriter/EntryListWriter.h>
#include <MapWriter/LocationIndexWriter.h>

namespace mapwriter {

std::vector<uint8_t> EncodeEntryListNew(const std::vector<TEntryNew>& entries, bool positions)
{
    std::vector<uint8_t> out;
    uint64_t previous = 0;
    for (const TEntryNew& e : entries) {
        PutVarint(out, e.hashIndex - previous);
        previous = e.hashIndex;
        if (positions)
            out.push_back(e.position);
    }
    return out;
}

std::vector<uint8_t> EncodeEntryListOld(const std::vector<TEntryOld>& entries, bool plain, bool cj, uint32_t end6)
{
    std::vector<uint8_t> out;
    uint64_t a = 0;
    for (const TEntryOld& e : entries) {
        const uint64_t next = 2 * uint64_t(e.location) + (e.full ? 1 : 0);
        const uint64_t step = next - a;
        a = next;
        if (plain) {
            PutVarint(out, step);
            continue;
        }
        // The gap moves up one bit to make room for the extra flag: location 3 not full, then
        // location 5 full, is 11 - 6 = 5, written as 11 with an extra.
        PutVarint(out, 2 * step + (e.hasExtra ? 1 : 0));
        if (cj)
            out.push_back(e.position);
        if (e.hasExtra)
            PutVarint(out, e.extra);
        if (e.location >= end6)
            PutVarint(out, e.kindExtra);
    }
    return out;
}

std::vector<uint8_t> EncodePlaceList(const std::vector<uint32_t>& hashIndexes)
{
    std::vector<uint8_t> out;
    uint64_t previous = 0;
    for (uint32_t h : hashIndexes) {
        PutVarint(out, h - previous);
        previous = h;
    }
    return out;
}

} // namespace mapwriter
