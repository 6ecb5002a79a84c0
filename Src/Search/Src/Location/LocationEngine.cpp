/*
 * Runs a location search over the map database, on the caller's thread or on a shared pool with
 * one worker. Init has to succeed first; StartLocationsSearching then copies the request into
 * m_pSearchInfo, sets the scale of the local plane and calls or queues Execute. Execute bounds the
 * request, offers it to CSSearchEngine and runs the kinds that engine leaves over. Error, hint and
 * abort mark live in m_pSearchInfo and hits in m_pSearchResults; the drivers share both, so the
 * destructor cancels the task before it frees them.
 */
#include <Search/LocationEngine.h>

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/Strings/Script.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/RoutingEngine.h>
#include <Search/SSearchAround.h>
#include <Search/SSearchEngine.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace locationengine_detail {

constexpr TAlgErrors kErrorNothingToSearch = 10;
constexpr TAlgErrors kErrorAborted = 11;
// Marks a corridor, radius or reference latitude that the caller left unset; the test for it comes
// before the range limits, where it would otherwise count as a huge distance.
constexpr int32 kUnset = 0x7FFFFFFF;
// Bounds of a run's distances, in metres.
constexpr uint32 kDefaultCorridor = 200, kMaxCorridor = 1000;
constexpr uint32 kDefaultRadius = 30000, kMaxRadius = 100000;
// Half side of the searching square without a radius, in local plane units (about 30 km).
constexpr int64 kDefaultHalfSide = 60000;
// The slot of the map models, the only reader customisation whose file caches a run resizes.
constexpr uint32 kResizingMode = 1;

bool IsDecimalDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsTokenSeparator(char16_t c)
{
    return c == u';' || c == u'[' || c == u']' || c == u'(' || c == u')' || c == u',' || c == u'\r' || c == u'\n';
}

int ClampToInt(int64 v) { return int(std::max<int64>(INT_MIN, std::min<int64>(INT_MAX, v))); }

} // namespace locationengine_detail

using namespace locationengine_detail;

// ---- The shared worker pool ----

pz::shared_ptr<CLocationEngine::CExecutionController> CLocationEngine::CExecutionController::m_Ptr;

std::mutex& CLocationEngine::CExecutionController::Lock()
{
    static std::mutex lock;
    return lock;
}

pz::shared_ptr<CLocationEngine::CExecutionController> CLocationEngine::CExecutionController::Get()
{
    std::lock_guard<std::mutex> lock(Lock());
    // The pool is created for the first engine that asks and shared by later ones. If its worker
    // cannot start, the pointer is dropped, so this call returns null and the next one tries
    // again.
    if (!m_Ptr) {
        m_Ptr = pz::make_shared<CExecutionController>();
        // One worker at the priority the platform's own worker pool runs at.
        if (m_Ptr && m_Ptr->Create(1, pz::Thread::PPriorities(2)) == 0)
            m_Ptr.reset();
    }
    return m_Ptr;
}

void CLocationEngine::CExecutionController::Release()
{
    std::lock_guard<std::mutex> lock(Lock());
    // A count of 1 means that no engine holds the pool. Get copies the pointer under the same
    // lock, so it cannot hand out a new one between the test and the reset.
    if (m_Ptr && m_Ptr.use_count() == 1)
        m_Ptr.reset();
}

// ---- Life of an engine ----

CLocationEngine::~CLocationEngine()
{
    // The abort mark is set before the wait below, so that a run in progress can stop early
    // instead of finishing its search.
    if (m_pSearchInfo) {
        m_pSearchInfo->Abort();
        m_pSearchInfo->SetError(kErrorAborted);
    }
    // A queued run never starts; a running one is waited for, so that it never sees the members go.
    if (m_pController && m_pTask)
        m_pController->Cancel(m_pTask);
    delete m_pSearchResults;
    m_pSearchResults = nullptr;
    delete m_pSearchInfo;
    m_pSearchInfo = nullptr;
    delete m_pLocationsProgress;
    m_pLocationsProgress = nullptr;
    CleanupSearchDecoder();
    // The members then go in reverse order: link data, work item, pool, tools.
}

