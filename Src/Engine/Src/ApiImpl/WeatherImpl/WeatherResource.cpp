// The weather resource: the file's catalogues, one language's texts and the condition icons.
#include <Engine/ApiImpl/WeatherResource.h>

#include <API/SdkSettings.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/Compression/ZUncompressor.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/BlobData.h>
#include <Platform/Strings/Utf.h>
#include <Platform/Utils/System.h>

#include <cstring>
#include <initializer_list>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QOR_WEATHER_AVX2 1
#include <immintrin.h>
#endif

namespace qorImpl {
namespace weather {

namespace {

constexpr char kTag[] = "xq_weather";
constexpr uint32 kTagSize = 10;
// No block of texts inflates beyond this: a damaged or hostile entry cannot exhaust memory.
constexpr uint64 kMaxInflatedTexts = 16u << 20;
// The most room the block buffers keep between language changes.
constexpr unsigned long kKeptBuffer = 256u << 10;

// Entries beyond the wanted texts that ConvertTexts may write into starts.
constexpr uint32 kStartsSlack = 2;

#ifdef QOR_WEATHER_AVX2
bool HasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt");
    return has;
}

// The ASCII start of a block, sixty-four bytes at a time, where every unit lies at its byte's
// position and the texts' starts are the positions after their zero bytes. Stops before the
// first stretch holding a byte beyond ASCII, or at the wanted text's end: then true, with used
// the units written. Otherwise found texts are done and starts[found] is the current one's.
// starts has room for kStartsSlack entries beyond the wanted ones.
__attribute__((target("avx2,bmi,popcnt"))) bool ConvertAsciiStart(const char* src, uint32 bytes, uint32 wanted,
                                                                  char16_t* units, uint32* starts, uint32& found, uint32& used)
{
    const __m256i zero = _mm256_setzero_si256();
    for (uint32 i = 0; i + 64 <= bytes; i += 64) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(v, w)) != 0)
            return false;
        __m256i* out = reinterpret_cast<__m256i*>(units + i);
        _mm256_storeu_si256(out, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(out + 1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
        _mm256_storeu_si256(out + 2, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(w)));
        _mm256_storeu_si256(out + 3, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(w, 1)));
        uint64 ends = uint64(uint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)))) |
                      uint64(uint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(w, zero)))) << 32;
        const uint32 count = uint32(_mm_popcnt_u64(ends));
        if (found + count >= wanted) {
            // The wanted text ends here.
            for (;; ends = _blsr_u64(ends)) {
                const uint32 next = i + uint32(_tzcnt_u64(ends)) + 1;
                if (++found == wanted) {
                    used = next;
                    return true;
                }
                starts[found] = next;
            }
        }
        // Two starts written whether there are that many or not (a stretch mostly ends one text
        // or none): an entry after the last real one is written again later, or lies in the slack.
        uint32* put = starts + found + 1;
        put[0] = i + uint32(_tzcnt_u64(ends)) + 1;
        ends = _blsr_u64(ends);
        put[1] = i + uint32(_tzcnt_u64(ends)) + 1;
        ends = _blsr_u64(ends);
        for (uint32 k = 2; ends != 0; ++k, ends = _blsr_u64(ends))
            put[k] = i + uint32(_tzcnt_u64(ends)) + 1;
        found += count;
    }
    return false;
}
#endif

// Converts a block's texts, each ended by a zero byte (the last one by the block's end too), into
// units each ended by a zero unit: at most wanted texts, their first units in starts (with room
// for kStartsSlack more). An ASCII stretch is widened sixteen bytes at a time, its zero bytes
// ending texts where they stand; a text holding other bytes is converted alone. Returns the
// units written, found the texts.
uint32 ConvertTexts(const char* src, uint32 bytes, uint32 wanted, char16_t* units, uint32* starts, uint32& found)
{
    found = 0;
    if (wanted == 0 || bytes == 0)
        return 0;
    uint32 used = 0;  // the units of the texts before the current one
    uint32 start = 0; // the current text's first byte
    starts[0] = 0;
#ifdef QOR_WEATHER_AVX2
    if (HasAvx2()) {
        if (ConvertAsciiStart(src, bytes, wanted, units, starts, found, used))
            return used;
        start = used = found > 0 ? starts[found] : 0;
    }
#endif
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
#endif
    while (found < wanted && start < bytes) {
        // An ASCII text's units lie at its bytes' positions shifted by the units the texts before
        // it saved; used - start is that shift (never positive).
        uint32 i = start;
#ifdef __SSE2__
        while (i + 16 <= bytes) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (_mm_movemask_epi8(v) != 0)
                break;
            char16_t* out = units + (used + (i - start));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            for (uint32 ends = uint32(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))); ends != 0; ends &= ends - 1) {
                const uint32 next = i + uint32(__builtin_ctz(ends)) + 1;
                used += next - start;
                start = next;
                if (++found == wanted)
                    return used;
                starts[found] = used;
            }
            i += 16;
        }
