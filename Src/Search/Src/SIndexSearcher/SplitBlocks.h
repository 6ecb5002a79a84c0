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

// Eight deltas of 1 as the bytes of a plain body hold them.
constexpr uint64 kEightOnes = 0x0101010101010101ull;

// How many more bytes of 1 follow p, in eights, up to most.
inline uint64 MoreOnes(const uint8* p, uint64 most)
{
    uint64 n = 0;
    for (uint64 bytes = 0; n + 8 <= most && (std::memcpy(&bytes, p + n, 8), bytes == kEightOnes);)
        n += 8;
    return n;
}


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
        m_at = m_count = 0;
        m_failed = false;
        m_unitBits = unitBits;
        m_payload = unitBits >= 1 && unitBits <= 64 ? uint32(unitBits) - 1 : 0;
        if (!compressed)
            return true;
        return blockSize <= kMaxBlockValues && size <= 0xFFFFFFFFu && m_pfor.Init(unitBits, blockSize) &&
               m_pfor.SetBufferToDecode(body, scratch, scratchBytes, uint32(size));
    }
    __attribute__((always_inline)) bool Number(uint64& v)
    {
        if (!m_compressed)
            return m_plain.Number(v);
        // Most numbers are one value without its flag.
        if (m_at < m_count && m_values[m_at] >> m_payload == 0) {
            v = m_values[m_at++];
            return true;
        }
        return ChainedNumber(v);
    }
    bool Position(uint8& p)
    {
        if (!m_compressed)
            return m_plain.Byte(p);
        uint64 v = 0;
        if (!Value(v))
            return false;
        p = uint8(v);
        return true;
    }
    // Eight one-byte numbers at once, when the next eight bytes of a plain body are that, or the
    // next eight values of a compressed one numbers below 32 by themselves; the cursor moves past
    // them. Asked only where eight numbers are to come, so a compressed body's next block is
    // decoded for them.
    bool EightSmall(uint64& bytes)
    {
        if (m_compressed) {
            if (!Refill() || !EightSmallValues(bytes))
                return false;
            TakeValues(8);
            return true;
        }
        if (m_plain.m_size - m_plain.m_used < 8)
            return false;
        std::memcpy(&bytes, m_plain.m_data + m_plain.m_used, 8);
        if (bytes & 0x8080808080808080ull)
            return false;
        m_plain.m_used += 8;
        return true;
    }
    // A compressed body's values ready: the next block decoded when they are used up; false
    // when it cannot be (and from then on).
    bool Refill()
    {
        if (m_at < m_count)
            return true;
        if (m_failed)
            return false;
        m_count = m_pfor.DecodeBlock(m_values);
        m_at = 0;
        m_failed = m_count == 0;
        return !m_failed;
    }
    // The next eight values of a compressed body, one a byte, when they are there and each below
    // 32 and without the flag of a longer number (so each is a number by itself); TakeValues(8)
    // passes them.
    bool EightSmallValues(uint64& bytes) const
    {
        if (m_count - m_at < 8)
            return false;
        bytes = 0;
        for (uint32 k = 0; k < 8; ++k) {
            const uint64 v = m_values[m_at + k];
            if (v >= 32 || v >> m_payload != 0)
                return false;
            bytes |= v << (8 * k);
        }
        return true;
    }
    void TakeValues(uint32 n) { m_at += n; }
    // How many values of 1 follow in a compressed body, in eights, up to most: the blocks that
    // hold them are decoded (and passed) on the way.
    uint64 MoreOneValues(uint64 most)
    {
        uint64 n = 0, bytes = 0;
        while (n + 8 <= most && Refill() && EightSmallValues(bytes) && bytes == kEightOnes) {
            TakeValues(8);
            n += 8;
        }
        return n;
    }

    // How many bytes of 1 follow in a plain body, in eights, up to most; Skip(n) passes them.
    uint64 MoreOnes(uint64 most) const
    {
        return m_compressed ? 0 : sindex::MoreOnes(m_plain.m_data + m_plain.m_used,
                                                   std::min(most, m_plain.m_size - m_plain.m_used));
    }
    void Skip(uint64 n) { m_plain.m_used += n; }
    // The plain body's cursor; null for a compressed one.
    TListCursor* Plain() { return m_compressed ? nullptr : &m_plain; }
    // The most numbers the rest of the body can hold: one a byte, or one a bit compressed.
    uint64 Room() const
    {
        if (!m_compressed)
            return m_plain.m_size - m_plain.m_used;
        // The values taken ahead are still the body's: all of the current block, of one width.
        const uint64 ahead = uint64(m_count - m_at) * m_pfor.GetLowWidth();
        return uint64(m_pfor.GetBitLimit() - m_pfor.GetBitPos()) + ahead;
    }

