#pragma once
// The reader of the map's names: a name is a packed string record in a tile's string data, one
// or several language entries coded with the OTM dictionaries. The reader picks the entry that
// best serves a wanted language, or gives every entry with its language mask, or appends a tag
// of the entry's language and its spoken form. It also holds the map's languages, abbreviation
// pairs and conjunction words.
//
// String record, a bit string read least significant bit first:
//   multilingual:1 [count present:1 [entries - 2: entry-count bits]] spoken forms:1
//   first language - 1: language bits
//   per further entry: language - 1, string index (language bits each) [has spoken form:1]
//   the texts of the string indexes in first-use order, then the spoken forms in entry order
#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapLanguages.h>
#include <DBReader/OtmDecoder.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Threads/ThreadSync.h>

#include <pthread.h>

namespace DBReader {

class CStringReader : public pzAlloc {
public:
    // A group of consecutive abbreviation pairs stored with one key: pairs [m_nFirst, m_nEnd).
    struct TAbbrevGroup {
        int16 m_nKey;
        int32 m_nFirst;
        int32 m_nEnd;
    };
    typedef pz::pair<pz::StringW, pz::StringW> TAbbrevPair;

    // The units of a tag before its spoken form ("P[lll-rrr-ssss](") and of the one without
    // ("S[lll-rrr-ssss]").
    static constexpr uint32 kSpokenTagUnits = 16;
    static constexpr uint32 kPlainTagUnits = 15;

    // languageUtils is not owned and must not be null.
    explicit CStringReader(ILanguageUtils* languageUtils);
    virtual ~CStringReader();
    CStringReader(const CStringReader&) = delete;
    CStringReader& operator=(const CStringReader&) = delete;

    // 0 when entry 0 of the record whose mask is given serves best, else the language number of
    // the best further entry. The first form takes the map language, its script replaced by
    // -scriptHint when that is not 0.
    virtual uint8 GetBestMapLanguageIdx(int scriptHint, uint8* mask);
    virtual uint8 GetBestMapLanguageIdx(const pz::TLanguageCode& wanted, uint8* mask);
    // a, b: 0-based records, a the language of a record's entry 0; out of range scores 0.
    virtual int GetLanguageMatchScore(uint8 a, uint8 b);
    // 0 to 3: 3 the reference language itself, 2 its language and script, 1 entry 0's language
    // in the reference script.
    virtual int GetLanguageScore(uint8 a, uint8 b);
    // Whether record b's script differs from the reference script in its first three letters.
    virtual bool IsDifferentScript(uint8 a, uint8 b);

    // The languages section; false when it is short, breaks its limits or memory runs out.
    bool ReadLanguages(pz::Stream& stream);
    // Whether the last ReadLanguages failed for want of memory.
    bool IsAllocFailed() const { return m_bAllocFailed; }
    bool ReadOtm(pz::Stream& stream);
    // The abbreviations section; false at the first read that fails (what was read stays).
    bool ReadAbbreviations(pz::Stream& stream);

    // Decodes the record at data + offset, of which dataBytes are there (at most the map's
    // largest record is read). Modes: single (entriesOut null, withTag false): the chosen entry
    // at *out; all entries (entriesOut given): *out becomes the decode area with every entry
    // back to back, *entriesOut the entry count - 1 and the mask filled; tagged (withTag): the
    // chosen entry, then its tag. *out must have room for the mode (GetResultUnits). Null out
    // with offOut given: decoded into the decode area, whose address goes to *offOut.
    bool DecompressString(const char* data, uint32 offset, const pz::TLanguageCode& wanted, char16_t** out,
                          char** offOut, uint8* entriesOut, bool withTag, uint16 country, uint32 dataBytes = ~0u);
    // Single mode for count wanted languages of one record, each entry decoded once (the entries
    // up to the last one chosen): out[k] the text for wanted[k], buffer the scratch of one name
    // (GetMaxStringSize()). False on any fault of the record, with out emptied: the one-language
    // form then says what failed.
    bool DecompressStrings(const char* data, const pz::TLanguageCode* wanted, uint32 count, char16_t* buffer,
                           pz::StringW* out, uint32 dataBytes);
    // The chunked form: single mode only, one name of GetMaxStringSize() bytes at out.
    bool DecompressString(uint64& accumulator, uint32& bitCounter, pz::procedure<bool>& refill,
                          const pz::TLanguageCode& wanted, char16_t*& out);
    // The tag of a language at out: "S[lll-rrr-ssss]" with plain, else "P[lll-rrr-ssss](";
    // returns the units written, no terminator.
    static uint32 AddLangAndRegToPhoneme(const char* language, const char* region, const char* script, char16_t* out,
                                         bool plain);

