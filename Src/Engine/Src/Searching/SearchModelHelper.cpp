#include <Engine/Searching/SearchModelHelper.h>

#include <API/Landmark.h>
#include <API/LandmarkStoreManager.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Platform/Strings/Script.h>

#include <memory>
#include <string>

namespace {

constexpr char16_t kSeparator[] = u"; ";
constexpr int kSeparatorLength = 2;

bool IsBracket(char16_t c) { return c == u'[' || c == u']'; }

int NextBracket(const char16_t* text, int length, int from)
{
    for (int i = from; i < length; ++i)
        if (IsBracket(text[i]))
            return i;
    return -1;
}

bool IsSeparatorAt(const char16_t* text, int at) { return text[at] == kSeparator[0] && text[at + 1] == kSeparator[1]; }

// The first separator that starts at or after from and ends at or before end, or -1.
int NextSeparator(const char16_t* text, int from, int end)
{
    for (int i = from; i + kSeparatorLength <= end; ++i)
        if (IsSeparatorAt(text, i))
            return i;
    return -1;
}

int StoreId(int storeType) { return qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::ELandmarkStoreType(storeType)); }

} // namespace

void CSearchModelHelper::ReverseAdmin(pz::StringW& text, int begin, int end)
{
    const int length = int(text.GetLength());
    if (begin < 0 || end > length || end - begin < kSeparatorLength)
        return;
    char16_t* chars = text.GetPtr();
    if (NextSeparator(chars, begin, end) < 0)
        return;
    // The parts are read from a copy of the range and written from its end backwards: the first
    // part ends at end, the last one starts at begin, and the separators keep their width.
    const int size = end - begin;
    char16_t local[128];
    std::unique_ptr<char16_t[]> heap;
    char16_t* copy = local;
    if (size > int(sizeof local / sizeof local[0])) {
        heap.reset(new (std::nothrow) char16_t[size_t(size)]);
        if (!heap)
            return;
        copy = heap.get();
    }
    std::char_traits<char16_t>::copy(copy, chars + begin, size_t(size));
    int out = end;
    int partStart = 0;
    for (;;) {
        const int sep = NextSeparator(copy, partStart, size);
        const int partEnd = sep < 0 ? size : sep;
        const int partLength = partEnd - partStart;
        out -= partLength;
        std::char_traits<char16_t>::copy(chars + out, copy + partStart, size_t(partLength));
        if (sep < 0)
            break;
        out -= kSeparatorLength;
        std::char_traits<char16_t>::copy(chars + out, kSeparator, kSeparatorLength);
        partStart = sep + kSeparatorLength;
    }
}

void CSearchModelHelper::ReverseAdmin(pz::StringW& text)
{
    const int length = int(text.GetLength());
    int open = NextBracket(text.GetPtr(), length, 0);
    while (open >= 0) {
        const int close = NextBracket(text.GetPtr(), length, open + 1);
        if (close < 0)
            return;
        const char16_t* chars = text.GetPtr();
        for (int i = open + 1; i < close; ++i) {
            if (pz::iswCJK(chars[i])) {
                ReverseAdmin(text, open + 1, close);
                break;
            }
        }
        open = NextBracket(text.GetPtr(), length, close + 1);
    }
}

TFixedSizeIso<3> CSearchModelHelper::GetIso3(pz::StringW name)
{
    const int close = name.Find(u']');
    if (close <= 2)
        return TFixedSizeIso<3>("ZZZ");
    // UTF-8: anything but three ASCII letters is not three bytes long.
    const pz::StringA letters(name.GetPtr() + close - 3, 3u);
    TFixedSizeIso<3> code;
    code.SetIsoFromString(letters.GetPtr(), int32(letters.GetLength()));
    return code;
}

void CSearchModelHelper::SetLocationType(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark,
                                         uint32 fields)
{
    (void)fields;
    if (!landmark || !item.m_pLocation)
        return;
    const TLocationData& record = *item.m_pLocation;
    const uint16 category = record.m_objectType;
    landmark->m_nLandmarkId = int(uint32(category));
    int store = 2;
    int kind = 8;
    switch (record.m_kind) {
    case 11:
    case 12:
        store = 3, kind = 3;
        break;
    case 0: case 1: case 2: case 3: case 4: case 5: case 6:
        store = 4, kind = 1;
        break;
    case 18:
        // Administrative areas: the country, state and county levels have kinds of their own.
        if (category >= 11 && category <= 13)
            store = 6, kind = 5 + (category - 11);
        else
            store = 4, kind = 1;
        break;
    case 7:
        kind = 1;
        break;
    case 8:
        kind = 2;
        break;
    case 100:
        kind = 6;
        break;
    case 101:
        kind = 5;
        break;
    case 102:
    case 103:
    case 255:
        kind = 0;
        break;
    default:
        break;
    }
    landmark->m_nLandmarkStoreId = StoreId(store);
    landmark->m_nLocationType = kind;
}

void CSearchModelHelper::FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark,
                                             uint32 fields)
{
    if (!landmark || !item.m_pLocation)
        return;
    const TLocationData& record = *item.m_pLocation;
    landmark->SetName(qorImpl::CString(record.m_Name));
    if (fields & kFillPosition)
        landmark->SetCoordinates(qorImpl::CCoordinates(record.m_Pos, 0.0));
    if (fields & kFillResultClass) {
        // The result class is the first key of the datasets' merge; the variables place a guided
        // result in the address hierarchy.
        landmark->SetResultTag(uint8(record.m_importance));
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_MA", record.m_mapDataId);
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_MC", record.m_mapCode);
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_ML", record.m_subcategory & 0xFFu);
    }
}

void setExtraField(qor::ILandmark* landmark, const qorImpl::CString& key, const qorImpl::CString& value, bool append)
{
    if (!landmark)
        return;
    qorImpl::CString line(key);
    line.AppendString(value.GetData(), value.GetLength());
    qor::IList<qor::IString>& lines = landmark->GetExtraInfo();
    if (!append) {
        const int keyLength = key.GetLength();
        for (int i = 0; i < lines.GetCount(); ++i) {
            const qor::IString* entry = lines.GetItem(i);
            if (!entry || entry->GetLength() == 0 || entry->GetLength() < keyLength ||
                std::char_traits<char16_t>::compare(entry->GetData(), key.GetData(), size_t(keyLength)) != 0)
                continue;
            if (qor::IString* target = lines.GetItemAccess(i))
                target->Assign(line);
            return;
        }
    }
    lines.AppendItem(line);
}
