#pragma once
// Stand-in for the offline search engine until it lands here: a request, its point-of-interest
// results and the engine that runs it. Until then no search runs (StartLocationsSearching answers
// false) unless a maker stands in for the engine (the host's or a test's). Its owner replaces the
// bodies in this file.
#include <Engine/Searching/AtomicSearchObj.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>

namespace DBReader {
class CDBReader;
enum TDBAccessSlot : uint32;
} // namespace DBReader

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
    // The engine's result list; count it and read through its cursor once the run has ended.
    virtual CSearchResults* GetSearchPoiResults() { return &m_results; }

private:
    static TCreateCallback& CreateCallback()
    {
        static TCreateCallback callback;
        return callback;
    }
    CSearchResults m_results;
};
