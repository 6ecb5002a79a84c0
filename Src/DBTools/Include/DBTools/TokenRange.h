#pragma once
// One match of a search token in one location-index table: where the matched entries lie in the
// table's entry data, how well the key matched, and the per-slot intervals and done byte
// the search engine fills.
#include <DBTools/DBTools.h>

#include <Platform/Math/Interval.h>
#include <Platform/Types.h>

struct CDBTools::TTokenRange {
    static constexpr unsigned int kIntervals = 11;

    TTokenRange()
    {
        for (pz::Interval<unsigned int>& i : m_Intervals)
            i.Set(0xFFFFFFFFu, 0u); // empty: low above high
    }
    // Every field; the intervals as stored (a plain interval copy would order an empty one).
    TTokenRange(const TTokenRange& other) { *this = other; }
    TTokenRange& operator=(const TTokenRange& other)
    {
        m_Start = other.m_Start;
        m_End = other.m_End;
        m_Table = other.m_Table;
        m_GramHits = other.m_GramHits;
        m_Score = other.m_Score;
        m_WholeKey = other.m_WholeKey;
        m_InternalKey = other.m_InternalKey;
        m_Done = other.m_Done;
        for (unsigned int k = 0; k < kIntervals; ++k)
            m_Intervals[k].Set(other.m_Intervals[k].low, other.m_Intervals[k].high);
        return *this;
    }

    // Whole key, gram hits, range length and table descending; then start ascending.
    static bool freqCompare(TTokenRange const& a, TTokenRange const& b);

    uint64 m_Start = ~uint64(0);
    uint64 m_End = ~uint64(0);
    uint32 m_Table = 0xFFFFFFFFu;
    uint32 m_GramHits = 0xFFFFFFFFu; // the exact and prefix searches: all ones
    uint8 m_Score = 0;
    uint8 m_WholeKey = 0;
    uint8 m_InternalKey = 0; // the key begins with "."
    uint8 m_Done = 0;        // the split searcher's estimate decoded the range's blocks
    pz::Interval<unsigned int> m_Intervals[kIntervals];
};
