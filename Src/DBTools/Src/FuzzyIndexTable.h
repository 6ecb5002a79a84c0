#pragma once
// What the two fuzzy searches share: where a table's gram index lies, the directory lookup, the
// postings read, and the merge, order and cut of the result vector.
//
//   directory (kind 17): (u32 postings offset, u32 gram code) x n ascending by code | (u32 end, code)
//                        the stored directory size counts the end entry: (n + 1) x 8 bytes
//   postings (kind 18):  entry i occupies [offset i, offset i+1)
#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>

#include "LocationIndexTable.h"

namespace dbtools_fuzzy {

// Table t's gram index besides its base table and entry data.
struct TFuzzyTable {
    dbtools_loc::TLocTable loc;
    uint32 directoryBytes = 0; // stored: the code entries and the end entry
    uint32 postingsOffset = 0, postingsSize = 0;
    uint32 recordOffsets = 0, recordOffsetsSize = 0; // kind 19
    uint32 wordLengths = 0, wordLengthsSize = 0;     // kind 20
    uint32 records = 0;                              // R: keys are numbered 1..R
    // The bytes of the code entries, the end entry left out.
    uint32 DirectorySize() const { return directoryBytes >= 8 ? directoryBytes - 8 : 0; }
};

// False without a reader, for a map without a location head or a table past its parts, and when
// the table's blocks do not lie within the region file (their sizes come from the file).
bool FindFuzzyTable(const DBReader::CDBReader* reader, unsigned int map, unsigned int table, TFuzzyTable& out);

// Entry index of code among entries 0..entries-1 of directory, -1 when absent. The entry after
// them only ends the last list.
int FindGram(const unsigned int* directory, unsigned int entries, unsigned int code);

// Whether the lists of the codes found lie within the postings, in order; bad gets the offset of
// the first that does not. The buffer is sized from them before anything is read.
bool PostingsFit(const pz::map<unsigned int, unsigned int>& codes, const unsigned int* directory, unsigned int entries,
                 uint32 postingsSize, uint32& bad);

// Reads entry i's postings to postings; false (logged with the list's offset) when the read fails
// or comes short.
bool ReadPostings(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, const TFuzzyTable& t,
                  const unsigned int* directory, int i, uint8* postings, uint32& length, const char* function);

// size bytes of kind at relative within the kind's area; true when all were read.
bool ReadExactly(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom, uint32 mapIndex,
                 uint32 kind, uint64 relative, uint8* buffer, uint32 size);

// The postings read message, shared by both searches' walks.
void LogPostingsRead(const char* function, uint32 mapIndex, uint32 offset);

// Merges, orders and cuts the whole vector: one range per start (an exact or prefix one wins),
// presentation order, and everything from the first fuzzy range scored below cut dropped.
void OrderAndCut(pz::vector<CDBTools::TTokenRange>& ranges, uint8 cut);

// The token's bounds: the grams a key must hold, and the largest distance accepted (its three
// candidates compared as bytes). round(): half away from zero, truncated.
void SearchBounds(int length, double ratio, unsigned char maxErrors, uint32& threshold, uint8& maxDistance);

// Whether word (units long) lies within maxDistance of token (length units); distance gets the
// bounded distance when it is computed. The distance is at least the length difference, which
// one byte cannot hold: a word further off in length than the bound is too far before scoring.
bool WithinDistance(uint8& distance, char16_t* word, uint32 units, char16_t* token, uint32 length, uint8 maxDistance,
                    int* rows);

// Counters 0..records zeroed, grown when needed; false when they cannot be had.
template <class T> bool ZeroCounters(pz::vector<T>& counters, uint32 records)
{
    counters.resize(size_t(records) + 1);
    if (counters.size() != size_t(records) + 1)
        return false;
    for (T& c : counters)
        c = 0;
    return true;
}

// Counters 0..records below threshold cleared; returns how many survive (classic) or the sum of
// the survivors (split, whose counters count postings).
template <class T> uint32 ClearBelowThreshold(T* counter, uint32 records, uint32 threshold, bool sum)
{
    uint32 left = 0;
    for (uint32 k = 0; k <= records; ++k) {
        if (counter[k] < threshold)
            counter[k] = 0;
        left += sum ? uint32(counter[k]) : (counter[k] != 0 ? 1u : 0u);
    }
    return left;
}

// The token's gram codes, the lists of those found checked against the postings; false (a list
// that does not fit is logged) when the search cannot go on.
bool TokenCodes(const pz::StringW& token, int length, const unsigned int* directory, unsigned int entries,
                const TFuzzyTable& t, pz::map<unsigned int, unsigned int>& codes, const char* function);

// The first steps of both searches: bounds, counters 0..R zeroed, the token's codes.
template <class T>
bool BeginSearch(const pz::StringW& token, int length, double ratio, unsigned char maxErrors, const unsigned int* directory,
                 unsigned int entries, const TFuzzyTable& t, pz::vector<T>& counters,
                 pz::map<unsigned int, unsigned int>& codes, uint32& threshold, uint8& maxDistance, const char* function)
{
    SearchBounds(length, ratio, maxErrors, threshold, maxDistance);
    return ZeroCounters(counters, t.records) && TokenCodes(token, length, directory, entries, t, codes, function);
}

} // namespace dbtools_fuzzy
