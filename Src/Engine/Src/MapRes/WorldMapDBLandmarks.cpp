// Landmarks from map objects: places, points of interest, address points and the countries and
// states the search finds, offline or through the online search.
#include <Engine/MapRes/WorldMapDB.h>

#include <DBReader/DrawNode.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapRes/LandmarkContour.h>
#include <Engine/MapRes/LandmarkDetails.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Icon/IconImpl.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Search/LocationEngine.h>
#include <Sphere/MapSchemeResource.h>

namespace worldmapdb_landmarks {

// The reads, the tools and the location engine in this namespace's users all go through this one
// access slot.
constexpr DBReader::TDBAccessSlot kSlot = DBReader::eDBAccessShared;
// The provider id of landmarks made from map nodes.
constexpr int kMapNodesProvider = 3;
// Types below this are places; the others points of interest.
constexpr uint16 kFirstPoiType = 8;
// The icon of an address point in the icon database.
constexpr unsigned kAddressPointIcon = 6067;
// Shared by all address points, so it marks the kind of landmark and cannot tell two address
// points apart.
constexpr int kAddressPointId = 0x7FFFFFFF;
// The string ids of the translated texts.
constexpr uint32 kPhoneLabel = 0xEC74F542;
constexpr uint32 kEmailLabel = 0xEBDC0370;
constexpr uint32 kUrlLabel = 0x730F6243;
constexpr uint32 kNearFormat = 0x0144B097;
constexpr uint32 kCitiesText = 0x9C337313;
constexpr uint32 kDistrictText = 0xD1B5A73A;
// The language choices of ReadString: the map language, and entries 0 and 1 of the map's list.
constexpr uint32 kMapLanguage = 0, kNativeLanguage = 2, kEnglishLanguage = 3;
// The country and state lookup of the offline search.
constexpr uint32 kCountryAndStateSearch = 9;

// The arena of one detailed-node load.
class TArena : public DBReader::IAllocator {
public:
    // There is no call to release a single block; what is allocated here belongs to the arena as a
    // whole, so nothing loaded through it may be used after the TArena object is gone.
    void* Alloc(uint32 byteCount) override { return m_Arena.Malloc(byteCount); }

private:
    pz::BlockAllocMgr::PAllocator m_Arena{true};
};

// Gives an empty string when the language utilities or the text are absent, so callers can test
// IsEmpty and need no null check.
pz::StringW Translated(DBReader::CDBReader& reader, uint32 id)
{
    const DBReader::ILanguageUtils* utils = reader.GetLanguageUtils();
    const char16_t* text = utils ? utils->GetString(id) : nullptr;
    return pz::StringW(text ? text : u"");
}

// Copies the text into a string of its own, and turns a null result into an empty one. The offset
// is only meaningful together with the tile it came from, so both are passed on.
pz::StringW ReadName(DBReader::CDBReader& reader, uint32 offset, uint32 tileId, const DBReader::TReaderCustomization& custom,
                     uint32 language)
{
    const char16_t* text = reader.ReadString(offset, tileId, false, custom, language, DBReader::eMapDataStrings);
    return pz::StringW(text ? text : u"");
}

// Number of string offsets that may be read from the node: at most 3, and 0 without a packed block
// whatever the offset count says. A count of 5 gives 3. Callers check it before GetOffset, so
// index 2 is the highest they use.
uint32 NameCount(const DBReader::TDrawNode& node)
{
    const uint32 n = node.GetOffsetCount();
    return node.m_pPacked ? (n > 3 ? 3 : n) : 0;
}

// The administrative reference of the packed block; false when the node has none.
bool AdminRef(const DBReader::TDrawNode& node, uint32& adminRef)
{
    const uint8* p = node.m_pPacked;
    if (!p)
        return false;
    // Flag bit 0 selects a two-byte reference, lowest byte first: bytes 0x34, 0x12 give 0x1234.
    // This short form has no marker for "none" and always succeeds.
    if (node.m_uiPackFlags & 1) {
        adminRef = uint32(p[0]) | uint32(p[1]) << 8;
        return true;
    }
    // The four-byte form uses its top bit as the marker for "none": a last byte of 0x80 or more
    // makes the value negative as int32. adminRef has been written by then, so callers must go by
    // the return value.
    adminRef = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
    return int32(adminRef) >= 0;
}

// Stores one text entry made of key and value joined as they are; the " = " between them has to be
// part of the key.
void AppendExtra(qorImpl::CLandmark& landmark, const char* key, const pz::StringW& value)
{
    pz::StringW entry(key);
    entry += value.GetString();
    landmark.GetExtraInfo().AppendItem(qorImpl::CString(entry));
}

// The details tokens into the address and the contact information.
void ApplyDetails(DBReader::CDBReader& reader, const pz::StringW& details, qorImpl::CAddressInfo& address,
                  qorImpl::CContactInfo& contact)
{
    // The labels are in the current translation, since the parser is given them along with the
    // details text. A text that is not found is passed as an empty label.
    mapres::TDetailsLabels labels;
    labels.phone = Translated(reader, kPhoneLabel);
    labels.email = Translated(reader, kEmailLabel);
    labels.url = Translated(reader, kUrlLabel);
    labels.nearFormat = Translated(reader, kNearFormat);
    mapres::TLandmarkDetails parsed;
    mapres::ParseLandmarkDetails(details.GetString(), details.GetLength(), labels, parsed);
    // Only fields the parser found are written, so whatever the address already holds, such as the
    // administrative names, is not blanked by a missing token.
    if (parsed.hasPostalCode)
        address.SetFieldNameFromPWString(parsed.postalCode, qor::AF_PostalCode);
    if (parsed.hasStreetNumber)
        address.SetFieldNameFromPWString(parsed.streetNumber, qor::AF_StreetNumber);
    if (parsed.hasStreetName)
        address.SetFieldNameFromPWString(parsed.streetName, qor::AF_StreetName);
    for (const mapres::TLandmarkDetails::TContact& field : parsed.contacts)
        contact.AddField(qor::EContactInfoFieldType(field.type), field.value.GetPtr(), field.name.GetPtr());
}

// The category name, with the subcategory's after a space when it has one.
pz::StringW CategoryText(DBReader::CDBReader& reader, const DBReader::TDrawNode& node)
{
    pz::StringW text;
    const DBReader::ILanguageUtils* utils = reader.GetLanguageUtils();
    // The modifier is used as an index into the category list, so a value at or beyond the count
    // gives an empty text instead of a lookup.
    if (!utils || node.m_uiModifier >= utils->GetMapPoiCategoriesCount())
        return text;
    utils->AppendMapPoiCategoryName(text, node.m_uiModifier);
    // Subcategory 0 means none. With category "Food" and subcategory "Pizza" the result is "Food
    // Pizza"; with attribute 0, or one out of range, it stays "Food".
    if (node.m_uiAttribute != 0 && node.m_uiAttribute < utils->GetMapPoiSubcategoriesCount(node.m_uiModifier)) {
        text += u" ";
        utils->AppendMapPoiSubcategoryName(text, node.m_uiModifier, node.m_uiAttribute);
    }
    return text;
}

void SetIconOf(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark)
{
    const icon::CProtofileIcon icon = CWorldMapDB::GetPoiAndCityIcon(node);
    // A uid of -1 counts as no icon, and the landmark then keeps the icon it had.
    if (icon.GetUid() != -1)
        landmark.SetIcon(icon);
}

} // namespace worldmapdb_landmarks