bool CLocationEngine::Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot)
{
    // A second call takes new database tools but keeps the progress, info and results objects
    // already made. After a failure part way, the destructor frees what exists.
    m_pDBTools = CDBTools::CreateInstance(slot, reader);
    if (!m_pDBTools) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error initialization db reader!", "Search", PZ_FUNC_NAME);
        return false;
    }
    if (!m_pLocationsProgress)
        m_pLocationsProgress = new (std::nothrow) CLocationsProgress();
    if (!m_pSearchInfo)
        m_pSearchInfo = new (std::nothrow) TLocationSearchInfo();
    if (!m_pSearchResults)
        m_pSearchResults = new (std::nothrow) CSearchResults();
    if (!m_pLocationsProgress || !m_pSearchInfo || !m_pSearchResults)
        return false;
    if (reader && !m_linkData.Set(reader))
        return false;
    m_pController = CExecutionController::Get();
    return m_pController != nullptr;
}

bool CLocationEngine::StartLocationsSearching(const TSearchInput& input, IProgress* progress, bool async)
{
    if (!m_pSearchInfo || !m_pSearchResults || !m_pLocationsProgress || !m_pDBTools)
        return false;
    // Nothing here waits for an earlier run, and all runs share the info and results objects, so a
    // queued one has to end before the next start.
    m_pSearchInfo->Reset();
    m_pSearchResults->Clear();
    TSearchInput& run = m_pSearchInfo->m_input;
    // Execute changes this copy, not the caller's request. The routing engine is held by pointer
    // and has to live until the run ends.
    run = input;
    m_pLocationsProgress->m_pProgress = progress;
    if (run.m_text.GetLength() > kMaxTextLength)
        run.m_text.Truncate(kCutTextLength);

    // The distance scale of the run's local plane: the route's latitudes, else the reference
    // latitude's cosine (held at the floor near the poles), else the plane stays as it was.
    double scale = 0;
    if (run.m_routingEngine) {
        scale = run.m_routingEngine->GetArcCosMedian(true);
    } else if (run.m_refPosition.y != kUnset) {
        // Latitude comes in units of 1/3200000 degree, turned to radians by the second factor:
        // 160000000 is 50 degrees, for a scale of about 0.643.
        scale = std::cos(run.m_refPosition.y / 3200000.0 * 0.017453292519943295);
        scale = std::max(scale, CWGS84Utils::kCosineFloor);
    }
    if (scale != 0) {
        CWGS84Utils utils;
        utils.Init(INT_MAX, scale);
        m_pDBTools->SetWGS84Utils(utils);
    }

    if (async) {
        if (!m_pController)
            return false;
        // The work item captures this engine, which is why the destructor cancels m_pTask before
        // it frees anything. The handle also serves Abort and IsSearchLocationsRun.
        m_pTask = m_pController->Execute(pz::procedure<void>([this] { Execute(); }));
        return m_pTask != nullptr;
    }
    // On this path true tells that the run took place; whether it succeeded is read from the
    // error.
    Execute();
    return true;
}

// ---- One run ----

