#pragma once
// The map's languages: the codes and names of the languages section, in stored order (string
// records and masks name language l = 1 .. L + 1 as record l - 1, the last one empty) and sorted
// by name (the numbering of GetLanguageCode).
//
// Section, after its six header values:
//   L x 16 bytes   language, region, script, variant words (little-endian)
//   UTF-16 rest    L terminated names, then L terminated second names
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>

namespace DBReader {

class CMapLanguagesList : public pzAlloc {
public:
    struct TLanguageInfo {
        pz::TLanguageCode m_Code;
        const char16_t* m_pName = nullptr;
        const char16_t* m_pSecondName = nullptr;
    };

    CMapLanguagesList() = default;
    ~CMapLanguagesList();
    CMapLanguagesList(const CMapLanguagesList&) = delete;
    CMapLanguagesList& operator=(const CMapLanguagesList&) = delete;

    // Reads the codes and the names that follow them to the end of the stream. False when the
    // codes are not all there or memory runs out; names the section lacks read as empty texts.
    bool Load(pz::Stream& stream, uint16 languageCount, uint16 largestEntryCount);

    // L + 2: no language, "qaa", then the languages by name.
    int GetCount() const { return m_nCount + 2; }
    // 2 .. L + 1: the languages sorted by name; 1: "qaa"; anything else the empty code.
    pz::TLanguageCode GetLanguageCode(int i) const;
    // Record i in stored order (0 .. L, the last one empty); null outside that range.
    const TLanguageInfo* GetLanguageInfo(int i) const;
    const TLanguageInfo* GetRecords() const { return m_pRecords; }
    static bool SortPred(const TLanguageInfo* a, const TLanguageInfo* b);

    uint8 GetLargestEntryCount() const { return m_ucLargestEntries; }
    // Bits of a string record's entry-count field and of its language fields.
    uint8 GetEntryCountBits() const { return m_ucEntryCountBits; }
    uint8 GetLanguageIndexBits() const { return m_ucLanguageBits; }
    bool IsAllocFailed() const { return m_bAllocFailed; }

private:
    void Free();

    int32 m_nCount = 0;
    uint8 m_ucLargestEntries = 0;
    uint8 m_ucEntryCountBits = 0;
    uint8 m_ucLanguageBits = 0;
    char16_t* m_pNames = nullptr;
    TLanguageInfo* m_pRecords = nullptr;
    pz::vector<TLanguageInfo*> m_Sorted;
    bool m_bAllocFailed = false;
};

} // namespace DBReader