using namespace worldmapdb_landmarks;

// Fills the landmark from the strings the node refers to. The only failures, a node without names
// and an absent reader, come before the first write, so on false the landmark is unchanged. Later
// gaps, such as a missing contour, wiki text or administrative reference, just leave that part
// out.
bool CWorldMapDB::GetLandmarkFromNode(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark)
{
    const uint32 names = NameCount(node);
    if (names == 0)
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    const DBReader::TReaderCustomization custom = reader->GetCustomRead(kSlot);
    const uint32 tileId = node.m_uiTileID;
    const uint32 first = node.GetOffset(0);
    // The same offset is read three times with different language choices: the first result
    // becomes the name, the other two go into the extra information further down.
    const pz::StringW name = ReadName(*reader, first, tileId, custom, kMapLanguage);
    const pz::StringW native = ReadName(*reader, first, tileId, custom, kNativeLanguage);
    const pz::StringW english = ReadName(*reader, first, tileId, custom, kEnglishLanguage);
    pz::StringW details;
    if (names != 1) {
        const pz::StringW second = ReadName(*reader, node.GetOffset(1), tileId, custom, kMapLanguage);
        // A second string that starts with '[' is not taken as details. An empty string passes the
        // test, as its first character is the terminator, and leaves details empty.
        if (second.GetString()[0] != u'[')
            details = second;
    }
    // The third string is joined after a carriage return, even if the second was left out: "[x"
    // and "abc" give "\rabc", so the parser still sees the text as a later part.
    if (names == 3) {
        details += u"\r";
        details += ReadName(*reader, node.GetOffset(2), tileId, custom, kMapLanguage).GetString();
    }
    landmark.SetName(qorImpl::CString(name));

    uint32 contourOffset = 0, contourTile = 0;
    node.GetContourInfo(contourOffset, contourTile);
    // 0xFFFFFFFF stands for "no contour", and the same value for "no wiki text" below. The contour
    // brings its own tile id, which is used for reading in place of the node's.
    if (contourOffset != 0xFFFFFFFF) {
        pz::vector<pz::StringW> contour;
        if (mapres::AppendContourExtras(*reader, contourTile, contourOffset, custom, contour))
            for (const pz::StringW& entry : contour)
                landmark.GetExtraInfo().AppendItem(qorImpl::CString(entry));
    }
    const uint32 wiki = node.GetWikiOffset();
    if (wiki != 0xFFFFFFFF) {
        const pz::StringW info = ReadName(*reader, wiki, tileId, custom, kMapLanguage);
        if (!info.IsEmpty())
            AppendExtra(landmark, "xq_wiki_info = ", info);
    }
    landmark.SetProviderId(kMapNodesProvider);
    if (!native.IsEmpty())
        AppendExtra(landmark, "xq_wiki_native_name = ", native);
    if (!english.IsEmpty())
        AppendExtra(landmark, "xq_wiki_eng_name = ", english);

    qorImpl::CAddressInfo address;
    uint32 adminRef = 0;
    if (AdminRef(node, adminRef)) {
        GetAdminPart(reader.get(), address, adminRef, tileId, false);
        landmark.SetAddress(address);
    }
    qorImpl::CContactInfo contact;
    // Works on the same address object that GetAdminPart has filled, so the address set afterwards
    // holds the administrative names together with postal code, street and number.
    ApplyDetails(*reader, details, address, contact);
    landmark.SetAddress(address);
    landmark.SetContactInfo(contact);
    // The id is the node's modifier, for points of interest the category, so two points of one
    // category get the same id. Use the coordinates or name to tell them apart.
    landmark.m_nLandmarkId = node.m_uiModifier;

    SetIconOf(node, landmark);
    // Type 7 is still a place, type 8 the first point of interest. The choice decides the store
    // and the source of the description: two fixed texts joined by a slash for places, the
    // category text for the others.
    if (node.m_uiType < kFirstPoiType) {
        landmark.m_nLandmarkStoreId = qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapCities);
        pz::StringW description = Translated(*reader, kCitiesText);
        if (!description.IsEmpty())
            description += u"/";
        description += Translated(*reader, kDistrictText).GetString();
        landmark.SetDescription(qorImpl::CString(description));
    } else {
        landmark.m_nLandmarkStoreId = qorImpl::CLandmarkStoreMgr::GetLandmarkStoreId(qor::LST_MapPois);
        const pz::StringW category = CategoryText(*reader, node);
        if (!category.IsEmpty()) {
            landmark.SetDescription(qorImpl::CString(category));
            // An unnamed point of interest shows its category as its name; an existing name is
            // kept.
            if (landmark.GetName().IsEmpty())
                landmark.SetName(qorImpl::CString(category));
        }
    }
    landmark.SetCoordinates(qorImpl::CCoordinates(node.m_Pos, 0.0));
    return true;
}

