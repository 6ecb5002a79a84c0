#pragma once
// Stand-in for the string reader of map names (language table, strings dictionary,
// abbreviations) until its decoders land: the sections are accepted unread. Its owner replaces
// the bodies here; the reader's section handlers stay as they are.
#include <DBReader/DBReaderTypes.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>

namespace DBReader {

class CStringReader : public pzAlloc {
public:
    explicit CStringReader(ILanguageUtils* languageUtils) : m_pLanguageUtils(languageUtils) {}
    bool ReadLanguages(pz::Stream&) { return true; }
    bool ReadOtm(pz::Stream&) { return true; }
    bool ReadAbbreviations(pz::Stream&) { return true; }

private:
    [[maybe_unused]] ILanguageUtils* m_pLanguageUtils;
};

// The per-slot and per-thread string result buffers, made on first use by the string reading.
struct TStringBuffs : public pzAlloc {};

} // namespace DBReader
