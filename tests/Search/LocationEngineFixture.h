/*
 * SetUp hooks the search-around driver: the hook copies what each driver call was handed into
 * m_Calls, then lets m_AroundAnswer, when set, act and change the result. Tests make engines
 * through NewEngine, start them and read the record back through Calls. The hook runs on the
 * thread of the run, which may be the pool's worker, so it takes m_CallsSync to add a call;
 * m_Engines and m_AroundAnswer have no lock and should be settled before a run starts. TearDown
 * deletes the engines before it clears the hook, because a run may still be inside it.
 */
#pragma once
// Location engines over the search run's map: an engine whose run record and work item a test
// can read, and the search-around driver's calls recorded (entry point, kind, thread), answered
// by the test.
#include "Search/SearchRunFixture.h"

#include <QTreeTools/QTreeDef.h>
#include <Search/LocationEngine.h>
#include <Search/SSearchAround.h>

#include <mutex>
#include <thread>

namespace qortest {

class ProbedEngine : public CLocationEngine {
public:
    TLocationSearchInfo* Info() const { return m_pSearchInfo; }
    CLocationsProgress* ProgressHolder() const { return m_pLocationsProgress; }
    CSearchResults* Results() const { return m_pSearchResults; }
    CDBTools* Tools() const { return m_pDBTools.get(); }
    CExecutionController* Pool() const { return m_pController.get(); }
};

struct TAroundCall {
    std::string op;
    const ProbedEngine* engine; // the engine whose record the driver got
    uint32 type, subKind;
    int32 radius, corridor;
    pz::Envelope<int> rect;
    std::thread::id thread;
    std::vector<std::string> tokens;
};

class LocationEngineTest : public SearchRunTest {
protected:
    void SetUp() override
    {
        SearchRunTest::SetUp();
        ReleaseBeforeEachPlatformStop(&CLocationEngine::CExecutionController::Release);
        CSSearchAround::Hook() = [this](CSSearchAround::TCall& call, bool& result) {
            // The entry point, rectangle and thread are taken from every call; the engine, kind,
            // distances and tokens stay null, zero or empty when the call carries no driver.
            TAroundCall seen{call.m_op, nullptr, 0, 0, 0, 0, call.m_rect, std::this_thread::get_id(), {}};
            if (call.m_pDriver) {
                const TSearchInput& in = call.m_pDriver->m_pSearchInfo->m_input;
                seen.type = in.m_type;
                seen.subKind = in.m_textSubKind;
                seen.radius = in.m_searchRadius;
                seen.corridor = in.m_routeCorridor;
                // The driver does not name its engine, so the run record's address is matched
                // against each engine's own; without a match seen.engine stays null.
                for (const ProbedEngine* e : m_Engines)
                    if (e->Info() == call.m_pDriver->m_pSearchInfo)
                        seen.engine = e;
                for (int i = 0; i < call.m_pDriver->m_nTokens; ++i)
                    seen.tokens.push_back(Utf8(call.m_pDriver->m_pTokens[i].m_text));
            }
            {
                // The lock ends before m_AroundAnswer runs, so an answer may hold a run for long
                // while the test calls Calls().
                std::lock_guard<std::mutex> lock(m_CallsSync);
                m_Calls.push_back(seen);
            }
            if (m_AroundAnswer)
                m_AroundAnswer(call, result);
        };
    }
    void TearDown() override
    {
        for (ProbedEngine* engine : m_Engines)
            CLocationEngine::Delete(engine);
        m_Engines.clear();
        CSSearchAround::Hook() = nullptr;
        SearchRunTest::TearDown();
    }
    static std::string Utf8(const pz::StringWBase& text) { return pz::StringA(text).GetPtr(); }
    // A new engine, deleted at the end of the test; initialised on the map's reader at slot.
    ProbedEngine& NewEngine(bool init = true, DBReader::TDBAccessSlot slot = DBReader::eDBAccessShared)
    {
        // Stored before Init so that TearDown deletes the engine even when Init fails. The cast
        // holds because the maker builds a type derived from ProbedEngine.
        m_Engines.push_back(static_cast<ProbedEngine*>(ProbedEngineMaker()()));
        if (init) {
            EXPECT_TRUE(m_Engines.back()->Init(&m_Map->Reader(), slot));
        }
        return *m_Engines.back();
    }
    void DeleteEngine(ProbedEngine& engine)
    {
        // Taken off the list first, or TearDown would delete it again. The caller's reference is
        // dead afterwards.
        m_Engines.erase(std::find(m_Engines.begin(), m_Engines.end(), &engine));
        CLocationEngine::Delete(&engine);
    }
    static CLocationEngine::TCreateCallback ProbedEngineMaker()
    {
        return []() -> CLocationEngine* {
            struct Made : ProbedEngine {};
            return new Made();
        };
    }
    std::vector<TAroundCall> Calls()
    {
        // The copy is made under the lock, so a worker may go on adding calls while the test reads
        // it.
        std::lock_guard<std::mutex> lock(m_CallsSync);
        return m_Calls;
    }
    // A request of kind type with text, at a position inside the map.
    static TSearchInput Request(uint32 type, const char16_t* text = u"cafe")
    {
        TSearchInput input;
        input.m_type = type;
        input.m_text.SetString(text);
        // Coordinates are degrees times 3200000: longitude 16, latitude 48.
        input.m_refPosition = pz::Vec2<int>(16 * 3200000, 48 * 3200000);
        input.m_allowFuzzy = false;
        return input;
    }

    std::vector<ProbedEngine*> m_Engines;
    std::mutex m_CallsSync;
    std::vector<TAroundCall> m_Calls;
    std::function<void(CSSearchAround::TCall&, bool&)> m_AroundAnswer;
};

} // namespace qortest
