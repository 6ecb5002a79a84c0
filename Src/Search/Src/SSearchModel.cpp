/*
 * Turns the search input into settings on the engine. Analyze resets those settings, cuts an
 * optional country marker off the text and hands over to the free text or the address branch by
 * the low four bits of the input type. The address branch first resolves a country code to a
 * parent country id where needed, then picks the object classes from the parent level and the
 * requested detail. All methods share state through the engine and its input, and the address
 * branch may rewrite that input. A false return comes with kErrorInvalidInput, except for an
 * unrecognized type, which sets no error.
 */
#include <Search/SSearchModel.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Search/SSearchEngine.h>

#include <cstring>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

// As m_parentCountryId this means that no parent was chosen: either countries themselves are
// searched, or the country comes from the marker in the text.
constexpr uint32 kNoParent = 0xFFFFFFFFu;
constexpr uint32 kResolveCountry = 0xFFFFFFFEu; // place id -2
constexpr int32 kIsoMarkerLength = 5;           // "<ISO>"
constexpr int32 kIsoLetters = 3;

// Three letters packed first + second x 256 + third x 65536; 0 without three letters.
uint32 PackIso(const char* iso)
{
    // The null test has to come before strlen. Letters after the third are ignored, so only the
    // first three decide a match.
    if (!iso || std::strlen(iso) < size_t(kIsoLetters))
        return 0;
    // The uint8 casts keep a negative char from being sign-extended into the higher bytes. "DEU"
    // (0x44, 0x45, 0x55) packs to 0x554544.
    return uint32(uint8(iso[0])) | uint32(uint8(iso[1])) << 8 | uint32(uint8(iso[2])) << 16;
}

// Gives null when the engine has no tools, so callers test the result before they use it.
DBReader::CDBReader* ReaderOf(const CSSearchEngine& engine)
{
    return engine.m_pTools ? engine.m_pTools->GetReader() : nullptr;
}

// The low 9 bits of a parent id are the country and the next 22 bits the region. Parent 1029 is
// country 5 (1029 & 511) in region 2 (1029 >> 9).
uint32 CountryOf(uint32 parentId)
{
    return parentId & 0x1FF;
}

} // namespace

bool CSSearchModel::Analyze()
{
    CSSearchEngine& e = *m_engine;
    const TSearchInput& input = e.Input();
    // Values of an earlier search must not leak into this one. The object classes in particular
    // have to start at 0, because the free text branch only ORs bits into them.
    e.m_parentRegionId = -1;
    e.m_countryId = -1;
    e.m_placeId = 0;
    e.m_placeKind = 0;
    e.m_objectClasses = 0;
    e.m_pCategoryFilter = nullptr;
    e.m_bCountryFromQuery = false;

    const int32 open = input.m_text.Find(u"<ISO>");
    if (open < 0) {
        e.m_query.SetString(input.m_text.GetPtr());
    } else {
        // Exactly three characters must stand between the opening and the closing marker. With a
        // six-letter name in front, the opening is at 6 and the closing has to be at 6 + 5 + 3 =
        // 14; a missing closing marker fails the same test.
        if (input.m_text.Find(u"<\\ISO>") != open + kIsoMarkerLength + kIsoLetters) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Invalid input string", "Search", PZ_FUNC_NAME);
            e.m_error = CSSearchEngine::kErrorInvalidInput;
            return false;
        }
        const pz::StringA iso(input.m_text.Mid(uint32(open + kIsoMarkerLength), uint32(kIsoLetters)));
        const DBReader::CDBReader* reader = ReaderOf(e);
        // Without a reader the id becomes 0, not the -1 that stands for no country given.
        e.m_countryId = reader ? int32(reader->GetCountryIdByISOText(iso.GetPtr())) : 0;
        e.m_bCountryFromQuery = true;
        // Only the text before the marker is kept as the query, and whatever follows the marker is
        // dropped. A text that starts with the marker leaves an empty query, which free text
        // search rejects but address search accepts.
        e.m_query = input.m_text.Left(uint32(open));
    }
    e.m_position = input.m_refPosition;
    e.m_maxResults = input.m_maxMatches;

    switch (input.m_type & 0xF) {
    case 0:
        return AnalyzeFTSearch();
    case 6:
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Not supported - obsolete search type", "Search", PZ_FUNC_NAME);
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    case 7:
        return AnalyzeAddressSearch();
    default:
        // The location engine runs these types itself: no error of ours.
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Unrecognized search type", "Search", PZ_FUNC_NAME);
        e.m_searchKind = 0;
        return false;
    }
}

