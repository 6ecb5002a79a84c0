#pragma once
// The offline location engine: it runs one location search request at a time on the one search
// worker that all engines share (or on the caller's thread), lets the offline search engine take
// text and address requests and runs the other kinds itself, and keeps the results, the error and
// the hint of the run. Its result list and per-run record are what the datasets read.
//
// The engine's operations stay virtual, and Create answers through a maker when one is set: the
// hook through which a host or a test stands in for the whole engine.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Types.h>
#include <DBReader/LinkDataHolders.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace DBReader {
class CDBReader;
enum TDBAccessSlot : uint32;
} // namespace DBReader

class CDBTools;
class CWGS84Utils;

// The results of one run of a location engine: the records in their final order, the contour
// store of an online reply, and the one cursor through which a consumer reads a record. Filled
// on the engine's worker thread, read only after the run has ended; no lock.
class CSearchResults {
public:
    // A view on one record: a consumer points m_pLocation at a record of m_locations, then reads.
    // Never a base and never deleted through a pointer (it lives only as the list's cursor), so it
    // has no virtual destructor; the slots keep their order.
    class ItemPOI final {
    public:
        virtual bool IsFuzzyLocationResult() const;
        virtual uint32 GetMapVersion() const;
        virtual bool HasContour() const;
        virtual uint32 GetNumberOfContours() const;
        // False, id untouched, when index is not below the count.
        virtual bool GetContour(uint32 index, uint64& id) const;
        virtual pz::Envelope<int> GetBoundingBox() const;
        virtual pz::Envelope<int> GetAuxBoundingBox() const;
        virtual double GetImportanceFactor() const;
        // The record's stored counter, not the size of its pairs.
        virtual uint16 GetExtraInfoCount() const;
        // A copy of the pairs; empty with its allocation-failed flag when the copy has no memory.
        virtual pz::vector<pz::pair<uint32, pz::StringW>> GetExtraInfo() const;

        TLocationData* m_pLocation = nullptr; // not owned; null until a consumer positions it
    };

    CSearchResults() = default;
    // The cursor points into the list's own records: a copy would share them.
    CSearchResults(const CSearchResults&) = delete;
    CSearchResults& operator=(const CSearchResults&) = delete;

    // Every record destroyed, the contour store emptied; the cursor is left as it is.
    void Clear();
    unsigned GetCount() const { return unsigned(m_locations.size()); }
    // The cursor on record index (below GetCount).
    const ItemPOI& GetItem(unsigned index)
    {
        m_cursor.m_pLocation = &m_locations[index];
        return m_cursor;
    }

    // Folds neighbouring records that describe the same place onto the first of them; wgs84 is
    // the map tools' utilities (only the bracketed-name rule measures a distance with them).
    void RemoveDuplicates(CWGS84Utils& wgs84);
    // Keeps only the records whose rank class is below limit, in their order.
    void RemovePoorResults(int limit);

    ItemPOI m_cursor; // first member: the list can be handed out as its cursor
    pz::deque<TLocationData> m_locations; // the results in their final order, index 0 first
    TContour m_contour;                  // what the online reply decoder gives for the same run
};

// Reports of a running search to its dataset; none is needed for a search run to its end. The
// engine sets the range and the first position, and reports through the three operations. The
// run's worker writes the values while the dataset's owner reads them on its own thread to report
// progress, hence each is atomic.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual bool Begin() = 0;
    virtual bool SetPos(int pos) = 0;
    virtual bool End() = 0;

    std::atomic<int32> m_min{0};
    std::atomic<int32> m_max{0};
    std::atomic<int32> m_pos{0};
    std::atomic<int32> m_step{0}; // the least increase that is passed on
};

// The caller's progress object of a run; the search engine only hands the pointer on.
struct CLocationsProgress {
    IProgress* m_pProgress = nullptr; // not owned, may be null
};