#endif
        // The rest of the current text alone: it holds a byte beyond ASCII, or the block's last
        // bytes are too few for a whole stretch.
        const void* end = std::memchr(src + i, 0, size_t(bytes - i));
        const uint32 length = (end ? uint32(static_cast<const char*>(end) - src) : bytes) - start;
        const int n = length > 0 ? pz::utf8_to_utf16(src + start, int(length), units + used, int(bytes + 1 - used), true) : 0;
        used += uint32(n > 0 ? n : 0);
        units[used++] = 0;
        start += end ? length + 1 : length;
        if (++found < wanted)
            starts[found] = used;
    }
    return used;
}

} // namespace

bool CResource::TIdLess::operator()(const pz::StringW& a, const pz::StringW& b) const
{
    const uint32 n = a.GetLength() < b.GetLength() ? a.GetLength() : b.GetLength();
    const char16_t* p = a.GetPtr();
    const char16_t* q = b.GetPtr();
    for (uint32 i = 0; i < n; ++i)
        if (p[i] != q[i])
            return p[i] < q[i];
    return a.GetLength() < b.GetLength();
}

// ---- Top-level record ----

bool CResource::TDecoder::begin(bool& skip)
{
    skip = false;
    m_Parameters.clear();
    m_Conditions.clear();
    m_pResource->SetCatalogue(pz::shared_ptr<const TCatalogue>());
    return true;
}

bool CResource::TDecoder::map(pz::StructDecoder& decoder)
{
    CResource& r = *m_pResource;
    const pz::function<bool, pz::StructDecoder&, CResource&> limits = [](pz::StructDecoder& d, CResource& res) {
        return d.add(1, res.m_nMaxDays) && d.add(2, res.m_nMaxHours) && d.add(3, res.m_nMaxPositions);
    };
    const pz::function<bool, pz::StructDecoder&, pz::vector<TParameter>::iterator> parameter =
        [](pz::StructDecoder& d, pz::vector<TParameter>::iterator it) { return d.add(1, it->m_Id); };
    const pz::function<bool, pz::StructDecoder&, pz::vector<TCondition>::iterator> condition =
        [](pz::StructDecoder& d, pz::vector<TCondition>::iterator it) {
            return d.add(1, it->m_Id) && d.add(2, it->m_nDayIcon) && d.add(3, it->m_nNightIcon);
        };
    return decoder.add_struct<CResource>(1, r, limits) && decoder.add_struct_array(2, m_Parameters, parameter) &&
           decoder.add_struct_array(3, m_Conditions, condition) && decoder.add(4, r.m_Translations) &&
           decoder.add(5, m_Icons);
}

bool CResource::TDecoder::end()
{
    pz::shared_ptr<TIds> ids = pz::make_shared<TIds>();
    pz::shared_ptr<TCatalogue> catalogue = pz::make_shared<TCatalogue>();
    if (!ids || !catalogue || m_Parameters.is_alloc_failed() || m_Conditions.is_alloc_failed())
        return false;
    // The record is decoded from the file's bytes after the tag: its positions count from there.
    const uint32 base = uint32(m_Icons.m_offset) + kTagSize;
    // A repeated id would pair the texts of one index with another id: the file is refused.
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        TParameter p;
        p.m_nIndex = int(i);
        if (!ids->m_Parameters.insert(pz::make_pair(m_Parameters[i].m_Id, p)).second)
            return false;
    }
    for (size_t i = 0; i < m_Conditions.size(); ++i) {
        TCondition c;
        c.m_nIndex = int(i);
        c.m_nDayIcon = m_Conditions[i].m_nDayIcon + base;
        c.m_nNightIcon = m_Conditions[i].m_nNightIcon != 0 ? m_Conditions[i].m_nNightIcon + base : c.m_nDayIcon;
        if (!ids->m_Conditions.insert(pz::make_pair(m_Conditions[i].m_Id, c)).second)
            return false;
    }
    catalogue->m_pIds = ids;
    m_pResource->SetCatalogue(catalogue);
    return true;
}

