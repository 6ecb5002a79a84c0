#pragma once
// One candidate key of a fuzzy location-index search: where its entry lies (classic tables) or
// its key number and the gram that selected it (split tables), and how many query grams it holds.
#include <DBTools/DBTools.h>

#include <Platform/Types.h>

struct CDBTools::TFuzzyRange {
    TFuzzyRange() = default;
    TFuzzyRange(uint64 entryOffset, uint32 entryLength, uint32 gramCode, uint8 position, uint32 gramHits)
        : m_EntryOffset(entryOffset), m_EntryLength(entryLength), m_GramCode(gramCode), m_Position(position),
          m_GramHits(gramHits)
    {
    }
    // Entry offset (split: key number), then position.
    bool operator<(TFuzzyRange const& other) const
    {
        if (m_EntryOffset != other.m_EntryOffset)
            return m_EntryOffset < other.m_EntryOffset;
        return m_Position < other.m_Position;
    }

    uint64 m_EntryOffset = 0; // split tables: the key number
    uint32 m_EntryLength = 0; // split tables: 0
    uint32 m_GramCode = 0;    // classic tables: 0
    uint8 m_Position = 0;     // the gram's index among the key's grams; classic tables: 0
    uint32 m_GramHits = 0;
};