// The record of one run that the offline engine and the controllers receive: the request and
// what the run reports back.
struct TLocationSearchInfo {
    TSearchInput m_input;
    // Set by another thread to cancel the run: written with a release store (Abort), read with
    // an acquire load at every poll, never cleared by the search.
    uint8 m_aborted = 0;
    int16 m_engineParam1 = 0;
    double m_fuzzyErrorRatio = 0.5; // share of a word's characters a fuzzy match may get wrong
    uint8 m_maxFuzzyErrors = 4;
    uint8 m_engineParam2 = 3;
    uint8 m_engineParam3 = 1;
    uint8 m_engineParam4 = 1;
    uint8 m_engineParam5 = 20;
    // Written by the owning thread (Abort) and by the worker, polled by both: through SetError
    // and GetError only while a run may be under way.
    TAlgErrors m_error = 0;
    TAlgHints m_hint = 0;

    void Abort() { __atomic_store_n(&m_aborted, uint8(1), __ATOMIC_RELEASE); }
    bool IsAborted() const { return __atomic_load_n(&m_aborted, __ATOMIC_ACQUIRE) != 0; }
    void SetError(TAlgErrors error) { __atomic_store_n(&m_error, error, __ATOMIC_RELEASE); }
    TAlgErrors GetError() const { return __atomic_load_n(&m_error, __ATOMIC_ACQUIRE); }
    // The request at its defaults and every run field at its reset value.
    void Reset()
    {
        m_input = TSearchInput();
        __atomic_store_n(&m_aborted, uint8(0), __ATOMIC_RELEASE);
        m_engineParam1 = 0;
        m_fuzzyErrorRatio = 0.5;
        m_maxFuzzyErrors = 4;
        m_engineParam2 = 3;
        m_engineParam3 = 1;
        m_engineParam4 = 1;
        m_engineParam5 = 20;
        SetError(0);
        m_hint = 0;
    }
};

// One search token of the request text, for the search-around controllers.
struct TLocationSearchToken {
    static constexpr uint32 kFlagDigit = 0x1;     // the token holds a decimal digit
    static constexpr uint32 kFlagsCleared = 0xE;  // bits 1 to 3: the controllers' own
    pz::TextW<60> m_text;
    uint32 m_flags = 0;
    uint8 m_controllerValue = 0; // the controllers'
};

class CLocationEngine : public pzAlloc {
public:
    // Request text longer than kMaxTextLength characters is searched as its first kCutTextLength.
    static constexpr uint32 kMaxTextLength = 100;
    static constexpr uint32 kCutTextLength = 99;
    // Token lists: at most kMaxTokens tokens of at most kMaxTokenLength characters.
    static constexpr int kMaxTokens = 20;
    static constexpr uint32 kMaxTokenLength = 29;

    // The one search worker pool of the process: one thread, shared by every engine, so that
    // offline runs execute one after another.
    class CExecutionController : public pz::ThreadsPool {
    public:
        // The pool, made on first use; empty when its thread cannot be started.
        static pz::shared_ptr<CExecutionController> Get();
        // Drops the pool when no engine holds it any more.
        static void Release();

    private:
        // Get and Release of engines made on different threads take this lock.
        static std::mutex& Lock();
        static pz::shared_ptr<CExecutionController> m_Ptr;
    };

    // A new empty engine (freed with Delete); null when none can be made.
    static CLocationEngine* Create()
    {
        const TCreateCallback& create = CreateCallback();
        return create ? create() : new CLocationEngine();
    }
    static void Delete(CLocationEngine* engine) { delete engine; }
    using TCreateCallback = std::function<CLocationEngine*()>;
    static void SetCreateCallback(const TCreateCallback& callback) { CreateCallback() = callback; }
    static void RemoveCreateCallback() { CreateCallback() = nullptr; }

