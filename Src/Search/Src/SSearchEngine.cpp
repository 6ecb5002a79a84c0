/*
 * Runs one search request from its input to the filled result list. Execute builds the map
 * selection, the keyword tokens and the result queues on its own stack and publishes them through
 * the engine's member pointers, which the phases then use to reach each other. RunPhases prepares
 * these components, collects index ranges and queues candidates map by map, then turns the queues
 * into locations. A phase returns false to stop the run, and known causes are left in m_error.
 * Cancellation is polled between steps, so a run ends at the next poll rather than at once.
 */
#include <Search/SSearchEngine.h>

#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/Normalize.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchModel.h>
#include <Search/SSearchResults.h>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace {

constexpr uint32 kIndexTypes = 56;
constexpr uint32 kMaxFuzzyTokens = 65535;
constexpr uint32 kFuzzyTextLength = 24;

// The current map's split location index, from the base values of the tools' reader.
bool HasSplitIndex(const CDBTools* tools)
{
    return CSSearchMaps::HasSplitIndex(tools);
}

// Place types carry place entries: every sixth type from 5 on split maps, type 1 otherwise.
bool IsPlaceType(uint32 type, bool split)
{
    // With 56 index types the split case picks 5, 11, 17 and so on up to 53, nine types in all;
    // the next one, 59, would lie past the end of the type loop.
    return split ? (type % 6 == 5 && type <= 53) : type == 1;
}

// Runs call on the reset watch and adds its milliseconds to total (and to also, when given).
template <class F> bool Timed(pz::Chronometer& watch, double& total, F call, double* also = nullptr)
{
    watch.Reset();
    watch.Start();
    const bool result = call();
    watch.Stop();
    const double ms = watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds);
    // The time is added before the result is looked at, so a failed call counts as well.
    total += ms;
    if (also)
        *also += ms;
    return result;
}

} // namespace

bool CSSearchEngine::IsCancelled() const
{
    // Without a request there is nothing to abort, so a missing info structure reads as not
    // cancelled.
    return m_pSearchInfo && m_pSearchInfo->IsAborted();
}

// True means the request was dealt with, either finished or ended with a code in m_error, so a
// caller has to read m_error as well. False means that it stopped without a code, as for an
// external source.
bool CSSearchEngine::Execute()
{
    if (!m_pSearchInfo) {
        m_error = kErrorMissing;
        return true;
    }
    const TSearchInput& input = Input();
    if (input.m_externalSource)
        return false;
    // Only the low four bits are taken, so 0x12 is logged as 2. The value serves the log lines
    // alone.
    const int type = int(input.m_type & 0xF);
    const pz::StringA text(input.m_text);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Starting search -> type: %d, position: %d, %d; query: '%s'", "Search",
               PZ_FUNC_NAME, type, input.m_refPosition.x, input.m_refPosition.y, text.GetPtr());
    pz::Chronometer watch;
    watch.Start();

    bool done = false;
    if (!m_pResults) {
        m_error = kErrorMissing;
    } else {
        // The components live for this scope only; the pointers to them go with them, so that no
        // later read finds a freed object.
        struct ClearComponents {
            CSSearchEngine& engine;
            ~ClearComponents()
            {
                engine.m_pSearchResults = nullptr;
                engine.m_pTokens = nullptr;
                engine.m_pMaps = nullptr;
            }
        } clear{*this};
        // These three are declared after clear and so are destroyed before it: the engine's
        // pointers are reset only once the objects are gone. The pointers are set below when all
        // three exist, so a constructor here cannot count on finding the other components through
        // the engine.
        CSSearchMaps maps(this);
        CSKeywordTokens tokens(this);
        CSSearchResults results(this);
        m_pMaps = &maps;
        m_pTokens = &tokens;
        m_pSearchResults = &results;
        done = RunPhases();
    }

    if (done) {
        watch.Stop();
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Finished search -> type: %d, position: %d, %d; query: '%s', time: %.2f ms",
                   "Search", PZ_FUNC_NAME, type, input.m_refPosition.x, input.m_refPosition.y, text.GetPtr(),
                   watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> %u locations sent successfully to caller", "Search", PZ_FUNC_NAME,
                   unsigned(m_pResults->m_locations.size()));
        return true;
    }
    if (IsCancelled())
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Abort search -> type: %d, position: %d, %d; query: '%s'", "Search",
                   PZ_FUNC_NAME, type, input.m_refPosition.x, input.m_refPosition.y, text.GetPtr());
    return m_error != 0;
}

