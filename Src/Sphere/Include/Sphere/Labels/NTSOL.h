#pragma once
// NTSOL: the texts placed in the current frame with their screen positions, so that the line
// labels do not repeat a name close to an earlier copy of it.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class NTSOL : public pzAlloc {
public:
    struct TsoVal {
        int32 m_x;
        int32 m_y;
        int32 m_id; // caller-defined; -1 = none
    };

    // h = h x 31 + byte over the UTF-16 code units as little-endian bytes; "" hashes to 0.
    static uint32 TsoHash(const char16_t* text);

    // Near limit a x 75 pixels, far limit the larger of b and c.
    void SetDistLimits(const int& a, const int& b, const int& c);
    int32 GetNearLimit() const { return m_nearLimit; }
    int32 GetFarLimit() const { return m_farLimit; }

    // Appends after the entries of the same hash; float positions truncate toward zero. An entry
    // that cannot be allocated is dropped.
    void Add(uint32 hash, const pz::Vec2<int>& p, int id);
    void Add(uint32 hash, const pz::Vec2<float>& p, int id);
    void Add(const char16_t* text, const pz::Vec2<int>& p, int id);
    void Add(const char16_t* text, const pz::Vec2<float>& p, int id);

    // An entry of this hash closer than the limit on both axes: the far limit for id -1 without
    // matchId, else the near one; with matchId the entry's id must be -1 or id.
    bool IsAlreadyPresent(uint32 hash, int x, int y, bool matchId, int id) const;
    bool IsAlreadyPresent(const char16_t* text, const pz::Vec2<int>& p, bool matchId, int id) const;

    // Removes the entries of this hash within 9 pixels of (x, y) on each axis.
    void RemoveRecord(const uint32& hash, const int& x, const int& y);
    void ApplyOffset(int dx, int dy);
    void ApplyOffsetAndClip(int, int, const pz::Envelope<int>&) {}
    void Clear() { m_entries.clear(); }
    // Number of entries.
    size_t GetCount() const;

    // Makes other a copy of this list (limits and entries in order); this list is unchanged. An
    // allocation failure stops the copy.
    void swap(NTSOL& other) const;

private:
    // Hash -> its entries in insertion order.
    pz::map<uint32, pz::vector<TsoVal>> m_entries;
    int32 m_nearLimit = 0;
    int32 m_farLimit = 0;
};
