// Location-index search over a one-table map whose base table (kind 7) and entry data (kind 8)
// are the input (LocationIndexFuzzInput.h): classic tables with and without key lengths, and
// split tables, searched exactly and by prefix, with their place entries and key comparison.
// Whatever the bytes, every classic range lies within the entry data.
#include <DBTools/DBTools.h>
#include <DBTools/TokenRange.h>

#include "DBTools/LocationIndexFuzzInput.h"
#include "support/FuzzPlatform.h"
#include "support/LocationIndexTestSupport.h"

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

// One map per kind for the process, never destroyed: its storage scope would otherwise be undone
// after the reader's own statics are gone.
qortest::LocationIndexMap* MapOf(uint8_t kind)
{
    static qortest::LocationIndexMap* maps[3] = {};
    static bool created[3] = {};
    if (!maps[kind]) {
        maps[kind] = new qortest::LocationIndexMap;
        created[kind] = maps[kind]->Create(qortest::ELocMapKind(kind),
                                           mapwriter::BuildIndexTextCodes(qorfuzz::LocationFuzzKeys()).table, 16);
    }
    return created[kind] ? maps[kind] : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || data[0] > 2)
        return 0;
    const uint8_t kind = data[0];
    const size_t baseSize = std::min<size_t>(size - 3, size_t(data[1] | data[2] << 8));
    mapwriter::TLocationTable table;
    table.baseTable.assign(data + 3, data + 3 + baseSize);
    table.entryData.assign(data + 3 + baseSize, data + size);
    qortest::LocationIndexMap* map = MapOf(kind);
    if (!map || !map->Put({table}))
        return 0;
    CDBTools& tools = map->Tools();
    const unsigned int t = 0;
    const char16_t* tokens[] = {u"", u"a", u"ab", u"abc", u".x1", u"\xFFFF"};
    for (const char16_t* token : tokens) {
        for (bool exact : {false, true}) {
            pz::vector<CDBTools::TTokenRange> ranges;
            if (kind == 2) {
                tools.SearchLocIndexTable_Split(0, t, pz::StringW(token), ranges, exact);
                Check(ranges.size() <= 1);
                continue;
            }
            tools.SearchLocIndexTable(0, t, pz::StringW(token), ranges, exact);
            for (const CDBTools::TTokenRange& r : ranges)
                Check(r.m_Start <= r.m_End && r.m_End <= table.entryData.size() && r.m_Score == 100);
        }
    }
    unsigned long start = 0, length = 0;
    if (kind == 2) {
        tools.FillPlaceEntryInfo_Split(17, 0, t, start);
        return 0;
    }
    for (int record = 0; record < 4; ++record)
        if (tools.FillPlaceEntryInfo(record, 0, t, start, length))
            Check(start + length <= table.entryData.size());
    char buffer[8] = "ab";
    pz::StringAS key(buffer, sizeof(buffer));
    for (unsigned long offset = 0; offset < 4; ++offset)
        tools.CompareUTF8SearchToken(key, offset, offset & 1, 0);
    return 0;
}
