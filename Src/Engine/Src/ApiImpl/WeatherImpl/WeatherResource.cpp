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
#include <Platform/Utils/System.h>

#include <cstring>

namespace qorImpl {
namespace weather {

namespace {

constexpr char kTag[] = "xq_weather";
constexpr uint32 kTagSize = 10;
// No block of texts inflates beyond this: a damaged or hostile entry cannot exhaust memory.
constexpr uint64 kMaxInflatedTexts = 16u << 20;

pz::StringW Utf16(const char* text, size_t length)
{
    return pz::StringW(pz::StringA(text, uint32(length)));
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
        [](pz::StructDecoder& d, pz::vector<TParameter>::iterator it) { return d.add(1, it->m_Name); };
    const pz::function<bool, pz::StructDecoder&, pz::vector<TCondition>::iterator> condition =
        [](pz::StructDecoder& d, pz::vector<TCondition>::iterator it) {
            return d.add(1, it->m_Description) && d.add(2, it->m_nDayIcon) && d.add(3, it->m_nNightIcon);
        };
    return decoder.add_struct<CResource>(1, r, limits) && decoder.add_struct_array(2, m_Parameters, parameter) &&
           decoder.add_struct_array(3, m_Conditions, condition) && decoder.add(4, r.m_Translations) &&
           decoder.add(5, m_Icons);
}

bool CResource::TDecoder::end()
{
    pz::shared_ptr<TCatalogue> catalogue = pz::make_shared<TCatalogue>();
    if (!catalogue || m_Parameters.is_alloc_failed() || m_Conditions.is_alloc_failed())
        return false;
    const uint32 base = uint32(m_Icons.m_offset);
    // A repeated id would pair the texts of one index with another id: the file is refused.
    for (size_t i = 0; i < m_Parameters.size(); ++i) {
        TParameter p;
        p.m_nIndex = int(i);
        if (!catalogue->m_Parameters.insert(pz::make_pair(m_Parameters[i].m_Name, p)).second)
            return false;
    }
    for (size_t i = 0; i < m_Conditions.size(); ++i) {
        TCondition c = m_Conditions[i];
        c.m_nIndex = int(i);
        c.m_nNightIcon = c.m_nNightIcon != 0 ? c.m_nNightIcon + base : c.m_nDayIcon + base;
        c.m_nDayIcon += base;
        if (!catalogue->m_Conditions.insert(pz::make_pair(c.m_Description, c)).second)
            return false;
    }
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
    const int score = m_UILanguage.MatchCostISO(pz::TLanguageCode(m_Language.GetString(), pz::TLanguageCode::eNormalizeResource));
    // Only a strictly better entry replaces the choice: ties keep the earlier one, 0 never wins.
    if (score > m_nScore) {
        m_nScore = score;
        m_nChosenOffset = m_Block.m_offset;
        m_nChosenSize = m_Block.m_size;
    }
    return true;
}

// ---- The resource ----

CResource::CResource(const pz::StringW& path) : m_Path(path) {}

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
    pz::BinFile file;
    if (!file.Open(path.GetString(), pz::BinFile::eRead))
        return false;
    char tag[kTagSize];
    if (file.Read(tag, kTagSize) != kTagSize || std::memcmp(tag, kTag, kTagSize) != 0)
        return false;
    TDecoder target(*this);
    pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(target));
    if (!decoder || decoder->decode_all(file) != pz::eDone || !GetCatalogue())
        return false;
    return true;
}

bool CResource::InitTranslations() { return InitTranslations(SDK::GetUILanguage()); }

bool CResource::InitTranslations(const pz::TLanguageCode& language)
{
    const pz::shared_ptr<const TCatalogue> current = GetCatalogue();
    if (!current || m_Translations.m_size == 0)
        return false;
    pz::BinFile file;
    if (!file.Open(m_Path.GetString(), pz::BinFile::eRead))
        return false;
    const long fileSize = file.GetSize();
    const int64 start = m_Translations.m_offset;
    if (fileSize < 0 || start < 0 || start > fileSize || uint64(fileSize - start) < m_Translations.m_size)
        return false;
    pz::BinMem table;
    if (!table.SetSize(m_Translations.m_size) || !file.Seek(long(start), pz::Stream::eSeekStart) ||
        file.Read(table.GetBuffer(), m_Translations.m_size) != m_Translations.m_size)
        return false;
    // The entries one after another; positions in the file are those within the table plus start.
    TTranslationsDecoder entries(*this, language);
    table.SeekStart();
    while (table.Tell() < table.GetSize()) {
        pz::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(entries));
        if (!decoder || decoder->decode_all(table) != pz::eDone)
            return false;
    }
    if (entries.m_nScore <= 0)
        return false;
    const int64 blockAt = entries.m_nChosenOffset;
    if (blockAt < 0 || uint64(blockAt) + entries.m_nChosenSize > uint64(table.GetSize()))
        return false;
    // The longest text of the table sizes the output's growth steps.
    pz::BinMem plain(entries.m_nLongest + 1 > 4096 && entries.m_nLongest < (1u << 20) ? int(entries.m_nLongest + 1) : 4096);
    pz::ZUncompressor inflater;
    if (!inflater.Init(false) ||
        !inflater.Uncompress(table.GetBuffer() + blockAt, entries.m_nChosenSize, plain, kMaxInflatedTexts))
        return false;

