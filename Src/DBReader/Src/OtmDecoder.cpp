#include <DBReader/OtmDecoder.h>

#include "BitSources.h"
#include "ReaderLog.h"
#include "StreamReads.h"

#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>

namespace DBReader {

namespace {

enum { eOtmSymbol, eOtmEscape, eOtmNoBits };

// The bits of the record from bitPos on, first bit lowest: at least 57 of them when eight bytes
// are there; only bytes before byteEnd are read (the rest are 0).
inline uint64 PeekBits(const uint8* data, uint32 bitPos, uint32 byteEnd)
{
    const uint32 at = bitPos >> 3;
    uint64 value = 0;
    if (at + 8 <= byteEnd) {
        std::memcpy(&value, data + at, 8);
    } else {
        for (uint32 i = 0; at + i < byteEnd; ++i)
            value |= uint64(data[at + i]) << (8 * i);
    }
    return value >> (bitPos & 7);
}

// Keys differ mostly in their high halves: every bit is mixed into the low ones.
inline uint32 MixKey(uint32 key)
{
    return (key * 0x9E3779B1u) >> 16 ^ key >> 16;
}

// The longest path the table needs, up to kMaxTableBits + 1 (a cycle ends there).
uint32 TreeDepth(const COtmDictionary::TContext& c, uint32 links, uint32 at, uint32 depth)
{
    if (at >= links || depth > COtmDictionary::kMaxTableBits)
        return depth;
    const uint32 zero = TreeDepth(c, links, c.tree[at], depth + 1);
    const uint32 one = TreeDepth(c, links, c.tree[at + 1], depth + 1);
    return zero > one ? zero : one;
}

void FillTable(COtmDictionary::TContext& c, uint32 links, uint32 at, uint32 depth, uint32 prefix)
{
    const uint32 bits = c.tableBits;
    if (at >= links) {
        // Every index whose first depth bits are the path's.
        const uint32 entry = COtmDictionary::kLeaf | depth << 24 | c.tree[at];
        for (uint32 high = 0; high < (1u << (bits - depth)); ++high)
            c.table[prefix | high << depth] = entry;
        return;
    }
    if (depth == bits) {
        c.table[prefix] = bits << 24 | at;
        return;
    }
    FillTable(c, links, c.tree[at], depth + 1, prefix);
    FillTable(c, links, c.tree[at + 1], depth + 1, prefix | 1u << depth);
}

} // namespace

// ---- Loading ----

bool COtmDictionary::LoadFromHeader(pz::Stream& stream)
{
    // Keys read on a failed load are searched as they stand.
    m_KeySlots.clear();
    uint32 count = 0;
    if (!stream.Read(count))
        return false;
    // Every context takes a key and at least its symbol count: a count the bytes cannot hold
    // is refused before anything is reserved for it.
    if (uint64(count) * 6 > BytesLeft(stream))
        return false;
    m_Keys.reserve(m_Keys.size() + count);
    m_Contexts.reserve(m_Contexts.size() + count);
    if (m_Keys.is_alloc_failed() || m_Contexts.is_alloc_failed())
        return false;
    for (uint32 i = 0; i < count; ++i) {
        uint32 key = 0;
        if (!stream.Read(key))
            return false;
        m_Keys.push_back(key);
    }
    for (uint32 i = 0; i < count; ++i) {
        // A context is kept only once it has passed every check: the walk trusts what is stored,
        // and a failed load leaves the dictionary in use by whoever keeps it.
        TContext context;
        if (!stream.Read(context.h) || context.h == 0)
            return false;
        // 3h - 2 in 32 bits: in 16 bits it would wrap for large h and leave the tree short of
        // the positions its walk reaches.
        const uint32 values = 3 * uint32(context.h) - 2;
        if (uint64(values) * 2 > BytesLeft(stream))
            return false;
        context.tree.resize(values);
        if (context.tree.size() != values)
            return false;
        if (stream.Read(context.tree.data(), values * 2) != values * 2)
            return false;
        // Every link leads to the start of a link pair or to a leaf, so a walk stays inside
        // the tree and ends on a symbol.
        const uint32 links = 2 * uint32(context.h) - 2;
        for (uint32 p = 0; p < links; ++p) {
            const uint32 to = context.tree[p];
            if (to >= values || (to < links && (to & 1) != 0))
                return false;
        }
        BuildTable(context);
        m_Contexts.push_back(std::move(context));
        if (m_Contexts.is_alloc_failed())
            return false;
    }
    HashKeys();
    return true;
}

void COtmDictionary::BuildTable(TContext& c)
{
    const uint32 links = 2 * uint32(c.h) - 2;
    const uint32 depth = TreeDepth(c, links, 0, 0);
    c.tableBits = uint8(depth < kMaxTableBits ? depth : kMaxTableBits);
    c.table.resize(size_t(1) << c.tableBits);
    if (c.table.size() != size_t(1) << c.tableBits) {
        // No room: this context walks bit by bit.
        c.table.clear();
        return;
    }
    FillTable(c, links, 0, 0, 0);
    // The smallest index of an escape's entry is its code with the higher bits 0.
    for (uint32 i = 0; i < c.table.size(); ++i) {
        const uint32 entry = c.table[i];
        if ((entry & kLeaf) && char16_t(entry) == kEscape) {
            c.escapeBits = uint8(entry >> 24 & 0x1F);
            c.escapeCode = i & ((1u << c.escapeBits) - 1);
            break;
        }
    }
}

void COtmDictionary::HashKeys()
{
    m_KeySlots.clear();
    const uint32 count = uint32(m_Keys.size());
    for (uint32 i = 1; i < count; ++i)
        if (m_Keys[i - 1] >= m_Keys[i])
            return;
    // At most half full.
    uint32 log = 1;
    while ((1u << log) < 2 * uint64(count) && log < 31)
        ++log;
    m_KeySlots.resize(size_t(1) << log);
    if (m_KeySlots.size() != size_t(1) << log) {
        m_KeySlots.clear();
        return;
    }
    std::fill(m_KeySlots.begin(), m_KeySlots.end(), uint64(0));
    const uint32 mask = (1u << log) - 1;
    for (uint32 i = 0; i < count; ++i) {
        uint32 slot = MixKey(m_Keys[i]) & mask;
        while (m_KeySlots[slot] != 0)
            slot = (slot + 1) & mask;
        m_KeySlots[slot] = uint64(m_Keys[i]) << 32 | (i + 1);
    }
}

COtmDecoder::COtmDecoder() : m_pDictionaries{new COtmDictionary(), new COtmDictionary()} {}

COtmDecoder::~COtmDecoder()
{
    delete m_pDictionaries[0];
    delete m_pDictionaries[1];
}

bool COtmDecoder::LoadFromHeader(pz::Stream& stream)
{
    return m_pDictionaries[0] && m_pDictionaries[1] && m_pDictionaries[0]->LoadFromHeader(stream) &&
           m_pDictionaries[1]->LoadFromHeader(stream);
}

bool COtmDecoder::LoadSection(pz::Stream& stream, const char* function)
{
    const char* error = nullptr;
    if (!LoadFromHeader(stream))
        error = "Loading OTM dictionary: there are too few or too much nodes created";
    else if (stream.Tell() != stream.GetSize())
        error = "Loading OTM dictionary: Inconsistent data recognized";
    if (!error)
        return true;
    LogReaderError(function, error);
    // Reported under the section reader's name, as its log line is.
    pz::System::Assert(false, "false", function, __FILE__, __LINE__);
    return false;
}

// ---- Contexts ----

void COtmDictionary::FormCode(const char16_t* chars, uint32 count, uint32& key)
{
    key = 0;
    if (count == 0 || count > 2)
        return;
    for (uint32 i = 0; i < count; ++i)
        if (chars[i] != kNoContext)
            key |= uint32(chars[i]) << (16 * (1 - i));
}

const uint32* COtmDictionary::FindContext(const uint32& key) const
{
    if (!m_KeySlots.empty()) {
        const int32 at = KeyIndex(key);
        return at >= 0 ? m_Keys.begin() + at : nullptr;
    }
    const uint32* found = std::lower_bound(m_Keys.begin(), m_Keys.end(), key);
    return found != m_Keys.end() && *found == key ? found : nullptr;
}

uint32 COtmDictionary::SelectContext(const char16_t* text, int& position) const
{
    uint32 key = 0;
    FormCode(text + position - 1, 1, key);
    const uint32* one = FindContext(key);
    if (!one)
        return 0;
    if (position - 1 <= 0)
        return uint32(one - m_Keys.begin());
    FormCode(text + position - 2, 2, key);
    const uint32* two = FindContext(key);
    return uint32((two ? two : one) - m_Keys.begin());
}

// ---- Decoding ----

template <class TBits> int COtmDictionary::Walk(uint32 context, TBits& bits, char16_t& symbol) const
{
    if (context >= m_Contexts.size())
        return eOtmNoBits;
    const TContext& c = m_Contexts[context];
    // The load keeps only walkable trees; these two checks per symbol keep the walk inside the
    // tree should a context ever be stored without them.
    if (c.h == 0 || c.tree.size() < 3 * uint32(c.h) - 2)
        return eOtmNoBits;
    return WalkFrom(c, 0, bits, symbol);
}

template <class TBits> int COtmDictionary::WalkFrom(const TContext& c, uint32 at, TBits& bits, char16_t& symbol) const
{
    // A single symbol costs no bit.
    const uint32 links = 2 * uint32(c.h) - 2;
    while (at < links) {
        uint32 bit = 0;
        if (!bits.Bit(bit))
            return eOtmNoBits;
        at = c.tree[at + bit];
    }
    if (at >= c.tree.size())
        return eOtmNoBits;
    symbol = char16_t(c.tree[at]);
    return symbol == kEscape ? eOtmEscape : eOtmSymbol;
}

template <class TBits> int COtmDictionary::WalkOrEscape(uint32 context, TBits& bits, char16_t& symbol) const
{
    const int result = Walk(context, bits, symbol);
    return result == eOtmEscape && context != 0 ? Walk(0, bits, symbol) : result;
}

template <class TBits> bool COtmDictionary::Decode(TBits& bits, char16_t* out, uint32 capacity) const
{
    if (capacity == 0)
        return false;
    for (uint32 k = 0;; ++k) {
        // The first character is coded in context 0.
        int position = int(k);
        const uint32 context = k == 0 ? 0 : SelectContext(out, position);
        char16_t symbol = 0;
        const int result = WalkOrEscape(context, bits, symbol);
        if (result == eOtmNoBits)
            return false;
        if (result == eOtmEscape) {
            uint32 raw = 0;
            if (!bits.Take(16, raw))
                return false;
            symbol = char16_t(raw);
        }
        if (symbol == kEnd) {
            out[k] = 0;
            return true;
        }
        // The terminator still needs its unit after this character.
        if (k + 1 >= capacity)
            return false;
        out[k] = symbol;
    }
}

int COtmDictionary::TableWalkRest(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit,
                                  uint32 byteEnd, char16_t& symbol) const
{
    bits::CRecordBits slow(data, bitPos, bitLimit);
    if (context >= m_Contexts.size() || bitPos > bitLimit)
        return Walk(context, slow, symbol);
    const TContext& c = m_Contexts[context];
    if (c.table.empty())
        return Walk(context, slow, symbol);
    const uint32 entry = c.table[uint32(PeekBits(data, bitPos, byteEnd)) & (c.table.size() - 1)];
    const uint32 taken = entry >> 24 & 0x1F;
    if (taken > bitLimit - bitPos)
        return Walk(context, slow, symbol);
    bitPos += taken;
    if (!(entry & kLeaf))
        return WalkFrom(c, entry & 0xFFFFFF, slow, symbol);
    symbol = char16_t(entry);
    return symbol == kEscape ? eOtmEscape : eOtmSymbol;
}

inline int COtmDictionary::TableWalk(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit,
                                     uint32 byteEnd, char16_t& symbol) const
{
    // The common case, a code within one table step and the limit; the rest out of line.
    if (context < m_Contexts.size() && bitPos <= bitLimit) {
        const TContext& c = m_Contexts[context];
        if (!c.table.empty()) {
            const uint32 entry = c.table[uint32(PeekBits(data, bitPos, byteEnd)) & (c.table.size() - 1)];
            const uint32 taken = entry >> 24 & 0x1F;
            if ((entry & kLeaf) && taken <= bitLimit - bitPos) {
                bitPos += taken;
                symbol = char16_t(entry);
                return symbol == kEscape ? eOtmEscape : eOtmSymbol;
            }
        }
    }
    return TableWalkRest(context, data, bitPos, bitLimit, byteEnd, symbol);
}

inline int32 COtmDictionary::KeyIndex(uint32 key) const
{
    if (m_KeySlots.empty()) {
        const uint32* found = FindContext(key);
        return found ? int32(found - m_Keys.begin()) : -1;
    }
    const uint32 mask = uint32(m_KeySlots.size()) - 1;
    for (uint32 slot = MixKey(key) & mask;; slot = (slot + 1) & mask) {
        const uint64 entry = m_KeySlots[slot];
        if (entry == 0)
            return -1;
        if (uint32(entry >> 32) == key)
            return int32(uint32(entry) - 1);
    }
}

inline uint32 COtmDictionary::ContextAt(const char16_t* text, uint32 position) const
{
    // SelectContext's choice, the keys formed in place.
    const char16_t newer = text[position - 1];
    const uint32 low = newer != kNoContext ? uint32(newer) : 0;
    const int32 one = KeyIndex(low << 16);
    if (one < 0)
        return 0;
    if (position == 1)
        return uint32(one);
    const char16_t older = text[position - 2];
    const int32 two = KeyIndex((older != kNoContext ? uint32(older) << 16 : 0) | low);
    return uint32(two >= 0 ? two : one);
}

bool COtmDictionary::DecodeTable(const uint8* data, uint32& bitPos, uint32 bitLimit, char16_t* out, uint32 capacity) const
{
    if (capacity == 0)
        return false;
    const uint32 byteEnd = bitLimit / 8 + ((bitLimit & 7) != 0 ? 1 : 0);
    // With at most one key every character is coded in context 0 (a found key is the first).
    const bool oneContext = m_Keys.size() <= 1;
    // The position kept in a register, stored back on every way out.
    uint32 pos = bitPos;
    uint32 k = 0;
    // A dictionary of one context (the map writer's own is one) decodes in a loop of its own
    // while whole windows of eight bytes are there: a raw unit's escape is tested in the bits,
    // without a table load that the next position would wait on, and its sixteen bits come from
    // the same window. The window lies before the limit's last byte, so at least 50 bits from the
    // position on are inside the limit: a table code (kMaxTableBits at most) and 16 raw bits
    // need no test against it. A code longer than a table step, and the bits near the limit, go
    // to the loop after it, which gives the same symbols, position and failure.
    static_assert(kMaxTableBits + 16 <= 50, "a table code and a raw unit fit in the bits of the window");
    if (oneContext && byteEnd >= 8 && !m_Contexts.empty() && !m_Contexts[0].table.empty()) {
        const TContext& root = m_Contexts[0];
        const uint32* rootTable = root.table.data();
        const uint32 rootMask = uint32(root.table.size()) - 1;
        const bool rootEscape = root.escapeBits != kNoCode;
        const uint32 escapeBits = rootEscape ? root.escapeBits : 0;
        const uint32 escapeMask = (1u << escapeBits) - 1;
        const uint32 escapeCode = root.escapeCode;
        while ((pos >> 3) <= byteEnd - 8) {
            uint64 window = 0;
            std::memcpy(&window, data + (pos >> 3), 8);
            window >>= pos & 7;
            char16_t symbol = 0;
            if (rootEscape && (uint32(window) & escapeMask) == escapeCode) {
                symbol = char16_t(window >> escapeBits);
                pos += escapeBits + 16;
            } else {
                const uint32 entry = rootTable[uint32(window) & rootMask];
                if (!(entry & kLeaf))
                    break;
                const uint32 taken = entry >> 24 & 0x1F;
                const bool raw = char16_t(entry) == kEscape;
                symbol = raw ? char16_t(window >> taken) : char16_t(entry);
                pos += raw ? taken + 16 : taken;
            }
            if (symbol == kEnd) {
                out[k] = 0;
                bitPos = pos;
                return true;
            }
            // The terminator still needs its unit after this character.
            if (k + 1 >= capacity) {
                bitPos = pos;
                return false;
            }
            out[k++] = symbol;
        }
    }
    bool done = false;
    for (;; ++k) {
        const uint32 context = k == 0 || oneContext ? 0 : ContextAt(out, k);
        char16_t symbol = 0;
        int result = TableWalk(context, data, pos, bitLimit, byteEnd, symbol);
        if (result == eOtmEscape && context != 0)
            result = TableWalk(0, data, pos, bitLimit, byteEnd, symbol);
        if (result == eOtmNoBits)
            break;
        if (result == eOtmEscape) {
            if (pos > bitLimit || bitLimit - pos < 16)
                break;
            symbol = char16_t(PeekBits(data, pos, byteEnd));
            pos += 16;
        }
        if (symbol == kEnd) {
            out[k] = 0;
            done = true;
            break;
        }
        // The terminator still needs its unit after this character.
        if (k + 1 >= capacity)
            break;
        out[k] = symbol;
    }
    bitPos = pos;
    return done;
}

bool COtmDictionary::DecodeSymbol(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit, char16_t& symbol) const
{
    bits::CRecordBits source(data, bitPos, bitLimit);
    return WalkOrEscape(context, source, symbol) == eOtmSymbol;
}

bool COtmDictionary::DecodeSymbol(uint32 context, uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill,
                                  char16_t& symbol) const
{
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return WalkOrEscape(context, source, symbol) == eOtmSymbol;
}

bool COtmDictionary::DecodeString(const uint8* data, char16_t*& out, uint32& bitPos, uint32 bitLimit, uint32 capacity) const
{
    return out && DecodeTable(data, bitPos, bitLimit, out, capacity);
}

bool COtmDictionary::DecodeString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill, char16_t*& out,
                                  uint32 capacity) const
{
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return out && Decode(source, out, capacity);
}

bool COtmDecoder::DecodeString(const uint8* data, char16_t*& out, uint32& bitPos, uint32 bitLimit, uint32 capacity) const
{
    uint32 which = 0;
    bits::CRecordBits source(data, bitPos, bitLimit);
    return source.Bit(which) && m_pDictionaries[which] &&
           m_pDictionaries[which]->DecodeString(data, out, bitPos, bitLimit, capacity);
}

bool COtmDecoder::DecodeString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill, char16_t*& out,
                               uint32 capacity) const
{
    uint32 which = 0;
    bits::CChunkBits source(accumulator, refill, bitCounter);
    return source.Bit(which) && m_pDictionaries[which] &&
           m_pDictionaries[which]->DecodeString(accumulator, bitCounter, refill, out, capacity);
}

} // namespace DBReader
