// The string reader's language choice: which entry of a record serves the map language best, and
// the per-language scores of the automatic choice.
#include <DBReader/StringReader.h>
#include "StringCodes.h"

namespace DBReader {

namespace {


pz::TLanguageCode MapLanguageOf(const ILanguageUtils* utils)
{
    if (utils)
        return utils->GetMapLanguage();
    pz::TLanguageCode code;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace

uint8 CStringReader::GetBestMapLanguageIdx(int scriptHint, uint8* mask)
{
    pz::TLanguageCode wanted = MapLanguageOf(m_pLangUtils);
    if (scriptHint != 0)
        wanted.m_Script = -scriptHint;
    return GetBestMapLanguageIdx(wanted, mask);
}

uint8 CStringReader::GetBestMapLanguageIdx(const pz::TLanguageCode& wanted, uint8* mask)
{
    if (!mask || m_ucMaskBytes == 0)
        return 0;
    // Entry 0 without a language of the map gives no reference: it keeps its place.
    const uint8 first = mask[m_ucMaskBytes - 1];
    const pz::TLanguageCode* reference = first ? Record(first - 1u) : nullptr;
    if (!reference)
        return 0;
    int best = wanted.MatchCostISO(*reference, *reference);
    uint8 result = 0;
    // The mask holds no more bits than its bytes before the last one, and a language fits a byte.
    uint32 bitsUsed = 8u * (m_ucMaskBytes - 1u);
    if (bitsUsed > m_usLangCount)
        bitsUsed = m_usLangCount;
    if (bitsUsed > 0xFF)
        bitsUsed = 0xFF;
    uint32 candidates = 0;
    for (uint32 g = 0; g < bitsUsed; ++g)
        candidates += (mask[g >> 3] >> (g & 7)) & 1;
    for (uint32 g = 0; g < bitsUsed; ++g) {
        if (!((mask[g >> 3] >> (g & 7)) & 1))
            continue;
        const pz::TLanguageCode& code = *Record(g);
        const int s = wanted.MatchCostISO(code, *reference);
        if (candidates == 1 && code.m_Variant == 0 && best == 2)
            best = 0;
        if (s > best) {
            best = s;
            result = uint8(g + 1);
        }
    }
    if (best <= 2 && reference->m_Script == strcodes::kLatn)
        result = 0;
    return result;
}

const pz::TLanguageCode& CStringReader::ReferenceFor(uint8 a, bool& valid) const
{
    static const pz::TLanguageCode kNone;
    const pz::TLanguageCode* record = Record(a);
    valid = record != nullptr;
    return record ? *record : kNone;
}

int CStringReader::GetLanguageMatchScore(uint8 a, uint8 b)
{
    const pz::TLanguageCode* ra = Record(a);
    const pz::TLanguageCode* rb = Record(b);
    return ra && rb ? MapLanguageOf(m_pLangUtils).MatchCostISO(*rb, *ra) : 0;
}

int CStringReader::GetLanguageScore(uint8 a, uint8 b)
{
    bool valid = false;
    const pz::TLanguageCode& ra = ReferenceFor(a, valid);
    const pz::TLanguageCode* rb = Record(b);
    if (!valid || !rb)
        return 0;
    const pz::TLanguageCode map = MapLanguageOf(m_pLangUtils);
    const pz::TLanguageCode& reference = map.m_Language == strcodes::kQaa ? ra : map;
    if (rb->m_Script == reference.m_Script && rb->m_Language == reference.m_Language)
        return a == b ? 3 : 2;
    return ra.m_Language == rb->m_Language && ra.m_Script == reference.m_Script ? 1 : 0;
}

bool CStringReader::IsDifferentScript(uint8 a, uint8 b)
{
    const pz::TLanguageCode map = MapLanguageOf(m_pLangUtils);
    bool valid = true;
    const pz::TLanguageCode& reference = map.m_Language == strcodes::kQaa ? ReferenceFor(a, valid) : map;
    const pz::TLanguageCode* rb = Record(b);
    if (!valid || !rb)
        return true;
    // Variants of one script ("Latn", "Latf") differ only in the fourth letter.
    return (uint32(reference.m_Script) & 0xFFFFFF) != (uint32(rb->m_Script) & 0xFFFFFF);
}

} // namespace DBReader
