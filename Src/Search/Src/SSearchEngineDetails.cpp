// The detail reads of the search engine: one item found by name and position, the detailed node of
// a landmark, the country and state records with their contour boxes, and the landmark details
// list of a request.
#include <Search/SSearchEngine.h>

#include <DBReader/DrawNode.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchMaps.h>
#include "SIndexSearcher_SingleItem.h"

#include <memory>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace enginedetails {
namespace {

// The largest int32, 2147483647, marks both coordinates of a record whose position has not been
// filled in.
constexpr int32 kUnknownCoordinate = 0x7FFFFFFF;
// The detailed node read's own reader customisation.
constexpr DBReader::TDBAccessSlot kDetailedNodeSlot = DBReader::eDBAccessDefault;
// The single-item search of a country or state: the kind and object kind its records carry.
constexpr uint8 kCountryStateKind = 1;
constexpr uint8 kCountryStateObject = 18;
constexpr uint8 kCountryCategory = 11;
constexpr uint8 kStateCategory = 12;

// Puts the engine's component pointers back as they were when the scope ends, so that no later
// read finds an object released with the scope.
struct TRestoreComponents {
    CSSearchEngine& engine;
    // These three are read when the object is created, so it has to be declared before the first
    // change to the engine's pointers. They rely on engine standing first, as members are
    // initialized in the order of declaration.
    CSSearchMaps* maps = engine.m_pMaps;
    CSKeywordTokens* tokens = engine.m_pTokens;
    CSSearchResults* results = engine.m_pSearchResults;
    ~TRestoreComponents()
    {
        engine.m_pMaps = maps;
        engine.m_pTokens = tokens;
        engine.m_pSearchResults = results;
    }
};

// Whether position lies inside box taken with its smaller coordinates as minimum: the minimum
// included, the maximum excluded on both axes.
bool BoxHolds(const pz::Envelope<int>& box, const pz::Vec2<int>& position)
{
    // The sides are sorted because a box may arrive with its edges swapped. With bottom 50 and top
    // 10 the range becomes 10 to 50, so y = 10 is inside and y = 50 is not. A box of no width or
    // no height holds no position.
    const int minX = box.left < box.right ? box.left : box.right;
    const int maxX = box.left < box.right ? box.right : box.left;
    const int minY = box.bottom < box.top ? box.bottom : box.top;
    const int maxY = box.bottom < box.top ? box.top : box.bottom;
    return position.x >= minX && position.x < maxX && position.y >= minY && position.y < maxY;
}

pz::StringA Utf8(const pz::StringW& text)
{
    return pz::StringA(text);
}

} // namespace
} // namespace enginedetails


void CSSearchEngine::ResetToEmptyRecord(TLocationData& data)
{
    // Reset goes first, so that it cannot overwrite the marker set after it.
    data.Reset();
    data.m_Pos = pz::Vec2<int>(enginedetails::kUnknownCoordinate, enginedetails::kUnknownCoordinate);
}

