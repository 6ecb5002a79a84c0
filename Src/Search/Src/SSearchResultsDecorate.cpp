// The decoration of the kept results: an important place is followed by its encyclopaedia
// object, its main train station and up to two airports, found among the kept results, the read
// list or the map; a one-word query with few important places gets its small settlements
// promoted. Only m_resultRefs is reordered; records read from the map are appended to the list.
//
// Two kinds of reference stay apart here. Positions in m_resultRefs are indices: placing inserts
// into that vector, which may move its storage. Records of the read list are reached through
// their address or a fresh iterator from the list's begin(): an iterator held in m_resultRefs is
// only dereferenced once the list has grown, since its node-map pointer may be stale then.
#include <Search/SSearchResults.h>

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/Normalize.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchAround_LocProvider.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace resultdecorate {

using TRef = pz::deque<TLocationData>::iterator;
using TRefs = pz::vector<TRef>;
using sresult::Category;
using sresult::PriorityFlags;
using sresult::Type;

constexpr uint32 kNoEntry = CSSearchResults::kNotFound;
constexpr uint8 kImportant = 0x4;
// Rank of an object that decoration refuses. BuildNearbyRecord also starts new records with it,
// and DecorateResults_SmallCities hands it to RemovePoorResults.
constexpr uint8 kDropped = 120;
// Bit of the engine's m_objectClasses that lets an object without hits keep the rank it has.
constexpr uint16 kKeepUnmatchedRanks = 0x40;
constexpr uint16 kCategoryAirport = 4;
constexpr uint16 kCategoryStation = 154;
constexpr uint16 kCategoryMainStation = 216;
constexpr uint16 kCategoryWiki = 233;
constexpr uint16 kCategorySpecial228 = 228;
constexpr uint16 kCategorySpecial229 = 229;
// Key of the attributes whose text holds an airport position as "x;y".
constexpr uint32 kExtraAirport = 13;
constexpr uint32 kStationRadius = 15000;
constexpr uint32 kAirportRadius = 2000;
constexpr uint32 kMaxAirports = 2;
constexpr uint32 kMaxImportant = 5;
constexpr uint32 kNodeKinds = 2;
constexpr uint32 kNoOffset = 0xFFFFFFFF;
constexpr uint32 kMapLanguage = 0;
constexpr uint32 kNativeLanguage = 2;
constexpr uint32 kEnglishLanguage = 3;
constexpr uint32 kEnglishLanguage2 = 4;
// A locator packs an index and its origin: the low two bits tell the list, the rest is the index.
// Index 5 is 5 << 2 | 1 = 21 among the kept results and 5 << 2 | 2 = 22 in the read list. 0 means
// not located, which no real locator can equal.
constexpr uint8 kLocatorKept = 1;
constexpr uint8 kLocatorRead = 2;

bool IsPoiRecord(TLocationData& r) { return sresult::IsPoi(r); }
bool IsWiki(TLocationData& r) { return IsPoiRecord(r) && Category(r) == kCategoryWiki; }
bool IsStation(TLocationData& r)
{
    return IsPoiRecord(r) && (Category(r) == kCategoryStation || Category(r) == kCategoryMainStation);
}
bool IsImportant(TLocationData& r) { return (PriorityFlags(r) & kImportant) != 0; }
// A settlement that may have stations and airports.
bool IsSettlementPlace(TLocationData& r) { return IsImportant(r) && Type(r) <= 6; }

uint32 Metres(const pz::Vec2<int>& a, const pz::Vec2<int>& b) { return CWGS84Utils::GetGlobalDistMWGS84(a, b); }

// Whether a station candidate belongs to the place whose admin text is adminText.
bool StationOfPlace(TLocationData& place, const pz::StringW& adminText, TLocationData& candidate)
{
    if (!IsStation(candidate))
        return false;
    // A second semicolon right behind the first means that the first admin field is empty, so the
    // text says too little and distance decides. AdminText yields at least ";]", so character 1
    // exists.
    if (adminText.GetString()[1] == u';')
        return Metres(place.m_Pos, candidate.m_Pos) <= kStationRadius;
    // Here the candidate's name must contain the place's admin text, closing bracket included;
    // distance plays no part in this branch.
    return candidate.m_Name.Find(adminText.GetPtr(), 0) >= 0;
}

// The best station candidate so far: the highest category, then the strictly nearer one.
struct BestStation {
    uint32 m_index = kNoEntry;
    uint16 m_category = 0;
    uint32 m_distance = 0;

    // The first candidate is taken at any distance. After that category 216 at 9000 m beats 154 at
    // 300 m, and with equal category and distance the earlier one stays.
    bool Beaten(uint16 category, uint32 distance) const
    {
        if (m_index == kNoEntry)
            return true;
        return category != m_category ? category > m_category : distance < m_distance;
    }
    void Take(uint32 index, uint16 category, uint32 distance)
    {
        m_index = index;
        m_category = category;
        m_distance = distance;
    }
};

// Whether a record of the read list is one of the kept results.
bool IsKept(const TRefs& refs, const TLocationData& record)
{
    // Identity goes by address: another record with the same content does not count as kept. The
    // scan is linear, which is why callers test it after their cheaper conditions.
    for (const TRef& ref : refs)
        if (&*ref == &record)
            return true;
    return false;
}

// Copies the values out of a drawing node, because the callers go on using the entry after the
// collection has ended.
CSSearchResults::NearbyPoiEntry Entry(const DBReader::TDrawNode& node)
{
    CSSearchResults::NearbyPoiEntry e;
    e.m_type = uint8(node.m_uiType);
    // The count may exceed the three offsets copied below; BuildNearbyRecord limits it before it
    // uses them.
    e.m_nameCount = uint8(node.GetOffsetCount());
    e.m_category = node.m_uiModifier;
    e.m_poiCategory = node.m_uiChainID;
    e.m_providerId = node.m_uiPoiValue;
    e.m_resourceTile = node.m_uiTileID;
    for (uint32 i = 0; i < 3; ++i)
        e.m_nameOffsets[i] = int32(node.GetOffset(i));
    e.m_adminOffset = node.GetAdminOffset();
    e.m_wikiOffset = node.GetWikiOffset();
    e.m_position = node.m_Pos;
    e.m_accessPoint = node.m_Pos2;
    e.m_popularity = node.m_uiImportance;
    for (const pz::pair<uint32, uint32>& pair : node.m_ExtraInfo)
        e.m_extraInfo.push_back(pair);
    return e;
}

// The placing of related objects behind one place in m_resultRefs. Every index that must survive
// a placing (the place's, the airports' kind-1 locators) is corrected for each erase and insert.
struct Placing {
    TRefs& refs;
    // Index of the place itself, not of the next free position; it moves when entries in front of
    // it are erased or inserted.
    uint32 place;
    // Number of objects already behind the place. The next one goes to place + 1 + placed, so
    // objects keep the order in which they were placed.
    uint32 placed = 0;
    // Set by the airport decoration alone, where locators of airports still to be placed must
    // follow each shift.
    CSSearchResults::AirportList* airports = nullptr;

    // Subtracting 4 lowers the index by one and leaves the origin bits alone: locator 29 (index 7)
    // becomes 25 (index 6) after an erase at 3. A locator equal to at belongs to the entry being
    // moved and is not followed further.
    void Erased(uint32 at)
    {
        if (place > at)
            --place;
        if (airports)
            for (auto& a : *airports)
                if ((a.second & 3) == kLocatorKept && (a.second >> 2) > at)
                    a.second -= 4;
    }
    // The comparison includes at itself, since the entry that stood there is pushed back too.
    void Inserted(uint32 at)
    {
        if (place >= at)
            ++place;
        if (airports)
            for (auto& a : *airports)
                if ((a.second & 3) == kLocatorKept && (a.second >> 2) >= at)
                    a.second += 4;
    }
    // Moves the entry at from directly behind the place and what was placed for it.
    void Move(uint32 from)
    {
        const uint32 target = place + 1 + placed;
        // An entry already in position is just counted.
        if (from != target) {
            const TRef ref = refs[from];
            refs.erase(refs.begin() + from);
            Erased(from);
            // Computed again because the erase may have shifted the place. With the place at 5,
            // nothing placed and from at 2, the erase brings the place to 4 and the object goes in
            // at 5; using the earlier target 6 would leave a foreign entry between them.
            const uint32 at = place + 1 + placed;
            refs.insert(refs.begin() + at, ref); // the erase left room: cannot fail
            Inserted(at);
        }
        ++placed;
    }
    // Inserts a new entry there; false when m_resultRefs cannot grow.
    bool Insert(const TRef& ref)
    {
        const uint32 at = place + 1 + placed;
        // The size tells whether the insert took effect. Indices and placed change only after
        // that, so a failed insert leaves the bookkeeping matching the vector.
        const size_t before = refs.size();
        refs.insert(refs.begin() + at, ref);
        if (refs.size() == before)
            return false;
        Inserted(at);
        ++placed;
        return true;
    }
};

} // namespace resultdecorate