void CLocationEngine::Execute()
{
    if (!m_pSearchInfo || !m_pSearchResults || !m_pLocationsProgress || !m_pDBTools)
        return;
    TLocationSearchInfo& info = *m_pSearchInfo;
    TSearchInput& input = info.m_input;
    IProgress* progress = m_pLocationsProgress->m_pProgress;
    if (progress) {
        progress->Begin();
        progress->m_min = 0;
        progress->m_max = 100;
        progress->m_step = 1;
        progress->m_pos = 1;
    }

    // The sub-kind has to be read first, because the mask on the next line drops all bits above
    // the lowest four.
    input.m_textSubKind = uint8((input.m_type >> TSearchInput::kTextSubKindShift) & 0xF);
    input.m_type &= 0xF;
    // Compared unsigned: a negative distance counts as a very large one.
    if (uint32(input.m_routeCorridor) == uint32(kUnset))
        input.m_routeCorridor = int32(kDefaultCorridor);
    else if (uint32(input.m_routeCorridor) > kMaxCorridor)
        input.m_routeCorridor = int32(kMaxCorridor);
    // Unset gives 30000, while 250000 and -1 (4294967295 unsigned) both give 100000; 0 and 45000
    // stay as they are.
    if (uint32(input.m_searchRadius) == uint32(kUnset))
        input.m_searchRadius = int32(kDefaultRadius);
    else if (uint32(input.m_searchRadius) > kMaxRadius)
        input.m_searchRadius = int32(kMaxRadius);

    pz::Chronometer watch;
    watch.Start();
    DBReader::CDBReader* reader = m_pDBTools->GetReader();
    const DBReader::TReaderCustomization custom = m_pDBTools->GetCustomization();
    const bool resize = reader && DBReader::CDBReader::IsClientSide() && uint32(custom.slot) == kResizingMode;
    // The larger file caches last for this run. The second call near the end shrinks them under
    // the same condition, so no return may be added between the two.
    if (resize)
        reader->ResizeFileCaches(1500, 1500, true, custom);

    {
        // The block ends the engine's life before the file caches shrink and the time is logged.
        CSSearchEngine engine(m_pDBTools.get(), &info, m_pSearchResults, m_pLocationsProgress);
        // True means that the engine dealt with the request itself, successfully or with an error.
        // False leaves it to the switch below, unless the search was aborted.
        if (engine.Execute()) {
            info.m_hint = TAlgHints(engine.m_hint);
            if (engine.m_error != 0) {
                SetError(engine.m_error);
                SEARCH_LOG(pz::Log::eError, "<%s><%s> FT Search engine failed with error %u", "Search", PZ_FUNC_NAME,
                           unsigned(engine.m_error));
            } else {
                SetError(0);
            }
        } else if (!IsAborted()) {
            // The kinds below work on the trimmed text, with a country tag reduced to its bare
            // code.
            ProcessSearchString(input.m_text);
            switch (input.m_type) {
            case TSearchInput::eFreeText:
                if (input.m_externalSource) {
                    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> External provider location searching started around point.",
                               "Search", PZ_FUNC_NAME);
                    SearchPOIAroundPoint();
                } else {
                    SEARCH_LOG(pz::Log::eError, "<%s><%s> External provider location missing for free text search!",
                               "Search", PZ_FUNC_NAME);
                    SetError(kErrorNothingToSearch);
                }
                break;
            case TSearchInput::eAround:
                SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Location searching started around point.", "Search", PZ_FUNC_NAME);
                SearchPOIAroundPoint();
                break;
            case TSearchInput::eAlongRoute:
                SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Location searching started along route", "Search", PZ_FUNC_NAME);
                SearchPOIAlongRoute();
                break;
            case TSearchInput::eReverseGeocoding:
                SEARCH_LOG(pz::Log::eInfo,
                           "<%s><%s> Location searching started for a reverse-match using provided coordinates",
                           "Search", PZ_FUNC_NAME);
                SearchForReverseMatch();
                break;
            case TSearchInput::eCountryAndStateDetails: {
                SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Read country / state details", "Search", PZ_FUNC_NAME);
                TLocationData record;
                // Bit 0 of the detail levels asks for the country level. The record is added when
                // the read succeeds, so a failure leaves no blank entry.
                const bool countryLevel = (input.m_detailLevels & 1) != 0;
                if (engine.ExecuteCountryAndStateDetailsRead(input.m_text, input.m_refPosition, countryLevel, record))
                    m_pSearchResults->m_locations.push_back(record);
                break;
            }
            case TSearchInput::eInArea:
                SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Location searching started on area", "Search", PZ_FUNC_NAME);
                SearchPOIInArea();
                break;
            case TSearchInput::eLandmarkDetails:
                SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Location details filling started", "Search", PZ_FUNC_NAME);
                engine.ExecuteLandmarkDetailsRead();
                break;
            default:
                SEARCH_LOG(pz::Log::eError, "<%s><%s> Invalid search option!", "Search", PZ_FUNC_NAME);
                SetError(kErrorNothingToSearch);
                break;
            }
        }
    }

    if (resize) {
        reader->ResizeFileCaches(50, 10, false, custom);
        pz::System::CompactMemory();
    }
    watch.Stop();
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Search time %d ms. Found %u locations", "Search", PZ_FUNC_NAME,
               int(watch.GetEllapsedTime(0, pz::Chronometer::eMilliseconds)), m_pSearchResults->GetCount());
    // Reached by failed and aborted runs as well, so that Begin is matched by End.
    if (progress) {
        progress->SetPos(100);
        progress->End();
    }
}

