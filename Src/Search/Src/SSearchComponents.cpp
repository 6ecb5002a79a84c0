#include <Search/SSearchComponents.h>

#include <Search/SSearchEngine.h>

CSearchComponentHooks::THook& CSearchComponentHooks::Hook()
{
    static THook hook;
    return hook;
}

bool CSearchComponentHooks::Answer(CSSearchEngine& engine, const char* op, int map, int type, bool fuzzy,
                                   uint64& value, bool neutral)
{
    const THook& hook = Hook();
    if (!hook)
        return neutral;
    TSearchComponentCall call{op, map, type, fuzzy, value};
    bool result = neutral;
    hook(engine, call, result);
    value = call.m_value;
    return result;
}

void CSKeywordTokens::CleanCollectedTokenInfo()
{
    CSearchComponentHooks::Answer(*m_pEngine, "CleanCollectedTokenInfo", -1, true);
}

bool CSKeywordTokens::PreparePlaceInfoContainers(uint32 mapCount)
{
    return CSearchComponentHooks::Answer(*m_pEngine, "PreparePlaceInfoContainers", int(mapCount), true);
}

bool CSKeywordTokens::ProcessObjectType(uint64& mask, bool fuzzy, bool retry)
{
    mask = 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "ProcessObjectType", -1, retry ? 1 : 0, fuzzy, mask, true);
}

bool CSKeywordTokens::FillFixedRanges(uint32 map, uint64 mask, bool& more)
{
    uint64 value = more ? 1 : 0;
    const bool result = CSearchComponentHooks::Answer(*m_pEngine, "FillFixedRanges", int(map), -1, false, value, true);
    (void)mask;
    more = value != 0;
    return result;
}

bool CSKeywordTokens::FillRanges(uint32 map, uint32 type)
{
    uint64 value = 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillRanges", int(map), int(type), false, value, true);
}

bool CSKeywordTokens::FillFuzzyRanges(uint32 map, uint32 type)
{
    uint64 value = 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillFuzzyRanges", int(map), int(type), true, value, true);
}

bool CSKeywordTokens::FillPlaceInfo(uint32 map, uint32 type, bool fuzzy, bool retry)
{
    uint64 value = retry ? 1 : 0;
    return CSearchComponentHooks::Answer(*m_pEngine, "FillPlaceInfo", int(map), int(type), fuzzy, value, true);
}

bool CSKeywordTokens::Process(uint32 map)
{
    return CSearchComponentHooks::Answer(*m_pEngine, "TokensProcess", int(map), true);
}

bool CSKeywordTokens::Validate(bool& more)
{
    uint64 value = 0;
    const bool result = CSearchComponentHooks::Answer(*m_pEngine, "Validate", -1, -1, false, value, true);
    more = value != 0;
    return result;
}

bool CSKeywordTokens::IsTokenFuzzyCandidate(const Token& token)
{
    uint64 value = token.m_kind;
    return CSearchComponentHooks::Answer(*m_pEngine, "IsTokenFuzzyCandidate", -1, -1, true, value, false);
}

bool CSKeyRangeSearcher::FillCollectedPlaceRanges(uint32 map)
{
    return CSearchComponentHooks::Answer(*m_engine, "FillCollectedPlaceRanges", int(map), true);
}

bool CSIndexSearcher::Search(bool& more)
{
    uint64 value = 0;
    const bool result = CSearchComponentHooks::Answer(*m_engine, "Search", -1, -1, false, value, true);
    more = value != 0;
    return result;
}

bool CSIndexSearcher_Split::Search(bool& more)
{
    uint64 value = 0;
    const bool result = CSearchComponentHooks::Answer(*m_engine, "SearchSplit", -1, -1, false, value, true);
    more = value != 0;
    return result;
}