// Looks up the index ranges of every word in every map, then searches the maps in turn until one
// yields the item. False alone does not tell a miss from a failure: cancellation, a missing
// component or a failed load or lookup also sets m_error, while a plain miss leaves it as it was.
bool CSSearchEngine::SearchForItem(const pz::StringW& name, const pz::Vec2<int>& position, const uint32& indexSelector,
                                   const uint8& level, const uint8& typeA, const uint8& typeB, const bool& flag,
                                   TLocationData& out)
{
    ResetToEmptyRecord(out);
    // An empty name succeeds with the empty record, so a caller for which that is an error has to
    // test the name itself.
    if (name.IsEmpty())
        return true;
    if (!m_pTokens || !m_pMaps || !m_pTools) {
        m_error = kErrorMissing;
        return false;
    }
    // The tokenizer marks the separators in place.
    pz::vector<char16_t> text;
    // A writable copy is needed because name is const. It has one place more than the name has
    // characters, and the loop below runs up to and including the length, so the terminator is
    // copied too: a name of four characters takes five.
    text.resize(size_t(name.GetLength()) + 1);
    // The size is compared afterwards to detect a resize that did not deliver the room asked for.
    if (text.size() != size_t(name.GetLength()) + 1)
        return false;
    for (uint32 i = 0; i <= uint32(name.GetLength()); ++i)
        text[i] = name.GetString()[i];
    pz::deque<CSKeywordTokens::Token> tokens;
    if (!m_pTokens->Tokenize(text.data(), tokens))
        return false;

    // Token t's ranges in map i at row t, column i.
    const uint32 maps = m_pMaps->GetCount();
    pz::vector<CSKeywordTokens::TokenRange> table;
    // One block holds the ranges of all tokens. With 3 tokens and 2 maps it has 6 entries; token 2
    // starts at entry 4, and its ranges for map 1 are in entry 5. The tokens keep plain pointers
    // into it, so it must not be resized after this and has to live as long as they are used.
    table.resize(tokens.size() * maps);
    if (table.size() != tokens.size() * maps)
        return false;
    for (size_t t = 0; t < tokens.size(); ++t)
        tokens[t].m_ranges = maps ? &table[t * maps] : nullptr;
    // Each poll and map load ends the search with its error code when it fails.
    auto stopped = [this]() {
        // Does more than ask: it also records the cancel code, so callers can simply return false.
        if (!IsCancelled())
            return false;
        m_error = kErrorCancelled;
        return true;
    };
    auto loaded = [this](uint32 i) {
        if (m_pMaps->Load(int(i)))
            return true;
        m_error = kErrorMissing;
        return false;
    };
    if (stopped())
        return false;
    for (uint32 i = 0; i < maps; ++i) {
        if (!loaded(i) || stopped())
            return false;
        const int mapId = int(m_pMaps->GetMapFile(i).m_locIndex);
        for (CSKeywordTokens::Token& token : tokens) {
            // A word that normalizes to nothing is not looked up and adds no ranges for this map.
            const pz::StringW word = CSKeyRangeSearcher::NormalizedWord(token.m_text);
            if (!word.IsEmpty()) {
                pz::vector<CDBTools::TTokenRange>& ranges = token.m_ranges[i].m_ranges;
                // Only the growth is added to the token's total, which runs over all maps. If the
                // list goes from 2 ranges to 5, the total rises by 3.
                const size_t before = ranges.size();
                // The last argument is the inverse of the partial flag, so a partial token is
                // looked up differently from a complete one.
                if (!m_pTools->SearchLocIndexTable_Split(mapId, indexSelector, word, ranges, !token.m_bPartial)) {
                    m_error = kErrorMissing;
                    return false;
                }
                token.m_rangeCount += uint32(ranges.size() - before);
            }
            if (stopped())
                return false;
        }
    }
    if (stopped())
        return false;
    // The search begins only when the ranges of all maps are in place. Each map is loaded again,
    // since the pass above left the last one current.
    for (uint32 i = 0; i < maps; ++i) {
        if (!loaded(i))
            return false;
        // A search function set on the engine takes the place of the built-in searcher and gets
        // the same arguments.
        const bool found = m_singleItemSearch
                               ? m_singleItemSearch(tokens, position, indexSelector, level, typeA, typeB, flag, out)
                               : CSIndexSearcher_SingleItem(this).Search(tokens, position, indexSelector, level,
                                                                          typeA, typeB, flag, out);
        // The first map with a hit decides; later maps are not looked at.
        if (found)
            return true;
        if (stopped())
            return false;
    }
    return false;
}

