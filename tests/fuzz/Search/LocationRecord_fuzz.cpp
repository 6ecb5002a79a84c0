// Any bytes as the location records of a region: byte 0 picks the map form (plain, compact,
// compact with area references) and the read options, the rest is block 8, read at offset 0 and
// at the offset its second byte names. The tile holds two sound nodes and their names, so that a
// record can reach real node data. Whatever the bytes say, the full, extra-info and distance
// reads end in success or with the error of a record (1), of node data (12), and give at most
// eleven results of one record, with names no longer than the longest name plus its parts.
#include "support/FuzzPlatform.h"
#include "support/LocationRecordsTestSupport.h"

#include <Engine/Searching/SearchDecoder.h>
#include <MapWriter/NodeWriter.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

// One map per form for the process, never destroyed at exit: its storage scope would otherwise
// be undone after the reader's own statics are gone.
qortest::LocationRecordsMap* Map(uint32 form)
{
    static qortest::LocationRecordsMap* maps[3] = {};
    if (!maps[form]) {
        auto* map = new qortest::LocationRecordsMap(qortest::ELocRecordForm(form));
        if (!map->IsValid())
            return nullptr;
        const uint32 ulm = map->AddName(u"Ulm", u"Ulm an der Donau");
        const uint32 ost = map->AddName(u"Ost");
        mapwriter::TNodeRecordDesc node;
        node.type = 3;
        node.x = 10;
        node.y = 20;
        node.names = mapwriter::NameFields({ulm, ost, ulm});
        node.admin = 3;
        const bool search = form != 0;
        node.hasWiki = node.hasImportance = node.hasContour = search;
        node.hasExtra = form == 2;
        node.extra = {{1, ulm}};
        node.contour.partCounts = {2};
        node.contour.deltas = {{1, 1}, {2, 2}};
        map->AddNode(node);
        node.type = 11;
        node.admin = 4;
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
    const uint8 options = uint8(data[0] & 0xF0);
    qortest::LocationRecordsMap* map = Map(form);
    if (!map)
        return 0;
    map->SetRecords(std::vector<uint8_t>(data + 1, data + size));
    if (!map->Publish())
        return 0;

    TLocationSearchInfo info;
    CSSearchEngine engine(&map->Tools(), &info, nullptr, nullptr);
    engine.m_countryId = qortest::LocationRecordsMap::kCountryId;
    CSKeywordTokens tokens(&engine);
    CSKeywordTokens::Token word;
    word.m_text = u"ulm";
    word.m_mask = 1;
    tokens.m_tokens.push_back(word);
    engine.m_pTokens = &tokens;
    // A search always runs with its results: a street's address points register their tokens there.
    CSSearchResults results(&engine);
    engine.m_pSearchResults = &results;
    CSSearchMaps maps(&engine);
    engine.m_pMaps = &maps;
    Check(maps.CollectFiles(pz::Vec2<int>(0, 0)) && maps.Load(0));

    const uint32 offsets[2] = {0, data[1] < size - 1 ? data[1] : 0u};
    for (uint32 offset : offsets) {
        Candidate cand;
        cand.m_lsdOffset = offset;
        cand.m_fuzzyMatch = data[0] & 0x08;
        auto ended = [&](bool ok) {
            Check(ok ? engine.m_error == 0 : engine.m_error == 0 || engine.m_error == 1 || engine.m_error == 12);
            engine.m_error = 0;
        };
        TLocationData one;
        ended(maps.ReadLocation(cand, one, false, options));
        Check(one.m_Name.GetLength() <= 3 * CSSearchMaps::kMaxName + 64);
        pz::vector<TLocationData> out;
        ended(maps.ReadLocations(cand, out, options));
        Check(out.size() <= 11);
        TLocationData extra;
        ended(maps.ReadLocation_ExtraInfo(cand, extra));
        uint8 buffer[CSSearchMaps::kDistanceRecord];
        TLocationData position;
        ended(maps.ReadLocationCoordinate(offset, position, buffer));
    }
    return 0;
}