// Cuts the part of a name from the first semicolon inside the brackets up to and including the
// closing bracket. "Foo[A;B;C]" has the semicolon at 5 and the bracket at 9, which gives the five
// characters ";B;C]".
bool CSSearchResults::AdminText(const pz::StringW& name, pz::StringW& text)
{
    const int32 open = name.Find(u'[', 0);
    if (open < 0)
        return false;
    const int32 close = name.Find(u']', uint32(open));
    const int32 semicolon = name.Find(u';', uint32(open));
    // The semicolon must lie before the closing bracket; one behind it belongs to other text. On
    // failure text is left untouched.
    if (close < 0 || semicolon < 0 || semicolon > close)
        return false;
    text = name.Mid(uint32(semicolon), uint32(close - semicolon + 1));
    return true;
}

// Gives an object from the read list or the map its rank and tells whether it may be placed. With
// hits the rank follows from category and type: 7 for category 229, 8 for a point of interest of
// category 228, 70 for others of that type, 90 for the rest.
bool CSSearchResults::RankDecorationObject(TLocationData& object)
{
    using namespace resultdecorate;
    if (sresult::HitCount(object) != 0) {
        if (Category(object) == kCategorySpecial229)
            sresult::Rank(object) = 7;
        else if (Type(object) == sresult::kTypePoi)
            sresult::Rank(object) = Category(object) == kCategorySpecial228 ? 8 : 70;
        else
            sresult::Rank(object) = 90;
        return true;
    }
    // Without hits the object is refused, unless the engine's flag lets it keep its rank; then one
    // already marked as dropped is still refused.
    if (!m_engine || !(m_engine->m_objectClasses & kKeepUnmatchedRanks)) {
        sresult::Rank(object) = kDropped;
        return false;
    }
    return sresult::Rank(object) != kDropped;
}

