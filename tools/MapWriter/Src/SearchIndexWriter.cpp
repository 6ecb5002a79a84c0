/*
 * Turns a list of places into a search index: numbered place records, plus a section of split
 * blocks and a location table for each key type in use. BuildSearchIndex numbers the places by
 * range of kind, files each number under type, key and tile, then encodes what was filed.
 * CountryPlacesKey and TownStreetsKey make prefixed keys that can be passed in through a place's
 * own key list. AddressPointNode and EncodeSearchStreet check their input before filling node and
 * street records.
 */
#include <MapWriter/SearchIndexWriter.h>

#include <MapWriter/LocationIndexWriter.h>
#include <MapWriter/SearchKeyWriter.h>
#include <MapWriter/SplitBlockWriter.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace mapwriter {

namespace {

// The kinds in the order of their hash-index ranges, and the boundary each one ends.
constexpr uint8_t kKindOrder[] = {1, 2, 3, 4, 7, 5, 6, 8, 9, 10};

// An unknown kind also gives 0, the range of kind 1, so BuildSearchIndex rejects kinds outside 1
// to 10 before it sorts.
uint32_t RangeOf(uint8_t kind)
{
    for (uint32_t i = 0; i < sizeof(kKindOrder); ++i)
        if (kKindOrder[i] == kind)
            return i;
    return 0;
}

} // namespace

uint32_t SearchIndexType(uint8_t kind)
{
    static const uint8_t kTypes[9] = {0, 6, 12, 18, 24, 24, 24, 30, 36};
    return kind >= 1 && kind <= 9 ? kTypes[kind - 1] : 42;
}

bool BuildSearchIndex(const std::vector<TSearchPlace>& places, bool compressed, TSearchIndex& out)
{
    // Stable by range: places of one kind keep their order.
    std::vector<size_t> order(places.size());
    for (size_t i = 0; i < order.size(); ++i) {
        if (places[i].kind < 1 || places[i].kind > 10)
            return false;
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return RangeOf(places[a].kind) < RangeOf(places[b].kind); });
    TSearchIndex index;
    index.hashIndex.assign(places.size(), 0);
    uint32_t counts[10] = {};
    // Per type, per key, per tile: the hash indexes filed there.
    std::map<uint32_t, std::map<std::u16string, std::map<uint32_t, std::vector<uint32_t>>>> tables;
    for (size_t n = 0; n < order.size(); ++n) {
        const TSearchPlace& p = places[order[n]];
        const uint32_t id = uint32_t(n + 1);
        // Ids count from 1 in range order, while hashIndex is addressed by input position. Input
        // kinds 5, 7, 1 sort to 1, 7, 5 and give hashIndex 3, 2, 1.
        index.hashIndex[order[n]] = id;
        index.hash.push_back(p.record);
        ++counts[RangeOf(p.kind)];
        std::vector<std::u16string> words;
        if (!SearchKeys(p.name, words))
            return false;
        std::vector<TSearchKey> keys;
        for (uint32_t type : p.types.empty() ? std::vector<uint32_t>{SearchIndexType(p.kind)} : p.types)
            for (const std::u16string& word : words)
                keys.push_back({type, word});
        // These keys skip splitting and folding. A '.' in a name separates words, so a key such as
        // .a049 can only arrive this way.
        keys.insert(keys.end(), p.keys.begin(), p.keys.end());
        for (const TSearchKey& key : keys) {
            if (key.type >= kSearchIndexTypes || key.key.empty())
                return false;
            // Ids rise through the outer loop, so a repeat can only be the last one in the list
            // and comparing with back() is enough.
            std::vector<uint32_t>& ids = tables[key.type][key.key][p.tileKey];
            // A word twice in a name is one entry.
            if (ids.empty() || ids.back() != id)
                ids.push_back(id);
        }
    }
    uint32_t through = 0;
    // Each bound is the last id of its range: two places of kind 1 and one of kind 2 begin the
    // bounds with 2, 3. An empty range repeats the bound before it.
    for (uint32_t i = 0; i < 8; ++i) {
        through += counts[i];
        index.kindBounds[i] = through;
    }
    // Kind 10 starts past kind 9; 0 when the map has none.
    index.kindBounds[8] = counts[9] ? through + counts[8] : 0;
    index.sections.assign(kSearchIndexTypes, {});
    index.baseTables.assign(kSearchIndexTypes, {});
    for (const auto& table : tables) {
        std::vector<TSplitEntry> entries;
        for (const auto& key : table.second) {
            std::vector<TSplitBlockGroup> groups;
            // The map yields tiles in ascending order, which keeps the tile differences in the
            // block from wrapping.
            for (const auto& tile : key.second) {
                TSplitBlockGroup g{tile.first, {}};
                for (uint32_t id : tile.second)
                    g.entries.push_back({id, 0});
                groups.push_back(g);
            }
            std::vector<uint8_t> block = EncodeSplitBlock(groups, false, compressed);
            if (block.empty())
                return false;
            entries.push_back({key.first, block});
        }
        TLocationTable written = EncodeSplitLocationTable(entries);
        index.sections[table.first] = std::move(written.entryData);
        index.baseTables[table.first] = std::move(written.baseTable);
    }
    // Assigned only here, so a failed build leaves the caller's index as it was.
    out = std::move(index);
    return true;
}

namespace {

// The width is a minimum, padded with zeros: country 49 gives .a049. The callers' upper limits
// keep the key length fixed.
std::u16string Digits(const char* prefix, uint32_t value, int width)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%s%0*u", prefix, width, value);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

// The largest value of a house-number field's payload: the field is a 32-bit name field whose
// bit 0 is the chain bit, and the payload's bit 0 the kind.
constexpr uint32_t kHouseFieldLimit = 1u << 30;
// EncodeStreetRecord shifts the first link's offset left by one; below this limit the result still
// fits 32 bits.
constexpr uint32_t kLinkOffsetLimit = 1u << 31;

} // namespace

bool CountryPlacesKey(uint32_t country, TSearchKey& out)
{
    if (country > 999)
        return false;
    out = {57, Digits(".a", country, 3)};
    return true;
}

bool TownStreetsKey(uint32_t area, TSearchKey& out)
{
    if (area > 99999999)
        return false;
    out = {59, Digits(".c", area, 8)};
    return true;
}

// House number 12 gives payload 24 and text 5 gives 11, with bit 0 telling them apart. On failure
// the node is untouched.
bool AddressPointNode(const TSearchHouse& house, TNodeRecordDesc& node)
{
    const bool text = house.text != kNoHouseText;
    const uint32_t value = text ? house.text : house.number;
    if (value >= kHouseFieldLimit)
        return false;
    node.type = 3;
    node.x = house.x;
    node.y = house.y;
    node.names = NameFields({value << 1 | (text ? 1u : 0u)});
    return true;
}

bool EncodeSearchStreet(const TSearchStreet& street, std::vector<uint8_t>& out)
{
    const bool named = street.name != kNoHouseText;
    // A street has either links and no name, or a name with at least one point and no links.
    if (street.links.empty() ? !named || street.points.empty() : named)
        return false;
    for (const auto& link : street.links)
        if (link.first >= kLinkOffsetLimit)
            return false;
    TStreetRecordDesc record;
    record.form = 2;
    record.x = street.x;
    record.y = street.y;
    record.hasArea = street.hasArea;
    record.area = street.area;
    record.areaTile = street.areaTile;
    record.streetName = named ? street.name : 0;
    record.links = street.links;
    record.points = street.points;
    out = EncodeStreetRecord(record);
    return true;
}

} // namespace mapwriter
