// Location-index search over a one-table map whose base table (kind 7) and entry data (kind 8)
// are the input (LocationIndexFuzzInput.h): classic tables with and without key lengths, and
// split tables, searched exactly and by prefix, with their place entries and key comparison.
// Whatever the bytes and the sizes the head claims, every range lies within the entry data that
// the head states.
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
    const size_t head = qorfuzz::kLocationFuzzHead;
    if (size < head || data[0] > 2)
        return 0;
    const uint8_t kind = data[0];
    const size_t baseSize = std::min<size_t>(size - head, size_t(data[1] | data[2] << 8));
    const auto u32At = [data](size_t at) {
        return uint32_t(data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24);
    };
    qortest::TLocSizeClaim claim;
    claim.baseSize = u32At(3);
    claim.entrySize = u32At(7);
    mapwriter::TLocationTable table;
    table.baseTable.assign(data + head, data + head + baseSize);
    table.entryData.assign(data + head + baseSize, data + size);
    qortest::LocationIndexMap* map = MapOf(kind);
    if (!map || !map->Put({table}, {claim}))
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
                for (const CDBTools::TTokenRange& r : ranges)
                    Check(r.m_Start <= r.m_End && r.m_End < claim.entrySize && (!exact || r.m_Start == r.m_End));
                continue;
            }
            tools.SearchLocIndexTable(0, t, pz::StringW(token), ranges, exact);
            for (const CDBTools::TTokenRange& r : ranges)
                Check(r.m_Start <= r.m_End && r.m_End <= claim.entrySize && r.m_Score == 100);
        }
    }
    unsigned long start = 0, length = 0;
    if (kind == 2) {
        if (tools.FillPlaceEntryInfo_Split(17, 0, t, start))
            Check(start < claim.entrySize);
        return 0;
    }
    for (int record = 0; record < 4; ++record)
        if (tools.FillPlaceEntryInfo(record, 0, t, start, length))
            Check(start + length <= claim.entrySize);
    char buffer[8] = "ab";
    pz::StringAS key(buffer, sizeof(buffer));
    for (unsigned long offset = 0; offset < 4; ++offset)
        tools.CompareUTF8SearchToken(key, offset, offset & 1, 0);
    return 0;
}