private:
    // The most values of a decoder block that a cursor takes ahead.
    static constexpr uint32 kMaxBlockValues = 64;

    __attribute__((noinline)) bool ChainedNumber(uint64& v)
    {
        return DBReader::CAreasDecoder_PFor::ChainVarByte(
            m_unitBits, [this](uint64& value) { return Value(value); }, v);
    }
    // The next block value, a block decoded at a time.
    bool Value(uint64& v)
    {
        if (!Refill())
            return false;
        v = m_values[m_at++];
        return true;
    }

    bool m_compressed = false;
    // A block that could not be decoded: every later number fails as well, so that a block is
    // never tried twice from where the failed one stopped.
    bool m_failed = false;
    uint8 m_unitBits = 0;
    uint32 m_payload = 0;
    uint32 m_at = 0, m_count = 0;
    uint64 m_values[kMaxBlockValues];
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

    // Whether the ids a <= b share a kind; kind is then a's.
    bool Same(uint64 a, uint64 b, uint8& kind)
    {
        kind = Kind(a);
        return b < m_high;
    }
    // The first id past the kind of the id last asked for.
    uint64 KindEnd() const { return m_high; }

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

// The lowest and highest bit of a row per kind slot. Neighbouring entries mostly share a row word
// and a kind: the word being filled and the bounds of the current kind's run are plain values
// (registers while a block is decoded), and reach these arrays only when the run's kind changes;
// an array slot updated per entry would chain every entry to the store of the one before.
struct TRowBounds {
    static constexpr uint32 kSlots = 11;
    uint32 m_low[kSlots], m_high[kSlots];

    TRowBounds()
    {
        for (uint32 k = 0; k < kSlots; ++k) {
            m_low[k] = 0xFFFFFFFFu;
            m_high[k] = 0;
        }
    }
};

// Bit b into the row word being filled, and bits lo..hi of kind into the current kind's run;
// inlined, so that a caller's locals stay in registers.
template <class F>
__attribute__((always_inline)) inline void RowBit(uint32 b, uint32& word, uint64& pending, F& flush)
{
    if (b >> 6 != word) {
        if (pending)
            flush(word, pending);
        word = b >> 6;
        pending = 0;
    }
    pending |= uint64(1) << (b & 63);
}
// Bits base + i for the bits i of m (bit 0 set), which reach at most one word further.
template <class F>
__attribute__((always_inline)) inline void RowBits(uint32 base, uint64 m, uint32& word, uint64& pending, F& flush)
{
    const uint32 w = base >> 6, shift = base & 63;
    if (w != word) {
        if (pending)
            flush(word, pending);
        word = w;
        pending = 0;
    }
    pending |= m << shift;
    const uint64 over = shift ? m >> (64 - shift) : 0;
    if (over) {
        flush(word, pending);
        word = w + 1;
        pending = over;
    }
}

