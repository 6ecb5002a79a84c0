/*
 * Decodes a list of stamps, picks one for a given time, and finds the level and ancestors of tile
 * ids. Decoding fills slots first; Collect then copies the whole ones into the caller's vector.
 * The id functions work on the low 32 bits.
 */
#include <DataProvider/TileStamps.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeIdOps.h>

#include <memory>

namespace dp {

bool TTimestamps::begin(bool& skip)
{
    skip = false;
    m_stamps.clear();
    m_slots.clear();
    m_begun = true;
    return true;
}

bool TTimestamps::map(pz::StructDecoder& decoder)
{
    return decoder.add_array(1, pz::StructDecoder::PCastVal<uint32, pz::vector<TSlot>>(m_slots));
}

void TTimestamps::Collect()
{
    // If no record was begun, the caller's vector keeps its old contents.
    if (!m_begun)
        return;
    m_stamps.clear();
    for (const TSlot& slot : m_slots)
        if (slot.whole)
            m_stamps.push_back(slot.value);
}

int DecodeTimestamps(pz::Stream& in, pz::vector<uint32>& stamps)
{
    TTimestamps record(stamps);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    if (!decoder)
        return pz::eFailed;
    const int status = decoder->decode_all(in);
    // Runs after a failed decode too, so whole slots read before the failure still reach the
    // caller beside the error status.
    record.Collect();
    return status;
}

// Stamps must ascend as signed values. The result is the last one strictly before now, or the
// first if none is: 10, 20, 30 with now 20 gives 10.
uint32 ChooseStamp(const pz::vector<uint32>& stamps, int32 now)
{
    if (stamps.empty())
        return 0;
    // Bisection for the first stamp not before now.
    size_t low = 0, high = stamps.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (int32(stamps[middle]) < now)
            low = middle + 1;
        else
            high = middle;
    }
    return low == 0 ? stamps[0] : stamps[low - 1];
}

TTileLevel GetLevel_Id32Stamp32(uint64 id)
{
    // The marker bit of level L sits at bit 2L + 7; after the level-0 test the search ends.
    uint32 g = static_cast<uint32>(id);
    uint32 level = 12;
    while (level > 0 && !(g & 0x80000000u)) {
        g <<= 2;
        --level;
    }
    return static_cast<TTileLevel>(level);
}

uint64 GetParentId_Id32Stamp32(uint64 id, uint32 level)
{
    const uint32 g = static_cast<uint32>(id);
    // A word without a marker sits below every level, so any level is deeper: the caller error.
    const int64 nL = qttools::TTileIdOps::GetLevel(g) == qttools::TTileIdOps::InvalidLevel
                         ? -1
                         : int64(GetLevel_Id32Stamp32(id));
    const int64 nLevel = level;
    if (nL < nLevel) {
        PZ_ASSERT(nL >= nLevel);
        return id;
    }
    const uint32 own = uint32(nL);
    // x is the low own + 4 bits, y the own + 3 bits between x and the marker; each level up halves
    // both. Level 1 word 0x265 (x 5, y 3) has level 0 parent 0x92 (x 2, y 1).
    const uint32 x = g & ((1u << (own + 4)) - 1u);
    const uint32 y = (g & ((0x80000000u >> (24 - 2 * own)) - 1u)) >> (own + 4);
    const uint32 d = own - level;
    const uint32 low = (0x80000000u >> (24 - 2 * level)) | (x >> d) | ((y >> d) << (level + 4));
    return (id & 0xFFFFFFFF00000000ull) | low;
}

} // namespace dp