    // The language word of record i (0 .. L, L the empty record); -1 beyond, and from 255 on,
    // which no record's one-byte language reaches.
    int32 GetLanguageId(uint8 i) const;
    const CMapLanguagesList& GetLanguages() const { return m_Languages; }
    const COtmDecoder& GetOtmDecoder() const { return m_Otm; }

    // (m_usMaxStrLen + 1) x 2: one name and its terminator.
    uint32 GetMaxStringSize() const { return (uint32(m_usMaxStrLen) + 1) * 2; }
    uint8 GetMaxStringLangMaskBytes() const { return m_ucMaskBytes; }
    uint32 GetAllLangBufSize() const { return m_uAllLangBufSize; }
    // The room a result of units names needs, in bytes: 0 every entry of the largest record;
    // 2 also a tag with its spoken form, or what a dual name's format adds.
    uint32 GetResultBytes(uint32 units) const;
    uint16 GetMaxPackedSize() const { return m_usMaxPackedSize; }
    uint16 GetLangCount() const { return m_usLangCount; }
    uint16 GetMaxStrLen() const { return m_usMaxStrLen; }
    // The read buffer of one record: GetMaxPackedSize() + 2 bytes at least.
    uint8* GetReadBuffer() { return m_pBuffer; }
    uint32 GetReadBufferBytes() const { return m_uBufferBytes; }
    // The fifth and sixth values of the languages section as stored.
    uint32 GetPackedSizeField() const { return m_uPackedSizeField; }
    uint32 GetReservedField() const { return m_uReservedField; }
    const uint8* GetLangMask() const { return m_LangMask; }

    bool AreAbbrevPairs(const pz::StringW& a, const pz::StringW& b) const;
    bool IsAbbrevWord(const pz::StringW& w) const;
    bool IsConjunctionWord(const pz::StringW& w) const;
    const pz::vector<TAbbrevGroup>& GetAbbrevGroups() const { return m_AbbrevGroups; }
    const pz::vector<TAbbrevPair>& GetAbbrevPairs() const { return m_AbbrevPairs; }
    const pz::vector<pz::StringW>& GetConjunctions() const { return m_Conjunctions; }

private:
    struct THeader;
    // The header for count wanted languages at once: hs[k] the choice for wanted[k] (hs[0] also
    // what a failure leaves for the log).
    template <class TBits>
    bool ReadHeader(TBits& bits, const pz::TLanguageCode* wanted, uint32 count, THeader* hs, bool fillMask);
    const pz::TLanguageCode* Record(uint32 index) const;
    // The text of stored index at out: the next one at bitPos, or one decoded before again.
    bool DecodeEntry(const uint8* record, uint32 index, char16_t* out, uint32& bitPos, uint32 bitLimit, uint32 capacity);
    const pz::TLanguageCode& ReferenceFor(uint8 a, bool& valid) const;
    // The scores of one wanted language against the map's records, remembered: the choice of
    // an entry asks the same few pairs for every name. Rows for the memo of wanted, null when
    // the map has too many languages for one.
    uint8* ScoreRows(const pz::TLanguageCode& wanted);
    // wanted.MatchCostISO(record code, record reference), through rows when given.
    int MatchCost(uint8* rows, const pz::TLanguageCode& wanted, uint32 code, uint32 reference) const;

