#pragma once
// Datasets for the tests of the search run: each answers inside its start call (as a landmark
// store does), ends when the test says so (as a worker-thread search does) or never. Its results
// are (class, distance) pairs at positions of their own; every start, cancel, cleanup and fill is
// written into a journal the test keeps. A dataset knows the run only as its listener; the run
// whose lists a start's journal line shows is given apart (Show). One made with SelfDeleting frees itself in DoCleanup,
// as an overlay search session does.
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/Search.h>

#include <string>
#include <vector>

namespace qortest {

class FakeSearchDataset : public ISearchLocationDataset, public ISearchResultSet {
public:
    enum EEnd { eInsideStart, eWhenTold, eNever };
    struct TResult {
        uint8 resultClass;
        uint32 distance;
    };
    struct TFill {
        uint32 index;
        uint32 fields;
    };

    FakeSearchDataset(std::string name, std::vector<std::string>* journal, EEnd end = eWhenTold, bool high = false)
        : m_name(std::move(name)), m_pJournal(journal), m_end(end), m_high(high)
    {
    }
    const std::string& Name() const { return m_name; }
    // The position of result i of dataset number n: (n * 1000 + i, 7).
    static pz::Vec2<int> PositionOf(int n, uint32 i) { return pz::Vec2<int>(n * 1000 + int(i), 7); }

    bool IsHighPriority() const override { return m_high; }
    ISearchResultSet* SearchResultSet(const ISearchListener*) const override
    {
        return const_cast<FakeSearchDataset*>(this);
    }
    void AsyncSearchAround(ISearchListener* listener) override { Started("around", listener); }
    void AsyncSearchInArea(ISearchListener* listener) override { Started("area", listener); }
    void AsyncSearchText(ISearchListener* listener) override { Started("text", listener); }
    void CancelSearch(TAlgErrors error) override
    {
        Note("cancel " + std::to_string(error) + " " + m_name);
        if (m_finishOnCancel && m_pListener)
            m_pListener->NotifySearchFinish(this);
        else if (m_endOnCancel)
            m_ended = m_closed = true;
    }
    bool IsSearchEnded() const override { return m_ended; }
    bool IsSearchThreadClosed() const override { return m_closed; }
    void DoCleanup(const ISearchListener*) override
    {
        Note("cleanup " + m_name);
        if (m_selfDeleting)
            delete this;
    }

    uint32 GetCount() const override { return uint32(m_results.size()); }
    void FillItem(uint32 index, qorImpl::CLandmark& landmark, uint32 fields, uint32& distance) const override
    {
        m_fills.push_back({index, fields});
        const TResult& r = m_results.at(index);
        distance = r.distance;
        if (fields & 0x20)
            landmark.SetResultTag(r.resultClass);
        if (fields & 0x01)
            landmark.SetPosition(PositionOf(m_number, index));
    }

    // Ends the search (the poll then finds it ended); closed: its thread too.
    void End(bool closed = true)
    {
        m_ended = true;
        m_closed = closed;
    }
    // The run whose active and finished lists the start lines of the journal show.
    void Show(const CSearch* run) { m_pShown = run; }
    // A dataset made with new that frees itself in DoCleanup.
    static FakeSearchDataset* SelfDeleting(std::string name, std::vector<std::string>* journal)
    {
        FakeSearchDataset* dataset = new FakeSearchDataset(std::move(name), journal, eWhenTold);
        dataset->m_selfDeleting = true;
        return dataset;
    }

    std::vector<TResult> m_results;
    int m_number = 0;                    // the n of PositionOf
    bool m_finishOnCancel = false;       // tells the run at once from inside its cancel
    bool m_endOnCancel = false;          // ends, for the next poll to find
    mutable std::vector<TFill> m_fills;

private:
    static std::string Names(const pz::deque<ISearchLocationDataset*>& list)
    {
        std::string out;
        for (ISearchLocationDataset* d : list)
            out += (out.empty() ? "" : ",") + static_cast<FakeSearchDataset*>(d)->m_name;
        return "[" + out + "]";
    }
    void Started(const char* kind, ISearchListener* listener)
    {
        m_pListener = listener;
        std::string line = std::string(kind) + " " + m_name;
        if (m_pShown)
            line += " active=" + Names(m_pShown->GetActiveSearchables()) +
                    " finished=" + Names(m_pShown->GetFinishedSearchables());
        Note(line);
        m_ended = m_closed = false;
        if (m_end == eInsideStart) {
            m_ended = m_closed = true;
            m_pListener->NotifySearchFinish(this);
        }
    }
    void Note(const std::string& line)
    {
        if (m_pJournal)
            m_pJournal->push_back(line);
    }

    std::string m_name;
    std::vector<std::string>* m_pJournal;
    EEnd m_end;
    bool m_high;
    bool m_ended = false;
    bool m_closed = false;
    bool m_selfDeleting = false;
    ISearchListener* m_pListener = nullptr;
    const CSearch* m_pShown = nullptr;
};

} // namespace qortest
