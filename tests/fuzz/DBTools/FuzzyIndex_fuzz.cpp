// Fuzzy location-index search over a one-table map whose gram index (directory, postings and the
// split per-key tables) is the input (FuzzyIndexFuzzInput.h): the classic search, and the split
// search over plain and bit-compressed postings. Whatever the bytes, every range lies within the
// entry data and scores at most 100.
#include <DBTools/DBTools.h>
#include <DBTools/FuzzyRange.h>
#include <DBTools/TokenRange.h>

#include "DBTools/FuzzyIndexFuzzInput.h"
#include "support/FuzzPlatform.h"
#include "support/FuzzyIndexTestSupport.h"
#include "support/LocationIndexTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

// One map per form (classic, split) for the process, never destroyed: its storage scope would
// otherwise be undone after the reader's own statics are gone.
struct TFuzzyMapOf {
    qortest::LocationIndexMap* map = nullptr;
    mapwriter::TLocationTable table;
    bool created = false;
};

TFuzzyMapOf& MapOf(bool split)
{
    static TFuzzyMapOf maps[2];
    TFuzzyMapOf& m = maps[split ? 1 : 0];
    if (!m.map) {
        m.map = new qortest::LocationIndexMap;
        const mapwriter::TIndexTextCodes codes = mapwriter::BuildIndexTextCodes(qorfuzz::FuzzyIndexFuzzKeys());
        m.table = split ? mapwriter::EncodeSplitLocationTable(qorfuzz::FuzzyIndexSplitEntries())
                        : mapwriter::EncodeClassicLocationTable(codes, qorfuzz::FuzzyIndexClassicEntries(), true);
        m.created = m.map->Create(split ? qortest::ELocMapKind::eSplit : qortest::ELocMapKind::eKeyLengths, codes.table, 32);
    }
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t head = qorfuzz::kFuzzyIndexFuzzHead;
    if (size < head || data[0] > 2)
        return 0;
    const uint8_t form = data[0];
    const auto u16At = [data](size_t at) { return size_t(data[at] | data[at + 1] << 8); };
    qortest::TLocFuzzyBlocks blocks;
    blocks.records = uint32_t(data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24);
    size_t at = head;
    std::vector<uint8_t>* parts[3] = {&blocks.directory, &blocks.postings, &blocks.recordOffsets};
    for (int p = 0; p < 3; ++p) {
        const size_t n = std::min(size - at, u16At(5 + 2 * p));
        parts[p]->assign(data + at, data + at + n);
        at += n;
    }
    blocks.wordLengths.assign(data + at, data + size);
    TFuzzyMapOf& m = MapOf(form != 0);
    if (!m.created)
        return 0;
    m.map->SetFuzzy({blocks});
    if (!m.map->Put({m.table}))
        return 0;
    CDBTools& tools = m.map->Tools();
    std::vector<unsigned int> directory = qortest::LoadFuzzyDirectory(*m.map);
    if (directory.size() < 2)
        directory.assign(2, 0); // a directory of its end entry alone
    const unsigned int entries = unsigned(directory.size() / 2 - 1);
    const uint64 entrySize = m.table.entryData.size();
    const char16_t* tokens[] = {u"augsburg", u"hamborg", u"abab", u".x17", u"strasburg", u"\xFFFF\xFFFF"};
    pz::vector<CDBTools::TTokenRange> ranges;
    CDBTools::TFuzzyObj candidates;
    CDBTools::TFuzzyMap counters;
    pz::vector<unsigned char> splitCounters;
    for (const char16_t* token : tokens) {
        for (double ratio : {0.3, 0.5}) {
            ranges.clear();
            if (form == 0)
                tools.SearchLocIndexTable_Fuzzy(0, 0, pz::StringW(token), ranges, directory.data(), counters, candidates,
                                                ratio, 3);
            else
                tools.SearchLocIndexTable_Fuzzy_Split(0, form == 2, 0, pz::StringW(token), ranges, directory.data(), entries,
                                                      splitCounters, candidates, ratio, 3);
            for (const CDBTools::TTokenRange& r : ranges)
                Check(r.m_Start <= r.m_End && r.m_End <= entrySize && r.m_Score <= 100 &&
                      (form == 0 || (r.m_Start == r.m_End && r.m_Start < entrySize)));
        }
    }
    ranges.truncate(0);
    candidates.truncate(0);
    counters.truncate(0);
    splitCounters.truncate(0);
    return 0;
}
