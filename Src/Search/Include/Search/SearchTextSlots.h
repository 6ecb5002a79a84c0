#pragma once
// A small direct-mapped cache of recent texts for the search around.
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

// Recent texts by a key of three 32-bit values, one slot per key hash: the candidates of a tile
// share few names, so each is read once while its slot keeps it. Slots come on first use; without
// them nothing is kept.
template <class TValue> class CSearchTextSlots {
public:
    struct TSlot {
        uint32 m_key[3];
        bool m_valid = false;
        TValue m_value;
    };
    // The slot of the key, holding its value when valid and its key matches; null without slots.
    TSlot* Find(uint32 a, uint32 b, uint32 c)
    {
        if (m_slots.empty()) {
            m_slots.resize(kCount);
            if (m_slots.size() != kCount) {
                m_slots.set_alloc_failed(false);
                m_slots.clear();
                return nullptr;
            }
        }
        return &m_slots[Mix(Mix(Mix(a) + b) + c) & (kCount - 1)];
    }
    static bool Holds(const TSlot& slot, uint32 a, uint32 b, uint32 c)
    {
        return slot.m_valid && slot.m_key[0] == a && slot.m_key[1] == b && slot.m_key[2] == c;
    }
    static void Keep(TSlot& slot, uint32 a, uint32 b, uint32 c)
    {
        slot.m_key[0] = a;
        slot.m_key[1] = b;
        slot.m_key[2] = c;
        slot.m_valid = true;
    }

private:
    static constexpr uint32 kCount = 1024;
    // Every input bit reaches the low bits that pick the slot (offsets of a tile's names differ
    // mostly in their middle bits).
    static uint32 Mix(uint32 h)
    {
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        return h ^ (h >> 16);
    }
    pz::vector<TSlot> m_slots;
};
