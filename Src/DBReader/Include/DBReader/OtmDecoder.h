#pragma once
// The context model of the map's texts: every character is one prefix code read from the tree of
// the context that the one or two characters before it choose. Two independent dictionaries
// exist; the first bit of every coded text says which one codes it.
//
// Section: dictionary 0 then dictionary 1, each
//   u32 N | N x u32 context keys, ascending | N x (u16 h | (3h - 2) x u16 code tree)
// A key holds the older character in its high half, the newer in its low half (a one-character
// context: the character high, 0 low). A tree of h symbols: positions 0 .. 2h - 3 are the link
// pairs of its inner nodes (the root's at 0, 1; bit 0 takes the first link), a link below 2h - 2
// leads to another pair, any other to a leaf; positions 2h - 2 .. 3h - 3 hold the symbols.
// Context 0 codes a text's first character and takes the escapes.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {

class COtmDictionary : public pzAlloc {
public:
    // A character that does not count in context keys (its half of a key stays 0).
    static constexpr char16_t kNoContext = 0xFFFA;
    // Decode again in context 0; in context 0, a raw 16-bit code unit follows.
    static constexpr char16_t kEscape = 0xFFFB;
    // The end of a text, stored as its terminator.
    static constexpr char16_t kEnd = 0xFFFC;

    struct TContext {
        pz::vector<uint16> tree;
        uint16 h = 0;
        // The walk's first tableBits steps at once, indexed by the next bits (first bit lowest):
        // kLeaf | bits << 24 | symbol for a code of at most tableBits bits, else tableBits << 24 |
        // the node reached. Built once the tree has passed its checks; empty: bit by bit.
        pz::vector<uint32> table;
        uint8 tableBits = 0;
        // A code of the table that ends on an escape (first bit lowest) and its length; kNoCode
        // when the table holds none. Tested on the bits alone, it spares a table load for a
        // character that is not in the tree.
        uint32 escapeCode = 0;
        uint8 escapeBits = kNoCode;
    };
    static constexpr uint8 kNoCode = 0xFF;
    static constexpr uint32 kLeaf = 0x80000000u;
    static constexpr uint32 kMaxTableBits = 8;

    virtual ~COtmDictionary() = default;

    // Appends one dictionary read from the stream; false on the first failed read, a count that
    // the bytes left cannot hold, a context without symbols or a link outside its tree (the
    // dictionary keeps what was read).
    bool LoadFromHeader(pz::Stream& stream);

    // One text at out (out is not moved), terminated; capacity is the room at out in code units,
    // terminator included: a text that would outgrow it fails. The pointer form reads the bits of
    // data from bitPos up to bitLimit; the chunked form refills its accumulator every 64 bits.
    bool DecodeString(const uint8* data, char16_t*& out, uint32& bitPos, uint32 bitLimit, uint32 capacity) const;
    bool DecodeString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill, char16_t*& out,
                      uint32 capacity) const;
    // One symbol of a context (an escape elsewhere continues in context 0); false for an escape in
    // context 0, which a raw code unit follows, and when the bits or the context are not there.
    bool DecodeSymbol(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit, char16_t& symbol) const;
    bool DecodeSymbol(uint32 context, uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill,
                      char16_t& symbol) const;

    // The context for text[position] (position >= 1): the two characters before it when that key
    // is known and the one before it is too, else the one before it, else context 0.
    uint32 SelectContext(const char16_t* text, int& position) const;
    // The key's entry among the keys, null when absent.
    const uint32* FindContext(const uint32& key) const;
    // The key of one or two characters (character 0 in the high half); other counts give 0.
    static void FormCode(const char16_t* chars, uint32 count, uint32& key);

    const pz::vector<uint32>& GetKeys() const { return m_Keys; }
    const pz::vector<TContext>& GetContexts() const { return m_Contexts; }

private:
    template <class TBits> int Walk(uint32 context, TBits& bits, char16_t& symbol) const;
    template <class TBits> int WalkOrEscape(uint32 context, TBits& bits, char16_t& symbol) const;
    template <class TBits> int WalkFrom(const TContext& c, uint32 at, TBits& bits, char16_t& symbol) const;
    template <class TBits> bool Decode(TBits& bits, char16_t* out, uint32 capacity) const;
    // The pointer form through the contexts' tables; any symbol the table cannot finish within
    // the limit is walked bit by bit, so that the result and the position match that walk.
    int TableWalk(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit, uint32 byteEnd,
                  char16_t& symbol) const;
    int TableWalkRest(uint32 context, const uint8* data, uint32& bitPos, uint32 bitLimit, uint32 byteEnd,
                      char16_t& symbol) const;
    // The key's position, -1 when absent; ContextAt is SelectContext for the text decoded so far.
    int32 KeyIndex(uint32 key) const;
    uint32 ContextAt(const char16_t* text, uint32 position) const;
    bool DecodeTable(const uint8* data, uint32& bitPos, uint32 bitLimit, char16_t* out, uint32 capacity) const;
    static void BuildTable(TContext& c);
    // Keys strictly ascending get a hash of their positions; otherwise the search stays binary.
    void HashKeys();

    pz::vector<uint32> m_Keys;
    pz::vector<TContext> m_Contexts;
    // Key << 32 | its position + 1 per used slot, 0 for a free one; a power of two of them, none
    // when the keys are not hashed.
    pz::vector<uint64> m_KeySlots;
};

// The two dictionaries of the map's texts, owned; loaded once from the world map's OTM section.
class COtmDecoder : public pzAlloc {
public:
    COtmDecoder();
    virtual ~COtmDecoder();
    COtmDecoder(const COtmDecoder&) = delete;
    COtmDecoder& operator=(const COtmDecoder&) = delete;

    // Dictionary 0, then (when that loaded) dictionary 1.
    bool LoadFromHeader(pz::Stream& stream);
    // The whole section: loads both dictionaries and requires the stream to end right after
    // them; a failure logs its line under function (the section reader's name) and reports the
    // failed assertion "false" under the same name.
    bool LoadSection(pz::Stream& stream, const char* function);

    // The dictionary bit, then that dictionary's text (the arguments as COtmDictionary's).
    bool DecodeString(const uint8* data, char16_t*& out, uint32& bitPos, uint32 bitLimit, uint32 capacity) const;
    bool DecodeString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill, char16_t*& out,
                      uint32 capacity) const;

    // Dictionary 0 or 1; null when it could not be made.
    const COtmDictionary* GetDictionary(uint32 index) const { return index < 2 ? m_pDictionaries[index] : nullptr; }

private:
    COtmDictionary* m_pDictionaries[2];
};

} // namespace DBReader
