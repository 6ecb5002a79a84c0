#pragma once
// The gram directory of a location-index table loaded as a fuzzy search's caller loads it: the
// bytes GetFuzzyBufferSizes reports (the code entries and the end entry), read from map data kind
// 17 at the table's part of it.
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>

#include "support/LocationIndexTestSupport.h"

#include <vector>

namespace qortest {

// Empty when the table has no gram index or the read comes short.
inline std::vector<unsigned int> LoadFuzzyDirectory(LocationIndexMap& map, unsigned int table = 0)
{
    unsigned int bytes = 0, postings = 0, index = 0;
    map.Tools().GetFuzzyBufferSizes(0, table, bytes, postings, index);
    const DBReader::TLocationHead* head = map.Reader().LocHeader(index);
    std::vector<unsigned int> directory(bytes / 4, 0);
    if (bytes == 0 || !head ||
        map.Reader().ReadMapData(index, head->m_Block1.m_PartOffsets[table], reinterpret_cast<uint8_t*>(directory.data()),
                                 bytes, DBReader::TMapDataTypes(17), map.Tools().GetCustomization(), nullptr) != int(bytes))
        return {};
    return directory;
}

} // namespace qortest
