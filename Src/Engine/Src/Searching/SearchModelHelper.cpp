/*
 * Turns a found location record into a landmark: result class, position, icon, type, address, name
 * and contour data, each chosen by a bit of the fill mask. FillLandmarkFromPOI drives the work in
 * a fixed order, because later steps read what earlier ones left in the landmark, such as the
 * location type and the description. Record names carry bracketed administrative parts, which
 * ReverseAdmin reorders for CJK text and GetIso3 searches for a country code. Values without a
 * landmark field of their own are kept as "key = value" lines written by setExtraField. m_scratch
 * carries state from one call to the next for the two records of a crossing.
 */
#include <Engine/Searching/SearchModelHelper.h>

#include <API/Landmark.h>
#include <API/LocalizationManager.h>
#include <API/LandmarkStoreManager.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Platform/Strings/Script.h>

#include <DBTools/CountryData.h>
#include <DBTools/ProtoStrings.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/ContactInfoImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/Base64Forms.h>
#include <Search/LocationTokenizer.h>
#include <Sphere/MapSchemeResource.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr char16_t kSeparator[] = u"; ";
// Counts the two visible characters only, without the terminating zero of kSeparator.
constexpr int kSeparatorLength = 2;

bool IsBracket(char16_t c) { return c == u'[' || c == u']'; }

// Returns -1 when from is at or past length, so callers may pass the position after a bracket that
// closes the text.
int NextBracket(const char16_t* text, int length, int from)
{
    for (int i = from; i < length; ++i)
        if (IsBracket(text[i]))
            return i;
    return -1;
}

// Reads two characters, so the caller must keep at + 1 inside the text; the loop bound in
// NextSeparator does that.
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

// Reverses the "; " separated parts of [begin, end) in place. The length never changes, so
// positions the caller holds outside the range stay valid. For "A; B; C" the end starts at 7: A
// goes to 6, a separator to 4, B to 3, a separator to 1 and C to 0, giving "C; B; A". An invalid
// range, or one without a separator, leaves the text as it is.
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
        // Without memory for the copy the text keeps its original order; nothing has been written
        // yet.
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
        // The last part has no separator after it, so the loop ends here with out back at begin.
        if (sep < 0)
            break;
        out -= kSeparatorLength;
        std::char_traits<char16_t>::copy(chars + out, kSeparator, kSeparatorLength);
        partStart = sep + kSeparatorLength;
    }
}

// Takes brackets in pairs, whichever way they face, and reverses the parts between them only if at
// least one character there is CJK. Text outside the pairs is not touched, and a bracket without a
// partner ends the scan.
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
                // One reversal per pair: going on would meet the next CJK character and turn the
                // order back again.
                break;
            }
        }
        open = NextBracket(text.GetPtr(), length, close + 1);
    }
}

// Reads the three characters before the first closing bracket: in "Berlin[DEU]" it stands at 10,
// so the code is taken from 7 to 9. With fewer than three characters before it the result is
// "ZZZ".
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

// Maps the record's kind to a landmark store and a location type, and stores the object type as
// the landmark id. Kinds without a case keep store 2 and type 8. It depends on the record alone,
// so calling it twice for one landmark gives the same values.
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

