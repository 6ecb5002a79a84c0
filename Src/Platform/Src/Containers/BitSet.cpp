/*
 * Holds a set of int32 ids as a bitmap over one contiguous window, _low to _high, whose ends fall
 * on word boundaries. Widen stretches the window to cover an id and has to succeed before Set can
 * add that id, because Set never grows the array. _members follows the bits as they change, which
 * lets GetMember reject an index without scanning. The set owns its word array and replaces it
 * whole when it grows.
 */
#include <Platform/Containers/BitSet.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Utils/System.h>
#include <cstring>
#include <utility>

namespace pz {

static const char* const kBitSetSrc = "Src/Platform/Src/Containers/BitSet";

namespace {

uint32* AllocWords(std::size_t n)
{
    Platform::PPlatformData* data = Platform::GetPlatformDataPtr();
    return data ? static_cast<uint32*>(data->m_pMemMgr->Malloc(n * sizeof(uint32))) : nullptr;
}

// Rounds down to a multiple of 32, also for negative ids.
inline int32 WordBase(int32 id)
{
    // Masking takes -1 to -32, where dividing by 32 and multiplying back would give 0.
    return id & ~int32(31);
}

} // namespace

CBitSet::CBitSet(const CBitSet& other)
{
    // Left empty rather than writing through a null word array when the memory is refused.
    if (!Assign(other))
        PZ_SET_LAST_ERROR(Exception::eAllocMemory, 0, kBitSetSrc, nullptr);
}

CBitSet::CBitSet(CBitSet&& other) noexcept
{
    Swap(other);
}

CBitSet& CBitSet::operator=(const CBitSet& other)
{
    Assign(other);
    return *this;
}

CBitSet& CBitSet::operator=(CBitSet&& other) noexcept
{
    Swap(other);
    return *this;
}

CBitSet::~CBitSet()
{
    if (_words)
        HeapFree(_words);
}

void CBitSet::Swap(CBitSet& other) noexcept
{
    std::swap(_words, other._words);
    std::swap(_word_count, other._word_count);
    std::swap(_low, other._low);
    std::swap(_high, other._high);
    std::swap(_members, other._members);
}

bool CBitSet::Assign(const CBitSet& other)
{
    if (this == &other)
        return true;
    // The new array is filled before the old one is freed, so a refused allocation leaves this set
    // unchanged.
    uint32* words = nullptr;
    if (other._word_count) {
        words = AllocWords(other._word_count);
        if (!words)
            return false;
        std::memcpy(words, other._words, other._word_count * sizeof(uint32));
    }
    if (_words)
        HeapFree(_words);
    _words = words;
    _word_count = other._word_count;
    _low = other._low;
    _high = other._high;
    _members = other._members;
    return true;
}

bool CBitSet::AllocateNeededItems(unsigned n)
{
    // False means either that the array is already large enough or that the allocation failed;
    // Widen asks only for larger sizes, so there it means failure.
    if (n <= _word_count)
        return false;
    uint32* words = AllocWords(n);
    if (!words)
        return false;
    std::memset(words + _word_count, 0, (std::size_t(n) - _word_count) * sizeof(uint32));
    if (_word_count)
        std::memcpy(words, _words, std::size_t(_word_count) * sizeof(uint32));
    if (_words)
        HeapFree(_words);
    _words = words;
    _word_count = n;
    return true;
}

bool CBitSet::Widen(int32 id)
{
    int32 base = WordBase(id);
    if (_word_count == 0) {
        if (!AllocateNeededItems(1))
            return false;
        _low = base;
        _high = base + 31;
        return true;
    }
    // With a window of 0 to 31, id 100 has base 96, so 96 / 32 + 1 - 1 = 3 words are added and the
    // window ends at 127.
    if (id > _high) {
        // 64-bit: the distance across the whole int32 range does not fit in 32 bits.
        uint32 added = static_cast<uint32>((int64(base) - _low) / 32 + 1 - _word_count);
        if (!AllocateNeededItems(_word_count + added))
            return false;
        _high = base + 31;
        return true;
    }
    if (id < _low) {
        uint32 added = static_cast<uint32>((int64(_low) - base) / 32);
        uint32 old = _word_count;
        if (!AllocateNeededItems(old + added))
            return false;
        // Bit 0 of the first word stands for _low, so new low words go in front: for _low 0 and id
        // -40, base is -64 and the old words move up by two.
        std::memmove(_words + added, _words, std::size_t(old) * sizeof(uint32));
        std::memset(_words, 0, std::size_t(added) * sizeof(uint32));
        _low = base;
        return true;
    }
    return true;
}

bool CBitSet::Set(int32 id)
{
    // Clear leaves _low and _high at 0, so without the word count test id 0 would reach a null
    // array.
    if (_word_count == 0 || id < _low || id > _high)
        return false;
    uint32 offset = static_cast<uint32>(int64(id) - _low);
    uint32 mask = 1u << (offset & 31);
    uint32& word = _words[offset >> 5];
    if (word & mask)
        return false;
    word |= mask;
    ++_members;
    return true;
}

bool CBitSet::Reset(int32 id)
{
    if (!Contains(id))
        return false;
    uint32 offset = static_cast<uint32>(int64(id) - _low);
    _words[offset >> 5] &= ~(1u << (offset & 31));
    --_members;
    return true;
}

void CBitSet::Clear()
{
    if (_words)
        HeapFree(_words);
    _words = nullptr;
    _word_count = 0;
    _low = _high = 0;
    _members = 0;
}

bool CBitSet::GetMember(uint32 index, int32& id) const
{
    if (index >= _members)
        return false;
    // Members are numbered in ascending id order. In a word of binary 1011 with index 2 left over,
    // bits 0 and 1 are dropped and bit 3 gives the id.
    for (uint32 w = 0; w < _word_count; ++w) {
        uint32 word = _words[w];
        uint32 bits = static_cast<uint32>(__builtin_popcount(word));
        if (index >= bits) {
            index -= bits;
            continue;
        }
        // Drop the index lowest set bits; the next one is the member.
        for (; index; --index)
            word &= word - 1;
        id = static_cast<int32>(int64(_low) + 32 * int64(w) + __builtin_ctz(word));
        return true;
    }
    return false;
}

} // namespace pz