bool CSSearchResults::DecorateResults(pz::deque<TLocationData>& list)
{
    pz::Chronometer watch;
    watch.Start();
    if (m_engine && m_engine->m_pSearchInfo) {
        const TSearchInput& input = m_engine->Input();
        if (input.m_filter & 0x2) {
            // Every step places its objects directly behind the place, so a later step pushes the
            // earlier ones back. A place with all of them ends up followed by its encyclopaedia
            // object, then the airports, then the station.
            if (!DecorateResults_TrainStations(list))
                return false;
            // Airports are looked up only when the query's category filter starts at word 0 and
            // contains the airport category: category 4 is bit 4 of the first word, 1 << 4 = 0x10.
            const bool airports = input.m_poiCategoryFirstWord == 0 && input.m_poiCategoryEndWord != 0 &&
                                  !input.m_poiCategoryBits.empty() && (input.m_poiCategoryBits[0] & 0x10);
            if (airports && !DecorateResults_Airports(list))
                return false;
            if (!DecorateResults_Wikipedia(list))
                return false;
        }
    }
    // Runs whatever the filter says, and after the placing, so entries that received a place's
    // flags count as important there.
    if (!DecorateResults_SmallCities(list))
        return false;
    watch.Stop();
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Results decoration took %.2f ms", "Search", PZ_FUNC_NAME,
               watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
    return true;
}

// ---- Encyclopaedia objects ----

uint32 CSSearchResults::FindWikipediaObj(TLocationData& place)
{
    using namespace resultdecorate;
    if (sresult::WikiInfo(place).IsEmpty())
        return kNoEntry;
    for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
        TLocationData& r = *m_resultRefs[i];
        // The object must carry the same encyclopaedia text as the place; the address test keeps a
        // place from matching itself.
        if (&r != &place && IsWiki(r) && r.m_encyclopaediaText.Compare(place.m_encyclopaediaText.GetPtr()) == 0)
            return i;
    }
    return kNoEntry;
}

// The index returned refers to the read list, unlike that of FindWikipediaObj, so the two must not
// be exchanged.
uint32 CSSearchResults::FindDiscardedWikipediaObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    if (sresult::WikiInfo(place).IsEmpty())
        return kNoEntry;
    for (uint32 k = 0; k < list.size(); ++k) {
        TLocationData& r = list[k];
        if (&r != &place && IsWiki(r) && r.m_encyclopaediaText.Compare(place.m_encyclopaediaText.GetPtr()) == 0 &&
            !IsKept(m_resultRefs, r))
            return k;
    }
    return kNoEntry;
}