// Picks the icon from the default map scheme. Each lookup is checked with HasIcon first, and a
// default-constructed icon is returned when the scheme has none, so callers must be ready for an
// empty result, as SetIconOf is.
icon::CProtofileIcon CWorldMapDB::GetPoiAndCityIcon(const DBReader::TDrawNode& node)
{
    const pz::shared_ptr<mapcustomization::CMapSchemeResource> resource = qorImpl::SDK::GetMapScheme();
    if (!resource)
        return icon::CProtofileIcon();
    const mapcustomization::CScheme& scheme = resource->GetDefScheme();
    if (node.m_uiType < kFirstPoiType) {
        const mapcustomization::CLabelInfo& city = scheme.GetCityLabelInfo(node.m_uiType);
        return city.HasIcon() ? icon::CProtofileIcon(city.GetIcon(), 2, node.m_uiType, 0) : icon::CProtofileIcon();
    }
    // The chain is asked before the category, so a branded point shows the icon of its chain, and
    // the category icon is used only when the chain has none.
    const mapcustomization::CChainInfo& chain = scheme.GetChainInfo(node.m_uiChainID);
    if (chain.HasIcon())
        return icon::CProtofileIcon(chain.GetIcon(), 4, node.m_uiChainID, 0);
    const mapcustomization::CLabelInfo& poi = scheme.GetPoiLabelInfo(node.m_uiModifier);
    return poi.HasIcon() ? icon::CProtofileIcon(poi.GetIcon(), 1, node.m_uiModifier, 0) : icon::CProtofileIcon();
}

