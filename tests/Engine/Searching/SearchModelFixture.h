#pragma once
// Map location models over a scripted location engine: each engine the models create records its
// calls, and its run (on the shared search worker) fills the result list as the test says, then
// ends the progress as the real engine does.
#include "support/FakeSdkFixture.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/SearchLocationDataset.h>
#include <Search/LocationEngine.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class ScriptedEngine : public CLocationEngine {
public:
    struct TCall {
        std::string op;
        const void* reader = nullptr;
        uint32 slot = 0;
        const TSearchInput* input = nullptr;
        IProgress* progress = nullptr;
        bool async = false;
    };
    // What the engines made from now on do.
    struct TScript {
        bool create = true;
        bool init = true;
        bool start = true;
        std::function<void(ScriptedEngine&)> run; // on the worker; null finds nothing
    };
    static TScript& Script()
    {
        static TScript script;
        return script;
    }
    static std::vector<TCall>& Calls()
    {
        static std::vector<TCall> calls;
        return calls;
    }
    static ScriptedEngine* Make()
    {
        Calls().push_back({"create"});
        return Script().create ? new ScriptedEngine() : nullptr;
    }

    ~ScriptedEngine() override
    {
        // The run reads this object: it is cancelled or waited for before anything goes.
        Abort(true);
        Calls().push_back({"delete"});
    }

    bool Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot) override
    {
        TCall call{"init"};
        call.reader = reader;
        call.slot = uint32(slot);
        Calls().push_back(call);
        if (!Script().init)
            return false;
        m_pSearchInfo = new TLocationSearchInfo();
        m_pSearchResults = new CSearchResults();
        m_pLocationsProgress = new CLocationsProgress();
        m_pController = CExecutionController::Get();
        return m_pController != nullptr;
    }
    bool StartLocationsSearching(const TSearchInput& input, IProgress* progress, bool async) override
    {
        TCall call{"start"};
        call.input = &input;
        call.progress = progress;
        call.async = async;
        Calls().push_back(call);
        if (!Script().start)
            return false;
        m_pSearchInfo->Reset();
        m_pSearchResults->Clear();
        m_pSearchInfo->m_input = input;
        m_run = Script().run;
        m_pTask = m_pController->Execute(pz::procedure<void>([this, progress] {
            progress->Begin();
            progress->m_max = 100;
            progress->m_step = 1;
            if (m_run)
                m_run(*this);
            progress->SetPos(100);
            progress->End();
        }));
        return m_pTask != nullptr;
    }

    CSearchResults& Results() { return *m_pSearchResults; }
    TLocationSearchInfo& Info() { return *m_pSearchInfo; }

private:
    std::function<void(ScriptedEngine&)> m_run;
};

// A record named name as the result list holds it: the stored name carries its area in brackets,
// which the conversion into a landmark cuts off again.
inline TLocationData Record(const char16_t* name, int32 distance, pz::Vec2<int> position = {320000, 640000})
{
    TLocationData r;
    r.m_Name = name;
    r.m_Name += u" [Springfield]";
    r.m_distance = distance;
    r.m_Pos = position;
    return r;
}

// The three starts of a dataset, which every model makes alike.
template <class M> struct TStart {
    const char* name;
    void (M::*start)(ISearchListener*);
};
template <class M> std::vector<TStart<M>> Starts()
{
    return {{"AsyncSearchText", &M::AsyncSearchText},
            {"AsyncSearchAround", &M::AsyncSearchAround},
            {"AsyncSearchInArea", &M::AsyncSearchInArea}};
}

class SearchModelTest : public FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        ScriptedEngine::Script() = ScriptedEngine::TScript();
        ScriptedEngine::Calls().clear();
        CLocationEngine::SetCreateCallback(&ScriptedEngine::Make);
    }
    void TearDown() override
    {
        CLocationEngine::RemoveCreateCallback();
        FakeSdkTest::TearDown();
    }
    static std::vector<std::string> Ops()
    {
        std::vector<std::string> out;
        for (const ScriptedEngine::TCall& c : ScriptedEngine::Calls())
            out.push_back(c.op);
        return out;
    }
    static std::string Utf8(const qor::IString& s) { return s.ConvertToString(0, -1); }

    TSearchInput m_Request;
};

} // namespace qortest