    // Binds the engine to a reader and access slot and to the shared pool; false without map
    // tools, when the link data cannot be bound or without a pool. May be called again: the tools
    // are made anew, the other objects kept.
    virtual bool Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot);
    // Resets the run and starts it: posted to the pool with async, else run to its end before the
    // call returns. False before a successful Init, or when the pool took no work item.
    virtual bool StartLocationsSearching(const TSearchInput& input, IProgress* progress, bool async);
    // Runs the current request to its end on the calling thread.
    void Execute();
    // The ids of the tiles of level that a request covers; tiles untouched for kinds without one.
    virtual void GetSearchDomain(const TSearchInput& input, unsigned level, pz::vector<unsigned>& tiles);
    // Marks the run aborted (error 11) at once; with wait, also cancels its work item: a queued
    // one does not run, a running one is waited for.
    virtual void Abort(bool wait);
    bool IsAborted() const { return m_pSearchInfo && m_pSearchInfo->IsAborted(); }
    // Whether the last posted work item is still queued or running.
    virtual bool IsSearchLocationsRun() const;
    virtual int GetError() const { return m_pSearchInfo ? m_pSearchInfo->GetError() : 0; }
    void SetError(TAlgErrors error);
    void GetHint(TAlgHints& hint) const;
    // The error of an online run; the reply decoder goes with it.
    void SetSearchCalculationError(int error);
    // The engine's result list; count it and read through its cursor once the run has ended.
    virtual CSearchResults* GetSearchPoiResults() { return m_pSearchResults ? m_pSearchResults : &m_noResults; }
    // Clears the result list.
    void CleanUp();

    // The square around the request's reference position that reaches its search radius (60000
    // local units without one), corners ordered, clipped to the map rectangle. True.
    bool SetSearchingRectangle(pz::Envelope<int>& rect, const TSearchInput& input);
    // Normalises the run's text and cuts it into at most kMaxTokens tokens (count of them). True.
    bool ProcessInputString(TLocationSearchToken* tokens, int& count);
    // "<ISO>" + three characters + "<\ISO>" at the text's start becomes the three characters.
    static void ProcessISOCountryCode(pz::StringW& text);
    // Trimmed on both sides, then as ProcessISOCountryCode.
    static void ProcessSearchString(pz::StringW& text);

    // The kinds the engine runs itself; true, the outcome in the run's error and the list.
    bool SearchPOIAroundPoint();
    bool SearchPOIInArea();
    bool SearchPOIAlongRoute();
    // Not provided: an assertion report, nothing found.
    bool SearchForReverseMatch();

    // The online reply of a run, chunk by chunk as it arrives, decoded into the result list and
    // contour and the run's error and hint (the decoder made at the first chunk); false when a
    // chunk cannot be decoded (logged). Null data ends the reply: true, logged when it was not
    // whole; what was decoded stays.
    bool Load(const uint8* data, uint32 size);
    // A main struct decoder of one online search reply over the targets (the caller deletes it);
    // null without memory.
    static pz::StructDecoder* CreateSearchDecoder(pz::deque<TLocationData>& results, TContour& contour,
                                                  TAlgErrors& error, TAlgHints& hint);
    void CleanupSearchDecoder();
    // Clears the result list.
    void Defaults() { CleanUp(); }

protected:
    CLocationEngine() = default;
    // Aborts the run and waits for a running work item before anything is freed.
    virtual ~CLocationEngine();
    CLocationEngine(const CLocationEngine&) = delete;
    CLocationEngine& operator=(const CLocationEngine&) = delete;

    // Whether the run's reference position lies in the map rectangle.
    bool IsInMap() const;
    // Each kind's run through one search-around driver over the tokens of the text.
    bool SearchAround(bool inArea, const char* function);

    CSearchResults* m_pSearchResults = nullptr; // owned; made by Init
    pz::shared_ptr<CDBTools> m_pDBTools;
    pz::shared_ptr<CExecutionController> m_pController;
    pz::shared_ptr<pz::ThreadsPool::TSession> m_pTask; // the last run posted to the pool
    TLocationSearchInfo* m_pSearchInfo = nullptr;      // owned; made by Init
    CLocationsProgress* m_pLocationsProgress = nullptr; // owned; made by Init
    DBReader::TLinkAllDataEx m_linkData{static_cast<DBReader::CDBReader*>(nullptr)};
    pz::StructDecoder* m_pSearchDecoder = nullptr; // owned; the reply in progress

private:
    static TCreateCallback& CreateCallback()
    {
        static TCreateCallback callback;
        return callback;
    }
    // What an engine without Init hands out: always empty.
    CSearchResults m_noResults;
};