// Bits base + (sum k - sum 0) for the running sums of eight deltas below 32 packed in bytes
// (as SumBits), over up to five words: gathered without a branch per bit, then taken a word at a
// time, so that a list whose ids lie a few words apart does not test each bit's word.
template <class F>
__attribute__((always_inline)) inline void RowEight(uint32 base, uint64 sums, uint32& word, uint64& pending, F& flush)
{
    const uint32 s0 = uint32(sums & 0xFF), shift = base & 63;
    uint64 bits[5] = {0, 0, 0, 0, 0};
    for (uint32 k = 0; k < 8; ++k) {
        const uint32 p = shift + uint32((sums >> (8 * k)) & 0xFF) - s0;
        bits[p >> 6] |= uint64(1) << (p & 63);
    }
    const uint32 first = base >> 6, count = (shift + uint32(sums >> 56) - s0) / 64 + 1;
    for (uint32 j = 0; j < count; ++j) {
        if (first + j != word) {
            if (pending)
                flush(word, pending);
            word = first + j;
            pending = 0;
        }
        pending |= bits[j];
    }
}

// The running sums of eight deltas packed in bytes (sums byte k = delta 0 + ... + delta k) as
// bits above the first: bit (sum k - sum 0) for each k; their span is below 64.
__attribute__((always_inline)) inline uint64 SumBits(uint64 sums)
{
    // A dense run (all deltas 1) is the common case of a word of many places.
    if (sums == 0x0807060504030201ull)
        return 0xFF;
    const uint32 s0 = uint32(sums & 0xFF);
    uint64 m = 0;
    for (uint32 k = 0; k < 8; ++k)
        m |= uint64(1) << (uint32((sums >> (8 * k)) & 0xFF) - s0);
    return m;
}

// Bits lo..hi, a word at a time.
template <class F>
__attribute__((always_inline)) inline void RowRange(uint32 lo, uint32 hi, uint32& word, uint64& pending, F& flush)
{
    for (uint64 b = lo; b <= hi;) {
        const uint32 shift = uint32(b & 63);
        const uint64 n = std::min<uint64>(64 - shift, uint64(hi) - b + 1);
        RowBits(uint32(b), n == 64 ? ~uint64(0) : (uint64(1) << n) - 1, word, pending, flush);
        b += n;
    }
}

// Whether no bit from lo to hi (lo <= hi) is set in a set of words.
inline bool NoneSet(const uint64* set, uint64 lo, uint64 hi)
{
    const uint64 first = lo >> 6, last = hi >> 6;
    for (uint64 w = first; w <= last; ++w) {
        uint64 bits = set[w];
        if (w == first)
            bits &= ~uint64(0) << (lo & 63);
        if (w == last && (hi & 63) != 63)
            bits &= (uint64(2) << (hi & 63)) - 1;
        if (bits)
            return false;
    }
    return true;
}

// NoneSet through a summary of the set (bit w set when word w may hold bits): only the words
// the summary marks are read.
inline bool NoneSet(const uint64* set, const uint64* summary, uint64 lo, uint64 hi)
{
    const uint64 first = lo >> 6, last = hi >> 6;
    for (uint64 s = first >> 6; s <= last >> 6; ++s) {
        uint64 marked = summary[s];
        if (s == first >> 6)
            marked &= ~uint64(0) << (first & 63);
        if (s == last >> 6 && (last & 63) != 63)
            marked &= (uint64(2) << (last & 63)) - 1;
        for (; marked; marked &= marked - 1) {
            const uint64 w = s * 64 + uint64(__builtin_ctzll(marked));
            if (!NoneSet(set, std::max(lo, w * 64), std::min(hi, w * 64 + 63)))
                return false;
        }
    }
    return true;
}