bool CSSearchResults::DecorateResults_Wikipedia(pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    if (Aborted())
        return false;
    for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
        TLocationData& place = *m_resultRefs[i];
        // Encyclopaedia objects are not decorated themselves, although they take over the flags of
        // their place and then look important.
        if (IsImportant(place) && !IsWiki(place)) {
            Placing placing{m_resultRefs, i};
            const uint32 kept = FindWikipediaObj(place);
            if (kept != kNoEntry) {
                TLocationData& w = *m_resultRefs[kept];
                // Flags and importance have to be copied before Move, because w is looked up
                // through an index that the move invalidates.
                PriorityFlags(w) = PriorityFlags(place);
                sresult::Importance(w) = sresult::Importance(place);
                placing.Move(kept);
            } else {
                const uint32 read = FindDiscardedWikipediaObj(place, list);
                // When ranking refuses the object it stays out of the results, and the place
                // simply remains without one.
                if (read != kNoEntry && RankDecorationObject(list[read])) {
                    PriorityFlags(list[read]) = PriorityFlags(place);
                    sresult::Importance(list[read]) = sresult::Importance(place);
                    placing.Insert(list.begin() + read);
                }
            }
            // Continues behind the place and its objects, wherever they are now. With i at 5 and
            // an object fetched from 2, the place is at 4 and the object at 5, so the loop goes on
            // at 6, which is the entry that stood there before.
            i = placing.place + placing.placed;
        }
        if (Aborted())
            return false;
    }
    return true;
}

// ---- Train stations ----

uint32 CSSearchResults::FindTrainStationObj(TLocationData& place)
{
    using namespace resultdecorate;
    pz::StringW adminText;
    if (!AdminText(place.m_Name, adminText))
        return kNoEntry;
    BestStation best;
    for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
        // An abort looks like "nothing found" to the caller, which therefore has to ask Aborted()
        // itself.
        if (Aborted())
            return kNoEntry;
        TLocationData& r = *m_resultRefs[i];
        if (!StationOfPlace(place, adminText, r))
            continue;
        const uint32 d = Metres(place.m_Pos, r.m_Pos);
        if (best.Beaten(Category(r), d))
            best.Take(i, Category(r), d);
    }
    return best.m_index;
}

uint32 CSSearchResults::FindDiscardedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    pz::StringW adminText;
    if (!AdminText(place.m_Name, adminText))
        return kNoEntry;
    BestStation best;
    for (uint32 k = 0; k < list.size(); ++k) {
        TLocationData& r = list[k];
        if (!StationOfPlace(place, adminText, r))
            continue;
        const uint32 d = Metres(place.m_Pos, r.m_Pos);
        // The kept results are scanned only for a candidate that would win, which saves the scan
        // for the rest.
        if (best.Beaten(Category(r), d) && !IsKept(m_resultRefs, r))
            best.Take(k, Category(r), d);
    }
    return best.m_index;
}