    COtmDecoder m_Otm;
    CMapLanguagesList m_Languages;
    pz::vector<TAbbrevGroup> m_AbbrevGroups;
    pz::vector<TAbbrevPair> m_AbbrevPairs;
    pz::vector<pz::StringW> m_Conjunctions;
    const CMapLanguagesList::TLanguageInfo* m_pLanguageRecords = nullptr;
    uint8* m_pBuffer = nullptr;
    char16_t* m_pOffBuffer = nullptr;
    uint16 m_usMaxPackedSize = 0;
    uint32 m_uAllLangBufSize = 0;
    uint16 m_usLangCount = 0;
    uint16 m_usMaxStrLen = 0;
    uint32 m_uPackedSizeField = 0;
    uint32 m_uReservedField = 0;
    int32* m_pStrPos = nullptr;
    uint16* m_pStrIdx = nullptr;
    uint8* m_pDecodedMask = nullptr;
    uint8* m_LangMask = nullptr;
    // Bit k set when entry k of the current record has a spoken form.
    uint8* m_pSpokenMask = nullptr;
    uint8 m_ucMaskBytes = 0;
    uint32 m_uBufferBytes = 0;
    bool m_bAllocFailed = false;
    // Records 0 .. L index the rows: (L + 1)^2 scores a wanted language, 0xFF not yet known; kept
    // for the last few wanted languages, cleared when the languages are read.
    struct TScoreMemo {
        pz::TLanguageCode m_Wanted;
        pz::vector<uint8> m_Scores;
    };
    static constexpr uint32 kScoreMemos = 4;
    static constexpr uint32 kMaxMemoRecords = 64;
    TScoreMemo m_ScoreMemos[kScoreMemos];
    uint32 m_uNextScoreMemo = 0;
    ILanguageUtils* m_pLangUtils;
};

// The string result buffers of one reader: one for each of the access slots 0 and 1, one per
// calling thread for the other slots. One lock for every reader of the process guards them and
// the string readers' work buffers.
struct TStringBuffs : public pzAlloc {
    struct TBuffer {
        char16_t* m_pData = nullptr;
        uint32 m_uBytes = 0;
    };
    TBuffer m_Slots[2];
    pz::map<pthread_t, TBuffer> m_Threads;
    // What a chunked name read reads from: its refill is made once and takes the tile, the
    // offset and the rest from here, so that a warm read takes no memory. Used under the lock.
    struct TChunkSource {
        // Refills are served from one window read of the record's bytes: each map-data read
        // costs a tile header and the storage lock, far more than the 8 bytes it would bring.
        // A multiple of 8, so that a refill never straddles the end of a full window.
        static constexpr uint32 kWindowBytes = 128;
        uint32 m_nTileId = 0;
        uint32 m_Offset = 0;
        uint64 m_Accumulator = 0;
        TMapDataTypes m_Type = eMapDataStrings;
        TReaderCustomization m_Customization = {};
        pz::procedure<bool> m_Refill;
        // The data at m_WindowStart; valid for one name read only (the map may change between).
        uint32 m_WindowStart = 0;
        uint32 m_WindowBytes = 0;
        uint8 m_Window[kWindowBytes];
    };
    TChunkSource m_Chunk;

    static pz::ThreadSync m_locker;
};

// Holds the strings lock for its scope (moved out of GetStringsLocker); empty when the lock was
// not taken.
class CStringsLockHolder {
public:
    explicit CStringsLockHolder(pz::ThreadSync* sync) : m_pSync(sync) {}
    CStringsLockHolder(CStringsLockHolder&& other) noexcept : m_pSync(other.m_pSync) { other.m_pSync = nullptr; }
    CStringsLockHolder(const CStringsLockHolder&) = delete;
    CStringsLockHolder& operator=(const CStringsLockHolder&) = delete;
    CStringsLockHolder& operator=(CStringsLockHolder&&) = delete;
    ~CStringsLockHolder()
    {
        if (m_pSync)
            m_pSync->StopSync();
    }
    bool IsHeld() const { return m_pSync != nullptr; }

private:
    pz::ThreadSync* m_pSync;
};

// Takes the strings lock (blocking).
CStringsLockHolder GetStringsLocker();

} // namespace DBReader