__attribute__((always_inline)) inline void EndKindRun(uint8 runKind, uint32& runLow, uint32& runHigh,
                                                      TRowBounds& bounds)
{
    if (runKind < TRowBounds::kSlots && runLow <= runHigh) {
        bounds.m_low[runKind] = std::min(bounds.m_low[runKind], runLow);
        bounds.m_high[runKind] = std::max(bounds.m_high[runKind], runHigh);
    }
    runLow = 0xFFFFFFFFu;
    runHigh = 0;
}
__attribute__((always_inline)) inline void KindRun(uint8 kind, uint32 lo, uint32 hi, uint8& runKind, uint32& runLow,
                                                   uint32& runHigh, TRowBounds& bounds)
{
    if (kind != runKind) {
        EndKindRun(runKind, runLow, runHigh, bounds);
        runKind = kind;
    }
    runLow = std::min(runLow, lo);
    runHigh = std::max(runHigh, hi);
}

// The row state of WalkBlock's callers (compressed bodies, positions).
struct TRowFill {
    uint32 m_word = 0xFFFFFFFFu;
    uint64 m_pending = 0;
    uint8 m_kind = 0xFF; // the run's kind, none yet
    uint32 m_runLow = 0xFFFFFFFFu, m_runHigh = 0;

    // Bit b of slot k; flush(word, bits) takes a finished word.
    template <class F> void Set(uint32 b, uint8 k, TRowBounds& bounds, F flush)
    {
        RowBit(b, m_word, m_pending, flush);
        KindRun(k, b, b, m_kind, m_runLow, m_runHigh, bounds);
    }
    template <class F> void Finish(TRowBounds& bounds, F flush)
    {
        if (m_pending)
            flush(m_word, m_pending);
        m_pending = 0;
        EndKindRun(m_kind, m_runLow, m_runHigh, bounds);
    }
};

// The lowest and the highest id of a block's entries, skipped groups' ones too.
struct TIdSpan {
    uint64 m_low = ~uint64(0), m_high = 0;
};

// What WalkBlock's callers say of ids at once by default: nothing.
struct TNoneMiss {
    bool Eight(uint64 /*first*/, uint64 /*last*/, uint64 /*bits*/) const { return false; }
    bool Run(uint64 /*first*/, uint64 /*last*/) const { return false; }
};

// Ids that would do nothing unless their bit is set in valid (1-based ids, 0-based bits) and
// they are not past limit, as registration filtered by the estimate's valid set has them.
struct TValidSetMiss {
    const uint64* m_valid;
    uint64 m_limit;

    // The ids first - 1 + each bit of bits, within 64 of first.
    bool Eight(uint64 first, uint64 last, uint64 bits) const
    {
        if (!m_valid || last > m_limit)
            return false;
        const uint64 base = first - 1, w = base >> 6, shift = base & 63;
        uint64 in = m_valid[w] >> shift;
        if (shift && (last - 1) >> 6 != w)
            in |= m_valid[w + 1] << (64 - shift);
        return (in & bits) == 0;
    }
    // Every id from first to last.
    bool Run(uint64 first, uint64 last) const
    {
        return m_valid && last <= m_limit && NoneSet(m_valid, first - 1, last - 1);
    }
};