// ---- The kinds the engine runs itself ----

bool CLocationEngine::IsInMap() const
{
    return qttools::CQTDef().GetMapRect().PointInEnvelope(m_pSearchInfo->m_input.m_refPosition);
}

// Shared body of the point and area searches. The result is true on all paths, so callers learn of
// a failure from the error in m_pSearchInfo; function is the caller's name for the log.
bool CLocationEngine::SearchAround(bool inArea, const char* function)
{
    if (!IsInMap()) {
        SetError(kErrorNothingToSearch);
        return true;
    }
    TLocationSearchToken tokens[kMaxTokens];
    int count = 0;
    pz::Chronometer watch;
    watch.Start();
    ProcessInputString(tokens, count);
    pz::Envelope<int> rect;
    if (!inArea)
        SetSearchingRectangle(rect, m_pSearchInfo->m_input);
    CSSearchAround driver(m_pDBTools.get(), m_pSearchInfo, m_pSearchResults, m_pLocationsProgress, tokens, count);
    if (inArea ? driver.SearchLocationsInArea() : driver.SearchLocationsAround(rect)) {
        watch.Stop();
        SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Exec time = %.2f ms", "Search", function,
                   watch.GetEllapsedTime(0, pz::Chronometer::eMilliseconds));
    } else if (inArea) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> SearchPOIInArea(): Failed ( err = %d )", "Search", function, GetError());
    } else {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> SearchPOIAroundPoint(): Failed ( err = %d )", "Search", function,
                   GetError());
    }
    return true;
}

bool CLocationEngine::SearchPOIAroundPoint() { return SearchAround(false, PZ_FUNC_NAME); }

bool CLocationEngine::SearchPOIInArea() { return SearchAround(true, PZ_FUNC_NAME); }

bool CLocationEngine::SearchPOIAlongRoute()
{
    CRoutingEngine* route = m_pSearchInfo->m_input.m_routingEngine;
    if (!route || !route->IsReady()) {
        // Nothing was searched: the run must not read as a success without results.
        SetError(kErrorNothingToSearch);
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed ( err = %d )", "Search", PZ_FUNC_NAME, kErrorNothingToSearch);
        return true;
    }
    TLocationSearchToken tokens[kMaxTokens];
    int count = 0;
    pz::Chronometer watch;
    watch.Start();
    ProcessInputString(tokens, count);
    CSSearchAround driver(m_pDBTools.get(), m_pSearchInfo, m_pSearchResults, m_pLocationsProgress, tokens, count);
    if (driver.SearchLocationsAlongRoute(route, nullptr)) {
        watch.Stop();
        SEARCH_LOG(pz::Log::eDebug, "<%s><%s> Exec time = %.2f ms", "Search", PZ_FUNC_NAME,
                   watch.GetEllapsedTime(0, pz::Chronometer::eMilliseconds));
    } else {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed ( err = %d )", "Search", PZ_FUNC_NAME, GetError());
    }
    return true;
}

bool CLocationEngine::SearchForReverseMatch()
{
    PZ_ASSERT(false);
    return false;
}

// ---- Geometry of a request ----