// Builds a full record from a map node, with its texts read from the node's tile and its match
// data taken from the place. False when the reader or the maps are not available or the names
// cannot be filled; the record is then incomplete and must not be used.
bool CSSearchResults::BuildNearbyRecord(const NearbyPoiEntry& node, TLocationData& place, TLocationData& record)
{
    using namespace resultdecorate;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    CSSearchMaps* maps = m_engine ? m_engine->m_pMaps : nullptr;
    if (!reader || !maps)
        return false;
    const DBReader::TReaderCustomization& custom = tools->GetCustomization();
    // A missing string becomes an empty one, so the results can be assigned without a null test.
    auto read = [&](uint32 offset, uint32 language) -> const char16_t* {
        const char16_t* text = reader->ReadString(offset, node.m_resourceTile, false, custom, language,
                                                  DBReader::eMapDataStrings);
        return text ? text : u"";
    };
    record.Reset();
    Type(record) = node.m_type;
    record.m_Pos = node.m_position;
    sresult::PoiCategory(record) = node.m_poiCategory;
    record.m_providerId = node.m_providerId;
    Category(record) = node.m_category;
    // Below the 2 that DecorateResults_Airports demands. FindUncollectedAirportObj therefore sets
    // the node's own popularity afterwards.
    sresult::Popularity(record) = 1;
    if (node.m_wikiOffset != kNoOffset)
        sresult::WikiInfo(record) = read(node.m_wikiOffset, kMapLanguage);
    for (const pz::pair<uint32, uint32>& pair : node.m_extraInfo) {
        pz::pair<uint32, pz::StringW> entry;
        entry.first = pair.first;
        entry.second = read(pair.second, kMapLanguage);
        record.m_attributes.push_back(entry);
    }
    record.m_attributeCount = uint16(record.m_attributes.size());
    if (node.m_nameCount > 0) {
        // The first name serves both the native and the English text. English has two language
        // numbers, and the second is tried when the first yields nothing.
        const uint32 first = uint32(node.m_nameOffsets[0]);
        sresult::WikiNativeName(record) = read(first, kNativeLanguage);
        pz::StringW& english = sresult::WikiEnglishName(record);
        english = read(first, kEnglishLanguage);
        if (english.IsEmpty())
            english = read(first, kEnglishLanguage2);
    }
    // Subtracting as unsigned wraps instead of overflowing, and the cast restores the sign: an
    // access point at 90 and a position at 100 give -10.
    record.m_entranceOffset[0] = int32(uint32(node.m_accessPoint.x) - uint32(node.m_position.x));
    record.m_entranceOffset[1] = int32(uint32(node.m_accessPoint.y) - uint32(node.m_position.y));

    // Slot 0 is the admin area and slots 1 to 3 are names; unused ones keep kNoOffset. The limit
    // of three names below keeps the writes inside the four slots.
    uint32 offsets[4] = {node.m_adminOffset, kNoOffset, kNoOffset, kNoOffset};
    uint32 tiles[4] = {node.m_resourceTile, node.m_resourceTile, node.m_resourceTile, node.m_resourceTile};
    const uint8 names = node.m_nameCount > 3 ? 3 : node.m_nameCount;
    for (uint8 i = 0; i < names; ++i)
        offsets[1 + i] = uint32(node.m_nameOffsets[i]);
    if (!maps->FillLocationNames(record, offsets, tiles, names, 1, place.m_distanceAux, false))
        return false;
    // The category line only: which subcategory would belong to the new object is not known.
    if (IsPoiRecord(record))
        if (const DBReader::ILanguageUtils* utils = reader->GetLanguageUtils())
            if (node.m_category < utils->GetMapPoiCategoriesCount()) {
                record.m_Name += u"\r";
                utils->AppendMapPoiCategoryName(record.m_Name, node.m_category);
            }
    // The object inherits how well the place matched the query. This is what gets it through
    // RankDecorationObject, which looks at the hit count: a new record of a place with hits
    // receives a proper rank.
    sresult::HitCount(record) = sresult::HitCount(place);
    sresult::ExactHitCount(record) = sresult::ExactHitCount(place);
    sresult::MatchedComponents(record) = sresult::MatchedComponents(place);
    sresult::ComponentMatchFlags(record) = sresult::ComponentMatchFlags(place);
    sresult::AllTokensMatched(record) = sresult::AllTokensMatched(place);
    sresult::TokenHits(record) = sresult::TokenHits(place);
    sresult::NameTokenHits(record) = sresult::NameTokenHits(place);
    sresult::FuzzyMatch(record) = sresult::FuzzyMatch(place);
    sresult::FuzzyMatch2(record) = sresult::FuzzyMatch2(place);
    // Stays at this value until RankDecorationObject assigns a rank, so a record that is never
    // ranked cannot pass as a good result.
    sresult::Rank(record) = kDropped;
    // Measured from the engine's position, not from the place the object belongs to.
    record.m_distance = int32(Metres(m_engine->m_position, record.m_Pos));
    return true;
}

// Looks on the map for a station that neither list holds and appends it to the read list. On
// success it is the last element, which the caller relies on for its index.
bool CSSearchResults::FindUncollectedTrainstationObj(TLocationData& place, pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    pz::StringW adminText;
    // The reader is tested first: it exists only when there is an engine, so the engine can be
    // dereferenced after it.
    if (!reader || !m_engine->m_pSearchInfo || !AdminText(place.m_Name, adminText))
        return false;
    const TSearchInput& input = m_engine->Input();
    pz::vector<NearbyPoiEntry> nodes;
    // The callback merely gathers named station nodes that pass the query's category filter.
    // Choosing among them, with the admin areas to be read, waits until the collection is over.
    const bool collected = tools->CollectNearbyNodes(
        place.m_Pos, kStationRadius,
        [&](DBReader::TDrawNode& node) {
            const uint32 category = node.m_uiModifier;
            if ((node.m_uiType == sresult::kTypePoi || node.m_uiType == sresult::kTypePoi2) &&
                (category == kCategoryStation || category == kCategoryMainStation) && node.GetOffsetCount() >= 1 &&
                CPOIProvider::InCategoryFilter(input, category))
                nodes.push_back(Entry(node));
            return true;
        },
        kNodeKinds, false);
    if (Aborted() || !collected)
        return false;
    // The same choice as in StationOfPlace: distance when the first admin field is empty, text
    // otherwise. It is repeated here because a node has no finished name to search in.
    const bool near = adminText.GetString()[1] == u';';
    const DBReader::TReaderCustomization& custom = tools->GetCustomization();
    BestStation best;
    pz::StringW area;
    for (uint32 i = 0; i < nodes.size(); ++i) {
        const NearbyPoiEntry& node = nodes[i];
        const uint32 d = Metres(place.m_Pos, node.m_position);
        if (near) {
            if (d > kStationRadius)
                continue;
        } else {
            // The string is reused for all nodes; without this an area that fails to load could be
            // judged by the text of the node before.
            area.Empty();
            uint16 country = 0, flags = 0xFF;
            // The place's m_distanceAux is passed as the language, the same field that
            // BuildNearbyRecord gives to FillLocationNames.
            int32 language = place.m_distanceAux;
            reader->LoadAdminArea(node.m_resourceTile, node.m_adminOffset, area, country, flags, &language, nullptr,
                                  custom);
            if (area.Find(adminText.GetPtr(), 0) < 0)
                continue;
        }
        if (best.Beaten(node.m_category, d))
            best.Take(i, node.m_category, d);
    }
    if (best.m_index == kNoEntry)
        return false;
    TLocationData record;
    if (!BuildNearbyRecord(nodes[best.m_index], place, record))
        return false;
    // A push that fails shows only in the unchanged size; reporting it as false keeps the caller
    // from taking an older record for the new station.
    const size_t before = list.size();
    list.push_back(record);
    return list.size() != before;
}