// For nodes that may lack their details: a detailed node goes straight to GetLandmarkFromNode,
// another is first replaced by its detailed counterpart from the local map.
// RequestLandmarkFromDetailedNode is the online way for the nodes this one cannot serve.
bool CWorldMapDB::GetLandmarkFromDetailedNode(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark)
{
    if (node.m_bDetailed)
        return GetLandmarkFromNode(node, landmark);
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    // Declared before the detailed node, so it is destroyed after it. The node's data may lie in
    // this arena, which therefore has to last until GetLandmarkFromNode has returned.
    TArena arena;
    DBReader::TReaderCustomization custom = reader->GetCustomRead(kSlot);
    custom.allocator = &arena;
    DBReader::TDrawNode detailed;
    bool notLocal = false;
    // Data that is not local counts as a failure here even if the load itself succeeded; the
    // landmark is not touched in that case.
    if (!reader->LoadDetailedNodeFromUpperNode(node, detailed, custom, notLocal) || notLocal)
        return false;
    return GetLandmarkFromNode(detailed, landmark);
}

// Reads the strings of an address point differently from a map node: house number, street and
// postal code in that order. Past the capability check it always succeeds; a node without names
// gives an empty name but still has its coordinates, icon and ids.
bool CWorldMapDB::GetLandmarkFromAddrPoint(const DBReader::TDrawNode& node, qorImpl::CLandmark& landmark)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader || !reader->MapBaseValues() ||
        !reader->MapBaseValues()->CheckExtendedMapCapability(DBReader::EMC_SearchDevelopments))
        return false;
    landmark.SetIcon(icon::IconImpl(kAddressPointIcon));
    landmark.SetCoordinates(qorImpl::CCoordinates(node.m_Pos, 0.0));

    const DBReader::TReaderCustomization custom = reader->GetCustomRead(kSlot);
    const uint32 names = NameCount(node);
    qorImpl::CAddressInfo address;
    pz::StringW name;
    if (names > 0) {
        // Bit 0 tells a string offset (set) from a number stored in place.
        const uint32 v = node.GetOffset(0);
        // In both cases the value is shifted down by one bit: 84 is even and gives the house
        // number "42", while 85 is odd and reads the string at offset 42.
        pz::StringW house;
        if (v & 1)
            house = ReadName(*reader, v >> 1, node.m_uiTileID, custom, kMapLanguage);
        else
            house.Format_(u"%u", v >> 1);
        address.SetFieldNameFromPWString(house, qor::AF_StreetNumber);
        name = u"<";
        name += house.GetString();
        name += u">";
    }
    if (names > 1) {
        const pz::StringW street = ReadName(*reader, node.GetOffset(1), node.m_uiTileID, custom, kMapLanguage);
        address.SetFieldNameFromPWString(street, qor::AF_StreetName);
        name += u" ";
        name += street.GetString();
    }
    if (names > 2) {
        const pz::StringW third = ReadName(*reader, node.GetOffset(2), node.m_uiTileID, custom, kMapLanguage);
        const char16_t* s = third.GetString();
        // The name shows the third string in one pair of parentheses, adding them only if it does
        // not start with one. With house 42, street "Main Street" and "12345" the name is "<42>
        // Main Street (12345)".
        if (s[0] == u'(') {
            name += u" ";
            name += s;
        } else {
            name += u" (";
            name += s;
            name += u")";
        }
        // The address field gets the postal code without parentheses at either end: "(12345)"
        // becomes "12345". The begin < end tests keep a string made only of parentheses, or an
        // empty one, within bounds and give an empty field.
        uint32 begin = 0, end = third.GetLength();
        while (begin < end && (s[begin] == u'(' || s[begin] == u')'))
            ++begin;
        while (end > begin && (s[end - 1] == u'(' || s[end - 1] == u')'))
            --end;
        address.SetFieldNameFromPWString(pz::StringW(s + begin, end - begin), qor::AF_PostalCode);
    }
    landmark.SetName(qorImpl::CString(name));
    uint32 adminRef = 0;
    // The administrative names join the house number, street and postal code in the same object,
    // so the address is handed to the landmark only after this step.
    if (AdminRef(node, adminRef))
        GetAdminPart(reader.get(), address, adminRef, node.m_uiTileID, false);
    landmark.SetAddress(address);
    landmark.m_nLandmarkStoreId = qorImpl::CLandmarkStoreMgr::kAddressStoreId;
    landmark.m_nLandmarkId = kAddressPointId;
    return true;
}