bool CSSearchEngine::IsListCountries() const
{
    // The class mask has to match exactly. With one more bit set, say 0x300, the request runs as
    // an ordinary search.
    return m_searchKind == 2 && m_objectClasses == 0x100;
}

// Init must come first, since it settles the search kind that IsListCountries tests and readies
// the components. A country list then skips keywords and queues altogether.
bool CSSearchEngine::RunPhases()
{
    if (!Init())
        return false;
    if (IsListCountries())
        return m_pSearchResults->FillCountries(m_pResults, m_bCountryFromQuery);
    if (!FillKeywords())
        return false;
    // The keyword phase is repeated at most once. The queues' search info is cleared first, and
    // m_bRetry stays set from here on, so both the second pass and the final filling of results
    // see it.
    if (m_pSearchResults->CanRetrySearch()) {
        m_pSearchResults->ClearSearchInfo();
        m_bRetry = true;
        if (!FillKeywords())
            return false;
    }
    // This is the overload without a map index: it turns the queues filled by all maps into
    // results.
    if (!Process())
        return false;
    // An empty result is still a success and only sets a hint. It is tested first, so an
    // overflowed queue is reported only when some location was found.
    if (m_pResults->m_locations.empty())
        m_hint = kHintNothingFound;
    else if (m_pSearchResults->m_queueOverflow && m_searchKind == 2)
        m_hint = kHintMoreMatches;
    return true;
}

bool CSSearchEngine::Init()
{
    // The flag may still be set from an earlier run, and FillKeywords must start its first pass
    // without it.
    m_bRetry = false;
    {
        CSSearchModel model(this);
        if (!model.Analyze())
            return false;
    }
    // The country list needs tokens and map files but no result queues, so it leaves before
    // m_pSearchResults->Init and before the check for an empty token list.
    if (IsListCountries()) {
        if (!m_pTokens->Init())
            return false;
        if (IsCancelled()) {
            m_error = kErrorCancelled;
            return false;
        }
        return m_pMaps->CollectFiles(m_position);
    }
    // Here the files are collected before the tokens are prepared, the reverse of the country list
    // above.
    if (!m_pMaps->CollectFiles(m_position))
        return false;
    if (IsCancelled()) {
        m_error = kErrorCancelled;
        return false;
    }
    if (!m_pTokens->Init())
        return false;
    if (IsCancelled()) {
        m_error = kErrorCancelled;
        return false;
    }
    // Only search kind 1 insists on a token; the other kinds go on with an empty list.
    if (m_searchKind == 1 && m_pTokens->m_tokens.empty()) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> None of keywords confirmed after keywords analysis", "Search",
                   PZ_FUNC_NAME);
        m_error = kErrorInvalidInput;
        return false;
    }
    return m_pSearchResults->Init();
}