bool CSSearchResults::DecorateResults_TrainStations(pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    if (Aborted())
        return false;
    for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
        TLocationData& place = *m_resultRefs[i];
        pz::StringW adminText;
        if (IsSettlementPlace(place) && AdminText(place.m_Name, adminText)) {
            Placing placing{m_resultRefs, i};
            const uint32 kept = FindTrainStationObj(place);
            // Separates an abort from a place that has no station among the kept results.
            if (Aborted())
                return false;
            uint32 read = FindDiscardedTrainstationObj(place, list);
            bool useRead = read != kNoEntry;
            // With a candidate in both lists, the unkept one wins only by a higher category or, at
            // equal category, by being strictly nearer. Kept 154 at 200 m loses to unkept 216 at
            // 900 m, but ties go to the kept one.
            if (kept != kNoEntry && useRead) {
                TLocationData& k = *m_resultRefs[kept];
                TLocationData& d = list[read];
                useRead = Category(d) > Category(k) ||
                          (Category(d) == Category(k) && Metres(place.m_Pos, d.m_Pos) < Metres(place.m_Pos, k.m_Pos));
            }
            if (kept != kNoEntry && !useRead) {
                // A kept station takes the flags of its place but retains its rank;
                // RankDecorationObject is reserved for objects that enter the results anew.
                PriorityFlags(*m_resultRefs[kept]) = PriorityFlags(place);
                placing.Move(kept);
            } else if (kept == kNoEntry && !useRead) {
                // The map is the last resort, asked only when both lists have no candidate.
                // Finding nothing there is no error, hence the separate test for an abort.
                if (FindUncollectedTrainstationObj(place, list)) {
                    read = uint32(list.size() - 1);
                    useRead = true;
                } else if (Aborted()) {
                    return false;
                }
            }
            if (useRead && RankDecorationObject(list[read])) {
                PriorityFlags(list[read]) = PriorityFlags(place);
                // The iterator is made from begin() after any append to the list. A kept station
                // that lost the comparison stays where it is.
                placing.Insert(list.begin() + read);
            }
            i = placing.place + placing.placed;
        }
        if (Aborted())
            return false;
    }
    return true;
}

// ---- Airports ----

bool CSSearchResults::HasAttachedAirports(TLocationData& place, AirportList& airports)
{
    using namespace resultdecorate;
    // The caller reuses one vector for all places, so it is emptied before any return; otherwise a
    // place could inherit the airports of the previous one.
    airports.clear();
    if (Aborted())
        return false;
    if (!IsSettlementPlace(place))
        return false;
    // Takes the smaller of the stored count and the real size, so a count that is too large cannot
    // lead past the end.
    const uint32 count = place.m_attributeCount < place.m_attributes.size() ? place.m_attributeCount
                                                                            : uint32(place.m_attributes.size());
    for (uint32 i = 0; i < count; ++i) {
        const pz::pair<uint32, pz::StringW>& pair = place.m_attributes[i];
        if (pair.first != kExtraAirport)
            continue;
        const int32 semicolon = pair.second.Find(u';', 0);
        if (semicolon < 0)
            continue;
        // "1200;-450" becomes the position (1200, -450). A text that starts with the semicolon
        // gives x = 0, and one without a semicolon has been skipped above.
        const int x = semicolon > 0 ? pair.second.ToInt(0, uint32(semicolon)) : 0;
        const int y = pair.second.ToInt(uint32(semicolon + 1), 0);
        airports.push_back(pz::pair<pz::Vec2<int>, uint32>(pz::Vec2<int>(x, y), 0u));
    }
    return !airports.empty();
}