// Looks up one administrative reference once per level and writes each name found to its address
// field. Returns 1 only if all the lookups succeed. On 0 the address may be partly filled, as
// levels done before the failing one stay; the callers here accept that and ignore the result.
int CWorldMapDB::GetAdminPart(DBReader::CDBReader* reader, qorImpl::CAddressInfo& address, unsigned adminRef,
                              unsigned tileId, bool bAltMask)
{
    if (!reader)
        return 0;
    static const struct {
        // One bit of the lookup flags per address field. The order of the rows matters when a
        // lookup fails, because the rows after it are not tried: a failure at the county still
        // leaves country, country code and state.
        uint16 mask;
        qor::EAddressField field;
    } kLevels[] = {{0x01, qor::AF_Country}, {0x20, qor::AF_CountryCode}, {0x02, qor::AF_State},
                   {0x04, qor::AF_County},  {0x08, qor::AF_City},        {0x10, qor::AF_Settlement}};
    const DBReader::TReaderCustomization custom = reader->GetCustomRead(kSlot);
    for (const auto& level : kLevels) {
        pz::StringW name;
        uint16 countryId = 0;
        // The alternative mask is added to the level bit, not put in its place: for the county
        // 0x04 becomes 0x2004.
        uint16 flags = uint16(level.mask | (bAltMask ? 0x2000 : 0));
        if (!reader->LoadAdminArea(tileId, adminRef, name, countryId, flags, nullptr, nullptr, custom))
            return 0;
        // A name that is empty after trimming is no failure: the field is left as it was and the
        // next level follows.
        name.Trimmed();
        if (!name.IsEmpty())
            address.SetFieldNameFromPWString(name, level.field);
    }
    return 1;
}