// ---- Translation entries ----

bool CResource::TTranslationsDecoder::begin(bool& skip)
{
    skip = false;
    m_Language.Empty();
    m_Block = pz::StructInfoDecoder();
    return true;
}

bool CResource::TTranslationsDecoder::map(pz::StructDecoder& decoder)
{
    return decoder.add(1, m_Language) && decoder.add(2, m_Block) && decoder.add(3, m_nLongest);
}

bool CResource::TTranslationsDecoder::end()
{
    TEntry entry;
    entry.m_Language = pz::TLanguageCode(m_Language.GetString(), pz::TLanguageCode::eNormalizeResource);
    entry.m_nOffset = m_Block.m_offset;
    entry.m_nSize = m_Block.m_size;
    m_pResource->m_Entries.push_back(entry);
    m_pResource->m_nLongest = m_nLongest;
    return !m_pResource->m_Entries.is_alloc_failed();
}

// ---- The resource ----

// The inflated block grows in steps of 4096 bytes.
CResource::CResource(const pz::StringW& path) : m_Path(path), m_Plain(4096) {}

bool CResource::OpenFile(pz::StringW& path) const
{
    path = m_Path;
    return !path.IsEmpty() || pz::System::GetAppropriateFilePath(u"Data\\Res\\Weather.proto", path);
}

void CResource::SetCatalogue(const pz::shared_ptr<const TCatalogue>& catalogue)
{
    pz::shared_ptr<const TCatalogue> old;
    {
        pz::ThreadSyncLock lock(m_CatalogueSync);
        old = m_pCatalogue;
        m_pCatalogue = catalogue;
    }
    // The old catalogue goes outside the lock: a reader may still hold it.
}

pz::shared_ptr<const CResource::TCatalogue> CResource::GetCatalogue() const
{
    pz::ThreadSyncLock lock(m_CatalogueSync);
    return m_pCatalogue;
}

bool CResource::Init()
{
    pz::StringW path;
    if (!OpenFile(path))
        return false;
    m_Path = path;
    m_Entries.clear();
    pz::BinFile& file = m_File;
    file.Close();
    if (!file.Open(path.GetString(), pz::BinFile::eRead))
        return false;
    char tag[kTagSize];
    if (file.Read(tag, kTagSize) != kTagSize || std::memcmp(tag, kTag, kTagSize) != 0)
        return false;
    // The record is decoded from memory: the file's own reads go a byte at a time.
    const long size = file.GetSize();
    pz::BinMem body;
    if (size < long(kTagSize) || !body.SetSize(size - long(kTagSize)) ||
        file.Read(body.GetBuffer(), uint32(size) - kTagSize) != uint32(size) - kTagSize)
        return false;
    body.SeekStart();
    TDecoder target(*this);
    pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder || decoder->decode_all(body) != pz::eDone || !GetCatalogue())
        return false;
    // Positions within the body become positions in the file (the icons' already are).
    m_Translations.m_offset += kTagSize;
    return true;
}

bool CResource::InitTranslations() { return InitTranslations(SDK::GetUILanguage()); }


