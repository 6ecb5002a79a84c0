#pragma once
// Pieces the search benchmarks share: a listener that counts the completions of the requests it
// hears, and a location engine without maps whose runs a benchmark gives, if any.
#include <API/ProgressListener.h>
#include <Search/LocationEngine.h>

namespace qorbench {

class CountingListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_last = result, ++m_completions; }
    int m_last = 1;
    int m_completions = 0;
};

// The run's objects and the shared search worker, no map reader; a start stays the engine's own
// unless a benchmark gives one.
class MaplessEngine : public CLocationEngine {
public:
    ~MaplessEngine() override { Abort(true); }
    bool Init(DBReader::CDBReader*, DBReader::TDBAccessSlot) override
    {
        m_pSearchInfo = new TLocationSearchInfo();
        m_pSearchResults = new CSearchResults();
        m_pLocationsProgress = new CLocationsProgress();
        m_pController = CExecutionController::Get();
        return m_pController != nullptr;
    }
};

} // namespace qorbench