namespace {

constexpr double kPoiUnitsPerDegree = 3200000.0;

// Adds a line without looking for an existing one, so filling the same landmark twice with the
// same bits leaves two lines. The SetPoiEntry overloads replace the line instead.
void AppendPoiEntry(qorImpl::CLandmark* landmark, const char* key, const char* value)
{
    const qorImpl::CString keyText(key, int(std::strlen(key)));
    setExtraField(landmark, keyText, qorImpl::CString(value, int(std::strlen(value))), true);
}

void SetPoiEntry(qorImpl::CLandmark* landmark, const char* key, const qorImpl::CString& value)
{
    setExtraField(landmark, qorImpl::CString(key, int(std::strlen(key))), value, false);
}

void SetPoiEntry(qorImpl::CLandmark* landmark, const char* key, const char* value)
{
    SetPoiEntry(landmark, key, qorImpl::CString(value, int(std::strlen(value))));
}

void SetPoiNumberEntry(qorImpl::CLandmark* landmark, const char* key, unsigned value)
{
    char text[16];
    // Sixteen bytes are enough: the largest 32-bit value has ten digits plus the terminator.
    std::snprintf(text, sizeof text, "%u", value);
    SetPoiEntry(landmark, key, text);
}

// Left, bottom, right, top in degrees; the decimal point is "." whatever the C locale says, as
// readers of the entry parse it that way.
std::string PoiBoxText(const pz::Envelope<int>& box)
{
    char text[128];
    // Map units are divided down to degrees, so 160000 is written as 0.05000. An int gives at most
    // ten characters here, as in -671.08864, so four of them with their spaces fit well within the
    // buffer.
    std::snprintf(text, sizeof text, "%.5f %.5f %.5f %.5f", box.left / kPoiUnitsPerDegree,
                  box.bottom / kPoiUnitsPerDegree, box.right / kPoiUnitsPerDegree, box.top / kPoiUnitsPerDegree);
    const char point = *std::localeconv()->decimal_point;
    std::string result(text);
    if (point != '.')
        for (char& c : result)
            if (c == point)
                c = '.';
    return result;
}

bool SamePoiBox(const pz::Envelope<int>& a, const pz::Envelope<int>& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right &&
           a.bottom == b.bottom;
}

// Without the country resource the result is a default object, so callers test IsValid before they
// use it.
CCountryData PoiCountryOf(const pz::StringW& name)
{
    const pz::shared_ptr<CCountryDataResource> resource = qorImpl::SDK::GetCountryDataResource();
    if (!resource)
        return CCountryData();
    return resource->GetCountryDataByIso3Code(CSearchModelHelper::GetIso3(name));
}


} // namespace

