#pragma once
// The classification of a search request into the run parameters of the engine: the search
// type, the country marker of the query and, for a guided address search, the step of the
// address hierarchy that is asked for. One model per analysis; it holds only the engine.
#include <Platform/Alloc/MemMgr.h>

class CSSearchEngine;

class CSSearchModel : public pzAlloc {
public:
    explicit CSSearchModel(CSSearchEngine* engine) : m_engine(engine) {}
    virtual ~CSSearchModel() = default;

    // True when the engine may go on; a failure sets the engine's error where it has a reason.
    bool Analyze();
    bool AnalyzeFTSearch();
    bool AnalyzeAddressSearch();
    bool AdminFromIso();

private:
    CSSearchEngine* m_engine;
};