bool CResource::IndexTranslations()
{
    if (!m_Entries.empty())
        return true;
    const long fileSize = m_File.GetSize();
    const int64 start = m_Translations.m_offset;
    if (m_Translations.m_size == 0 || fileSize < 0 || start < 0 || start > fileSize ||
        uint64(fileSize - start) < m_Translations.m_size || !m_File.Seek(long(start), pz::Stream::eSeekStart))
        return false;
    pz::BinMem table;
    if (!table.SetSize(m_Translations.m_size) || m_File.Read(table.GetBuffer(), m_Translations.m_size) != m_Translations.m_size)
        return false;
    table.SeekStart();
    TTranslationsDecoder entries(*this);
    pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(entries));
    if (!decoder || decoder->decode_all(table) != pz::eDone || table.Tell() != table.GetSize()) {
        m_Entries.clear();
        return false;
    }
    for (TEntry& entry : m_Entries)
        entry.m_nOffset += start;
    // The longest text of the table sizes the inflated block's first room.
    if (m_nLongest + 1 > 4096 && m_nLongest < (1u << 20))
        m_Plain.Open(m_nLongest + 1, true);
    return true;
}

bool CResource::InitTranslations(const pz::TLanguageCode& language)
{
    const pz::shared_ptr<const TCatalogue> current = GetCatalogue();
    if (!current || !m_File.IsOpen() || !IndexTranslations())
        return false;
    // Only a strictly better entry replaces the choice: ties keep the earlier one, 0 never wins,
    // and after an exact match none can win.
    const TEntry* chosen = nullptr;
    int best = 0;
    for (const TEntry& entry : m_Entries) {
        const int score = language.MatchCostISO(entry.m_Language);
        if (score > best) {
            best = score;
            chosen = &entry;
            if (best >= pz::TLanguageCode::kMaxMatchCost)
                break;
        }
    }
    const int64 tableEnd = m_Translations.m_offset + int64(m_Translations.m_size);
    if (!chosen || chosen->m_nOffset < m_Translations.m_offset || chosen->m_nOffset + int64(chosen->m_nSize) > tableEnd)
        return false;
    // The buffers stay for the next change, unless an unusually large block grew them.
    struct TTrim {
        pz::BinMem& packed;
        pz::BinMem& plain;
        ~TTrim()
        {
            for (pz::BinMem* buffer : {&packed, &plain})
                if (buffer->GetMemSize() > kKeptBuffer)
                    buffer->Close();
        }
    } trim{m_Packed, m_Plain};
    // One positional read of the block alone (a buffered read would fetch a whole window).
    if ((m_Packed.GetSize() < long(chosen->m_nSize) && !m_Packed.SetSize(long(chosen->m_nSize))) ||
        m_File.ReadAt(static_cast<unsigned long>(chosen->m_nOffset), m_Packed.GetBuffer(), chosen->m_nSize) != chosen->m_nSize)
        return false;
    pz::BinMem& plain = m_Plain;
    plain.SetSize(0);
    if (!m_Inflater.Init(false) || !m_Inflater.Uncompress(m_Packed.GetBuffer(), chosen->m_nSize, plain, kMaxInflatedTexts))
        return false;

    pz::shared_ptr<TCatalogue> next = pz::make_shared<TCatalogue>();
    if (!next)
        return false;
    next->m_pIds = current->m_pIds;
    TTexts& texts = next->m_Texts;
    // Each text converted into one buffer of units, each followed by a zero unit; UTF-16 never
    // takes more units than UTF-8 takes bytes.
    const uint32 bytes = uint32(plain.GetSize());
    const uint32 wanted = uint32(4 * current->Parameters().size() + current->Conditions().size());
    if (!texts.Allocate(wanted + kStartsSlack, bytes + 1))
        return false;
    uint32 found = 0;
    const uint32 used = ConvertTexts(reinterpret_cast<const char*>(plain.GetBuffer()), bytes, wanted,
                                     texts.m_pUnits, texts.m_pStarts, found);
    texts.m_nTexts = found;
    texts.m_nUnits = used;
    if (used == 0)
        texts.m_pUnits[texts.m_nUnits++] = 0;
    texts.m_bRead = true;
    SetCatalogue(next);
    return true;
}

qor::Image CResource::ConditionIcon(const pz::StringW& id, const TCondition& condition, int daylight) const
{
    const uint32 hash = id.HashCode();
    const pz::shared_ptr<pz::IconBlobDataSource> source = pz::make_shared<TWeatherIconBlobDataSource>(
        hash, daylight == 2 ? condition.m_nNightIcon : condition.m_nDayIcon, m_Path);
    if (!source)
        return qor::Image();
    icon::CProtofileIcon* made = new icon::CProtofileIcon(pz::Icon(source), 11, 0, 0);
    return made ? qor::Image(made, qor::AdoptTag()) : qor::Image();
}