// Finds the node through the reader and converts it into out. It works during a run as well as
// outside one, borrowing the run's map selection if there is one.
bool CSSearchEngine::ExecuteDetailedNodeRead(const pz::StringW& name, const pz::Vec2<int>& position, bool flag,
                                             const uint16& id, TLocationData& out)
{
    DBReader::CDBReader* reader = m_pTools ? m_pTools->GetReader() : nullptr;
    if (!reader) {
        m_error = kErrorMissing;
        return false;
    }
    // The node's strings come from an arena of this call alone; it goes with the node.
    pz::BlockAllocMgr::PAllocator arena(true);
    // The arena is declared before the allocator and the node and so is released after both.
    // Declared later, it would take the node's strings away while the node still exists.
    CNodeDetailsAllocator alloc(arena);
    const DBReader::TReaderCustomization custom{enginedetails::kDetailedNodeSlot, &alloc, nullptr};
    DBReader::TDrawNode node;
    bool tileMissing = false;
    // A missing tile counts as a failure even if the reader reports a node. m_error is left
    // unchanged in this case, so the caller learns of it from the return value alone.
    if (!reader->FindDetailedNode(name, position, flag, id, node, custom, tileMissing) || tileMissing) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not match parent node!", "Search", PZ_FUNC_NAME);
        return false;
    }
    // Outside a run no selection is alive; the node is converted by one of this call.
    enginedetails::TRestoreComponents restore{*this};
    // Declared after restore, so a selection made here is freed first and the engine's former
    // pointer is put back right after it.
    std::unique_ptr<CSSearchMaps> own;
    if (!m_pMaps) {
        own.reset(new CSSearchMaps(this));
        if (!own) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not fill location data item with detailed node info!",
                       "Search", PZ_FUNC_NAME);
            return false;
        }
        m_pMaps = own.get();
    }
    // The conversion has to happen in this call, while the node and the arena behind its strings
    // still exist.
    const bool read = m_pMaps->ReadNode(out, node);
    if (!read)
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not fill location data item with detailed node info!", "Search",
                   PZ_FUNC_NAME);
    return read;
}

// Reads one country or state record and, if it has contours, adds up their surfaces and the box
// around them. It works on components of its own, so a search in progress gets its pointers back
// unchanged on every way out.
bool CSSearchEngine::ExecuteCountryAndStateDetailsRead(const pz::StringW& name, const pz::Vec2<int>& position,
                                                       const bool& isCountry, TLocationData& out)
{
    // Rejected here because SearchForItem would report success for an empty name. At this point
    // out has not been touched yet.
    if (name.IsEmpty())
        return false;
    ResetToEmptyRecord(out);
    // The record lookup below uses the split location index, so maps without one cannot answer.
    if (!CSSearchMaps::HasSplitIndex(m_pTools))
        return false;
    enginedetails::TRestoreComponents restore{*this};
    std::unique_ptr<CSSearchMaps> maps(new CSSearchMaps(this));
    if (!maps) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error creating search maps controller for executing country reads",
                   "Search", PZ_FUNC_NAME);
        return false;
    }
    std::unique_ptr<CSKeywordTokens> tokens(new CSKeywordTokens(this));
    if (!tokens) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error creating keywords controller for executing country reads",
                   "Search", PZ_FUNC_NAME);
        return false;
    }
    // From here on SearchForItem sees these two objects instead of those of a running search. The
    // results pointer is cleared because this read fills out directly and puts nothing in a queue.
    m_pMaps = maps.get();
    m_pTokens = tokens.get();
    m_pSearchResults = nullptr;
    if (!m_pMaps->CollectFiles(position))
        return false;
    if (!SearchForItem(name, position, 0, enginedetails::kCountryStateKind, enginedetails::kCountryStateObject,
                       isCountry ? enginedetails::kCountryCategory : enginedetails::kStateCategory, false, out))
        return false;
    // m_pTools needs no test here: SearchForItem has returned true for a name that is not empty,
    // and it does so only after checking that pointer.
    const DBReader::CMapBaseValues* values = m_pTools->GetReader()->MapBaseValues();
    out.m_mapDataId = values ? values->MAP_VERSION : 0;
    // A record without contours is complete as it is and keeps the surfaces and boxes the search
    // left in it.
    if (out.m_contourIds.empty())
        return true;

    // The surfaces and the box are handed to every contour call below, so they must not start from
    // values already in the record. The box begins with the extreme int values, 2147483647 and
    // -2147483648, so that real coordinates can replace them.
    out.m_surface1 = out.m_surface2 = 0;
    out.m_boundingBox = pz::Envelope<int>(0x7FFFFFFF, int(0x80000000), int(0x80000000), 0x7FFFFFFF, false);
    if (IsCancelled()) {
        m_error = kErrorCancelled;
        return false;
    }
    for (const uint64 id : out.m_contourIds) {
        // A contour id packs two 32-bit numbers, the first in the upper half. For example,
        // 0x0000000500000012 is passed as 5 and 0x12.
        if (!CSSearchMaps::CalculateContourSurface(uint32(id >> 32), uint32(id), m_pTools, out.m_boundingBox,
                                                   out.m_auxBoundingBox, out.m_surface1, out.m_surface2)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node polyline info.", "Search", PZ_FUNC_NAME);
            return false;
        }
        if (IsCancelled()) {
            m_error = kErrorCancelled;
            return false;
        }
    }
    // A largest ring away from the place (an island of the country, say) gives way to the box of
    // all its contours.
    if (!enginedetails::BoxHolds(out.m_auxBoundingBox, out.m_Pos))
        out.m_auxBoundingBox = out.m_boundingBox;
    return true;
}

