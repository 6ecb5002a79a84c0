// The readings that bypass the free-text pipeline: the localities, house numbers or crossing
// streets of one guided address step from the single queue, and the country list.
#include <Search/SSearchResults.h>

#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/CountryData.h>
#include <DBTools/DBTools.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Strings/Normalize.h>
#include <Search/LocationEngine.h>
#include <Search/SImportantObjectPicker.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#include <cmath>
#include <cstring>

namespace resultlocalities {

// Fills a result list straight from ready candidates or from the country table. FillLocalities
// picks one read mode from the engine's object classes, has FillLocalities_FromPqList turn the
// entries of m_pq[0] into records, houses or cross streets, and then cleans, sorts, deduplicates
// and cuts the list. Cleaning works in two stages: a step marks records with the rank kDropped,
// and RemovePoorResults takes them out later. FillCountries stands apart: it needs neither queue
// nor maps, only the reader.
constexpr int kDropped = 120;
constexpr uint16 kFlagMergeByName = 0x2;
constexpr uint16 kFlagHouses = 0x4000;
constexpr uint16 kFlagCrossings = 0x8000;
// The three read modes share the bits 0x12. Houses add 0x20 (18 + 32 = 50) and crossings add 0x40
// (18 + 64 = 82), which is why the kMode masks can test a mode byte.
constexpr uint8 kReadLocalities = 18;
constexpr uint8 kReadHouses = 50;
constexpr uint8 kReadCrossings = 82;
constexpr uint8 kModeHouses = 0x20;
constexpr uint8 kModeCrossings = 0x40;
constexpr uint8 kRankStreet = 50;
constexpr uint8 kTypeCityPart = 8;
constexpr uint8 kTypeCountry = 101;
constexpr uint16 kDetailCountryOrState = 0x3;
// At this scale 180 degrees become 576,000,000, which fits an int32.
constexpr double kUnitsPerDegree = 3200000.0;
constexpr int32 kErrorListFull = 13;

// Degrees into coordinate units, rounded half away from zero.
int32 ToUnits(double degrees) { return int32(std::lround(degrees * kUnitsPerDegree)); }

// "name [a;b;...]" into "name [;b;...]": a city part's first admin segment names the city itself.
void DropFirstAdminSegment(pz::StringW& name)
{
    const int32 open = name.Find(u'[');
    if (open <= 0)
        return;
    const int32 semicolon = name.Find(u';', uint32(open));
    // Also false when there is no semicolon (-1) or the segment is already empty. In "Mitte
    // [Berlin;X]" open is 6 and semicolon 13, so 6 characters go from position 7 and "Mitte [;X]"
    // remains; the kept semicolon leaves the later segments at their numbers.
    if (semicolon > open + 1)
        name.Remove(uint32(open + 1), uint32(semicolon - open - 1));
}

} // namespace resultlocalities