// Walks the groups and entries of a body: group(tileKey) tells whether the group's entries are
// skipped, entry(id, position) gives -1 to end with false. False also for a cut number, a count
// the body cannot hold, an id 0 and a cancel. span, when given, takes in every id decoded.
// misses.Eight(first, last, bits) may pass over eight ids within 64 of each other at once (the
// ids first - 1 + each bit of bits), misses.Run(first, last) over a run of consecutive ids, when
// it knows that entry would do nothing with any of them.
template <class G, class E, class M = TNoneMiss>
bool WalkBlock(TBlockCursor& c, bool positions, const TLocationSearchInfo* info, G group, E entry,
               TIdSpan* span = nullptr, M misses = M())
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
        // The ids of a group ascend: its first and its last bound it.
        struct TGroupEnds {
            TIdSpan* m_span;
            const uint64& m_id;
            bool m_first = true;
            void Entry()
            {
                if (m_first && m_span)
                    m_span->m_low = std::min(m_span->m_low, m_id);
                m_first = false;
            }
            ~TGroupEnds()
            {
                if (!m_first && m_span)
                    m_span->m_high = std::max(m_span->m_high, m_id);
            }
        } ends{span, id};
        for (uint64 j = 0; j < count; ++j) {
            // Most deltas of a common word's list are one byte: eight of them read at once.
            uint64 bytes = 0;
            if (!positions && count - j >= 8 && c.EightSmall(bytes)) {
                // Deltas below 32 sum within the bytes of one product (see FillBody).
                if (!(bytes & 0xE0E0E0E0E0E0E0E0ull) && (id != 0 || (bytes & 0xFF) != 0)) {
                    const uint64 sums = bytes * 0x0101010101010101ull;
                    const uint64 first = id + (sums & 0xFF), last = id + (sums >> 56);
                    if (last - first < 64 && (skip || misses.Eight(first, last, SumBits(sums)))) {
                        if (info && info->IsAborted())
                            return false;
                        id = first;
                        ends.Entry();
                        id = last;
                        j += 7;
                        // A run of consecutive ids after them, passed over as a whole.
                        uint64 more = 0;
                        if (bytes == kEightOnes && (more = c.MoreOnes(count - j - 1)) != 0 &&
                            (skip || misses.Run(last + 1, last + more))) {
                            c.Skip(more);
                            id = last + more;
                            j += more;
                        }
                        continue;
                    }
                }
                for (uint32 k = 0; k < 8; ++k) {
                    id += (bytes >> (8 * k)) & 0xFF;
                    ends.Entry();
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
            ends.Entry();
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

namespace sindex {

// The estimate's filling of one body without positions, as WalkBlock with an entry that sets its
// bit in the rows and its kind's bounds: the same entries, the same failures (a cut number, a
// count the body cannot hold, an id 0, an id past hashSize, a row the table lacks (rowsKnown
// false), a cancel), in one loop whose state stays in registers. A plain body (kCompressed
// false) is read through its bytes here, eight small deltas or a run of ones at once; a
// compressed one through the cursor's block values. group(tileKey) tells whether a group's
// entries are skipped; flush(word, bits) takes a finished word of the rows; what was decoded
// before a failure counts.
template <bool kCompressed, class G, class F>
bool FillBody(TBlockCursor& cursor, const uint32* kindBounds, uint64 hashSize, bool withKind10, bool rowsKnown,
              const TLocationSearchInfo* info, G group, F flush, TRowBounds& bounds, TIdSpan* span)
{
    TListCursor empty(nullptr, 0);
    TListCursor& c = kCompressed ? empty : *cursor.Plain();
    // One number, and the most numbers the rest of the body can hold.
    auto number = [&cursor](const uint8*& at, const uint8* stop, uint64& v) __attribute__((always_inline)) {
        return kCompressed ? cursor.Number(v) : TListCursor::Decode(at, stop, v);
    };
    auto room = [&cursor](const uint8* at, const uint8* stop) __attribute__((always_inline)) {
        return kCompressed ? cursor.Room() : uint64(stop - at);
    };
    TKindCache kinds(kindBounds);
    // The row word being filled and the current kind's run, as plain locals with one exit: a
    // struct of them, or a lambda taking them, keeps them in memory, and each entry then waits
    // for the store of the one before.
    uint32 word = 0xFFFFFFFFu;
    uint64 pending = 0;
    uint8 runKind = 0xFF;
    uint32 runLow = 0xFFFFFFFFu, runHigh = 0;
    uint64 low = ~uint64(0), high = 0;
    const uint8* const data = c.m_data;
    const uint8* const end = data + c.m_size;
    const uint8* p = data + c.m_used;
    bool result = false;
    uint64 groups = 0, tile = 0;
    if (!number(p, end, groups))
        goto finish;
    if (groups == 0) {
        result = true;
        goto finish;
    }
    if (groups > room(p, end))
        goto finish;
    for (uint64 i = 0; i < groups; ++i) {
        uint64 delta = 0, count = 0;
        if (!number(p, end, delta) || !number(p, end, count) || count > room(p, end))
            goto finish;
        tile += delta;
        const bool skip = group(uint32(tile));
        uint64 id = 0;
        for (uint64 j = 0; j < count; ++j) {
            // Eight one-byte deltas below 32 at once: their running sums fit the bytes of one
            // product, and the eight ids share the tests of the first and the last. Anything
            // else (an id that could be 0, an id past the table, a change of kind, a row the
            // table lacks) takes the one-entry road below, which fails where it must.
            uint64 bytes = 0;
            bool eight = false;
            if (count - j >= 8) {
                if (!kCompressed) {
                    eight = end - p >= 8 && (std::memcpy(&bytes, p, 8), !(bytes & 0xE0E0E0E0E0E0E0E0ull));
                } else {
                    // The next number needs the next block anyway: its failure is that number's.
                    if (!cursor.Refill())
                        goto finish;
                    eight = cursor.EightSmallValues(bytes);
                }
            }
            if (eight && (id != 0 || (bytes & 0xFF) != 0)) {
                const uint64 sums = bytes * 0x0101010101010101ull;
                const uint64 first = id + (sums & 0xFF), last = id + (sums >> 56);
                uint8 kind = 0;
                if (info && info->IsAborted())
                    goto finish;
                if (skip || (last <= hashSize && rowsKnown && kinds.Same(first, last, kind))) {
                    if (kCompressed)
                        cursor.TakeValues(8);
                    else
                        p += 8;
                    j += 7;
                    uint64 more = 0;
                    if (bytes == kEightOnes) {
                        // Consecutive ids (a word of many places): the run of eights of ones that
                        // follows, within the group, the table and the kind, taken as a whole.
                        uint64 most = count - j - 1;
                        if (!kCompressed)
                            most = std::min<uint64>(most, uint64(end - p));
                        if (!skip)
                            most = std::min(most, std::min<uint64>(hashSize, kinds.KindEnd() - 1) - last);
                        if (kCompressed) {
                            more = cursor.MoreOneValues(most);
                        } else {
                            more = MoreOnes(p, most);
                            p += more;
                        }
                        j += more;
                    }
                    const uint64 runLast = last + more;
                    low = std::min(low, first);
                    high = std::max(high, runLast);
                    if (!skip && !(kind == 10 && !withKind10)) {
                        // Eight ids within 64 bits take one or two words at once.
                        if (more)
                            RowRange(uint32(first - 1), uint32(runLast - 1), word, pending, flush);
                        else if ((sums >> 56) - (sums & 0xFF) < 64)
                            RowBits(uint32(first - 1), SumBits(sums), word, pending, flush);
                        else
                            RowEight(uint32(first - 1), sums, word, pending, flush);
                        KindRun(kind, uint32(first - 1), uint32(runLast - 1), runKind, runLow, runHigh, bounds);
                    }
                    id = runLast;
                    continue;
                }
            }
            if (!number(p, end, delta))
                goto finish;
            id += delta;
            if (id == 0)
                goto finish;
            // The ids of a group ascend: its first and its last bound the block's.
            low = std::min(low, id);
            high = std::max(high, id);
            if (info && info->IsAborted())
                goto finish;
            if (skip)
                continue;
            if (id > hashSize)
                goto finish;
            const uint8 kind = kinds.Kind(id);
            if (kind == 10 && !withKind10)
                continue;
            if (!rowsKnown)
                goto finish;
            const uint32 b = uint32(id - 1);
            RowBit(b, word, pending, flush);
            KindRun(kind, b, b, runKind, runLow, runHigh, bounds);
        }
    }
    result = true;
finish:
    // What was decoded before a failure counts.
    if (pending)
        flush(word, pending);
    EndKindRun(runKind, runLow, runHigh, bounds);
    if (span) {
        span->m_low = std::min(span->m_low, low);
        span->m_high = std::max(span->m_high, high);
    }
    c.m_used = uint64(p - data);
    return result;
}

} // namespace sindex
