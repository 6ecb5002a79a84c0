// The list of placed texts: entries grouped by text hash, each group in insertion order.
#include <Sphere/Labels/NTSOL.h>

#include <cstdlib>

// Multiplies by 31 per byte, low byte of each UTF-16 unit first, wrapping at 32 bits: "A" gives
// 65, then 65 x 31 + 0 = 2015. Null and empty text both give 0. Lookups compare only this hash, so
// texts that share it count as the same text.
uint32 NTSOL::TsoHash(const char16_t* text)
{
    uint32 h = 0;
    if (!text)
        return h;
    for (; *text; ++text) {
        const uint32 unit = uint32(*text);
        h = h * 31u + (unit & 0xFFu);
        h = h * 31u + (unit >> 8);
    }
    return h;
}

// With a = 2, b = 300 and c = 200 the near limit is 150 and the far limit 300.
void NTSOL::SetDistLimits(const int& a, const int& b, const int& c)
{
    m_nearLimit = a * 75;
    m_farLimit = b > c ? b : c;
}

void NTSOL::Add(uint32 hash, const pz::Vec2<int>& p, int id)
{
    auto found = m_entries.find(hash);
    if (found == m_entries.end()) {
        auto made = m_entries.insert(decltype(m_entries)::value_type(hash, pz::vector<TsoVal>()));
        if (!made.second)
            return;
        found = made.first;
    }
    // The same text may be added repeatedly, even at one place; nothing is merged.
    found->second.push_back(TsoVal{p.x, p.y, id});
    // If the push stored nothing, a newly made group would stay behind empty.
    if (found->second.empty())
        m_entries.erase(found);
}

// Fractions are cut toward zero: 7.9 is stored as 7.
void NTSOL::Add(uint32 hash, const pz::Vec2<float>& p, int id) { Add(hash, pz::Vec2<int>(int(p.x), int(p.y)), id); }

void NTSOL::Add(const char16_t* text, const pz::Vec2<int>& p, int id) { Add(TsoHash(text), p, id); }

void NTSOL::Add(const char16_t* text, const pz::Vec2<float>& p, int id) { Add(TsoHash(text), p, id); }

// The distance is checked per axis, so the area searched is a square, and the limit itself is
// outside it: with 150, a copy 149 away matches and one 150 away does not.
bool NTSOL::IsAlreadyPresent(uint32 hash, int x, int y, bool matchId, int id) const
{
    const auto found = m_entries.find(hash);
    if (found == m_entries.end())
        return false;
    // An unidentified text without id matching stands for every copy on the screen.
    const int64 limit = (id == -1 && !matchId) ? m_farLimit : m_nearLimit;
    for (const TsoVal& entry : found->second) {
        if (std::llabs(int64(x) - entry.m_x) >= limit || std::llabs(int64(y) - entry.m_y) >= limit)
            continue;
        // With id matching on, an entry stored with id -1 still matches whatever id is asked for.
        if (!matchId || entry.m_id == -1 || entry.m_id == id)
            return true;
    }
    return false;
}

bool NTSOL::IsAlreadyPresent(const char16_t* text, const pz::Vec2<int>& p, bool matchId, int id) const
{
    return IsAlreadyPresent(TsoHash(text), p.x, p.y, matchId, id);
}

// Removes the text's entries within 9 pixels on both axes, whatever their id, and closes the gaps
// in place so that the rest keep their order.
void NTSOL::RemoveRecord(const uint32& hash, const int& x, const int& y)
{
    auto found = m_entries.find(hash);
    if (found == m_entries.end())
        return;
    pz::vector<TsoVal>& list = found->second;
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const TsoVal& entry = list[i];
        if (std::llabs(int64(x) - entry.m_x) <= 9 && std::llabs(int64(y) - entry.m_y) <= 9)
            continue;
        list[kept++] = entry;
    }
    list.resize(kept);
    if (list.empty())
        m_entries.erase(found);
}

// Groups are keyed by hash alone, so moving positions needs no regrouping.
void NTSOL::ApplyOffset(int dx, int dy)
{
    for (auto& group : m_entries)
        for (TsoVal& entry : group.second) {
            entry.m_x += dx;
            entry.m_y += dy;
        }
}

size_t NTSOL::GetCount() const
{
    size_t count = 0;
    for (const auto& group : m_entries)
        count += group.second.size();
    return count;
}

// Copies this list into the other one, whose former contents are lost; this list stays unchanged.
// If storing fails part way, the other list holds only what was copied until then.
void NTSOL::swap(NTSOL& other) const
{
    // Clearing the target would otherwise wipe the source.
    if (&other == this)
        return;
    other.m_nearLimit = m_nearLimit;
    other.m_farLimit = m_farLimit;
    other.m_entries.clear();
    for (const auto& group : m_entries) {
        auto made = other.m_entries.insert(decltype(m_entries)::value_type(group.first, pz::vector<TsoVal>()));
        if (!made.second)
            return;
        pz::vector<TsoVal>& list = made.first->second;
        for (const TsoVal& entry : group.second) {
            const size_t before = list.size();
            list.push_back(entry);
            // An unchanged size is how a failed push shows.
            if (list.size() == before) {
                if (list.empty())
                    other.m_entries.erase(made.first);
                return;
            }
        }
    }
}