// False means that a step failed or the search was stopped, and the list may then be partly
// filled. A list cut to the maximum still returns true and is reported through m_queueOverflow.
bool CSSearchResults::FillLocalities(CSearchResults* results, const bool& estimateAddresses)
{
    using namespace resultlocalities;
    if (!Answer("FillLocalities", true))
        return false;
    m_estimateAddresses = estimateAddresses;
    const uint16 flags = m_engine->m_objectClasses;
    uint8 mode = kReadLocalities;
    // Houses win when both flags are set.
    if (flags & kFlagHouses)
        mode = kReadHouses;
    else if (flags & kFlagCrossings)
        mode = kReadCrossings;
    const bool mergeByName = mode == kReadLocalities && (flags & kFlagMergeByName);
    // The index searchers' hits of the street are spent; the map reader's house and crossing
    // reads fill the table anew.
    if (mode != kReadLocalities)
        m_hashTable.Clear();
    if (!Answer("FillLocalities_FromPqList", true) || !FillLocalities_FromPqList(results, mode))
        return false;
    pz::deque<TLocationData>& list = results->m_locations;
    if (mode == kReadHouses) {
        if (Aborted())
            return false;
        ReferAll(list);
        if (!Answer("CleanupInterpolatedAddresses", true) || !CleanupInterpolatedAddresses(list))
            return false;
        // Taken out before the house number filter runs, so that it works on the remaining records
        // only.
        results->RemovePoorResults(kDropped);
        if (!Answer("FilterHns_Localities", true) || !FilterHns_Localities(results))
            return false;
    }
    results->RemovePoorResults(kDropped);
    if (mergeByName) {
        if (Aborted())
            return false;
        ReferAll(list);
        if (!Answer("MergeRecords(50)", true) || !MergeRecords(list, kRankStreet, false, true))
            return false;
        // The reference list is filtered first, while the records it refers to are still in the
        // result list.
        RemovePoorResults(kDropped);
        // The join appends its group records and drops the members it folded into them: the
        // dropped ones leave the list itself, not only the reference list.
        results->RemovePoorResults(kDropped);
        // The references point into the list that has just lost records, so none of them may be
        // used from here on.
        m_resultRefs.clear();
    }
    // From here on the answer is ignored except before the decoration, so a list that got this far
    // is still sorted and deduplicated.
    Answer("SortResults", true);
    SortResults(list);
    Answer("RemoveDuplicates", true);
    CWGS84Utils wgs84 = m_engine->m_pTools ? m_engine->m_pTools->GetWGS84Utils() : CWGS84Utils();
    results->RemoveDuplicates(wgs84);
    Answer("CalculateContourSurfaces", true);
    CalculateContourSurfaces(list);
    if (m_engine->Input().m_detailLevels & kDetailCountryOrState) {
        if (!Answer("DecorateInfoForAddressSearchResults", true) || !DecorateInfoForAddressSearchResults(list))
            return false;
    }
    // Counted before the cut: with 120 records and a maximum of 100, m_localityCount stays 120,
    // the list shrinks to 100, and the comparison below sets m_queueOverflow.
    m_localityCount = uint16(list.size());
    if (m_engine->m_maxResults < list.size())
        list.resize(m_engine->m_maxResults);
    if (list.size() < m_localityCount)
        m_queueOverflow = true;
    // Done after the cut, so no foot point is calculated for a record that is not returned.
    if (mode & kModeHouses) {
        Answer("CalculateHNFootPoints", true);
        CalculateHNFootPoints(list);
    }
    return true;
}

// Walks the queue in storage order without popping. A failed read ends the whole pass with false,
// while a candidate that fails a filter is merely skipped; an empty queue is a success.
bool CSSearchResults::FillLocalities_FromPqList(CSearchResults* results, uint8 mode)
{
    using namespace resultlocalities;
    GenerateStreetNameFilter();
    CSSearchMaps* maps = m_engine->m_pMaps;
    DBReader::CDBReader* reader = m_engine->m_pTools ? m_engine->m_pTools->GetReader() : nullptr;
    pz::StringW iso;
    // An empty iso switches the country filter below off: in house and crossing mode, without a
    // reader, or when the zone has no text.
    if (!(mode & (kModeHouses | kModeCrossings)) && reader) {
        const char* text = reader->GetCountryISOTextByZoneId(uint32(m_engine->m_countryId));
        if (text)
            iso = text;
    }
    const bool stateLevel = (m_engine->Input().m_detailLevels & 0x2) != 0;
    PQueue& queue = m_pq[0];
    if (queue.empty())
        return true;
    for (size_t i = 0; i < queue.size(); ++i) {
        Candidate& c = queue[i];
        // Tested before any map access, so a rejected candidate costs neither a map load nor a
        // read.
        if ((m_hitMaskShapes == 3 && c.m_maskHasGaps) || (m_flushFlags != 0 && !c.m_hasRequiredTokens))
            continue;
        if (int32(c.m_mapIndex) != maps->GetSelectedSlot() && !maps->Load(int(c.m_mapIndex)))
            return false;
        uint64 id = 0;
        if (!maps->ReadLsdHashInfo(uint32(c.m_recordId), id, maps->WideHashEntries()))
            return false;
        // c refers to the queue entry itself. Its record id was the index for the hash lookup and
        // is now the id found there, which ReadLocation and the record use; a second pass over the
        // same queue would take that id for an index.
        c.m_recordId = id;
        TLocationData r;
        if (!maps->ReadLocation(c, r, stateLevel, mode))
            return false;
        if (!iso.IsEmpty()) {
            // Works on a copy because the extraction changes its argument, and r.m_Name must stay
            // whole for the checks below.
            pz::StringW local(r.m_Name);
            CSImportantObjectPicker::ExtractLocalAdmin(local);
            if (local.Find(iso.GetString()) < 0)
                continue;
        }
        if (m_flushFlags != 0) {
            unsigned required = c.m_requiredTokenHits;
            if (!ValidateMainTokenHits(r.m_Name, required))
                continue;
        }
        if (!m_streetNameFilter.IsEmpty() && !MatchStreetNameFilter(r)) {
            // Houses gathered so far must not pass from the rejected street to the next candidate.
            m_houses.clear();
            continue;
        }
        sresult::MapIndex(r) = c.m_mapIndex;
        sresult::RecordId(r) = c.m_recordId;
        r.m_mapVersion = CurrentMapVersion();
        sresult::FuzzyMatch(r) = c.m_partialHit;
        sresult::FuzzyMatch2(r) = c.m_inexactHit;
        // Comes after the filters, which therefore see the full name.
        if (sresult::Type(r) == kTypeCityPart)
            DropFirstAdminSegment(r.m_Name);
        if (mode & kModeCrossings) {
            if (!FillCrossStreets(results, r))
                return false;
        } else if (mode & kModeHouses) {
            if (!FillHouses(results, r))
                return false;
        } else if (!r.m_Name.IsEmpty()) {
            if (sresult::Type(r) == sresult::kTypeStreet)
                sresult::Rank(r) = kRankStreet;
            // Holds the queue position instead of a distance: the third entry gets 2 even if the
            // first two were skipped.
            r.m_distance = int32(i);
            if (!sresult::Append(results->m_locations, r))
                return false;
        }
        if (Aborted())
            return false;
    }
    return true;
}