namespace {

struct TParameterTexts {
    qor::String name;
    qor::String unit;
};

// Texts made once per id: an id string seen again (the same object, or the same text) takes the
// texts made for it. Bounded, so that ever new ids cost no more than making their texts.
template <class T> class TSharedTexts {
public:
    template <class F> const T& Get(const qor::String& id, F make)
    {
        for (const auto& known : m_Known)
            if (known.first.getConst() == id.getConst() || known.first->CompareCaseSensitive(*id) == 0)
                return known.second;
        m_Made = T();
        make(m_Made);
        if (m_Known.size() >= kMaxIds)
            return m_Made;
        m_Known.push_back(pz::pair<qor::String, T>(id, m_Made));
        return m_Known.back().second;
    }

private:
    static constexpr size_t kMaxIds = 64;
    pz::vector<pz::pair<qor::String, T>> m_Known;
    T m_Made;
};

} // namespace

void CResource::FillResourceData(qor::IList<qor::weather::LocationForecast>& results,
                                 qor::EUnitSystem unitSystem) const
{
    const pz::shared_ptr<const TCatalogue> catalogue = GetCatalogue();
    if (!catalogue)
        return;
    const TCatalogue& c = *catalogue;
    const int unit = unitSystem == qor::EImperialUS ? 3 : unitSystem == qor::EImperialUK ? 2 : 1;
    // A reply repeats its parameter ids, mostly as one shared string each: their texts are made
    // once and shared too.
    TSharedTexts<TParameterTexts> parameterTexts;
    for (int i = 0; i < results.GetCount(); ++i) {
        qor::weather::LocationForecast* location = results.GetItemAccess(i);
        qor::IList<qor::weather::Conditions>* forecast = location ? location->forecast.get() : nullptr;
        if (!forecast)
            continue;
        for (int k = 0; k < forecast->GetCount(); ++k) {
            qor::weather::Conditions* conditions = forecast->GetItemAccess(k);
            if (!conditions)
                continue;
            const pz::StringW type(conditions->type->GetData(), uint32(conditions->type->GetLength()));
            const auto found = c.Conditions().find(type);
            if (found != c.Conditions().end()) {
                const pz::StringW d = c.Description(found->first, found->second);
                conditions->description = qor::String(d.GetPtr(), int(d.GetLength()));
                conditions->image = ConditionIcon(type, found->second, conditions->daylight);
            } else {
                conditions->description = qor::String();
                conditions->image = qor::Image();
            }
            // A list shared with another holder, or the shared empty default, is copied first.
            qor::IList<qor::weather::Parameter>* params = conditions->params.get();
            if (!params)
                continue;
            for (int n = 0; n < params->GetCount(); ++n) {
                qor::weather::Parameter* parameter = params->GetItemAccess(n);
                if (!parameter)
                    continue;
                const TParameterTexts& texts = parameterTexts.Get(parameter->type, [&](TParameterTexts& made) {
                    const pz::StringW id(parameter->type->GetData(), uint32(parameter->type->GetLength()));
                    const auto p = c.Parameters().find(id);
                    if (p == c.Parameters().end())
                        return;
                    uint32 length = 0;
                    const char16_t* text = c.m_Texts.Get(uint32(4 * p->second.m_nIndex), length);
                    made.name = qor::String(text, int(length));
                    text = c.m_Texts.Get(uint32(4 * p->second.m_nIndex + unit), length);
                    made.unit = qor::String(text, int(length));
                });
                parameter->name = texts.name;
                parameter->unit = texts.unit;
            }
        }
    }
}

