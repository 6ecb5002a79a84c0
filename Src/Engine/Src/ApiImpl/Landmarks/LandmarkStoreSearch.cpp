/*
 * Runs landmark searches for a listener and keeps one result per listener in m_Results. A text
 * request is cut into words for the storage, whose rows pass through CollectSearchLmk and Finish
 * into a list of the nearest matches; the other requests run a location engine, which the result
 * then owns. GetCount and FillItem read from the engine when there is one, otherwise from the
 * match list. A search stores its result with KeepResult before it notifies the listener, so
 * SearchResultSet already finds it during the notification.
 */
#include "LandmarkStoreSearch.h"

#include "LandmarkStorage.h"
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <DBReader/MapDBReader.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Search/LocationEngine.h>
#include <Platform/IO/Log.h>

#include <algorithm>

namespace qorImpl {

namespace {

// Words after the tenth are left out of the search.
constexpr uint32 kMaxWords = 10;

bool IsSeparator(char16_t c) { return c == u' ' || c == u'&' || c == u'/'; }

bool Nearer(const CLandmarkStore::TSearchResult::TResLmk& a, const CLandmarkStore::TSearchResult::TResLmk& b)
{
    return a.m_nDistance < b.m_nDistance;
}

// Heap sort in place, nearest first; matches at equal distance come out in no fixed order.
void SortByDistance(pz::vector<CLandmarkStore::TSearchResult::TResLmk>& matches)
{
    std::make_heap(matches.begin(), matches.end(), Nearer);
    std::sort_heap(matches.begin(), matches.end(), Nearer);
}

void AppendDistance(CLandmark& landmark, uint32 distance, bool first)
{
    pz::StringA text;
    text.Format_("%s%d", "xq_search_result_dist = ", int(distance));
    const CString item{pz::StringW(text)};
    if (first)
        landmark.GetExtraInfo().AddItem(item, 0);
    else
        landmark.GetExtraInfo().AppendItem(item);
}

} // namespace

// The list stays in arrival order until it holds m_nMax matches, is sorted then, and stays sorted
// from there on, so back() is the farthest. With a maximum of 3, distances 50, 20, 40 become 20,
// 40, 50; a 30 then pushes out the 50 and gives 20, 30, 40.
bool CLandmarkStore::TSearchResult::CollectSearchLmk(const TLmkSearchData& row)
{
    // No place at all: nothing is kept and there is no farthest match to compare with.
    if (m_nMax == 0)
        return true;
    const uint32 d = CWGS84Utils::GetGlobalDistMWGS84(m_Reference, row.m_Position);
    TResLmk match;
    match.m_Name = row.m_Name;
    match.m_Description = row.m_Description;
    match.m_Position = row.m_Position;
    match.m_nId = row.m_nId;
    match.m_nDistance = d;
    if (m_Matches.size() < m_nMax) {
        const size_t before = m_Matches.size();
        m_Matches.push_back(std::move(match));
        // A list that did not grow could not take the match; this is the one case reported as
        // false.
        if (m_Matches.size() == before)
            return false;
        if (m_Matches.size() == m_nMax)
            SortByDistance(m_Matches);
        return true;
    }
    // On a tie with the farthest match the earlier one stays.
    if (d >= m_Matches.back().m_nDistance)
        return true;
    m_Matches.pop_back();
    const auto at = std::lower_bound(m_Matches.begin(), m_Matches.end(), match, Nearer);
    m_Matches.insert(at, std::move(match));
    return true;
}

// A full list was sorted when its last place filled; a shorter one is still in arrival order here.
void CLandmarkStore::TSearchResult::Finish()
{
    if (m_Matches.size() < m_nMax)
        SortByDistance(m_Matches);
}

CLandmarkStore::TSearchResult::~TSearchResult()
{
    if (m_pEngine)
        CLocationEngine::Delete(m_pEngine);
}

uint32 CLandmarkStore::TSearchResult::GetCount() const
{
    return m_pEngine ? m_pEngine->GetSearchPoiResults()->GetCount() : static_cast<uint32>(m_Matches.size());
}

// An index out of range leaves both landmark and distance untouched. With fields 0x01 or 0x21 the
// coordinates come straight from the match and the store is not read; other values load the whole
// landmark by its id.
void CLandmarkStore::TSearchResult::FillItem(uint32 index, CLandmark& landmark, uint32 fields, uint32& distance) const
{
    if (m_pEngine) {
        CSearchResults& results = *m_pEngine->GetSearchPoiResults();
        if (index >= results.GetCount())
            return;
        const TLocationData& record = *results.GetItem(index).m_pLocation;
        distance = static_cast<uint32>(record.m_distance);
        if ((fields & ~0x20u) == 1u) {
            // The y value goes first, and the stored integers are scaled down: 160000000 becomes
            // 50.0.
            landmark.SetCoordinates(CCoordinates(record.m_Pos.y / 3200000.0, record.m_Pos.x / 3200000.0, 0.0));
            return;
        }
        if (!m_pStore || m_pStore->GetLandmark(landmark, static_cast<int>(record.m_itemId)) != 0)
            return;
        if (fields & 0x01u) {
            // 0 means no side is known and adds no text; 1 is left and any other value right.
            if (record.m_streetSide != 0) {
                pz::StringA side;
                side.Format_("%s%s", "xq_search_result_side = ", record.m_streetSide == 1 ? "Left side" : "Right side");
                landmark.GetExtraInfo().AppendItem(CString(pz::StringW(side)));
            }
            AppendDistance(landmark, distance, true);
        }
        return;
    }
    if (index >= m_Matches.size())
        return;
    const TResLmk& match = m_Matches[index];
    distance = match.m_nDistance;
    if ((fields & ~0x20u) == 1u) {
        landmark.SetCoordinates(
            CCoordinates(match.m_Position.y / 3200000.0, match.m_Position.x / 3200000.0, 0.0));
        return;
    }
    if (m_pStore)
        (void)m_pStore->GetLandmark(landmark, match.m_nId);
    if (fields & 0x01u)
        AppendDistance(landmark, match.m_nDistance, false);
}

// The set stays owned by the store: the next search for the same listener or DoCleanup deletes it.
ISearchResultSet* CLandmarkStore::SearchResultSet(const ISearchListener* listener) const
{
    const auto found = m_Results.find(listener);
    return found == m_Results.end() ? nullptr : found->second;
}

void CLandmarkStore::KeepResult(const ISearchListener* listener, TSearchResult* result)
{
    // A new listener gets a null slot here, which delete accepts; an older result is freed before
    // it is replaced.
    TSearchResult*& slot = m_Results[listener];
    delete slot;
    slot = result;
}

void CLandmarkStore::DoCleanup(const ISearchListener* listener)
{
    const auto found = m_Results.find(listener);
    if (found == m_Results.end())
        return;
    delete found->second;
    m_Results.erase(found);
}

void CLandmarkStore::AsyncSearchAround(ISearchListener* listener)
{
    SearchWithEngine(listener, "<%s><%s> Error searching around in lmk %s");
}

void CLandmarkStore::AsyncSearchInArea(ISearchListener* listener) { AsyncSearchAround(listener); }

// Runs the engine on a copy of the request that names this store as its external source. A failed
// search is only logged: the result is still kept and the listener still notified.
void CLandmarkStore::SearchWithEngine(ISearchListener* listener, const char* failure)
{
    static const char* const function = "CLandmarkStore::SearchWithEngine";
    const TSearchInput* request = listener ? listener->GetSearchInput() : nullptr;
    if (!request)
        return;
    CLocationEngine* engine = CLocationEngine::Create();
    if (!engine)
        return;
    // From here on the result owns the engine, so the engine is deleted by hand only if no result
    // was made.
    TSearchResult* result = new TSearchResult(this, request->m_refPosition, 0, engine);
    if (!result) {
        CLocationEngine::Delete(engine);
        return;
    }
    TSearchInput copy = *request;
    copy.m_externalSource = this;
    // Held to the end of the function, so the listener is notified under this lock.
    const pz::ThreadSyncLock lock(m_StorageSync);
    // The engine reads the store tile by tile within this call: one read transaction for all.
    m_pStorage->SetFastQueryMode(true);
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!engine->Init(reader.get(), DBReader::TDBAccessSlot(3)) || !engine->StartLocationsSearching(copy, nullptr, false)) {
        const pz::StringA name(GetName());
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK").LogA(failure, "SDK", function, name.GetString());
    }
    m_pStorage->SetFastQueryMode(false);
    KeepResult(listener, result);
    listener->NotifySearchFinish(this);
}

