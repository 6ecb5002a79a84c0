// Any bytes as the location records of a region: byte 0 picks the map form (plain, compact,
// compact with area references) and the read options, the rest is block 8, read at offset 0 and
// at the offset its second byte names. The tile holds two sound nodes and their names, so that a
// record can reach real node data. Whatever the bytes say, the full, extra-info and distance
// reads end in success or with the error of a record (1), of node data (12), and give at most
// eleven results of one record, with names no longer than the longest name plus its parts.
// The input's bytes also make a node as the reader decodes it in full (its leading word's name
// part count, an admin reference of 16 or 32 bits, name, wiki and contour references anywhere in
// the tile) for the detailed node read, which ends either way without reading astray.
#include "support/FuzzPlatform.h"
#include "support/LocationRecordsTestSupport.h"

#include <DBReader/DrawNode.h>
#include <Engine/SDK/NodeDetailsReader.h>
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
        cand.m_recordId = offset;
        cand.m_partialHit = data[0] & 0x08;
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

    // The detailed node: values from the input's bytes, read cyclically.
    size_t at = 1;
    auto next = [&]() {
        uint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | data[at++ % size];
        return v;
    };
    // One value a statement, so that an input always gives the same node.
    const uint32 head = next();
    int32 names[3] = {};
    for (int32& name : names)
        name = int32(next() & 0x7FFFFFFF);
    // Small references reach the tile's own records, large ones fall anywhere.
    const uint32 admin = (head & 0x100) ? next() : next() & 0xFF;
    const uint32 wiki = next();
    const uint32 contour = (head & 0x200) ? next() : next() & 0xFF;
    const uint32 anyTile = next();
    const uint32 contourTile = (head & 0x400) ? qortest::LocationRecordsMap::NodeTile() : (head & 0x800) ? anyTile : 0;
    pz::BlockAllocMgr::PAllocator arena(true);
    CNodeDetailsAllocator alloc(arena);
    const DBReader::TReaderCustomization custom{DBReader::eDBAccessDefault, &alloc, nullptr};
    DBReader::TDrawNode node;
    node.m_uiType = uint16(head >> 16 & 0x7F);
    const uint32 stringTile = next();
    node.m_uiTileID = (head & 0x1000) ? stringTile : qortest::LocationRecordsMap::NodeTile();
    const int32 x = int32(next()), y = int32(next()), x2 = int32(next()), y2 = int32(next());
    const uint32 key = next() & 0xFF, value = next();
    const pz::Vec2<int> pos{x, y};
    const DBReader::TNodeExtraInfo extra = {{key, value}};
    if (node.Init(pos, uint16(head), uint16(head >> 8), uint8(head >> 24 & 3), names, int32(admin), 0, 0, wiki,
                  contour, contourTile, head & 0x2000 ? 0 : 7, pz::Vec2<int>{x2, y2}, custom,
                  uint16(head >> 14 & 1), extra)) {
        Check(node.GetAdminOffset() == admin);
        TLocationData detailed;
        const bool read = maps.ReadNode(detailed, node);
        Check(read || contourTile != 0);
        Check(!read || detailed.m_importance != 0);
        engine.m_error = 0;
    }
    return 0;
}