// Fills only the parts whose bits are set in fields. A crossing comes as two records, kind 102 and
// then kind 103, which must be filled in that order on the same helper with the address bit set,
// as the second builds on what the first left in m_scratch.
void CSearchModelHelper::FillLandmarkFromPOI(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark,
                                             uint32 fields)
{
    if (!landmark) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Failed to fill landmark data!", "SDK", "FillLandmarkFromPOI");
        return;
    }
    if (!item.m_pLocation)
        return;
    const TLocationData& record = *item.m_pLocation;
    const uint8 subcategory = uint8(record.m_subcategory & 0xFFu);

    if (fields & kFillResultClass) {
        // The result class is the first key of the datasets' merge; the variables place a guided
        // result in the address hierarchy.
        landmark->SetResultTag(uint8(record.m_importance));
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_MA", record.m_mapDataId);
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_MC", record.m_mapCode);
        landmark->SetCustomHexVar(u"XQ_ESD", u"XQ_ML", subcategory);
        uint8 levels = 0x00;
        // Only the low four bits choose the levels: a subcategory of 0x14 is handled as 4, which
        // gives 0x20 or 0x30 for kind 255 and 0 for other kinds.
        switch (subcategory & 0x0Fu) {
        case 0:
            levels = record.m_objectType == 0 ? 0x44 : 0x02;
            break;
        case 1:
            levels = 0x44;
            break;
        case 2:
        case 3:
            levels = 0x08;
            break;
        case 4:
            if (record.m_kind == 255)
                levels = record.m_objectType == 0 ? 0x20 : 0x30;
            break;
        default:
            break;
        }
        landmark->m_NextAddressDetailLevels = levels;
    }

    if (fields & kFillPosition) {
        qorImpl::CCoordinates position(record.m_Pos, 0.0);
        // A country record takes the reference point from the country data; its own position stays
        // when the country is not found.
        if (record.m_kind == 18 && record.m_objectType == 11) {
            const CCountryData country = PoiCountryOf(record.m_Name);
            if (country.IsValid()) {
                const pz::vec2d reference = country.GetReferencePoint();
                // The y value goes first and x second, the same order as for the entrance below.
                position = qorImpl::CCoordinates(reference.y, reference.x, 0.0);
            }
        }
        landmark->SetCoordinates(position);
        const bool hasOffset = record.m_entranceOffset[0] != 0 || record.m_entranceOffset[1] != 0;
        if (hasOffset && (record.m_kind == 11 || record.m_kind == 12 || subcategory == 5 || subcategory == 255)) {
            // In doubles: the sum of two map positions need not fit in an int.
            const qorImpl::CCoordinates entrance(
                (double(record.m_Pos.y) + double(record.m_entranceOffset[1])) / kPoiUnitsPerDegree,
                (double(record.m_Pos.x) + double(record.m_entranceOffset[0])) / kPoiUnitsPerDegree, 0.0);
            if (qor::IEntranceLocations* entrances = landmark->GetEntrancesAccess())
                entrances->AddEntranceLocation(qor::EEntranceLocationType(1), entrance);
        }
        // A negative distance and the largest int both mean that no distance line is written; 0 is
        // a real distance and is written.
        if (record.m_distance >= 0 && record.m_distance != 2147483647) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", int(record.m_distance));
            AppendPoiEntry(landmark, "xq_search_result_dist = ", text);
        }
        if (record.m_streetSide != 0)
            AppendPoiEntry(landmark, "xq_search_result_side = ", record.m_streetSide == 1 ? "Left side" : "Right side");
    }

    if (fields & kFillIcon)
        FillIcon(record, landmark);

    if (fields & kFillLocationType)
        SetLocationType(item, landmark, fields);

    // The provider id and the contour lines at the end are therefore set only when the address or
    // the name was asked for.
    if (!(fields & (kFillAddress | kFillName)))
        return;
    pz::StringW text(record.m_Name);

    if (fields & kFillAddress) {
        ReverseAdmin(text);
        pz::StringW description(landmark->GetDescription().GetData(), uint32(landmark->GetDescription().GetLength()));
        proxy::CAddress address(landmark->GetAddress());
        proxy::CContact contact(landmark->GetContactInfo());
        CProtoStrings* strings = dynamic_cast<CProtoStrings*>(qorImpl::SDK::GetLocalization());
        // Tokenize is given the location type, so SetLocationType has to run before this step when
        // both bits are set. The description is passed as a separate string and has to be written
        // back afterwards.
        LocationTokenizer::Tokenize(text, description, address, contact, landmark->m_nLocationType, strings, false);
        landmark->SetDescription(qorImpl::CString(description));
        if (record.m_kind == 102) {
            // The first street of a crossing is kept whole for the next record, and only then does
            // this landmark lose its coordinates.
            m_scratch.Assign(*landmark);
            landmark->ResetCoordinates();
        } else if (record.m_kind == 103) {
            // Street and point are copied out first because Assign replaces the landmark's content
            // with the first record's. The result is the first street's landmark with this street
            // as its crossing, placed at this record's point.
            const qorImpl::CString street(landmark->GetAddress().GetFieldName(qor::AF_StreetName));
            const qorImpl::CCoordinates point(landmark->GetCoordinates());
            landmark->Assign(m_scratch);
            landmark->GetAddress().SetFieldName(street, qor::AF_Crossing1);
            landmark->SetCoordinates(point);
        }
    }

    if (fields & kFillName) {
        const int open = text.Find(u'[');
        // No usable bracket means the name comes from the description: computed here if the
        // address step was skipped, otherwise taken from what that step stored.
        if (open <= 0) {
            if (!(fields & kFillAddress)) {
                // The computed text is the name: the landmark's own description is still empty here.
                SetLocationType(item, landmark, fields);
                qorImpl::CString computed(text);
                SetDescriptionAsNameIfAvailable(computed, landmark->m_nLocationType);
                text = pz::StringW(computed.GetData(), uint32(computed.GetLength()));
            } else {
                text = pz::StringW(landmark->GetDescription().GetData(), uint32(landmark->GetDescription().GetLength()));
            }
        } else if (record.m_kind == 101 || record.m_kind == 100) {
            // For countries and states ExtractName separates the code from the name. A country
            // stores only the code in the address, a state stores both, and text goes on as the
            // landmark's name.
            pz::StringW code;
            LocationTokenizer().ExtractName(text, code, record.m_kind);
            if (record.m_kind == 101) {
                landmark->GetAddress().SetFieldName(qorImpl::CString(code), qor::AF_CountryCode);
            } else {
                landmark->GetAddress().SetFieldName(qorImpl::CString(text), qor::AF_State);
                landmark->GetAddress().SetFieldName(qorImpl::CString(code), qor::AF_StateCode);
            }
        } else {
            // The name is what stands before the bracket: "Berlin[DEU]" gives "Berlin". With the
            // bracket at position 1 the text after the last carriage return is used instead, or an
            // empty name if there is none.
            if (open >= 2) {
                text = text.Left(uint32(open));
            } else {
                int lastCr = -1;
                for (int i = 0; i < int(text.GetLength()); ++i)
                    if (text.GetPtr()[i] == u'\r')
                        lastCr = i;
                text = lastCr < 0 ? pz::StringW() : text.Mid(uint32(lastCr + 1));
            }
            text.Trimmed();
        }
        landmark->SetName(qorImpl::CString(text));
        if (!record.m_encyclopaediaText.IsEmpty())
            SetPoiEntry(landmark, "xq_wiki_info = ", qorImpl::CString(record.m_encyclopaediaText));
        if (!record.m_nativeName.IsEmpty())
            SetPoiEntry(landmark, "xq_wiki_native_name = ", qorImpl::CString(record.m_nativeName));
        if (!record.m_englishName.IsEmpty())
            SetPoiEntry(landmark, "xq_wiki_eng_name = ", qorImpl::CString(record.m_englishName));
    }

    landmark->SetProviderId(int(uint32(record.m_providerId)));
    FillContours(item, landmark);
}