// Airports are recognised by exactly the position stored with the place. The search does not stop
// at a match, so the last matching entry counts; one at index 3 gets locator 3 << 2 | 1 = 13.
// False means aborted, not that nothing was found.
bool CSSearchResults::FindAirportObj(AirportList& airports)
{
    using namespace resultdecorate;
    for (auto& airport : airports) {
        if (Aborted())
            return false;
        for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
            TLocationData& r = *m_resultRefs[i];
            if (IsPoiRecord(r) && Category(r) == kCategoryAirport && r.m_Pos == airport.first)
                airport.second = i << 2 | kLocatorKept;
        }
    }
    return true;
}

bool CSSearchResults::FindDiscardedAirportObj(AirportList& airports, pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    for (auto& airport : airports) {
        if (Aborted())
            return false;
        // An airport found among the kept results keeps that locator, which also prevents a second
        // entry for it from the read list.
        if (airport.second != 0)
            continue;
        for (uint32 k = 0; k < list.size(); ++k) {
            TLocationData& r = list[k];
            if (IsPoiRecord(r) && Category(r) == kCategoryAirport && r.m_Pos == airport.first)
                airport.second = k << 2 | kLocatorRead;
        }
    }
    return true;
}

// Also returns false when there are no tools or the collection fails. Airports located up to then
// stay usable, which is why the caller gives up only if the search was aborted.
bool CSSearchResults::FindUncollectedAirportObj(AirportList& airports, TLocationData& place,
                                                pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    for (auto& airport : airports) {
        if (Aborted())
            return false;
        if (airport.second != 0)
            continue;
        if (!tools)
            return false;
        NearbyPoiEntry found;
        bool any = false;
        const pz::Vec2<int> at = airport.first;
        const bool collected = tools->CollectNearbyNodes(
            at, kAirportRadius,
            [&](DBReader::TDrawNode& node) {
                // The node must lie exactly at the stored position; the radius only bounds the
                // collection. If several fit, the last one is used.
                if ((node.m_uiType == sresult::kTypePoi || node.m_uiType == sresult::kTypePoi2) &&
                    node.m_uiModifier == kCategoryAirport && node.GetOffsetCount() >= 1 && node.m_Pos == at) {
                    found = Entry(node);
                    any = true;
                }
                return true;
            },
            kNodeKinds, false);
        if (Aborted() || !collected)
            return false;
        if (!any)
            continue;
        bool kept = false;
        // Compares positions alone, so a kept result of any kind at this point prevents the
        // airport from being added.
        for (const TRef& ref : m_resultRefs)
            kept = kept || ref->m_Pos == at;
        if (kept)
            continue;
        TLocationData record;
        if (!BuildNearbyRecord(found, place, record))
            continue; // a failed read leaves the airport out
        sresult::Popularity(record) = found.m_popularity;
        const size_t before = list.size();
        list.push_back(record);
        // The size before the push is the index of the new record. If the push failed the locator
        // remains 0 and the airport is left out.
        if (list.size() != before)
            airport.second = uint32(before) << 2 | kLocatorRead;
    }
    return true;
}

bool CSSearchResults::DecorateResults_Airports(pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    if (Aborted())
        return false;
    AirportList airports;
    for (uint32 i = 0; i < m_resultRefs.size(); ++i) {
        TLocationData& place = *m_resultRefs[i];
        if (HasAttachedAirports(place, airports)) {
            if (!FindAirportObj(airports) || !FindDiscardedAirportObj(airports, list))
                return false;
            // Only an abort ends the decoration here; after a failed map read the airports already
            // located are still placed.
            if (!FindUncollectedAirportObj(airports, place, list) && Aborted())
                return false;
            // Resolves a locator at the moment of the call. It must be given a current locator,
            // because placing shifts the kept indices.
            auto record = [&](uint32 locator) -> TLocationData& {
                return (locator & 3) == kLocatorKept ? *m_resultRefs[locator >> 2] : list[locator >> 2];
            };
            // Located airports by popularity, highest first.
            AirportList located;
            for (const auto& a : airports)
                if (a.second != 0)
                    located.push_back(a);
            pz::hsort(located.begin(), located.end(), [&](const pz::pair<pz::Vec2<int>, uint32>& a,
                                                          const pz::pair<pz::Vec2<int>, uint32>& b) {
                return sresult::Popularity(record(a.second)) > sresult::Popularity(record(b.second));
            });
            Placing placing{m_resultRefs, i};
            // From here on each placing corrects the locators in located. The sort had to come
            // before, and the loop must read every locator afresh from this vector.
            placing.airports = &located;
            uint32 taken = 0;
            for (uint32 a = 0; a < located.size() && taken < kMaxAirports; ++a) {
                const uint32 locator = located[a].second;
                TLocationData& airport = record(locator);
                // The list is sorted by falling popularity, so the first airport below 2 ends the
                // search for all that follow.
                if (sresult::Popularity(airport) < 2)
                    break;
                if ((locator & 3) == kLocatorKept) {
                    // A kept airport that already has flags of its own retains them; one from the
                    // read list always takes those of the place.
                    if (PriorityFlags(airport) == 0)
                        PriorityFlags(airport) = PriorityFlags(place);
                    placing.Move(locator >> 2);
                    ++taken;
                } else if (RankDecorationObject(airport)) {
                    // An airport that is refused or cannot be inserted does not use up one of the
                    // two places, so the next one gets its chance.
                    PriorityFlags(airport) = PriorityFlags(place);
                    if (placing.Insert(list.begin() + (locator >> 2)))
                        ++taken;
                }
            }
            i = placing.place + placing.placed;
        } else if (Aborted()) {
            return false;
        }
    }
    return true;
}