bool CSSearchModel::AnalyzeFTSearch()
{
    CSSearchEngine& e = *m_engine;
    TSearchInput& input = e.Input();
    const pz::StringA query(e.m_query);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Free text search started for string %s", "Search", PZ_FUNC_NAME,
               query.GetPtr());
    if (e.m_maxResults == 0) {
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    // Set only after the result limit has been checked, so a request for zero results leaves the
    // search kind as it was.
    e.m_searchKind = 1;
    e.m_bPartialMatch = (input.m_flags & 0x4) != 0;
    const uint32 flags = input.m_filter;
    // The filter bits add up: 0x2 gives 0x44 and 0x1 gives 0x1B, so a filter of 0x3 ends with
    // classes 0x5F.
    if (flags & 0x2) {
        e.m_objectClasses |= 0x04 | 0x40;
        // This points into the engine's input instead of copying, so the input has to stay in
        // place while the filter is in use.
        e.m_pCategoryFilter = &input.m_poiCategoryBits;
    }
    if (flags & 0x1)
        e.m_objectClasses |= 0x01 | 0x08 | 0x02 | 0x10;
    if (flags & 0x8) {
        e.m_objectClasses |= 0x40;
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Contact search desired", "Search", PZ_FUNC_NAME);
    }
    // Trimming comes before the empty test so that a query of blanks alone is rejected too.
    e.m_query.TrimLeft();
    e.m_query.TrimRight();
    if (e.m_query.IsEmpty()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Invalid input", "Search", PZ_FUNC_NAME);
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    return true;
}

bool CSSearchModel::AnalyzeAddressSearch()
{
    CSSearchEngine& e = *m_engine;
    TSearchInput& input = e.Input();
    const pz::StringA query(e.m_query);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Address search started for string %s", "Search", PZ_FUNC_NAME,
               query.GetPtr());
    if (e.m_maxResults == 0) {
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    e.m_searchKind = 2;
    e.m_bPartialMatch = false;

    if (input.m_parentCountryId == kNoParent) {
        if (!e.m_bCountryFromQuery) {
            e.m_objectClasses = 0x100;
            SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for countries", "Search", PZ_FUNC_NAME);
            return true;
        }
        // The marker names the country: ask for its regions.
        const DBReader::CDBReader* reader = ReaderOf(e);
        // These values lead into AdminFromIso below, which replaces them with the real parent.
        // Without a reader the packed code is 0, no country matches and the search ends as invalid
        // input.
        input.m_parentCountryId = 0;
        input.m_parentAdminId = kResolveCountry;
        input.m_parentCountryIso = PackIso(reader ? reader->GetCountryISOTextById(uint32(e.m_countryId)) : nullptr);
    }
    // This must run before the parent id and level are read below, since it rewrites both. It
    // leaves level 0, so a resolved country continues with the search for its regions.
    if (input.m_parentAdminId == kResolveCountry && !AdminFromIso())
        return false;

    const uint32 parent = input.m_parentCountryId;
    const uint32 country = CountryOf(parent);
    const uint16 address = input.m_detailLevels;
    const auto invalid = [&e] {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Invalid input", "Search", PZ_FUNC_NAME);
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    };
    // The low four bits are the parent level, and each level accepts only certain detail bits.
    // Where several bits are set, the first one tested wins: at level 0, detail 0x06 takes the
    // 0x02 branch and gives classes 0x220.
    switch (input.m_parentLevel & 0xF) {
    case 0:
        e.m_objectClasses = 0x200;
        if (address & 0x02)
            e.m_objectClasses |= 0x20;
        else if (address & 0x04)
            e.m_objectClasses |= 0x09;
        else if (address & 0x40)
            e.m_objectClasses |= 0x08;
        else
            return invalid();
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for country regions of country %u", "Search", PZ_FUNC_NAME,
                   country);
        break;
    case 1:
        e.m_objectClasses = 0x400;
        if (address & 0x04)
            e.m_objectClasses |= 0x09;
        else if (address & 0x40)
            e.m_objectClasses |= 0x08;
        else
            return invalid();
        e.m_placeId = input.m_parentAdminId;
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for state regions of country %u, region %u", "Search",
                   PZ_FUNC_NAME, country, e.m_placeId);
        break;
    case 2:
    case 3: {
        const bool city = (input.m_parentLevel & 0xF) == 2;
        // A city parent gives 0x802 and a zip parent 0x1002. The place kind (1 city, 2 zip) is set
        // along with it.
        e.m_objectClasses = uint16((city ? 0x800 : 0x1000) | 0x02);
        e.m_placeId = input.m_parentAdminId;
        e.m_placeKind = city ? 1 : 2;
        if (!(address & 0x08))
            return invalid();
        if (city)
            SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for city streets of country %u, city %u", "Search",
                       PZ_FUNC_NAME, country, e.m_placeId);
        else
            SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for zip streets of country %u, zip %u", "Search",
                       PZ_FUNC_NAME, country, e.m_placeId);
        break;
    }
    case 4:
        e.m_placeId = input.m_parentAdminId;
        // At this level the upper bits carry the place kind: a level of 0x14 means level 4 with
        // kind 1.
        e.m_placeKind = uint8(input.m_parentLevel >> 4);
        e.m_bPartialMatch = true;
        if (address & 0x10) {
            e.m_objectClasses = 0x4000 | 0x02;
            SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for house numbers of country %u, city/zip %u", "Search",
                       PZ_FUNC_NAME, country, e.m_placeId);
        } else if (address & 0x20) {
            // The crossing street itself comes back with its crossings.
            ++e.m_maxResults;
            e.m_objectClasses = 0x8000 | 0x02;
            SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for crossing streets of country %u, city/zip %u",
                       "Search", PZ_FUNC_NAME, country, e.m_placeId);
        } else {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Unrecognized address search scenario", "Search", PZ_FUNC_NAME);
            e.m_error = CSSearchEngine::kErrorInvalidInput;
            return false;
        }
        break;
    default:
        return invalid();
    }
    // Reached only by searches below a parent. The country search returns earlier and keeps -1 in
    // both ids, unless an id came from the marker.
    e.m_countryId = int32(country);
    e.m_parentRegionId = int32((parent >> 9) & 0x3FFFFF);
    return true;
}

