#pragma once
// Stand-in for the offline search engine until it lands here: a request, its point-of-interest
// results and the engine that runs it. Until then no search runs (StartLocationsSearching answers
// false) unless a maker stands in for the engine (the host's or a test's). Its owner replaces the
// bodies in this file.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>

namespace DBReader {
class CDBReader;
enum TDBAccessSlot : uint32;
} // namespace DBReader

class CSearchResults {
public:
    // One point-of-interest result: the whole result record (ItemPOI{record}), so that a field the
    // record gains reaches whatever is filled from the item.
    struct ItemPOI : TLocationData {
        uint32 m_nLocationIndex = 0; // the index its external location was given with
        int32 m_nDistance = 0;
        uint8 m_nResultTag = 0xFF;
    };

    // The results in their final order; the offline engine appends to the end.
    pz::deque<TLocationData> m_locations;
};

// Reports of a running search; none is needed for a search run to its end.
class IProgress;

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
    TAlgErrors m_error = 0;
    TAlgHints m_hint = 0;

    void Abort() { __atomic_store_n(&m_aborted, uint8(1), __ATOMIC_RELEASE); }
    bool IsAborted() const { return __atomic_load_n(&m_aborted, __ATOMIC_ACQUIRE) != 0; }
};

class CLocationEngine : public pzAlloc {
public:
    virtual ~CLocationEngine() = default;

    // A new engine (freed with Delete); null when none can be made.
    static CLocationEngine* Create()
    {
        const TCreateCallback& create = CreateCallback();
        return create ? create() : new CLocationEngine();
    }
    static void Delete(CLocationEngine* engine) { delete engine; }
    using TCreateCallback = std::function<CLocationEngine*()>;
    static void SetCreateCallback(const TCreateCallback& callback) { CreateCallback() = callback; }
    static void RemoveCreateCallback() { CreateCallback() = nullptr; }

    virtual bool Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot) { return (void)slot, reader != nullptr; }
    // Without a progress listener the search runs to its end before the call returns.
    virtual bool StartLocationsSearching(const TSearchInput& request, IProgress* progress, bool flag)
    {
        return (void)request, (void)progress, (void)flag, false;
    }
    // The ids of the tiles of level tileLevel that cover the request's search domain.
    virtual void GetSearchDomain(const TSearchInput& request, unsigned tileLevel, pz::vector<unsigned>& tileIds)
    {
        (void)request, (void)tileLevel, tileIds.clear();
    }
    // Stops a running search; with wait it returns once the search's workers are done.
    virtual void Abort(bool wait) { (void)wait; }
    virtual bool IsSearchLocationsRun() const { return false; }
    virtual int GetError() const { return 0; }
    virtual const pz::vector<CSearchResults::ItemPOI>& GetSearchPoiResults() const { return m_NoResults; }

private:
    static TCreateCallback& CreateCallback()
    {
        static TCreateCallback callback;
        return callback;
    }
    pz::vector<CSearchResults::ItemPOI> m_NoResults;
};