// Adds one location per entry, in the order of the request, so a caller can match results to
// entries by position. A failed entry shows as an empty record and a log line, not in the return
// value, which is false only when the request or the result container is missing.
bool CSSearchEngine::ExecuteLandmarkDetailsRead()
{
    if (!m_pSearchInfo) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Search info structure not initialized", "Search", PZ_FUNC_NAME);
        m_error = kErrorMissing;
        return false;
    }
    if (!m_pResults) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Search results container structure not initialized", "Search",
                   PZ_FUNC_NAME);
        m_error = kErrorMissing;
        return false;
    }
    const pz::deque<TSearchInput::TLandmarkDetailsInput>& entries = Input().m_landmarkDetails;
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Read landmark details for %u entries", "Search", PZ_FUNC_NAME,
               unsigned(entries.size()));
    pz::Chronometer watch;
    watch.Start();
    for (const TSearchInput::TLandmarkDetailsInput& entry : entries) {
        // A fresh record for each entry keeps the data of one entry from reaching the next.
        TLocationData local;
        ResetToEmptyRecord(local);
        const uint8 kind = entry.m_detailKind;
        bool known = true, read = false;
        switch (kind) {
        case 1:
        // Kinds 1 and 3 share the detailed node read and differ only in the flag, which is true
        // for kind 1.
        case 3:
            read = ExecuteDetailedNodeRead(entry.m_name, entry.m_position, kind == 1, entry.m_nodeAttribute, local);
            break;
        case 5:
            read = ExecuteCountryAndStateDetailsRead(entry.m_name, entry.m_position, true, local);
            break;
        case 6:
        case 7:
            read = ExecuteCountryAndStateDetailsRead(entry.m_name, entry.m_position, false, local);
            break;
        default:
            // An unknown kind is neither read nor logged as an error, but its empty record is
            // still added below to keep the order.
            known = false;
            break;
        }
        if (known && !read) {
            if (kind == 5)
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Error executing country details read for %s, [%d,%d]", "Search",
                           PZ_FUNC_NAME, enginedetails::Utf8(entry.m_name).GetPtr(), entry.m_position.x, entry.m_position.y);
            else
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Error executing State/county details read for %s, [%d,%d]",
                           "Search", PZ_FUNC_NAME, enginedetails::Utf8(entry.m_name).GetPtr(), entry.m_position.x,
                           entry.m_position.y);
            // A read can fail after it has filled part of the record, for instance when a contour
            // cannot be read, so the record is emptied again before it is added.
            ResetToEmptyRecord(local);
        }
        m_pResults->m_locations.push_back(local);
    }
    watch.Stop();
    return true;
}
