#pragma once
// The entry blocks of a split main index, read and decoded in place for the split and the
// single-item searchers:
//
//   LEB128 body size (within the first 10 bytes) | body
//   body: group count | per group: tile key delta, entry count | per entry: id delta [, position]
//
// The numbers are LEB128 (plain body) or var-byte numbers of one PFor stream (bit-compressed
// main location data), a position a raw byte or a PFor block value. A body is bounded by its own
// bytes: a count it cannot hold or a number cut by its end ends the block with false.
#include "EntryLists.h"

#include <DBReader/AreasDecoderPFor.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Types.h>
#include <Search/LocationEngine.h>

#include <algorithm>
#include <cstring>

class CSSearchEngine;

namespace sindex {

// Bytes a block's size prefix may take.
constexpr uint32 kBlockPrefixBytes = 10;

struct TBlockTexts {
    const char* m_alloc; // "%s%s%d": the function and the size
    const char* m_read;  // "%s%s%u%llu": the function, the section and the offset
};
extern const TBlockTexts kSplitTexts;
extern const TBlockTexts kSingleItemTexts;

// size bytes at offset of section into buffer, grown as needed; null (m_error 12, logged) when
// the memory or the read fails.
uint8* FillBlockBuffer(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64 offset, size_t size,
                       const TBlockTexts& texts, const char* function);

// Where a block at offset of a range ending at end may end at most. The end is the start of the
// range's last block (our writer's runs) or the range's last byte (a keyword table's prefix
// range): a block starting before it ends by the byte after it, the last block by the section's.
inline uint64 BlockLimit(uint64 offset, uint64 end) { return offset < end && ~end != 0 ? end + 1 : ~uint64(0); }

// The block at offset of section: its body and the body's size, offset moved past it. The block
// must end by limit (BlockLimit, and the section's end): a size that names more fails with
// m_error 12 before anything is allocated.
const uint8* ReadBlock(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64& offset,
                       uint64 limit, uint64& bodySize, const TBlockTexts& texts, const char* function);

// The size prefix at offset of section; false when it cannot be read.
bool ReadBlockSize(CSSearchEngine& engine, pz::mbuffer<uint8>& buffer, uint32 section, uint64 offset, uint64& size,
                   const TBlockTexts& texts, const char* function);

// The numbers of one body.
class TBlockCursor {
public:
    // False when a compressed body's stream cannot start (no scratch, a broken first block).
    bool Start(const uint8* body, uint64 size, bool compressed, uint8* scratch, uint32 scratchBytes, uint8 unitBits,
               uint32 blockSize)
    {
        m_compressed = compressed;
        m_plain = TListCursor(body, size);
        if (!compressed)
            return true;
        return size <= 0xFFFFFFFFu && m_pfor.Init(unitBits, blockSize) &&
               m_pfor.SetBufferToDecode(body, scratch, scratchBytes, uint32(size));
    }
    bool Number(uint64& v) { return m_compressed ? m_pfor.DecodeVarByteNumber(v) : m_plain.Number(v); }
    bool Position(uint8& p)
    {
        if (!m_compressed)
            return m_plain.Byte(p);
        uint64 v = 0;
        if (!m_pfor.DecodeNumber(v))
            return false;
        p = uint8(v);
        return true;
    }
    // Eight one-byte numbers of a plain body at once, when the next eight bytes are that; the
    // cursor moves past them.
    bool EightSmall(uint64& bytes)
    {
        if (m_compressed || m_plain.m_size - m_plain.m_used < 8)
            return false;
        std::memcpy(&bytes, m_plain.m_data + m_plain.m_used, 8);
        if (bytes & 0x8080808080808080ull)
            return false;
        m_plain.m_used += 8;
        return true;
    }
    // The most numbers the rest of the body can hold: one a byte, or one a bit compressed.
    uint64 Room() const
    {
        return m_compressed ? uint64(m_pfor.GetBitLimit() - m_pfor.GetBitPos()) : m_plain.m_size - m_plain.m_used;
    }

private:
    bool m_compressed = false;
    TListCursor m_plain{nullptr, 0};
    DBReader::CAreasDecoder_PFor m_pfor;
};

// The place kind of a hash index by the rule of the map selection (ends of kinds 1, 2, 3, 4, 7,
// 5, 6, 8, then the start of kind 10), remembering the run of ids of the last kind found: the ids
// of a group ascend, and most neighbours share a kind.
class TKindCache {
public:
    explicit TKindCache(const uint32* bounds) : m_bounds(bounds) {}
    uint8 Kind(uint64 id)
    {
        if (id >= m_low && id < m_high)
            return m_kind;
        static const uint8 kKinds[8] = {1, 2, 3, 4, 7, 5, 6, 8};
        uint64 low = 0;
        for (uint32 i = 0; i < 8; ++i) {
            if (id < m_bounds[i])
                return Remember(low, m_bounds[i], kKinds[i]);
            low = std::max<uint64>(low, m_bounds[i]);
        }
        const uint32 start10 = m_bounds[8];
        if (start10 != 0 && id >= start10)
            return Remember(std::max<uint64>(low, start10), ~uint64(0), 10);
        return Remember(low, start10 != 0 ? start10 : ~uint64(0), 9);
    }

private:
    uint8 Remember(uint64 low, uint64 high, uint8 kind)
    {
        m_low = low;
        m_high = high;
        m_kind = kind;
        return kind;
    }
    const uint32* m_bounds;
    uint64 m_low = 1, m_high = 0;
    uint8 m_kind = 0;
};

// Bits of one row set a word at a time, and the row's lowest and highest bit per kind slot, kept
// in locals while a block is decoded: each entry is one OR and two compares.
struct TRowFill {
    static constexpr uint32 kSlots = 11;
    uint32 m_word = 0xFFFFFFFFu;
    uint64 m_pending = 0;
    uint32 m_low[kSlots], m_high[kSlots];