// Sets the landmark id and the icon, and adds a result type line for the kinds that have a name.
// City and POI icons come from the map scheme; without a scheme the icon is left alone but the
// type line is still written.
void CSearchModelHelper::FillIcon(const TLocationData& record, qorImpl::CLandmark* landmark) const
{
    const char* type = nullptr;
    if (record.m_kind == 255) {
        // Link records get neither id, icon nor type line until the helper is initialized.
        if (!m_bInitialized)
            return;
        landmark->m_nLandmarkId = int(uint32(record.m_objectType));
        const unsigned uid = record.m_objectType == 1 ? 6102u : record.m_objectType == 2 ? 6008u : 6103u;
        landmark->SetIcon(icon::IconImpl(uid));
        AppendPoiEntry(landmark, "xq_search_result_type = ", "Link");
        return;
    }
    landmark->m_nLandmarkId = int(uint32(record.m_objectType));
    // The scheme is fetched only for the kinds that draw their icon from it; the others get an
    // empty pointer and do not read it.
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> schemes =
        (record.m_kind <= 7 || record.m_kind == 11 || record.m_kind == 12) ? qorImpl::SDK::GetMapScheme()
                                                                           : pz::shared_ptr<mapcustomization::CMapSchemeResource>();
    switch (record.m_kind) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
        if (schemes)
            landmark->SetIcon(icon::CProtofileIcon(schemes->GetDefScheme().GetCityLabelInfo(record.m_kind).GetIcon(), 2,
                                                   record.m_kind, 0));
        type = "City";
        break;
    case 11:
    case 12:
        if (schemes) {
            const mapcustomization::CScheme& scheme = schemes->GetDefScheme();
            const mapcustomization::CChainInfo& chain = scheme.GetChainInfo(record.m_iconId);
            // The icon of a chain takes precedence; the one of the object type is used only when
            // the chain has none.
            if (chain.HasIcon())
                landmark->SetIcon(icon::CProtofileIcon(chain.GetIcon(), 4, record.m_iconId, 0));
            else
                landmark->SetIcon(icon::CProtofileIcon(scheme.GetPoiLabelInfo(record.m_objectType).GetIcon(), 1,
                                                       record.m_objectType, 0));
        }
        type = record.m_kind == 11 ? "Poi major" : "Poi";
        break;
    case 18:
    case 100:
    case 101: {
        const CCountryData country = PoiCountryOf(record.m_Name);
        // The flag needs a country found through the code in the record's name; otherwise a fixed
        // icon stands in.
        if (country.IsValid())
            landmark->SetIcon(icon::CProtofileIcon(country.GetFlag(), pz::StringA(country.GetIso3Code().GetText())));
        else
            landmark->SetIcon(icon::IconImpl(6029));
        type = record.m_kind == 18 ? "Admin" : record.m_kind == 100 ? "State" : "Country";
        break;
    }
    case 8:
        landmark->SetIcon(icon::IconImpl(6108));
        type = "Zip";
        break;
    case 102:
    case 103:
        landmark->SetIcon(icon::IconImpl(6008));
        type = "Crossing";
        break;
    default:
        landmark->SetIcon(icon::IconImpl(6008));
        break;
    }
    if (type)
        AppendPoiEntry(landmark, "xq_search_result_type = ", type);
}

