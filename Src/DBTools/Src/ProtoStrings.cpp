// The translations resource reader.
#include <DBTools/ProtoStrings.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_algo.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstring>

namespace {

// Compares the raw bytes of the two objects, so codes match only if both went through the same
// normalisation first.
bool SameCode(const pz::TLanguageCode& a, const pz::TLanguageCode& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// deflate never expands more than about 1032 to 1: a larger inflated size is no deflate data.
constexpr uint64 kMaxInflateRatio = 1032;

// One UTF-8 sequence at src (before end) as a code point; an invalid or cut sequence yields
// U+FFFD for its first byte. Advances src.
uint32 NextCodePoint(const unsigned char*& src, const unsigned char* end)
{
    // The lead byte is consumed before any check, so each call moves at least one byte and the
    // caller's loop must end. The caller guarantees src < end.
    const unsigned char lead = *src++;
    if (lead < 0x80)
        return lead;
    // 0xF5 and above start nothing, nor do 0xC0 and 0xC1 (overlong) or continuation bytes.
    int more = lead >= 0xF5 ? -1 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (more < 0 || end - src < more)
        return 0xFFFD;
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
    // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    uint32 cp = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // A zero byte fails here too, so a cut sequence cannot swallow the terminator of its
        // string.
        if ((src[k] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = cp << 6 | (src[k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF.
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0xFFFD;
    // Moved only once the whole sequence is accepted. After a rejected lead the following bytes
    // are read afresh: E2 82 41 becomes U+FFFD, U+FFFD, 'A'.
    src += more;
    return cp;
}

} // namespace

// The decoding target for both passes of SetCurrentLanguage. The first pass fills the language
// list, ids and aliases; the second unpacks the strings of the translation whose code equals
// m_WantedLanguage. Results go straight into m_Mgr, so a failed pass can leave it partly filled.
struct CProtoStrings::TDecoder {
    struct TStringsBuff {
        pz::BinMem data;
        uint32 nResSize = 0;
        uint32 nStrSize = 0;
        pz::BinMem translated;
    };

    explicit TDecoder(CProtoStrings& mgr);

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    bool endBufferImpl(TStringsBuff& buffer);
    // The set's words from the translated field; a read failure ends them where they stand.
    void ReadTranslatedSet(uint32& first, pz::vector<uint32>& words);
    // Converts the block into m_StringsBuff and m_Entries; false past nResSize units.
    bool WalkStrings(const unsigned char* block, uint32 size, uint32 first, const pz::vector<uint32>& words,
                     uint32& written);

    CProtoStrings& m_Mgr;
    pz::TLanguageCode m_WantedLanguage;
    pz::StringA m_Code;
    TStringsBuff m_StringBuff;
    bool m_FirstLoad = false;
    pz::vector<uint32> m_AliasIds;
    pz::vector<uint32> m_AliasTargets;

    pz::function<bool, pz::StructDecoder&, TStringsBuff&> mapBuffer;
    pz::function<bool, TStringsBuff&, bool&> beginBuffer;
    pz::function<bool, TStringsBuff&> endBuffer;
    pz::function<bool, pz::StructDecoder&, TDecoder&> mapTranslation;
    pz::function<bool, pz::StructDecoder&, TDecoder&> mapDuplicates;
    pz::function<bool, TDecoder&> endTranslation;
    pz::function<bool, TDecoder&> endDuplicates;
};

CProtoStrings::TDecoder::TDecoder(CProtoStrings& mgr) : m_Mgr(mgr), m_WantedLanguage(CProtoStrings::EmptyCode())
{
    // Field 1 is the text's size in UTF-8 bytes once inflated, field 2 its size in UTF-16 units
    // with terminators, field 3 the bytes, plain or deflated, and field 4 the set of translated
    // strings.
    mapBuffer = [](pz::StructDecoder& d, TStringsBuff& b) {
        return d.add(1, b.nStrSize) && d.add(2, b.nResSize) && d.add(3, b.data) && d.add(4, b.translated);
    };
    beginBuffer = [this](TStringsBuff& b, bool& skip) {
        // m_Code is field 1 of the same translation, so it has to be decoded before its strings
        // record is reached.
        skip = !SameCode(pz::TLanguageCode(m_Code.GetString(), pz::TLanguageCode::eNormalizeResource), m_WantedLanguage);
        if (!skip) {
            // One buffer serves all records, and a field absent from this record must not keep a
            // value from an earlier one.
            b.nResSize = b.nStrSize = 0;
            b.data.SetSize(0);
            b.translated.SetSize(0);
        }
        return true;
    };
    endBuffer = [this](TStringsBuff& b) { return endBufferImpl(b); };
    mapTranslation = [](pz::StructDecoder& d, TDecoder& t) {
        t.m_Code.Empty();
        if (!d.add(1, t.m_Code))
            return false;
        if (t.m_FirstLoad) {
            // The entry is added first so that the name can be decoded in place; its code stays
            // empty until endTranslation sets it.
            t.m_Mgr.m_Languages.push_back(TLanguage{CProtoStrings::EmptyCode(), pz::StringW()});
            if (t.m_Mgr.m_Languages.empty() || !d.add(2, t.m_Mgr.m_Languages.back().name))
                return false;
        }
        return d.add_struct<TStringsBuff>(3, t.m_StringBuff, t.mapBuffer, t.endBuffer, t.beginBuffer);
    };
    endTranslation = [](TDecoder& t) {
        if (t.m_FirstLoad && !t.m_Mgr.m_Languages.empty())
            t.m_Mgr.m_Languages.back().code =
                pz::TLanguageCode(t.m_Code.GetString(), pz::TLanguageCode::eNormalizeResource);
        return true;
    };
    mapDuplicates = [](pz::StructDecoder& d, TDecoder& t) {
        t.m_AliasIds.clear();
        t.m_AliasTargets.clear();
        return d.add_array(1, t.m_AliasIds) && d.add_array(2, t.m_AliasTargets);
    };
    endDuplicates = [](TDecoder& t) {
        // Lists of unequal length cannot be paired, so none of these aliases are taken, yet
        // decoding goes on: the strings are usable without them.
        if (t.m_AliasIds.size() != t.m_AliasTargets.size())
            return true;
        pz::vector<pz::pair<uint32, uint32>>& aliases = t.m_Mgr.m_Aliases;
        aliases.reserve(aliases.size() + t.m_AliasIds.size());
        for (size_t i = 0; i < t.m_AliasIds.size(); ++i)
            aliases.push_back(pz::pair<uint32, uint32>(t.m_AliasIds[i], t.m_AliasTargets[i]));
        // A heap sort, ascending by alias id and then target, which the binary search in GetString
        // depends on. For a repeated alias id the lowest target is found.
        std::make_heap(aliases.begin(), aliases.end());
        std::sort_heap(aliases.begin(), aliases.end());
        return true;
    };
}

bool CProtoStrings::TDecoder::begin(bool& skip)
{
    skip = false;
    // Fixed at the start of the pass, because the pass itself appends languages: a later test
    // would see the list filled after the first translation.
    m_FirstLoad = m_Mgr.m_Languages.empty();
    return true;
}

bool CProtoStrings::TDecoder::map(pz::StructDecoder& decoder)
{
    // Ids are shared by all translations and kept between passes. FindString searches them by
    // halving, so it relies on their ascending order in the file.
    if (m_Mgr.m_Ids.empty() && !decoder.add_array(1, m_Mgr.m_Ids))
        return false;
    if (!decoder.add_struct<TDecoder>(2, *this, mapTranslation, endTranslation))
        return false;
    return !m_Mgr.m_Aliases.empty() || decoder.add_struct<TDecoder>(3, *this, mapDuplicates, endDuplicates);
}

// The field holds the index of the first word, the word count, a number that is only stepped over,
// then the words. Bytes 02 01 20 05 give first 2 and the word 5, which marks strings 64 and 66.
void CProtoStrings::TDecoder::ReadTranslatedSet(uint32& first, pz::vector<uint32>& words)
{
    first = 0;
    pz::BinMem& set = m_StringBuff.translated;
    set.SeekStart();
    const unsigned char* p = set.GetBuffer();
    // Without a buffer p equals end, so the first read fails and the set stays empty: each string
    // then counts as untranslated.
    const unsigned char* const end = p ? p + set.GetSize() : p;
    // Seven bits a byte, lowest first, the high bit meaning more follow: AC 02 is 44 + 2 * 128 =
    // 300. The output is written only on success, and a value past 32 bits keeps its low 32.
    auto varint = [&](uint32& out) {
        uint64 v = 0;
        for (int shift = 0; p < end && shift < 64; shift += 7) {
            const unsigned char byte = *p++;
            v |= uint64(byte & 0x7F) << shift;
            if (!(byte & 0x80)) {
                out = uint32(v);
                return true;
            }
        }
        return false;
    };
    uint32 count = 0, bits = 0;
    if (!varint(first) || !varint(count) || !varint(bits))
        return;
    // The count is the file's word: every word takes at least one byte.
    words.reserve(std::min<uint64>(count, uint64(end - p)));
    for (uint32 k = 0; k < count; ++k) {
        uint32 word = 0;
        if (!varint(word))
            return;
        words.push_back(word);
    }
}

// The nth zero-terminated string of the block yields the nth entry, which belongs to the nth id.
// On false, written is not set and entries may already exist, so the caller has to drop them.
bool CProtoStrings::TDecoder::WalkStrings(const unsigned char* block, uint32 size, uint32 first,
                                          const pz::vector<uint32>& words, uint32& written)
{
    CProtoStrings& mgr = m_Mgr;
    // The limit is this record's declared size, not the allocation, which may be larger after an
    // earlier translation.
    const uint32 capacity = m_StringBuff.nResSize;
    char16_t* const out = mgr.m_StringsBuff.data;
    const unsigned char* src = block;
    const unsigned char* const end = block + size;
    uint32 dst = 0;
    while (src < end) {
        const uint32 n = uint32(mgr.m_Entries.size());
        const uint32 word = n / 32;
        // The test against first comes before the unsigned subtraction, which would wrap
        // otherwise. With first 1, string 70 is in word 2, so bit 6 of words[1] decides.
        const bool translated =
            word >= first && word - first < words.size() && (words[word - first] >> (n % 32) & 1) != 0;
        mgr.m_Entries.push_back(dst | (translated ? 0 : kUntranslated));
        while (src < end && *src != 0) {
            const uint32 cp = NextCodePoint(src, end);
            const uint32 units = cp >= 0x10000 ? 2 : 1;
            // One more for the terminator.
            if (capacity - dst < units + 1)
                return false;
            if (units == 2) {
                // U+1F600 leaves 0xF600 after the subtraction: its upper bits give D83D, its lower
                // ten DE00.
                out[dst++] = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                out[dst++] = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                out[dst++] = char16_t(cp);
            }
        }
        // Reached with a full buffer only by an empty string, since the loop above keeps a unit
        // free after each character.
        if (dst >= capacity)
            return false;
        out[dst++] = 0;
        // The last string may end with the block instead of a zero byte: "A", 0, "B" is three
        // bytes but four units.
        if (src < end)
            ++src;
    }
    written = dst;
    return true;
}

bool CProtoStrings::TDecoder::endBufferImpl(TStringsBuff& buffer)
{
    CProtoStrings& mgr = m_Mgr;
    // The previous translation's entries go first: on any failure below they would lead into a
    // buffer that was freed or is being rewritten.
    mgr.m_Entries.clear();
    const uint64 stored = uint64(buffer.data.GetSize());
    // No flag marks compression: fewer stored bytes than the text's size means deflated. Otherwise
    // at least nStrSize bytes are present, so the walk can read them directly.
    const bool deflated = stored < buffer.nStrSize;
    // Each unit comes from at least one byte, the last terminator possibly from none; an entry
    // keeps its start in 31 bits.
    if (buffer.nResSize > uint64(buffer.nStrSize) + 1 || buffer.nResSize >= kUntranslated ||
        (deflated && buffer.nStrSize > stored * kMaxInflateRatio + 64))
        return false;
    // The buffer only grows and is reused across translations. If growing fails, pointer and
    // capacity are reset together, and the missing data keeps SetCurrentLanguage from taking its
    // early return.
    if (mgr.m_StringsBuff.capacity < buffer.nResSize) {
        void* grown = pz::MemMgr::Instance()->Realloc(mgr.m_StringsBuff.data, sizeof(char16_t) * buffer.nResSize);
        if (!grown) {
            pz::MemMgr::Instance()->Free(mgr.m_StringsBuff.data);
            mgr.m_StringsBuff.data = nullptr;
            mgr.m_StringsBuff.capacity = 0;
            return false;
        }
        mgr.m_StringsBuff.data = static_cast<char16_t*>(grown);
        mgr.m_StringsBuff.capacity = buffer.nResSize;
    }
    // Declared outside the branch because block points into it until the walk is done.
    pz::BinMem inflated;
    const unsigned char* block = buffer.data.GetBuffer();
    if (deflated) {
        if (!inflated.Open(buffer.nStrSize, false))
            return false;
        pz::ZUncompressor inflater;
        uint32 srcLen = uint32(stored);
        uint32 nDstSize = buffer.nStrSize;
        // A failure is folded into size 0. Deflated data has nStrSize of at least 1, so the one
        // comparison below catches both failed and short output.
        if (!inflater.Init(false) || !inflater.Uncompress(block, srcLen, inflated.GetBuffer(), nDstSize))
            nDstSize = 0;
        // The bytes past the inflated ones were never written.
        if (nDstSize != m_StringBuff.nStrSize) {
            PZ_ASSERT(nDstSize == m_StringBuff.nStrSize);
            return false;
        }
        block = inflated.GetBuffer();
    }
    uint32 first = 0;
    pz::vector<uint32> words;
    ReadTranslatedSet(first, words);
    mgr.m_Entries.reserve(mgr.m_Ids.size());
    uint32 written = 0;
    if (buffer.nStrSize && !WalkStrings(block, buffer.nStrSize, first, words, written)) {
        // The last string written has no terminator: no entry may lead to it.
        mgr.m_Entries.clear();
        return false;
    }
    // Fewer units than declared are only reported: the strings written are all terminated, so the
    // load still succeeds.
    if (written != buffer.nResSize)
        pz::System::Assert(false, "Dst.GetString() - m_Mgr.m_StringsBuff.front() == m_StringBuff.nResSize",
                           PZ_FUNC_NAME, __FILE__, __LINE__);
    return true;
}

CProtoStrings::CProtoStrings() : m_CurrentLanguage(EmptyCode()) {}

CProtoStrings::~CProtoStrings()
{
    pz::MemMgr::Instance()->Free(m_StringsBuff.data);
}

// Normalised so that the empty code has one form that SameCode can recognise.
pz::TLanguageCode CProtoStrings::EmptyCode()
{
    pz::TLanguageCode empty;
    empty.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
    return empty;
}

// The first call decodes the file once for the lists and again for the strings; later calls need
// only the second pass. Asking for the empty code just makes sure the lists are loaded.
bool CProtoStrings::SetCurrentLanguage(pz::TLanguageCode language)
{
    // The data test matters at the start, when the current language is the empty code and would
    // match an empty request before anything was loaded.
    if (SameCode(language, m_CurrentLanguage) && m_StringsBuff.data)
        return true;
    pz::StringW path;
    if (!GetResPath(path)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Cannot find translations resource!", "DBTools", PZ_FUNC_NAME);
        return false;
    }
    pz::BuffBinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead, 4096))
        return false;
    TDecoder target(*this);
    pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder)
        return false;
    if (m_Languages.empty()) {
        if (decoder->decode_all(file) != pz::eDone || m_Languages.empty()) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Error decoding string resource - fill laguages list!", "DBTools", PZ_FUNC_NAME);
            return false;
        }
        // The listing pass has read the file through, and the next pass needs it from the start.
        file.SeekStart();
    }
    if (SameCode(language, EmptyCode()))
        return true;
    int best = 0;
    for (const TLanguage& offered : m_Languages) {
        const int score = language.MatchCostISO(offered.code);
        // Strictly greater, so the first listed language wins a tie and a score of 0 is no match.
        // With no match the current language and its entries stay.
        if (score > best) {
            best = score;
            target.m_WantedLanguage = offered.code;
            m_CurrentLanguage = offered.code;
            m_CurrentLanguageName = offered.name;
        }
    }
    // The chosen translation's strings replace the loaded ones; until its strings record fills
    // them (a record may have none) no entry may serve another language's text under its name.
    if (best > 0)
        m_Entries.clear();
    decoder->reset();
    if (decoder->decode_all(file) != pz::eDone) {
        // Nothing names a translation whose strings may be half loaded: the next call loads again.
        m_CurrentLanguage = EmptyCode();
        m_CurrentLanguageName.Empty();
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Error decoding string resource - get translations!", "DBTools", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

// The two outputs separate two cases: known with a null result is a string that exists but is
// untranslated, while not known lets GetString try the aliases.
const char16_t* CProtoStrings::FindString(uint32 id, bool allowUntranslated, bool& known) const
{
    const auto it = std::lower_bound(m_Ids.begin(), m_Ids.end(), id);
    // The last test covers ids beyond the strings loaded, including all of them when no
    // translation is loaded.
    known = it != m_Ids.end() && *it == id && size_t(it - m_Ids.begin()) < m_Entries.size();
    if (!known)
        return nullptr;
    const uint32 entry = m_Entries[size_t(it - m_Ids.begin())];
    return allowUntranslated || !(entry & kUntranslated) ? m_StringsBuff.data + (entry & ~kUntranslated) : nullptr;
}

// Returns null only for a known string refused as untranslated; an unknown id is logged and gives
// an empty string. The text lies in the shared buffer, so the pointer must not be kept across
// SetCurrentLanguage.
const char16_t* CProtoStrings::GetString(uint32 id, bool allowUntranslated) const
{
    bool known = false;
    const char16_t* text = FindString(id, allowUntranslated, known);
    if (known)
        return text;
    const auto alias = std::lower_bound(m_Aliases.begin(), m_Aliases.end(), id,
                                        [](const pz::pair<uint32, uint32>& a, uint32 v) { return a.first < v; });
    // One level: a target is looked up among the ids only, so a cycle of aliases cannot recurse.
    if (alias != m_Aliases.end() && alias->first == id) {
        // Untranslated text is allowed here whatever the caller asked, so a resolved alias never
        // gives null.
        text = FindString(alias->second, true, known);
        if (known)
            return text;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Unknown string id : %u", "DBTools", PZ_FUNC_NAME, id);
    return u"";
}