    pz::shared_ptr<TCatalogue> next = pz::make_shared<TCatalogue>(*current);
    if (!next)
        return false;
    const char* at = reinterpret_cast<const char*>(plain.GetBuffer());
    const char* const end = at + plain.GetSize();
    // One text up to its zero byte, which is passed over; past the block's end texts are empty.
    auto text = [&at, end]() {
        if (at >= end)
            return pz::StringW();
        const void* zero = std::memchr(at, 0, size_t(end - at));
        const size_t length = zero ? size_t(static_cast<const char*>(zero) - at) : size_t(end - at);
        pz::StringW t = Utf16(at, length);
        at += zero ? length + 1 : length;
        return t;
    };
    pz::vector<TParameter*> parameters;
    parameters.resize(next->m_Parameters.size());
    for (auto& p : next->m_Parameters)
        if (size_t(p.second.m_nIndex) < parameters.size())
            parameters[size_t(p.second.m_nIndex)] = &p.second;
    pz::vector<TCondition*> conditions;
    conditions.resize(next->m_Conditions.size());
    for (auto& c : next->m_Conditions)
        if (size_t(c.second.m_nIndex) < conditions.size())
            conditions[size_t(c.second.m_nIndex)] = &c.second;
    for (TParameter* p : parameters) {
        TParameter ignored;
        TParameter& target = p ? *p : ignored;
        target.m_Name = text();
        target.m_Metric = text();
        target.m_ImperialUK = text();
        target.m_ImperialUS = text();
    }
    for (TCondition* c : conditions) {
        pz::StringW description = text();
        if (c)
            c->m_Description = description;
    }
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

void CResource::FillResourceData(qor::IList<qor::weather::LocationForecast>& results,
                                 qor::EUnitSystem unitSystem) const
{
    const pz::shared_ptr<const TCatalogue> catalogue = GetCatalogue();
    static const TCatalogue kEmpty;
    const TCatalogue& c = catalogue ? *catalogue : kEmpty;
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
            const auto found = c.m_Conditions.find(type);
            if (found != c.m_Conditions.end()) {
                const pz::StringW& d = found->second.m_Description;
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
                const pz::StringW id(parameter->type->GetData(), uint32(parameter->type->GetLength()));
                const auto p = c.m_Parameters.find(id);
                if (p == c.m_Parameters.end()) {
                    parameter->name = qor::String();
                    parameter->unit = qor::String();
                    continue;
                }
                const TParameter& t = p->second;
                const pz::StringW& unit = unitSystem == qor::EImperialUS   ? t.m_ImperialUS
                                          : unitSystem == qor::EImperialUK ? t.m_ImperialUK
                                                                           : t.m_Metric;
                parameter->name = qor::String(t.m_Name.GetPtr(), int(t.m_Name.GetLength()));
                parameter->unit = qor::String(unit.GetPtr(), int(unit.GetLength()));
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
    for (const auto& c : catalogue->m_Conditions) {
        for (int daylight = 1; daylight <= 2; ++daylight) {
            qor::weather::Conditions* entry = list->AppendItem();
            if (!entry)
                return all;
            entry->type = qor::String(c.first.GetPtr(), int(c.first.GetLength()));
            entry->description = qor::String(c.second.m_Description.GetPtr(), int(c.second.m_Description.GetLength()));
            entry->daylight = daylight;
            entry->image = ConditionIcon(c.first, c.second, daylight);
        }
    }
    return all;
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
