// A search request from any bytes over no installed map: the first bytes choose the search type,
// the flags, the result count, the address flags and the parent, the rest is the query text (its
// country markers, separators and trimming included). Whatever it holds, the run ends, and the
// components it made are gone again.
#include "support/FuzzPlatform.h"

#include <DBTools/DBTools.h>
#include <Search/SSearchEngine.h>

#include <cstdint>
#include <cstring>
#include <memory>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t kHead = 12;
    if (size < kHead)
        return 0;
    static CDBTools* tools = new CDBTools;
    std::unique_ptr<TLocationSearchInfo> info(new TLocationSearchInfo);
    std::unique_ptr<CSearchResults> results(new CSearchResults);
    TSearchInput& in = info->m_input;
    in.m_type = data[0] % 16;
    in.m_filter = data[1];
    in.m_maxMatches = uint16_t(data[2] % 32);
    in.m_allowFuzzy = data[3] & 1;
    in.m_detailLevels = uint16_t(data[4] | data[5] << 8);
    uint32_t parent;
    std::memcpy(&parent, data + 6, 4);
    in.m_parentCountryId = parent;
    in.m_parentAdminId = data[10] & 1 ? uint32_t(-2) : data[10];
    in.m_parentLevel = data[11];
    size_t length = 0;
    std::vector<char16_t> text = qorfuzz::Utf16Units(data + kHead, size - kHead, length);
    in.m_text.SetString(text.data());
    CSSearchEngine engine(tools, info.get(), results.get(), nullptr);
    engine.Execute();
    Check(!engine.m_pMaps && !engine.m_pTokens && !engine.m_pSearchResults);
    return 0;
}