void CLandmarkStore::AsyncSearchText(ISearchListener* listener)
{
    static const char* const function = "CLandmarkStore::AsyncSearchText";
    const TSearchInput* request = listener ? listener->GetSearchInput() : nullptr;
    if (!request)
        return;
    if ((request->m_type & 0xFu) == TSearchInput::eAlongRoute) {
        SearchWithEngine(listener, "<%s><%s> Error searching along route in lmk %s");
        return;
    }
    if (request->m_text.IsEmpty()) {
        AsyncSearchAround(listener);
        return;
    }
    TSearchResult* result = new TSearchResult(this, request->m_refPosition, request->m_maxMatches);
    if (!result)
        return;
    // The words point into a copy of the text whose separators become ends.
    pz::StringW text(request->m_text);
    pz::vector<char16_t> buffer;
    // The buffer is complete before the first pointer into it is taken; growing it later would
    // leave the words dangling.
    buffer.reserve(text.GetLength() + 1);
    for (uint32 i = 0; i < text.GetLength(); ++i)
        buffer.push_back(static_cast<char16_t>(text.GetString()[i]));
    buffer.push_back(0);
    pz::deque<const char16_t*> words;
    // Stops short of the closing zero. "a & b/c" gives three words, starting at positions 0, 4 and
    // 6; runs of separators make no empty words.
    for (size_t i = 0; i + 1 < buffer.size() && words.size() < kMaxWords;) {
        while (i + 1 < buffer.size() && IsSeparator(buffer[i]))
            buffer[i++] = 0;
        if (i + 1 >= buffer.size())
            break;
        words.push_back(&buffer[i]);
        while (i + 1 < buffer.size() && !IsSeparator(buffer[i]))
            ++i;
    }
    // When the word limit ends the loop, later separators are still in place, and the tenth word
    // would run on to the end of the text.
    for (char16_t& c : buffer)
        if (IsSeparator(c))
            c = 0;
    const pz::ThreadSyncLock lock(m_StorageSync);
    // The callback returns true for each row, full list or not, because a nearer landmark may
    // still come later.
    if (!m_pStorage->SearchText(words, CLandmarkStorage::TSearchCallback([result](const TLmkSearchData& row) {
            (void)result->CollectSearchLmk(row);
            return true;
        }))) {
        const pz::StringA name(GetName());
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "SDK")
            .LogA("<%s><%s> Error searching text in lmk %s", "SDK", function, name.GetString());
    }
    result->Finish();
    KeepResult(listener, result);
    listener->NotifySearchFinish(this);
}

} // namespace qorImpl