bool CLocationEngine::SetSearchingRectangle(pz::Envelope<int>& rect, const TSearchInput& input)
{
    // The engine's own input, when there is one, gives the radius; the argument then gives the
    // centre alone.
    const uint32 radius = uint32(m_pSearchInfo ? m_pSearchInfo->m_input.m_searchRadius : input.m_searchRadius);
    // The plane has two units per metre, and 0.5 rounds: 30000 m give 60000 units, the same as the
    // default for an unset radius.
    const int64 half = radius == uint32(kUnset) ? kDefaultHalfSide : int64(2.0 * double(radius) + 0.5);
    CWGS84Utils fallback;
    if (!m_pDBTools)
        fallback.Init(INT_MAX, 0.0);
    const CWGS84Utils& utils = m_pDBTools ? m_pDBTools->GetWGS84Utils() : fallback;
    const pz::Vec2<int> centre = utils.TransformWGS84ToPixel(input.m_refPosition);
    pz::Envelope<int> square;
    // Centre plus half may leave the 32-bit range, so the sum is taken in 64 bits and held at the
    // int limits instead of wrapping.
    square.left = ClampToInt(int64(centre.x) - half);
    square.top = ClampToInt(int64(centre.y) - half);
    square.right = ClampToInt(int64(centre.x) + half);
    square.bottom = ClampToInt(int64(centre.y) + half);
    utils.TransformPixelToWGS84(square, rect);
    // The clipping below relies on left <= right and top <= bottom, which the transform back need
    // not keep if an axis runs the other way.
    if (rect.left > rect.right)
        std::swap(rect.left, rect.right);
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    const pz::Envelope<int> map = qttools::CQTDef().GetMapRect();
    rect.left = std::max(rect.left, map.left);
    rect.top = std::max(rect.top, map.top);
    rect.right = std::min(rect.right, map.right);
    rect.bottom = std::min(rect.bottom, map.bottom);
    return true;
}

void CLocationEngine::GetSearchDomain(const TSearchInput& input, unsigned level, pz::vector<unsigned>& tiles)
{
    // Masked here as well, because this input need not have passed through Execute and may still
    // carry the sub-kind bits. For kinds not handled below, tiles stays unchanged.
    const uint32 kind = input.m_type & 0xF;
    if (kind == TSearchInput::eAlongRoute) {
        CSSearchAround::GetSearchDomain(m_pDBTools.get(), input, level, tiles);
    } else if (kind == TSearchInput::eFreeText || kind == TSearchInput::eAround) {
        pz::Envelope<int> rect;
        SetSearchingRectangle(rect, input);
        CSSearchAround::GetSearchDomain(m_pDBTools.get(), rect, level, tiles);
    } else if (kind == TSearchInput::eInArea && input.m_area) {
        // An area that knows its covered tiles gives them as they are, without regard to level;
        // otherwise its envelope is used with the level.
        if (const pz::vector<uint32>* covered = input.m_area->GetCoveredTiles())
            tiles = *covered;
        else
            CSSearchAround::GetSearchDomain(m_pDBTools.get(), input.m_area->GetEnvelope(), level, tiles);
    }
}

// ---- Texts of a request ----

