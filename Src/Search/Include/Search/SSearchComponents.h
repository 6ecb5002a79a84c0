#pragma once
// The components an offline search run creates: the map selection (SSearchMaps.h), the keyword
// tokens (SKeywordTokens.h), the key-range searcher and the index searchers. Until their own code
// lands, the operations not built yet give a neutral answer (nothing found, nothing more) that a
// hook can replace, so that the run around them can be driven; the map selection hands its
// answers to the same hook, which may change the number of maps a run goes through.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchMaps.h>

#include <functional>

class CSSearchEngine;

// One call of a component: its operation, map and index type (-1 when the call has none), the
// fuzzy argument and a value the operation hands out (a mask, a count or the more flag).
struct TSearchComponentCall {
    const char* m_op;
    int m_map;
    int m_type;
    bool m_fuzzy;
    uint64 m_value;
};

class CSearchComponentHooks {
public:
    // Gets each call with its neutral answer in result and m_value; may change both.
    using THook = std::function<void(CSSearchEngine& engine, TSearchComponentCall& call, bool& result)>;
    static THook& Hook();
    // The neutral answer, then the hook's.
    static bool Answer(CSSearchEngine& engine, const char* op, int map, int type, bool fuzzy, uint64& value, bool neutral);
    static bool Answer(CSSearchEngine& engine, const char* op, int map, bool neutral)
    {
        uint64 value = 0;
        return Answer(engine, op, map, -1, false, value, neutral);
    }
};

class CSKeyRangeSearcher : public pzAlloc {
public:
    explicit CSKeyRangeSearcher(CSSearchEngine* engine) : m_engine(engine) {}
    virtual ~CSKeyRangeSearcher() = default;
    bool FillCollectedPlaceRanges(uint32 map);

private:
    CSSearchEngine* m_engine;
};

class CSIndexSearcher : public pzAlloc {
public:
    explicit CSIndexSearcher(CSSearchEngine* engine) : m_engine(engine) {}
    virtual ~CSIndexSearcher() = default;
    virtual bool Search(bool& more);

protected:
    CSSearchEngine* m_engine;
};

class CSIndexSearcher_Split : public CSIndexSearcher {
public:
    explicit CSIndexSearcher_Split(CSSearchEngine* engine) : CSIndexSearcher(engine) {}
    bool Search(bool& more) override;
};
