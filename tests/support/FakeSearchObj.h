#pragma once
// A search object for the tests of the search object base and the search run: it runs nothing,
// finishes after a given number of timer ticks, reports completion to its listener and writes
// what happens to it into a journal the test keeps ("cancel a", "finished a", "deleted a"). A
// composed one deletes the step it holds, as the composed address search does.
#include <Engine/Searching/AtomicSearchObj.h>

#include <functional>
#include <string>
#include <vector>

namespace qortest {

class FakeSearchObj : public IAtomicSearchObj {
public:
    FakeSearchObj(std::string name, std::vector<std::string>* journal, int ticksToFinish = 1)
        : m_name(std::move(name)), m_pJournal(journal), m_ticksToFinish(ticksToFinish)
    {
    }
    ~FakeSearchObj() override
    {
        Note("deleted");
        delete m_pStep;
    }
    // Owns step from now on and deletes it on its own destruction.
    void AdoptStep(FakeSearchObj* step)
    {
        m_pStep = step;
        step->SetOwnerSearch(this);
    }

    bool SetLocationHint(const qor::IGeographicArea*) override { return true; }
    void ProvideAddressListForResults(qor::IList<qor::ILandmark>&) override {}
    void SetClientPreferences(const qor::ISearchPreferences*, const qor::ILandmarkStoreManager*) override {}
    void SetRoutingObj(CRoutingEngine*) override {}
    bool Search(const qor::IString&) override { return true; }
    bool Search(const qorImpl::CAddressInfo&) override { return true; }
    bool Search(const qor::IString&, const qorImpl::CLandmark*, qor::EAddressDetailLevel&) override { return true; }
    bool SearchAlongRoute(const qor::IRoute&, const qor::IString&) override { return true; }
    bool ReverseGeocode(const pz::Vec2<int>&, const qor::IString&, bool) override { return true; }
    bool SearchInArea(const pz::Vec2<int>&, const qor::IGeographicArea&, const qor::IString&) override { return true; }
    void CancelSearch() override { Note("cancel"); }
    int GetLastError() override { return 0; }
    bool LaunchSearchCommand() override { return true; }
    void Update() override { ++m_updates; }
    bool HasFinished() const override { return m_updates >= m_ticksToFinish; }
    void Finished() override
    {
        Note("finished");
        m_progress.NotifyComplete(0, qor::String());
    }
    bool TestPosition(const pz::Vec2<int>& position) const override
    {
        return m_testPosition ? m_testPosition(position) : true;
    }
    const TSearchInput* GetSearchInput() const override { return &m_input; }

    // The base's start and notifier, for the tests to check.
    bool StartTimer() { return IAtomicSearchObj::InitSearch(); }
    bool InitSearch() override { return IAtomicSearchObj::InitSearch(); }
    const qorImpl::SafeProgressListener& Progress() const { return m_progress; }

    std::function<bool(const pz::Vec2<int>&)> m_testPosition;
    TSearchInput m_input;
    int m_updates = 0;

private:
    void Note(const char* what)
    {
        if (m_pJournal)
            m_pJournal->push_back(std::string(what) + " " + m_name);
    }

    std::string m_name;
    std::vector<std::string>* m_pJournal;
    int m_ticksToFinish;
    FakeSearchObj* m_pStep = nullptr;
};

} // namespace qortest