// Lists the valid countries, narrowed to the matching ones when the search has tokens; codeMode
// matches them against the ISO code instead of the name.
bool CSSearchResults::FillCountries(CSearchResults* results, bool codeMode)
{
    using namespace resultlocalities;
    if (!Answer("FillCountries", true))
        return false;
    DBReader::CDBReader* reader = m_engine->m_pTools ? m_engine->m_pTools->GetReader() : nullptr;
    if (!reader)
        return false;
    DBReader::ILanguageUtils* language = reader->GetLanguageUtils();
    const bool withTokens = m_engine->m_pTokens && !m_engine->m_pTokens->m_tokens.empty();
    const uint32 n = reader->GetCountryCount();
    // Changes only when there are tokens, so a search without them keeps each valid country.
    bool matched = true;
    for (uint32 i = 0; i < n; ++i) {
        uint8 valid = 0;
        uint32 id = 0, fifth = 0;
        char* isoText = nullptr;
        if (!reader->GetCountry(i, valid, id, isoText, fifth) || valid == 0)
            continue;
        TIso3 code;
        code.SetIsoFromString(isoText);
        const pz::vec2d point = CCountryDataResource::LoadCountryReferencePoint(code);
        TLocationData record;
        sresult::Type(record) = kTypeCountry;
        // The reference point is in degrees: 10.5 becomes 33,600,000. It must be set before the
        // distance, which is measured to m_Pos.
        record.m_Pos = pz::Vec2<int>(ToUnits(point.x), ToUnits(point.y));
        record.m_distance = int32(CWGS84Utils::GetGlobalDistMWGS84(m_engine->m_position, record.m_Pos));
        sresult::Category(record) = fifth != 0 ? 1 : 0;
        sresult::AdminCode(record) = id;
        record.m_mapVersion = CurrentMapVersion();
        sresult::SubCategory(record) = uint16(sresult::SubCategory(record) & 0xFF00);
        record.m_streetSide = DBReader::ePRLocStreetSide(0);
        const pz::StringW iso(code.GetText());
        if (withTokens) {
            pz::StringW name;
            if (codeMode) {
                name = iso;
            } else {
                // Only matching by name depends on the language data; if it is lacking, the whole
                // call fails, not just this country.
                if (!language || !language->LoadCountryNameTokens(code.GetText())) {
                    m_engine->m_error = CSSearchEngine::kErrorInvalidInput;
                    return false;
                }
                // The reader counts countries from 0, the language names from 1.
                language->GetCountryName(name, i + 1);
            }
            pz::wcs_normalize(name.GetPtr(), false);
            name.TrimLeft();
            name.TrimRight();
            // Four zeroed bytes for three letters leave the terminator in place.
            char isoCopy[4] = {};
            std::memcpy(isoCopy, code.GetText(), 3);
            matched = CheckCountryMatch(name, codeMode, isoCopy);
        }
        if (!matched)
            continue;
        pz::StringW display;
        if (language)
            language->GetCountryName(display, i + 1);
        // Gives the "name [ISO]" form; without language data the name part is empty and only "
        // [ISO]" remains.
        display += u" [";
        display += iso.GetString();
        display += u"]";
        record.m_Name = display;
        if (!sresult::Append(results->m_locations, record)) {
            m_engine->m_error = kErrorListFull;
            return false;
        }
    }
    Answer("SortResults", true);
    SortResults(results->m_locations);
    return DecorateInfoForAddressSearchResults(results->m_locations);
}
