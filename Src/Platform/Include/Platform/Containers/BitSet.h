#pragma once
// pz::CBitSet: a set of integer ids kept as 32-bit words over a window [_low, _high] that starts at
// a multiple of 32 and widens in whole words on either side as ids are added. It counts its
// members. Memory comes straight from the platform heap; no call throws.
//
//   word:    0                    1                    ...  _word_count - 1
//   ids:     _low .. _low + 31    _low + 32 .. + 63         .. _high
//   bit i of word w is id _low + 32·w + i
#include <Platform/Types.h>

namespace pz {

class CBitSet {
public:
    // Empty: no words, _low equal to _high.
    CBitSet() = default;
    // Deep copy. When the words cannot be had the copy is an empty set and the calling thread's
    // last error is set to eAllocMemory; use Assign to be told by a result.
    CBitSet(const CBitSet& other);
    CBitSet(CBitSet&& other) noexcept;
    // Assign(other); the set is unchanged when that fails.
    CBitSet& operator=(const CBitSet& other);
    CBitSet& operator=(CBitSet&& other) noexcept;
    ~CBitSet();

    // Makes this set a copy of other. False when memory runs out; the set is then unchanged.
    bool Assign(const CBitSet& other);
    // Widens the word array to n words: the old words keep their positions at the start, the new
    // ones are zero. False, with nothing changed, when n is not more than the word count or when
    // the memory cannot be had. The window bounds and the member count are left to the caller.
    bool AllocateNeededItems(unsigned n);
    // Widens the window to cover id: a first id takes one word around it, an id above the window
    // adds words at the end, one below it adds words at the start and lowers the window. True when
    // id is covered afterwards; false, with the set unchanged, when memory runs out.
    bool Widen(int32 id);
    // Whether id lies inside the window and is a member. Inline: the stores collection asks it for
    // every landmark a map view or a search meets.
    bool Contains(int32 id) const
    {
        if (_word_count == 0 || id < _low || id > _high)
            return false;
        const uint32 offset = static_cast<uint32>(int64(id) - _low);
        return (_words[offset >> 5] >> (offset & 31)) & 1u;
    }
    // Adds id. False when id lies outside the window (Widen first) or already is a member.
    bool Set(int32 id);
    // Removes id. False when it is not a member. The window stays.
    bool Reset(int32 id);
    // Releases the words: the empty set.
    void Clear();
    // The index-th smallest member, counting from 0; false when index is not below the member count.
    bool GetMember(uint32 index, int32& id) const;

    uint32 GetMembersCount() const { return _members; }
    // Whether the set has no window (no words); a set with a window may still have no members.
    bool IsEmpty() const { return _word_count == 0; }
    int32 GetLow() const { return _low; }
    int32 GetHigh() const { return _high; }
    uint32 GetWordCount() const { return _word_count; }
    const uint32* GetWords() const { return _words; }

private:
    void Swap(CBitSet& other) noexcept;

    uint32* _words = nullptr;
    uint32 _word_count = 0;
    int32 _low = 0;
    int32 _high = 0;
    uint32 _members = 0;
};

} // namespace pz
