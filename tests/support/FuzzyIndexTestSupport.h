#pragma once
// The gram directory of a location-index table loaded as a fuzzy search's caller loads it: the
// bytes GetFuzzyBufferSizes reports (the code entries and the end entry), read from map data kind
// 17 at the table's part of it.
#include <DBReader/LocationHeaders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>

#include "support/LocationIndexTestSupport.h"
#include "support/PlatformFixture.h"

#include <memory>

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

// A fixture's map, its loaded directory and the searches' working vectors, all given back before
// the platform goes (the vectors hold platform memory).
class FuzzyIndexTest : public PlatformTest {
protected:
    void TearDown() override
    {
        m_Map.reset();
        m_Counters.truncate(0);
        m_SplitCounters.truncate(0);
        m_Candidates.truncate(0);
        PlatformTest::TearDown();
    }

    std::unique_ptr<LocationIndexMap> m_Map;
    std::vector<unsigned int> m_Directory;
    CDBTools::TFuzzyMap m_Counters;
    pz::vector<unsigned char> m_SplitCounters;
    CDBTools::TFuzzyObj m_Candidates;
};

} // namespace qortest
