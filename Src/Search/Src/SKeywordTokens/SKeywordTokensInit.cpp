// The tokens of a run: the query's words and the tokens derived from them, in the order the
// derivations build on each other.
#include <Platform/IO/Log.h>
#include <Platform/Strings/StrOps.h>
#include <Search/SKeywordTokens.h>
#include <Search/SSearchComponents.h>
#include <Search/SSearchEngine.h>

// Turns the engine's query text into the token lists of one search run. The words are split first;
// free-text runs then derive country and category tokens and filter the auxiliary ones, and merged
// tokens follow. The range tables come last because they are sized from the finished lists.
// Without tokens, a free-text run sets an input error and returns false.
#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

bool CSKeywordTokens::Init()
{
    CSSearchEngine& engine = *m_pEngine;
    m_regionStep = false;
    char16_t buffer[kWorkBuffer];
    pz::wcsncpy(buffer, engine.m_query.GetPtr(), kWorkBuffer - 1);
    buffer[kWorkBuffer - 1] = 0;
    m_script = uint32('Z') | uint32('y') << 8 | uint32('y') << 16 | uint32('y') << 24;
    // BuildRangeTables adds bits to these masks without clearing them first, so bits of an earlier
    // run would remain if they were not reset here.
    m_wordMask = m_numberMask = m_textMask = m_numericMask = 0;

    Tokenize(buffer);
    const bool freeText = engine.m_searchKind == 1;
    if (freeText)
        CheckOverlaps();
    if (engine.m_searchKind == 2) {
        m_regionStep = engine.m_objectClasses == 0x0220;
        AddAddressToken();
    }
    if (freeText) {
        const DBReader::CDBReader* reader = engine.m_pTools ? engine.m_pTools->GetReader() : nullptr;
        if (engine.m_bCountryFromQuery) {
            const char* iso = reader && engine.m_countryId >= 0 ? reader->GetCountryISOTextById(uint32(engine.m_countryId))
                                                                : nullptr;
            if (iso && *iso)
                AddCountryToken(pz::StringW(iso).GetPtr(), -1);
        } else {
            AddCountryTokens();
        }
        if (engine.m_objectClasses & 0x0004)
            AddPoiTokens();
        FilterAuxTokens();
        // Reads the category values held by the auxiliary tokens and then sets them to zero, so no
        // later step can rely on those values.
        AssignCategorySearchHint();
    }
    if (m_tokens.empty()) {
        if (!freeText)
            return CSearchComponentHooks::Answer(engine, "TokensInit", -1, true);
        SEARCH_LOG(pz::Log::eError, "<%s><%s> No valid search keywords, search aborted", "Search", PZ_FUNC_NAME);
        engine.m_error = CSSearchEngine::kErrorInvalidInput;
        return false;
    }
    m_queryText.SetString(buffer);
    CreateMergedTokens();
    BuildRangeTables();
    return CSearchComponentHooks::Answer(engine, "TokensInit", -1, true);
}
