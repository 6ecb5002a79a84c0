#include <DBReader/OtmDecoder.h>

#include "BitSources.h"
#include "ReaderLog.h"
#include "StreamReads.h"

#include <Platform/Utils/System.h>

#include <algorithm>

namespace DBReader {

namespace {

enum { eOtmSymbol, eOtmEscape, eOtmNoBits };

} // namespace

// ---- Loading ----

bool COtmDictionary::LoadFromHeader(pz::Stream& stream)
{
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
        m_Contexts.push_back(std::move(context));
        if (m_Contexts.is_alloc_failed())
            return false;
    }
    return true;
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
    // A single symbol costs no bit.
    const uint32 links = 2 * uint32(c.h) - 2;
    uint32 at = 0;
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
    bits::CRecordBits source(data, bitPos, bitLimit);
    return out && Decode(source, out, capacity);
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