// Works in three passes over the maps: collect the index ranges, process the tokens, then search
// for candidates. Each later pass starts only when the one before has covered every map. Whatever
// an earlier call collected is cleared first, which lets RunPhases call this twice.
bool CSSearchEngine::FillKeywords()
{
    const bool fuzzy = ActivatePartialFuzzySearch();
    m_pTokens->CleanCollectedTokenInfo();
    const uint32 mapCount = m_pMaps->GetCount();
    if (!m_pTokens->PreparePlaceInfoContainers(mapCount)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error preparing place info containers!", "Search", PZ_FUNC_NAME);
        return false;
    }
    pz::Chronometer watch;
    // Bit t of a mask stands for index type t. The fuzzy mask stays 0 when fuzzy search is off, so
    // the loop below needs no further test of that.
    uint64 exactMask = 0;
    uint64 fuzzyMask = 0;
    if (!m_pTokens->ProcessObjectType(exactMask, false, m_bRetry))
        return false;
    if (fuzzy && !m_pTokens->ProcessObjectType(fuzzyMask, true, m_bRetry))
        return false;
    const bool split = HasSplitIndex(m_pTools);

    double fixedMs = 0, placeMs = 0, standardMs = 0, fuzzyMs = 0, entriesMs = 0;
    for (uint32 g = 0; g < mapCount; ++g) {
        if (!m_pMaps->Load(g))
            return false;
        bool more = true;
        if (!Timed(watch, fixedMs, [&] { return m_pTokens->FillFixedRanges(g, exactMask, more); })) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Error filling fixed ranges for map: %d!", "Search", PZ_FUNC_NAME,
                       int(g));
            return false;
        }
        // Skips only the remaining range work for this map; the two later passes still visit it.
        if (!more)
            continue;
        for (uint32 t = 0; t < kIndexTypes; ++t) {
            // The shift has to be done in 64 bits, because t runs up to 55.
            const uint64 bit = uint64(1) << t;
            if (IsPlaceType(t, split)) {
                // A type whose bit is clear counts as done, and the fuzzy read is skipped if the
                // exact one failed. Fuzzy place time goes into both fuzzyMs and placeMs, so the
                // times logged at the end overlap and do not add up to the total.
                const bool ok =
                    (!(exactMask & bit) ||
                     Timed(watch, placeMs, [&] { return m_pTokens->FillPlaceInfo(g, t, false, m_bRetry); })) &&
                    (!(fuzzyMask & bit) ||
                     Timed(watch, fuzzyMs, [&] { return m_pTokens->FillPlaceInfo(g, t, true, m_bRetry); }, &placeMs));
                if (!ok) {
                    SEARCH_LOG(pz::Log::eError, "<%s><%s> Error filling place information for map: %d!", "Search",
                               PZ_FUNC_NAME, int(g));
                    return false;
                }
                continue;
            }
            if ((exactMask & bit) && !Timed(watch, standardMs, [&] { return m_pTokens->FillRanges(g, t); })) {
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Error filling ranges for map: %d!", "Search", PZ_FUNC_NAME,
                           int(g));
                return false;
            }
            if ((fuzzyMask & bit) && !Timed(watch, fuzzyMs, [&] { return m_pTokens->FillFuzzyRanges(g, t); })) {
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Error filling fuzzy ranges for map: %d!", "Search",
                           PZ_FUNC_NAME, int(g));
                return false;
            }
        }
        // Runs once per map after the type loop, when the place information of all its types has
        // been collected and map g is still the one loaded.
        const bool placed = Timed(watch, placeMs, [&] {
            CSKeyRangeSearcher searcher(this);
            return searcher.FillCollectedPlaceRanges(g);
        });
        if (!placed) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Filling collecte place ranges failed in map %u", "Search",
                       PZ_FUNC_NAME, unsigned(g));
            return false;
        }
    }
    for (uint32 i = 0; i < mapCount; ++i)
        if (!m_pTokens->Process(i))
            return false;
    if (IsCancelled()) {
        m_error = kErrorCancelled;
        return false;
    }
    for (uint32 j = 0; j < mapCount; ++j) {
        if (!Timed(watch, entriesMs, [&] { return Process(int(j)); })) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Error filling PQs for map: %d!", "Search", PZ_FUNC_NAME, int(j));
            return false;
        }
        // With three maps this polls after maps 0 and 1. The last one needs no poll here, since
        // Process(int) polls just before it returns true.
        if (j + 1 < mapCount && IsCancelled()) {
            m_error = kErrorCancelled;
            return false;
        }
    }
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling fixed ranges: %.2f ms;", "Search", PZ_FUNC_NAME, fixedMs);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling place ranges: %.2f ms;", "Search", PZ_FUNC_NAME, placeMs);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling standard ranges: %.2f ms;", "Search", PZ_FUNC_NAME, standardMs);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling fuzzy ranges: %.2f ms;", "Search", PZ_FUNC_NAME, fuzzyMs);
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling index entries: %.2f ms;", "Search", PZ_FUNC_NAME, entriesMs);
    return true;
}

