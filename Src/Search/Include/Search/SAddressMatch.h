#pragma once
// The address-match state of one street read: the street's address points and ranges, the kind of
// the house-number matches found and up to ten of them.
#include <DBReader/LinkAddressPoints.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {
class CDBReader;
}

struct TAddressMatch {
    uint32 m_side = 0; // 0 none or both, 1 left, 2 right
    pz::StringW m_text;
    uint64 m_tokenMask = 0; // the request tokens the match covers
    uint8 m_source = 0;
    pz::Vec2<int> m_position;
    pz::Vec2<int> m_rangeStart;
    pz::Vec2<int> m_rangeEnd;
};

class TAddressMatchInfo : public pzAlloc {
public:
    static constexpr uint32 kMaxMatches = 10;

    // Point and range arrays as large as the map's largest per-link counts; capacity 0 for a map
    // that states none or for arrays that cannot be had.
    explicit TAddressMatchInfo(DBReader::CDBReader* reader);
    ~TAddressMatchInfo();
    TAddressMatchInfo(const TAddressMatchInfo&) = delete;
    TAddressMatchInfo& operator=(const TAddressMatchInfo&) = delete;
    // Counters, the matches' texts and the state words back to none.
    void Reset()
    {
        m_addressData.m_uiPointsCount = 0;
        m_addressData.m_uiRangesCount = 0;
        m_matchLevel = 0;
        m_matchCount = 0;
        m_housesAdded = 0;
        for (TAddressMatch& m : m_matches) {
            m.m_text.Empty();
            m.m_tokenMask = 0;
        }
    }

    // Appends a match unless ten are held (then false).
    bool Append(uint32 side, const pz::StringW& text, const pz::Vec2<int>& position, uint64 mask, uint8 source);
    // No matches: count 0, texts emptied, sides 0.
    void ClearMatches();

    DBReader::TLinkAddressPoints m_addressData;
    int32 m_matchLevel = 0; // 0 none .. 6 piece-by-piece text match
    TAddressMatch m_matches[kMaxMatches];
    uint32 m_matchCount = 0;
    // Houses the street gave the house list, over all its links.
    uint32 m_housesAdded = 0;
};