// ---- Small cities ----

bool CSSearchResults::DecorateResults_SmallCities(pz::deque<TLocationData>& list)
{
    using namespace resultdecorate;
    CSKeywordTokens* tokens = m_engine ? m_engine->m_pTokens : nullptr;
    // Applies to queries of exactly one word; for others there is nothing to do, which counts as
    // success.
    if (!tokens || tokens->m_tokens.size() != 1)
        return true;
    pz::StringW word(tokens->m_tokens[0].m_text);
    // The name part of each record is normalised in the same way below, so that the two can be
    // compared directly.
    word.Normalize(false);
    if (Aborted())
        return false;
    uint32 important = 0;
    // Counts all entries with flags, including objects that received them by decoration. Five are
    // enough to leave the results as they are.
    for (const TRef& ref : m_resultRefs)
        if (PriorityFlags(*ref) != 0 && ++important == kMaxImportant)
            return true;
    auto settlement = [](TLocationData& r) {
        return PriorityFlags(r) == 0 && Type(r) <= 7 && !sresult::FuzzyMatch(r) && !sresult::FuzzyMatch2(r);
    };
    auto exactName = [&word](TLocationData& r) {
        const int32 open = r.m_Name.Find(u'[', 0);
        // Covers both a missing bracket and one at the very start, which leaves no name to
        // compare. "Foo[A;B]" is compared as "Foo".
        if (open < 1)
            return false;
        pz::StringW name = r.m_Name.Left(uint32(open));
        name.Normalize(false);
        return name.Compare(word.GetPtr()) == 0;
    };
    // Decides the selection for the whole list: one exact match is enough to admit exact matches
    // only; without one all small settlements qualify.
    bool anyExact = false;
    for (TLocationData& r : list)
        if (settlement(r) && exactName(r)) {
            anyExact = true;
            break;
        }
    // Read-list indices: a kept record is reached by a fresh iterator, never by one derived from
    // m_resultRefs.
    pz::vector<uint32> found;
    for (uint32 k = 0; k < list.size(); ++k)
        if (settlement(list[k]) && (!anyExact || exactName(list[k])))
            found.push_back(k);
    // Settlements with an importance above 0 come first, and within both groups the nearer one
    // leads. How large the importance is does not matter.
    pz::hsort(found.begin(), found.end(), [&list](uint32 a, uint32 b) {
        const bool ia = sresult::Importance(list[a]) > 0, ib = sresult::Importance(list[b]) > 0;
        if (ia != ib)
            return ia;
        return list[a].m_distance < list[b].m_distance;
    });
    uint32 taken = 0;
    for (uint32 k : found) {
        // Fills up to five important results: with two present, at most three settlements are
        // taken.
        if (important + taken >= kMaxImportant)
            break;
        TLocationData& r = list[k];
        RankCity(r);
        // Given only when there was no important result before. The flag then protects the
        // settlement from the dropping below; otherwise it gets a new rank and nothing else.
        if (important == 0)
            PriorityFlags(r) = kImportant;
        // A settlement that is already kept is re-ranked in place; adding it again would list it
        // twice.
        if (!IsKept(m_resultRefs, r))
            m_resultRefs.push_back(list.begin() + k);
        ++taken;
    }
    if (Aborted())
        return false;
    // When the promoted settlements are the only important entries, all others are marked as
    // dropped before the poor results are removed and the rest is sorted. If nothing was promoted
    // this is skipped, as it would mark every result.
    if (important == 0 && taken > 0) {
        for (const TRef& ref : m_resultRefs)
            if (PriorityFlags(*ref) == 0)
                sresult::Rank(*ref) = kDropped;
        RemovePoorResults(kDropped);
        SortFTResults_FullList();
    }
    return true;
}