// One suitable token is enough to switch fuzzy search on for the whole request, so the scan stops
// at the first.
bool CSSearchEngine::ActivatePartialFuzzySearch()
{
    if (!Input().m_allowFuzzy)
        return false;
    const pz::deque<CSKeywordTokens::Token>& tokens = m_pTokens->m_tokens;
    const uint32 count = tokens.size() < kMaxFuzzyTokens ? uint32(tokens.size()) : kMaxFuzzyTokens;
    for (uint32 i = 0; i < count; ++i) {
        const CSKeywordTokens::Token& token = tokens[i];
        if (token.m_kind == 0)
            continue;
        // Tokens without this bit must have some text left after normalizing. Trimming comes
        // before the cut to 24 characters, so leading blanks do not use up that length. The
        // shortened word serves this test only; the candidate check gets the token itself.
        if (!(token.m_kind & 0x100)) {
            pz::StringW word(token.m_text);
            pz::wcs_normalize(word.GetPtr(), false);
            word.TrimLeft();
            word.TrimRight();
            word.Truncate(kFuzzyTextLength);
            if (word.IsEmpty())
                continue;
        }
        if (m_pTokens->IsTokenFuzzyCandidate(token))
            return true;
    }
    return false;
}

// Searches one map and adds its candidates to the shared queues. It loads the map again, because
// the range pass has moved on to the last one by then.
bool CSSearchEngine::Process(int mapIndex)
{
    if (!m_pMaps->Load(uint32(mapIndex)))
        return false;
    bool more = false;
    if (!m_pTokens->Validate(more))
        return false;
    // Nothing to search, or queues that take no more candidates, is no failure: the map is passed
    // over and the run goes on.
    if (more && m_pSearchResults->CanAddCandidates()) {
        if (HasSplitIndex(m_pTools)) {
            CSIndexSearcher_Split searcher(this);
            // One searcher is kept for all rounds, and the loop ends when Search clears more or
            // fails. Cancellation is not polled between rounds here, only after the loop.
            while (more)
                if (!searcher.Search(more))
                    return false;
        } else {
            CSIndexSearcher searcher(this);
            while (more)
                if (!searcher.Search(more))
                    return false;
        }
    }
    if (IsCancelled()) {
        m_error = kErrorCancelled;
        return false;
    }
    return true;
}

bool CSSearchEngine::Process()
{
    pz::Chronometer watch;
    watch.Start();
    const bool result = GenerateResults();
    watch.Stop();
    if (result)
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Elapsed time for GenerateResults: %lf", "Search", PZ_FUNC_NAME,
                   watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
    return result;
}

bool CSSearchEngine::GenerateResults()
{
    // Empty queues count as success; RunPhases then sets the nothing-found hint if the result list
    // is empty.
    if (m_pSearchResults->AreQueuesEmpty())
        return true;
    if (m_searchKind == 2)
        return m_pSearchResults->FillLocalities(m_pResults, m_bRetry);
    return m_pSearchResults->FillLocations(m_pResults, m_bRetry);
}

bool CSSearchEngine::ListCountries(bool countryFromQuery)
{
    // Needs the results component, which Execute provides only while a run is on; outside a run
    // this returns false.
    return m_pSearchResults && m_pSearchResults->FillCountries(m_pResults, countryFromQuery);
}
