// Any bytes as a street record: byte 0 picks the map form (plain: form 1, compact: form 2,
// compact with area references: form 2 with its own area) and, in bit 7, an address search that
// reads form 1 links until one has house numbers; byte 1 is the header byte and the rest the
// record body, block 8 of the region. The body is read with every option set. Whatever the
// bytes say, each read ends in success or with the error of a record (1) or of a link or
// address point (12), and the link list never outgrows the bytes that could state it. A typed
// house number from the input's end then takes the address road: matches stay ten at most and the
// house list bounded, whatever intervals the ranges state.
#include "support/FuzzPlatform.h"
#include "support/LocationRecordsTestSupport.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/NodeWriter.h>
#include <Search/SAddressMatch.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

// One map per form for the process, never destroyed at exit: its storage scope would otherwise
// be undone after the reader's own statics are gone. The node tile holds one address point.
qortest::LocationRecordsMap* Map(uint32 form)
{
    static qortest::LocationRecordsMap* maps[3] = {};
    if (!maps[form]) {
        auto* map = new qortest::LocationRecordsMap(qortest::ELocRecordForm(form));
        if (!map->IsValid())
            return nullptr;
        const uint32 name = map->AddName(u"Hauptstrasse");
        map->AddLocationString(u"Hauptstrasse");
        mapwriter::TNodeRecordDesc node;
        node.type = 3;
        node.x = 10;
        node.y = 20;
        node.names = mapwriter::NameFields({name});
        node.admin = 3;
        node.hasWiki = node.hasImportance = node.hasContour = form != 0;
        node.hasExtra = form == 2;
        map->AddNode(node);
        maps[form] = map;
    }
    return maps[form];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint32 form = data[0] % 3;
    const uint8 header = data[1];
    qortest::LocationRecordsMap* map = Map(form);
    if (!map)
        return 0;
    map->SetRecords(std::vector<uint8_t>(data + 2, data + size));
    if (!map->Publish())
        return 0;

    TLocationSearchInfo info;
    info.m_input.m_detailLevels = 0x04;
    CSSearchEngine engine(&map->Tools(), &info, nullptr, nullptr);
    engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
    engine.m_searchKind = (data[0] & 0x80) ? 2 : 1;
    CSKeywordTokens tokens(&engine);
    engine.m_pTokens = &tokens;
    CSSearchResults results(&engine);
    engine.m_pSearchResults = &results;
    CSSearchMaps maps(&engine);
    engine.m_pMaps = &maps;
    Check(maps.CollectFiles(pz::Vec2<int>(0, 0)) && maps.Load(0));
    TAddressMatchInfo match(map->Tools().GetReader());

    const uint8 optionSets[] = {0x10, 0x00, 0x02, 0x04, 0x06, 0x20, 0x40, 0x42, 0x46, 0x64};
    for (uint8 options : optionSets) {
        match.Reset();
        TLocationData location;
        bool hasHouseNumbers = false, linksRead = false;
        const bool ok = maps.ReadLocationStreet(0, location, &match, header, options, Candidate(), hasHouseNumbers,
                                                linksRead);
        Check(ok ? engine.m_error == 0 : engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12);
        Check(location.m_contourIds.size() <= size);
        Check(match.m_addressData.m_uiPointsCount <= match.m_addressData.m_uiPointsCapacity);
        Check(match.m_addressData.m_uiRangesCount <= match.m_addressData.m_uiRangesCapacity);
        if (options == 0x10)
            Check(!linksRead);
        engine.m_error = 0;
    }

    // The address road: a typed house number (the last two bytes, a hyphen pair when the number
    // is odd) and the address flags from byte 0 through the matching, the numeric tests and the
    // house list's interval walk.
    const uint32 number = size >= 4 ? (uint32(data[size - 2]) << 8 | data[size - 1]) : 0;
    pz::StringW typed;
    typed.Format_(u"%u", number);
    for (uint32 i = 0; i < 2; ++i) {
        CSKeywordTokens::Token t;
        t.m_text = typed;
        t.m_value = number + i * 2;
        t.m_mask = 1ull << i;
        t.m_kind = CSKeywordTokens::kKindNumber | ((number & 1) ? CSKeywordTokens::kKindHyphenNumber : 0);
        t.m_bNumeric = 1;
        tokens.m_tokens.push_back(t);
    }
    CSKeywordTokens::Token line;
    line.m_text = typed;
    line.m_bAddressLine = 1;
    tokens.m_auxTokens.push_back(line);
    info.m_input.m_estimateHouseNumbers = (data[0] >> 6) & 1;
    Candidate cand;
    cand.m_hnHitCount = (data[0] >> 3) & 3;
    cand.m_missingTokenMask = (data[0] >> 5) & 1 ? 3 : 0;
    for (uint8 options : {uint8(0x04), uint8(0x06), uint8(0x20), uint8(0x24)}) {
        match.Reset();
        results.m_houses.clear();
        TLocationData location;
        bool hasHouseNumbers = false, linksRead = false;
        const bool ok =
            maps.ReadLocationStreet(0, location, &match, header, options, cand, hasHouseNumbers, linksRead);
        Check(ok ? engine.m_error == 0 : engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12);
        Check(match.m_matchCount <= TAddressMatchInfo::kMaxMatches);
        Check(match.m_matchLevel >= 0 && match.m_matchLevel <= 6);
        // A street's house list stops at the largest result count a request can ask.
        Check(results.m_houses.size() <= 65535u);
        engine.m_error = 0;
    }
    // The numeric-token check over the same record body.
    std::vector<uint8> body(data + 2, data + size);
    uint8* cursor = body.data();
    uint64 mask = 0;
    const bool ok = maps.CheckStreetForNumericTokens(cursor, body.data() + body.size(), 0, mask, &match, header);
    Check(ok ? (mask & ~uint64(3)) == 0 : engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12);
    Check(cursor >= body.data() && cursor <= body.data() + body.size());
    return 0;
}