qor::weather::LocationForecast CResource::GetAllConditions() const
{
    qor::weather::LocationForecast all;
    const pz::shared_ptr<const TCatalogue> catalogue = GetCatalogue();
    qor::IList<qor::weather::Conditions>* list = all.forecast.get();
    if (!catalogue || !list)
        return all;
    // The map orders its keys by UTF-16 code units.
    for (const auto& c : catalogue->Conditions()) {
        const pz::StringW description = catalogue->Description(c.first, c.second);
        for (int daylight = 1; daylight <= 2; ++daylight) {
            qor::weather::Conditions* entry = list->AppendItem();
            if (!entry)
                return all;
            entry->type = qor::String(c.first.GetPtr(), int(c.first.GetLength()));
            entry->description = qor::String(description.GetPtr(), int(description.GetLength()));
            entry->daylight = daylight;
            entry->image = ConditionIcon(c.first, c.second, daylight);
        }
    }
    return all;
}

// ---- Texts ----

CResource::TTexts::~TTexts() { pzAlloc::operator delete[](m_pStarts); }

bool CResource::TTexts::Allocate(uint32 texts, uint32 units)
{
    pzAlloc::operator delete[](m_pStarts);
    m_pStarts = nullptr;
    m_pUnits = nullptr;
    m_nTexts = m_nUnits = 0;
    if (units == 0)
        units = 1;
    const uint64 size = uint64(texts) * sizeof(uint32) + uint64(units) * sizeof(char16_t);
    void* block = size <= 0xFFFFFFFFu ? pzAlloc::operator new[](std::size_t(size)) : nullptr;
    if (!block)
        return false;
    m_pStarts = static_cast<uint32*>(block);
    m_pUnits = reinterpret_cast<char16_t*>(m_pStarts + texts);
    return true;
}

const char16_t* CResource::TTexts::Get(uint32 k, uint32& length) const
{
    static const char16_t kNone[1] = {0};
    length = 0;
    if (k >= m_nTexts)
        return kNone;
    const uint32 at = m_pStarts[k];
    const uint32 next = k + 1 < m_nTexts ? m_pStarts[k + 1] - 1 : m_nUnits - 1;
    length = next > at ? next - at : 0;
    return m_pUnits + at;
}

pz::StringW CResource::TCatalogue::ParameterText(const TParameter& parameter, int which) const
{
    uint32 length = 0;
    const char16_t* text = m_Texts.Get(uint32(4 * parameter.m_nIndex + which), length);
    return pz::StringW(text, length);
}

pz::StringW CResource::TCatalogue::Description(const pz::StringW& id, const TCondition& condition) const
{
    if (!m_Texts.m_bRead)
        return id;
    uint32 length = 0;
    const char16_t* text = m_Texts.Get(uint32(4 * Parameters().size()) + uint32(condition.m_nIndex), length);
    return pz::StringW(text, length);
}

// ---- Icons ----

pz::shared_ptr<pz::BlobData> TWeatherIconBlobDataSource::DoIconGetBlobData() const
{
    pz::shared_ptr<pz::BlobData> blob = pz::make_shared<pz::BlobData>();
    pz::StringW path = m_Path;
    if (!blob || (path.IsEmpty() && !pz::System::GetAppropriateFilePath(u"Data\\Res\\Weather.proto", path)))
        return pz::shared_ptr<pz::BlobData>();
    pz::BinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead))
        return pz::shared_ptr<pz::BlobData>();
    const long fileSize = file.GetSize();
    if (fileSize < 0 || uint64(m_nPosition) >= uint64(fileSize) || !file.Seek(long(m_nPosition), pz::Stream::eSeekStart))
        return pz::shared_ptr<pz::BlobData>();
    // At most five bytes of length, and the length must lie inside the file.
    uint64 length = 0;
    unsigned char byte = 0x80;
    for (int k = 0; k < 5 && (byte & 0x80); ++k) {
        if (file.Read(&byte, 1) != 1)
            return pz::shared_ptr<pz::BlobData>();
        length |= uint64(byte & 0x7F) << (7 * k);
    }
    if ((byte & 0x80) || file.Tell() < 0 || length > uint64(fileSize - file.Tell()))
        return pz::shared_ptr<pz::BlobData>();
    if (!blob->SetData(file, uint32(length)) || blob->GetSize() != length)
        return pz::shared_ptr<pz::BlobData>();
    blob->SetType(pz::BlobData::eBlobCVG);
    return blob;
}

} // namespace weather
} // namespace qorImpl
