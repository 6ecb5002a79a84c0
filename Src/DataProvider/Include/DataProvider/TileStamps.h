#pragma once
// Tile stamps: the publication times a cache keeps versions of its tiles for, the choice of the
// one in force, and the tile-id operations of caches whose ids carry a stamp in the high word and
// a 32-bit tile grid id in the low word:
//
//   63 ........ 32 | 31 ........ 0
//   stamp (seconds)| tile grid id
#include <DataProvider/DataProviderTypes.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/DecStat.h>
#include <Platform/STL/stl_vector.h>

namespace pz {
class StructDecoder;
}

namespace dp {

// The stamp record of a cache's custom information: field 1, a packed run of unsigned 32-bit
// stamps in ascending order. A record that begins empties the list, so the decoded list replaces
// the one before. The run is decoded into slots that are filled only when their stamp is whole;
// Collect hands the whole stamps to the list, also after input that ends or breaks in the run.
class TTimestamps {
public:
    explicit TTimestamps(pz::vector<uint32>& stamps) : m_stamps(stamps) {}
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }
    // The list: the whole stamps of the last record begun; untouched when none began.
    void Collect();

    struct TSlot {
        TSlot() = default;
        explicit TSlot(uint32 stamp) : value(stamp), whole(true) {}
        uint32 value = 0;
        bool whole = false;
    };

private:
    pz::vector<uint32>& m_stamps;
    pz::vector<TSlot> m_slots;
    bool m_begun = false;
};

// Decodes the stamp records of in into stamps with the codec's decode-all; its status (2 when the
// last record ended with the input). What decoded before a fault is kept.
int DecodeTimestamps(pz::Stream& in, pz::vector<uint32>& stamps);

// The stamp in force at now among ascending stamps (both read as signed 32-bit): the latest one
// strictly before now, the first when none is; 0 for no stamps. A stamp counts only once its
// second has passed.
uint32 ChooseStamp(const pz::vector<uint32>& stamps, int32 now);

// The level of the grid id in the low word; the stamp is ignored. 0 for a word without a marker.
TTileLevel GetLevel_Id32Stamp32(uint64 id);
// The id of the ancestor at level, with the same stamp. A deeper level, or a low word without a
// marker, is a caller error: logged, and the id comes back unchanged.
uint64 GetParentId_Id32Stamp32(uint64 id, uint32 level);

} // namespace dp