    TRowFill()
    {
        for (uint32 k = 0; k < kSlots; ++k) {
            m_low[k] = 0xFFFFFFFFu;
            m_high[k] = 0;
        }
    }
    // Bit b of slot k; flush(word, bits) takes a finished word.
    template <class F> void Set(uint32 b, uint8 k, F flush)
    {
        if (b >> 6 != m_word) {
            if (m_pending)
                flush(m_word, m_pending);
            m_word = b >> 6;
            m_pending = 0;
        }
        m_pending |= uint64(1) << (b & 63);
        m_low[k] = std::min(m_low[k], b);
        m_high[k] = std::max(m_high[k], b);
    }
    template <class F> void Finish(F flush)
    {
        if (m_pending)
            flush(m_word, m_pending);
        m_pending = 0;
    }
};

// Walks the groups and entries of a body: group(tileKey) tells whether the group's entries are
// skipped, entry(id, position) gives -1 to end with false. False also for a cut number, a count
// the body cannot hold, an id 0 and a cancel.
template <class G, class E>
bool WalkBlock(TBlockCursor& c, bool positions, const TLocationSearchInfo* info, G group, E entry)
{
    uint64 groups = 0;
    if (!c.Number(groups))
        return false;
    if (groups == 0)
        return true;
    if (groups > c.Room())
        return false;
    uint64 tile = 0;
    for (uint64 i = 0; i < groups; ++i) {
        uint64 delta = 0, count = 0;
        if (!c.Number(delta) || !c.Number(count) || count > c.Room())
            return false;
        tile += delta;
        const bool skip = group(uint32(tile));
        uint64 id = 0;
        for (uint64 j = 0; j < count; ++j) {
            // Most deltas of a common word's list are one byte: eight of them read at once.
            uint64 bytes = 0;
            if (!positions && count - j >= 8 && c.EightSmall(bytes)) {
                for (uint32 k = 0; k < 8; ++k) {
                    id += (bytes >> (8 * k)) & 0xFF;
                    if (id == 0 || (info && info->IsAborted()))
                        return false;
                    if (!skip && entry(id, uint8(0)) < 0)
                        return false;
                }
                j += 7;
                continue;
            }
            uint8 position = 0;
            if (!c.Number(delta) || (positions && !c.Position(position)))
                return false;
            id += delta;
            if (id == 0)
                return false;
            if (info && info->IsAborted())
                return false;
            if (!skip && entry(id, position) < 0)
                return false;
        }
    }
    return true;
}

} // namespace sindex
