// The location index of one installed region from any bytes: byte 0 picks the map kind (version
// 1 heads, version 2 with 4-byte hash entries, version 3 with 8-byte entries and 64-bit offsets),
// the rest is the region's location section, read by the reader's head reader. Whatever the
// head says, Load keeps the kind bounds in order and inside the hash table, every hash index has
// a kind 1 to 10, and the main-index and hash reads stay in their sections and report as they
// should. The place road over the same head: the place lookups of one word and the entry
// information of places whose ids the input's last bytes name end in success or in error 12.
#include "support/FuzzPlatform.h"
#include "support/LocationIndexTestSupport.h"

#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>
#include <Search/SSearchResults.h>

#include <cstdint>
#include <vector>

using qorfuzz::Check;

namespace {

constexpr uint32 kMaxChecked = 2048; // hash indexes and section bytes looked at per input
constexpr uint32 kMaxPlaces = 1u << 16;  // place counts the place road sizes its table for

// One map for the process, made anew when the kind changes and never destroyed at exit: its
// storage scope would otherwise be undone after the reader's own statics are gone.
qortest::LocationIndexMap* Map(qortest::ELocMapKind kind)
{
    static qortest::LocationIndexMap* map = nullptr;
    static qortest::ELocMapKind made = qortest::ELocMapKind::ePlainKeys;
    if (map && made != kind) {
        delete map;
        map = nullptr;
    }
    if (!map) {
        map = new qortest::LocationIndexMap;
        made = kind;
        if (!map->Create(kind, {}, 16)) {
            delete map;
            map = nullptr;
        }
    }
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qortest::ELocMapKind kind = qortest::ELocMapKind(data[0] % 3);
    const bool wide = kind == qortest::ELocMapKind::eSplit;
    qortest::LocationIndexMap* map = Map(kind);
    if (!map)
        return 0;
    qortest::LocationIndexMap::TRegion region;
    region.location.assign(data + 1, data + size);
    if (!map->PutRegions({region}))
        return 0; // the head does not read

    CSSearchEngine engine(&map->Tools(), nullptr, nullptr, nullptr);
    CSSearchMaps maps(&engine);
    Check(maps.CollectFiles(pz::Vec2<int>(15, 25)) && maps.GetCount() == 1);
    Check(maps.Load(0));
    const DBReader::TLocationHead* head = maps.GetLocTile();
    Check(head != nullptr);
    const uint32 bytes = locindex::HashTableBytes(*head);
    const uint32 entries = maps.GetLsdHashCount() - 1;
    Check(entries == bytes / (wide ? 8u : 4u));
    Check(maps.GetMainHashSizeForCurrentMap() == entries);

    const uint32* bounds = maps.GetKindBounds();
    for (uint32 i = 1; i < 8; ++i)
        Check(bounds[i - 1] <= bounds[i]);
    Check(bounds[8] == 0 || bounds[8] >= bounds[7]);
    // A bound is an exclusive end: at most one past the last hash index (entries).
    for (uint32 i = 0; i < 9 && bytes != 0; ++i)
        Check(bounds[i] <= entries + 1);
    const uint32 checked = entries < kMaxChecked ? entries + 1 : kMaxChecked;
    for (uint32 h = 0; h < checked; ++h) {
        const uint8 k = maps.GetIndexKind(h);
        Check(k >= 1 && k <= 10);
        uint64 offset = 0xABCDu;
        const bool read = maps.ReadLsdHashInfo(h, offset, wide);
        Check(read || offset == 0xABCDu);
        Check(h < entries || !read);
    }
    Check(engine.m_error == 0);

    std::vector<uint8_t> buffer(kMaxChecked);
    const uint32 sections = locindex::SectionCount(*head);
    for (uint32 s = 0; s <= sections && s <= DBReader::kLocMaxParts; ++s) {
        const uint64 length = locindex::SectionSize(*head, s);
        const uint64 want = length < kMaxChecked ? length : kMaxChecked;
        engine.m_error = 0;
        const bool read = maps.ReadMainIndex(s, 0, want, buffer.data());
        Check(read || engine.m_error == (s < sections ? 12 : 0));
        Check(s < sections || !read);
        // One byte past the section is refused.
        engine.m_error = 0;
        Check(!maps.ReadMainIndex(s, length, 1, buffer.data()));
        Check(engine.m_error == (s < sections ? 12 : 0));
    }

    // The place road: one word looked up in the place section, then the entry information of
    // up to four places named by the input's last bytes.
    if (locindex::PlaceCount(*head) > kMaxPlaces)
        return 0;
    TLocationSearchInfo info;
    CSSearchEngine run(&map->Tools(), &info, nullptr, nullptr);
    CSSearchMaps runMaps(&run);
    Check(runMaps.CollectFiles(pz::Vec2<int>(15, 25)) && runMaps.GetCount() == 1);
    CSSearchResults results(&run);
    run.m_pMaps = &runMaps;
    run.m_pSearchResults = &results;
    run.m_searchKind = 1;
    run.m_objectClasses = 0x1;
    run.m_query.SetString(u"graz");
    CSKeywordTokens tokens(&run);
    run.m_pTokens = &tokens;
    Check(tokens.Init() && tokens.PreparePlaceInfoContainers(1));
    Check(runMaps.Load(0));
    const uint32 placeType = wide ? 5 : 1;
    const bool placed = tokens.FillPlaceInfo(0, placeType, false, false);
    Check(placed || run.m_error == 12 || run.m_error == 13);
    run.m_error = 0;
    for (size_t i = 0; i < 4 && i < size; ++i) {
        CSKeywordTokens::PlaceToken place;
        place.m_placeId = uint32(data[size - 1 - i]) + 1;
        tokens.m_placeInfo[0].push_back(place);
    }
    CSKeyRangeSearcher searcher(&run);
    const bool filled = searcher.FillCollectedPlaceRanges(0);
    Check(filled || run.m_error == 12);
    return 0;
}