// Walks the country records until one has the code in m_parentCountryIso, then rewrites the input
// as if that country had been chosen as the parent. Since the place id no longer asks for
// resolving afterwards, a second run over the same input skips this step.
bool CSSearchModel::AdminFromIso()
{
    CSSearchEngine& e = *m_engine;
    TSearchInput& input = e.Input();
    DBReader::CDBReader* reader = ReaderOf(e);
    // No reader means no records, so the loop is skipped and the call ends as invalid input.
    const uint32 count = reader ? reader->GetCountryCount() : 0;
    bool found = false;
    for (uint32 i = 0; i < count && !found; ++i) {
        uint8 presence = 0;
        uint32 zone = 0, subRecords = 0;
        char* iso = nullptr;
        if (!reader->GetCountry(i, presence, zone, iso, subRecords) || presence == 0)
            continue;
        // A record without three letters names no country (and is never read past its end).
        const uint32 code = PackIso(iso);
        // The test for 0 matters because a request without a usable code is also 0 and would
        // otherwise match a record without letters.
        if (code == 0 || code != input.m_parentCountryIso)
            continue;
        input.m_parentIso = code;
        input.m_parentAdminId = 0;
        input.m_parentCountryIso = 0;
        input.m_parentLevel = 0;
        // The record at index 0 becomes parent 1, which leaves 0 free to mean no country.
        input.m_parentCountryId = i + 1; // country ids are 1-based
        input.m_parentCountryFlag = presence;
        found = true;
    }
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Searching for country regions of country %u", "Search", PZ_FUNC_NAME,
               CountryOf(input.m_parentCountryId));
    if (!found) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Invalid input", "Search", PZ_FUNC_NAME);
        e.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    return true;
}