// Runs an offline search for the name near the position and fills the landmark from the first hit.
// The landmark is written only when a hit exists, so on false it is unchanged.
bool CWorldMapDB::GetLandmarkFromCountryAndStateData(const pz::StringW& name, const pz::Vec2<int>& pos, const bool& flag,
                                                     qorImpl::CLandmark& landmark)
{
    if (name.IsEmpty())
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(kSlot, reader.get());
    if (!tools || !tools->GetReader())
        return false;
    TSearchInput request;
    request.m_type = kCountryAndStateSearch;
    request.m_text = name;
    request.m_refPosition = pos;
    // Sets only bit 0 and keeps the other detail levels at the defaults of the request.
    if (flag)
        request.m_detailLevels |= 1;
    CLocationEngine* engine = CLocationEngine::Create();
    if (!engine)
        return false;
    // The order of the conditions matters: the search needs a successful Init, and the results are
    // looked at only after a search that started and left no error.
    const bool found = engine->Init(reader.get(), kSlot) && engine->StartLocationsSearching(request, nullptr, false) &&
                       engine->GetError() == 0 && engine->GetSearchPoiResults()->GetCount() > 0;
    if (found) {
        CSearchModelHelper helper;
        helper.Initialize();
        // Has to happen before the engine is deleted, because the item is taken from the engine's
        // own result list.
        helper.FillLandmarkFromPOI(engine->GetSearchPoiResults()->GetItem(0), &landmark, 0xFF);
    }
    // Reached with and without a hit, as no return lies between Create and this line. Keep it that
    // way when adding checks, or the engine would leak.
    CLocationEngine::Delete(engine);
    return found;
}

// Asks the online service for the details of a node that is not detailed yet; a detailed one is
// refused, as GetLandmarkFromDetailedNode can serve it directly. The early returns do not call the
// observer, so a caller must check the result and not only wait for the callback.
bool CWorldMapDB::RequestLandmarkFromDetailedNode(const DBReader::TDrawNode& node, const unsigned long& tag,
                                                  pz::shared_ptr<qorImpl::CLandmark> landmark,
                                                  CSDKHttpEngine::TOperationObserver observer)
{
    if (node.m_bDetailed)
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader || !reader->MapBaseValues())
        return false;
    // The offset is sent plus one, which leaves 0 free for "no name": offset 0 is sent as 1, and a
    // node without names as 0.
    const uint32 nameRef = NameCount(node) == 0 ? 0 : node.GetOffset(0) + 1;
    const uint8 type = uint8(node.m_uiType & 0xFF);
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics =
        qorImpl::SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
    return CSDKHttpEngine::RequestNodeDetails(reader->MapBaseValues()->MAP_VERSION, node.m_Pos, type, node.m_uiModifier,
                                              node.m_uiAttribute, node.m_uiTileID, nameRef, qorImpl::SDK::GetUILanguage(),
                                              qorImpl::SDK::GetMapLanguage(), landmark, tag, statistics.get(), observer);
}

// The online counterpart of GetLandmarkFromCountryAndStateData with the same name, position and
// flag. It needs the local map only for its version, which goes into the request with the
// interface and map languages. An empty name or a missing map gives false without a call to the
// observer.
bool CWorldMapDB::RequestLandmarkFromCountryAndStateData(const pz::StringW& name, const pz::Vec2<int>& pos,
                                                         const bool& flag, const unsigned long& tag,
                                                         pz::shared_ptr<qorImpl::CLandmark> landmark,
                                                         CSDKHttpEngine::TOperationObserver observer)
{
    if (name.IsEmpty())
        return false;
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(kSlot, reader.get());
    if (!tools || !tools->GetReader() || !reader->MapBaseValues())
        return false;
    const pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> statistics =
        qorImpl::SDK::GetDataTransferStatistics(qor::EViewOnlineServiceType(0));
    return CSDKHttpEngine::RequestCountryAndStateDetails(reader->MapBaseValues()->MAP_VERSION, name, pos, flag,
                                                         qorImpl::SDK::GetUILanguage(), qorImpl::SDK::GetMapLanguage(),
                                                         landmark, tag, statistics.get(), observer);
}