// Writes the lines that describe a result's outlines. The ids are encoded before the first line is
// written, so a failure leaves no partial set behind. The caller has already checked that
// m_pLocation is set, which is relied on here.
void CSearchModelHelper::FillContours(const CSearchResults::ItemPOI& item, qorImpl::CLandmark* landmark)
{
    const uint32 count = item.GetNumberOfContours();
    pz::StringA encoded;
    if (count == 0 || !EncodeContourIds(item, encoded))
        return;
    SetPoiNumberEntry(landmark, "xq_map_version = ", item.GetMapVersion());
    SetPoiNumberEntry(landmark, "xq_obj_type = ", item.m_pLocation->m_kind);
    const pz::Envelope<int> box = item.GetBoundingBox();
    const pz::Envelope<int> aux = item.GetAuxBoundingBox();
    SetPoiEntry(landmark, "xq_display_box = ", PoiBoxText(box).c_str());
    // The second box is written only if it has width and height and differs from the first.
    if (aux.left != aux.right && aux.top != aux.bottom && !SamePoiBox(box, aux))
        SetPoiEntry(landmark, "xq_display_box_relevant = ", PoiBoxText(aux).c_str());
    SetPoiNumberEntry(landmark, "xq_n_contours = ", count);
    SetPoiEntry(landmark, "xq_contour_IDs = ", qorImpl::CString(encoded.GetPtr(), int(encoded.GetLength())));
}

// Packs each id into eight bytes, lowest byte first, and encodes the whole as Base64. Id 0x0102
// becomes 02 01 followed by six zero bytes. It returns false when memory runs out, an id cannot be
// read or the encoding fails.
bool CSearchModelHelper::EncodeContourIds(const CSearchResults::ItemPOI& item, pz::StringA& out)
{
    const uint32 count = item.GetNumberOfContours();
    const unsigned long size = 8ul * count;
    // A result has a handful of ids: they are packed on the stack, more on the heap, and the
    // stream over the packed bytes is what gets encoded.
    uint8 local[256];
    std::unique_ptr<uint8[]> heap;
    uint8* bytes = local;
    if (size > sizeof local) {
        heap.reset(new (std::nothrow) uint8[size]);
        if (!heap)
            return false;
        bytes = heap.get();
    }
    for (uint32 i = 0; i < count; ++i) {
        uint64 id = 0;
        if (!item.GetContour(i, id))
            return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        // Memory order already is the wanted byte order on little-endian machines; the other
        // branch builds the same bytes by shifting, so the text does not depend on the platform.
        std::memcpy(bytes + 8 * i, &id, 8);
#else
        for (int b = 0; b < 8; ++b)
            bytes[8 * i + uint32(b)] = uint8(id >> (8 * b));
#endif
    }
    const pz::BinMem ids(bytes, size, false);
    return ids.GetSize() == long(size) && pz::base64::Encode(out, ids);
}

// Replaces text with the description the tokenizer derives from it. Address and contact go into
// local objects that are dropped on return, so no landmark is changed. The reversal works on a
// copy, and text is overwritten even if the description comes out empty.
void CSearchModelHelper::SetDescriptionAsNameIfAvailable(qorImpl::CString& text, int type)
{
    pz::StringW work(text.GetData(), uint32(text.GetLength()));
    ReverseAdmin(work);
    pz::StringW description;
    qorImpl::CAddressInfo addressInfo;
    qorImpl::CContactInfo contactInfo;
    proxy::CAddress address(addressInfo);
    proxy::CContact contact(contactInfo);
    LocationTokenizer::Tokenize(work, description, address, contact, type, nullptr, false);
    text.Assign(description.GetPtr(), int(description.GetLength()));
}

// Writes key and value as one line of the landmark's extra info. With append the line is added at
// the end; otherwise the first line that starts with key is replaced, and one is added only if
// none does.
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
            // The length is checked first so that compare never reads past a shorter entry. The
            // keys used here end in " = ", which keeps "xq_display_box = " from matching the line
            // of "xq_display_box_relevant = ".
            if (!entry || entry->GetLength() == 0 || entry->GetLength() < keyLength ||
                std::char_traits<char16_t>::compare(entry->GetData(), key.GetData(), size_t(keyLength)) != 0)
                continue;
            if (qor::IString* target = lines.GetItemAccess(i))
                target->Assign(line);
            // Stops at the first match, so later lines with the same key stay as they are.
            return;
        }
    }
    lines.AppendItem(line);
}
