/*
 * Loads a map's language table from a stream and serves it in two orders. The stream holds the
 * language codes, then a run of zero-terminated names, then a second run of names. Records keep
 * file order, while m_Sorted holds pointers into them ordered by name. Those pointers and the
 * names inside m_pNames are valid only until the next Load or Free.
 */
#include <DBReader/MapLanguages.h>

#include <Platform/STL/stl_algo.h>
#include <Platform/Strings/StrOps.h>

#include <cstring>
#include "StringCodes.h"

namespace DBReader {

namespace {

// Stands in for an absent name, so name pointers are never null after a load.
const char16_t kNoName[1] = {0};

uint8 BitLength(uint32 v)
{
    uint8 n = 0;
    for (; v != 0; v >>= 1)
        ++n;
    return n;
}

pz::TLanguageCode EmptyCode()
{
    pz::TLanguageCode code;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

} // namespace

CMapLanguagesList::~CMapLanguagesList()
{
    Free();
}

void CMapLanguagesList::Free()
{
    pz::HeapFree(m_pNames);
    m_pNames = nullptr;
    pz::HeapFree(m_pRecords);
    m_pRecords = nullptr;
    m_Sorted.clear();
    m_nCount = 0;
}

bool CMapLanguagesList::Load(pz::Stream& stream, uint16 languageCount, uint16 largestEntryCount)
{
    Free();
    m_bAllocFailed = false;
    m_ucLargestEntries = uint8(largestEntryCount);
    // A largest count of 10 gives BitLength(8) = 4 bits; 2 or less needs none.
    m_ucEntryCountBits = m_ucLargestEntries > 2 ? BitLength(m_ucLargestEntries - 2u) : 0;
    m_ucLanguageBits = BitLength(languageCount);

    const long left = stream.GetSize() - stream.Tell();
    if (left < 0 || uint64(left) < uint64(languageCount) * sizeof(pz::TLanguageCode))
        return false;
    // One record beyond the count stays empty, and GetLanguageInfo returns it for i == m_nCount.
    m_pRecords = static_cast<TLanguageInfo*>(strcodes::Alloc(uint64(languageCount + 1) * sizeof(TLanguageInfo)));
    if (!m_pRecords) {
        m_bAllocFailed = true;
        return false;
    }
    const pz::TLanguageCode empty = EmptyCode();
    // Filled before any read can fail, so a partial load leaves no uninitialised record.
    for (uint32 i = 0; i <= languageCount; ++i)
        new (&m_pRecords[i]) TLanguageInfo{empty, kNoName, kNoName};
    m_nCount = languageCount;
    m_Sorted.reserve(languageCount);
    if (m_Sorted.is_alloc_failed()) {
        m_bAllocFailed = true;
        return false;
    }
    for (uint32 i = 0; i < languageCount; ++i) {
        pz::TLanguageCode& code = m_pRecords[i].m_Code;
        if (stream.Read(&code, sizeof(code)) != sizeof(code))
            return false;
        // A flag in the language word's fourth byte: the byte is no part of the code.
        if (code.m_Language & 0x01000000)
            code.m_Language &= 0x00FFFFFF;
        code.NormalizeLanguage(pz::TLanguageCode::eNormalizeMapData);
        m_Sorted.push_back(&m_pRecords[i]);
    }

    // The names array gets a terminator of its own, so that a section short of names cannot
    // lead a name past its end.
    const uint64 units = uint64(stream.GetSize() - stream.Tell()) / 2;
    m_pNames = static_cast<char16_t*>(strcodes::Alloc((units + 1) * 2));
    if (!m_pNames) {
        m_bAllocFailed = true;
        return false;
    }
    if (units != 0 && stream.Read(m_pNames, (unsigned long)(units * 2)) != units * 2)
        return false;
    m_pNames[units] = 0;
    uint64 at = 0;
    auto next = [&]() -> const char16_t* {
        if (at >= units)
            return kNoName;
        const char16_t* name = m_pNames + at;
        // Can end at units + 1 when a name stops at the added terminator, hence the >= test above.
        at += pz::wcslen(name) + 1;
        return name;
    };
    for (uint32 i = 0; i < languageCount; ++i)
        m_pRecords[i].m_pName = next();
    for (uint32 i = 0; i < languageCount; ++i)
        m_pRecords[i].m_pSecondName = next();

    // Must follow the name assignment, since the order compares m_pName. Only pointers move.
    pz::hsort(m_Sorted.begin(), m_Sorted.end(), &CMapLanguagesList::SortPred);
    return true;
}

bool CMapLanguagesList::SortPred(const TLanguageInfo* a, const TLanguageInfo* b)
{
    return pz::wcscmp(a->m_pName, b->m_pName) < 0;
}

// Index 1 gives "qaa", 2 to m_nCount + 1 the languages by name, anything else the default code.
// With 3 languages, 4 is the last by name.
pz::TLanguageCode CMapLanguagesList::GetLanguageCode(int i) const
{
    if (i >= 2 && i <= m_nCount + 1 && size_t(i - 2) < m_Sorted.size())
        return m_Sorted[size_t(i - 2)]->m_Code;
    pz::TLanguageCode code;
    if (i == 1)
        code.m_Language = 'q' | 'a' << 8 | 'a' << 16;
    code.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return code;
}

// Zero-based and in file order, unlike GetLanguageCode.
const CMapLanguagesList::TLanguageInfo* CMapLanguagesList::GetLanguageInfo(int i) const
{
    return m_pRecords && i >= 0 && i <= m_nCount ? &m_pRecords[i] : nullptr;
}

} // namespace DBReader