bool CLocationEngine::ProcessInputString(TLocationSearchToken* tokens, int& count)
{
    count = 0;
    if (!m_pSearchInfo || !tokens)
        return true;
    pz::StringW& text = m_pSearchInfo->m_input.m_text;
    // Cut as the caller wrote it, only trimmed: folding first would turn the hyphens, the
    // separators and the letter case that the cut keeps apart into spaces and lower case.
    text.TrimLeft();
    text.TrimRight();
    const uint32 length = text.GetLength();
    // Taken after the trims, which may change the text. The replacements below are one for one, so
    // length stays right.
    char16_t* chars = text.GetPtr();
    for (uint32 i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        // A hyphen survives between two digits alone: "12-14 Main-St" becomes "12-14 Main St".
        if (IsTokenSeparator(c))
            chars[i] = u' ';
        else if (c == u'-' && !(i > 0 && i + 1 < length && IsDecimalDigit(chars[i - 1]) && IsDecimalDigit(chars[i + 1])))
            chars[i] = u' ';
    }

    uint32 pos = 0;
    while (count < kMaxTokens) {
        const uint32 spaceStart = pos;
        while (pos < length && chars[pos] == u' ')
            ++pos;
        if (pos == length) {
            // A text that ends in a space (a trailing separator) ends with one empty token.
            if (pos > spaceStart) {
                // "Main St;" has become "Main St " and gives "Main", "St" and an empty token; an
                // empty text gives none.
                TLocationSearchToken& token = tokens[count++];
                token.m_text.SetString(u"");
                token.m_flags &= ~(TLocationSearchToken::kFlagDigit | TLocationSearchToken::kFlagsCleared);
            }
            break;
        }
        const uint32 start = pos;
        bool digit = false;
        // A word longer than kMaxTokenLength is split, and the rest starts the next token with a
        // digit flag of its own.
        while (pos < length && chars[pos] != u' ' && pos - start < kMaxTokenLength) {
            const char16_t c = chars[pos++];
            digit = digit || IsDecimalDigit(c);
            if (pz::iswCJK(c) && !pz::iswK(c))
                break; // a Chinese or Japanese character is a token of its own
        }
        TLocationSearchToken& token = tokens[count++];
        token.m_text.SetString(chars + start, pos - start);
        token.m_flags &= ~(TLocationSearchToken::kFlagDigit | TLocationSearchToken::kFlagsCleared);
        if (digit)
            token.m_flags |= TLocationSearchToken::kFlagDigit;
    }
    return true;
}

void CLocationEngine::ProcessISOCountryCode(pz::StringW& text)
{
    static const char16_t kOpen[] = u"<ISO>";
    static const char16_t kClose[] = u"<\\ISO>";
    const char16_t* chars = text.GetPtr();
    // The closing tag must start at index 8, right after the 5 characters of the opening one and a
    // 3-letter code: "<ISO>DEU<\ISO>" becomes "DEU". At least 14 characters are required, which
    // also keeps the comparison inside the text.
    if (text.GetLength() < 8 + 6 || std::char_traits<char16_t>::compare(chars, kOpen, 5) != 0)
        return;
    if (text.Find(kClose, 0) != 8)
        return;
    // A copy is needed, since chars points into the very text that is about to be replaced.
    const pz::StringW code(chars + 5, 3);
    text = code;
}

void CLocationEngine::ProcessSearchString(pz::StringW& text)
{
    // Leading blanks go first, because the country tag is recognised at index 0.
    text.TrimLeft();
    text.TrimRight();
    ProcessISOCountryCode(text);
}

// ---- Run state ----

void CLocationEngine::Abort(bool wait)
{
    // The mark lets a running search stop by itself; with wait the call also cancels a queued task
    // or stays until the running one has ended.
    if (m_pSearchInfo) {
        m_pSearchInfo->Abort();
        m_pSearchInfo->SetError(kErrorAborted);
    }
    if (wait && m_pController && m_pTask)
        m_pController->Cancel(m_pTask);
}

bool CLocationEngine::IsSearchLocationsRun() const
{
    if (!m_pTask)
        return false;
    pz::ThreadSyncLock lock(m_pTask->m_Sync);
    return !m_pTask->IsDoneP();
}

void CLocationEngine::SetError(TAlgErrors error)
{
    if (m_pSearchInfo)
        m_pSearchInfo->SetError(error);
}

void CLocationEngine::GetHint(TAlgHints& hint) const
{
    if (m_pSearchInfo)
        hint = m_pSearchInfo->m_hint;
}

void CLocationEngine::SetSearchCalculationError(int error)
{
    // The decoder is dropped as well, so chunks that come later start a new reply.
    SetError(error);
    CleanupSearchDecoder();
}

void CLocationEngine::CleanUp()
{
    // Just the hits go; error, hint and decoder stay.
    if (m_pSearchResults)
        m_pSearchResults->Clear();
}

