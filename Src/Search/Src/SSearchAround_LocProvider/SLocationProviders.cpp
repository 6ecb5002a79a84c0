/*
 * Supplies candidate locations to a search from three sources: map nodes, street links and an
 * external source. Each provider works in the same order: ReadLocations fills a list for one tile,
 * GetNextLocationPos steps through it with m_cursor up to m_end, and GetLocation builds the full
 * record of the candidate last returned. Positions are therefore cheap to test, and names are
 * composed only for candidates that are wanted. The lists are reused from tile to tile, so a
 * candidate is good until the next ReadLocations. Area names and composed texts are cached, since
 * neighbouring candidates tend to share them.
 */
#include <Search/SSearchAround_LocProvider.h>

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Strings/Script.h>
#include <Search/SSearchMaps.h>

namespace locprovider {
namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kRightToLeftMark = 0x200F;
// The route controller takes this value as no heading, and kNoLimit loses against the corridor
// there, so the corridor alone decides.
constexpr uint16 kNoHeading = 0xFFFF;
constexpr unsigned int kNoLimit = 0xFFFFFFFF;
constexpr uint32 kNoOffset = 0xFFFFFFFF;
// Every level of an area and its country in one text.
constexpr uint16 kAdminParts = 0xFF;

// " " + the area's name unless it is empty, then the right-to-left mark when the name holds
// right-to-left script: when the name so far or the area's name (adminR2L) does.
void AppendAdmin(pz::StringW& name, const pz::StringW& admin, bool adminR2L, bool spaceBefore)
{
    if (admin.IsEmpty())
        return;
    // Tested before the area is appended, so it covers the name so far; the area's own script
    // comes in as a flag and is not scanned again.
    const bool r2l = adminR2L || pz::wcs_is_R2L(name.GetString());
    if (spaceBefore)
        name += u" ";
    name += admin.GetString();
    if (r2l)
        name += kRightToLeftMark;
}

// 0 is left out on purpose: CutRoadCodes gives a leading 0 a meaning of its own.
bool IsDigit1To9(char16_t c)
{
    return c >= u'1' && c <= u'9';
}

} // namespace
} // namespace locprovider

// ---- Area names ----

bool CSearchAreaNameCache::Load(DBReader::CDBReader& reader, uint32 tile, uint32 offset, pz::StringW& text,
                                const DBReader::TReaderCustomization& customization)
{
    if (m_valid && tile == m_tile && offset == m_offset) {
        text = m_text;
        return true;
    }
    // Cleared before the read, so that a failed read, which may already have changed text, cannot
    // leave an entry that looks usable.
    m_valid = false;
    uint16 countryId = 0, parts = locprovider::kAdminParts;
    if (!reader.LoadAdminArea(tile, offset, text, countryId, parts, nullptr, nullptr, customization))
        return false;
    m_text = text;
    m_tile = tile;
    m_offset = offset;
    m_valid = true;
    // Worked out once per loaded text; IsR2L then answers for the area loaded last, so it is to be
    // asked right after a successful Load.
    m_r2l = pz::wcs_is_R2L(m_text.GetString());
    return true;
}

// ---- Points of interest and address points ----

CPOIProvider::CPOIProvider(TLocationSearchInfo* request, CDBTools* tools,
                           const DBReader::TReaderCustomization* customization)
    : m_pRequest(request), m_pTools(tools), m_pCustomization(customization)
{
}

// Makes room for count nodes and rewinds the cursor. The list grows but does not shrink, so later
// tiles reuse its slots. On failure m_end stays 0, and GetNextNode then hands out nothing.
bool CPOIProvider::Resize(uint32 count)
{
    if (m_nodes.size() < count)
        m_nodes.resize(count);
    const bool failed = m_nodes.is_alloc_failed() || m_nodes.size() < count;
    // The flag is cleared once read, otherwise an old failure would make the next Resize fail as
    // well.
    m_nodes.get_allocator().set_alloc_failed(false);
    m_nodeCount = count;
    m_cursor = 0;
    m_end = failed ? 0 : count;
    return !failed;
}

// Gives the first slot without moving the cursor, so the next GetNextNode returns that same slot.
DBReader::TDrawNode* CPOIProvider::GetStartNode()
{
    m_cursor = 0;
    return m_nodes.empty() ? nullptr : &m_nodes[0];
}

// Each call moves the cursor on by one slot; after decoding, ReadLocations takes the cursor as the
// number of nodes filled.
DBReader::TDrawNode* CPOIProvider::GetNextNode()
{
    if (m_cursor >= m_end)
        return nullptr;
    return &m_nodes[m_cursor++];
}

// Reads and decodes the node section of one tile. A tile without a record or without nodes is a
// success with an empty list; each false comes with an error set on the request.
bool CPOIProvider::ReadLocations(unsigned int tile)
{
    DBReader::CDBReader* reader = m_pTools->GetReader();
    DBReader::TBufferPtr buffer(reader); // back to the reader's pool on every path
    const DBReader::TTileData* record = m_pTools->GetTile(tile);
    m_nodeCount = 0;
    m_cursor = m_end = 0;
    if (!record || record->m_SectionSize[DBReader::eTileSectionNodes] == 0)
        return true;
    // The tile access may own the record: decode from a copy.
    const DBReader::TTileData held = *record;
    const uint32 size = held.m_SectionSize[DBReader::eTileSectionNodes];
    if (!buffer.Allocate(size)) {
        m_pRequest->SetError(kSearchAroundErrorNoMemory);
        return false;
    }
    const int32 read = reader->ReadMapData(tile, 0, buffer.Get(), size, DBReader::eMapDataNodes,
                                           m_pTools->GetCustomization(), nullptr);
    // Both 0 and -1 count as a failed read, because the section was known not to be empty.
    if (read == 0 || read == -1) {
        m_pRequest->SetError(kSearchAroundErrorRead);
        return false;
    }
    // The decoder fills the list through this object, which is why the cursor doubles as a write
    // position until the call returns.
    if (!reader->LoadTileNodes(held, buffer.Get(), *m_pCustomization, *this)) {
        // Nodes decoded before the failure are dropped, so no part of a broken tile is handed out.
        m_cursor = m_end = 0;
        m_pRequest->SetError(kSearchAroundErrorRead);
        return false;
    }
    // Resize reserves more slots than the decoder fills; slots past the cursor hold nothing of
    // this tile (or nodes of an earlier, larger one).
    m_end = m_cursor;
    m_cursor = 0;
    return true;
}

bool CPOIProvider::InCategoryFilter(const TSearchInput& input, uint32 category)
{
    // The filter stores 32 categories per word, from the first word in use onwards. Category 70 is
    // word 2, bit 6; with a first word of 1 it is looked up at index 1.
    const uint64 word = category >> 5;
    if (word < input.m_poiCategoryFirstWord || word >= input.m_poiCategoryEndWord)
        return false;
    const uint64 index = word - input.m_poiCategoryFirstWord;
    // The word range and the stored bits are separate inputs, so the index is checked against the
    // real size too.
    if (index >= input.m_poiCategoryBits.size())
        return false;
    return (input.m_poiCategoryBits[std::size_t(index)] >> (category & 31)) & 1u;
}

// Moves on to the next node the request asks for: types 11 and 12 pass by category, type 14 when
// addresses are searched, other types are skipped.
bool CPOIProvider::GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit)
{
    const TSearchInput& input = m_pRequest->m_input;
    while (m_cursor < m_end) {
        DBReader::TDrawNode& node = m_nodes[m_cursor++];
        // Set before the node is accepted, so after a false return it points to a node that was
        // refused or already used. GetLocation is meaningful only after a true return.
        m_pCurrent = &node;
        bool accepted = false;
        if (node.m_uiType == 11 || node.m_uiType == 12)
            accepted = InCategoryFilter(input, node.m_uiModifier);
        else if (node.m_uiType == 14)
            accepted = input.m_searchAddresses;
        if (!accepted)
            continue;
        position = node.m_Pos;
        headings[0] = headings[1] = locprovider::kNoHeading;
        locationLimit = locprovider::kNoLimit;
        return true;
    }
    return false;
}

// Reads from the tile of the current node, so m_pCurrent must be set. Callers treat a null result
// as no text.
const char16_t* CPOIProvider::Read(uint32 offset, uint32 language) const
{
    return m_pTools->GetReader()->ReadString(offset, m_pCurrent->m_uiTileID, false, m_pTools->GetCustomization(),
                                             language, DBReader::eMapDataStrings);
}

// Returns four texts, either in a cache slot or in m_forms. They are to be used before the next
// call, which may overwrite both.
const pz::StringW* CPOIProvider::ReadForms(uint32 offset)
{
    // One read of the record for the map language (0) and the map's own first three (2, 3, 4);
    // a record that cannot be read leaves them empty, as single reads would give them. Only a
    // record read whole is kept.
    static const uint32 kLanguages[4] = {0, 2, 3, 4};
    const uint32 tile = m_pCurrent->m_uiTileID;
    // Find can return a slot that belongs to another record, hence the Holds test; without a slot
    // the texts are read each time and stay in m_forms.
    CSearchTextSlots<TForms>::TSlot* slot = m_formSlots.Find(tile, offset, 0);
    if (slot && CSearchTextSlots<TForms>::Holds(*slot, tile, offset, 0))
        return slot->m_value.m_text;
    for (pz::StringW& form : m_forms)
        form.Empty();
    if (!m_pTools->GetReader()->ReadStringLanguages(offset, tile, m_pTools->GetCustomization(), kLanguages, 4, m_forms,
                                                    DBReader::eMapDataStrings) ||
        !slot)
        return m_forms;
    for (int i = 0; i < 4; ++i)
        slot->m_value.m_text[i] = m_forms[i];
    // The key is set last, after all four texts are in place, so the slot does not claim a record
    // it holds only in part.
    CSearchTextSlots<TForms>::Keep(*slot, tile, offset, 0);
    return slot->m_value.m_text;
}

bool CPOIProvider::ComposeNames(const DBReader::TDrawNode& node, TLocationData& record)
{
    const uint32 names = node.GetOffsetCount();
    if (node.m_uiType == 14) {
        // "<" house number "> " street: an even first offset is the number itself (twice over),
        // an odd one the offset of its text.
        if (names < 2)
            return false;
        // The lowest bit tells the two cases apart: 46 is the house number 23, 47 is a text at
        // offset 23.
        const int32 first = int32(node.GetOffset(0));
        record.m_Name = u"<";
        if ((first & 1) == 0) {
            pz::StringW number;
            number.Format_(u"%d", first >> 1);
            record.m_Name += number.GetString();
        } else {
            const char16_t* number = Read(uint32(first >> 1), 0);
            if (number)
                record.m_Name += number;
        }
        record.m_Name += u"> ";
        // The street's name in the map language, then the native and the English forms.
        const pz::StringW* forms = ReadForms(node.GetOffset(1));
        // At this point m_Name holds just the number part, such as "<23> ", which all three names
        // share. The map-language street name must therefore be appended last.
        if (!forms[1].IsEmpty()) {
            record.m_nativeName = record.m_Name;
            record.m_nativeName += forms[1].GetString();
        }
        // The fourth form stands in when the third is empty; if both are, the English name stays
        // unset.
        const pz::StringW& english = forms[2].IsEmpty() ? forms[3] : forms[2];
        if (!english.IsEmpty()) {
            record.m_englishName = record.m_Name;
            record.m_englishName += english.GetString();
        }
        record.m_Name += forms[0].GetString();
    } else if (names > 0) {
        const pz::StringW* forms = ReadForms(node.GetOffset(0));
        record.m_Name = forms[0];
        if (!forms[1].IsEmpty())
            record.m_nativeName = forms[1];
        const pz::StringW& english = forms[2].IsEmpty() ? forms[3] : forms[2];
        if (!english.IsEmpty())
            record.m_englishName = english;
    }

    DBReader::CDBReader* reader = m_pTools->GetReader();
    if (!m_adminCache.Load(*reader, node.m_uiTileID, node.GetAdminOffset(), m_workText, m_pTools->GetCustomization()))
        return false;
    // Has to come before the second text is read, since that reuses m_workText.
    locprovider::AppendAdmin(record.m_Name, m_workText, m_adminCache.IsR2L(), true);

    if (names > 1 && node.m_uiType != 14) {
        const char16_t* second = Read(node.GetOffset(1), 0);
        m_workText = second ? second : u"";
        // A second text that begins with "[" is left out of the name.
        if (!m_workText.IsEmpty() && m_workText.GetString()[0] != u'[') {
            const uint32 length = record.m_Name.GetLength();
            // A name ending in "]" gets the second text on a new line, any other after a space.
            // The character is looked at after the area was added, so a right-to-left mark at the
            // end leads to the space.
            const bool afterBracket = length != 0 && record.m_Name.GetString()[length - 1] == u']';
            record.m_Name += afterBracket ? locprovider::kCR : u' ';
            record.m_Name += m_workText.GetString();
        }
    }
    if (names == 3) {
        record.m_Name += locprovider::kCR;
        if (const char16_t* third = Read(node.GetOffset(2), 0))
            record.m_Name += third;
    }

    if (node.m_uiType == 11 || node.m_uiType == 12) {
        if (const DBReader::ILanguageUtils* utils = reader->GetLanguageUtils()) {
            const uint32 category = node.m_uiModifier;
            // Category and subcategory are bounded by the counts of the language tables before
            // they are used as an index; subcategory 0 means none.
            if (category < utils->GetMapPoiCategoriesCount()) {
                record.m_Name += locprovider::kCR;
                utils->AppendMapPoiCategoryName(record.m_Name, category);
                const uint32 sub = node.m_uiAttribute;
                if (sub != 0 && sub < utils->GetMapPoiSubcategoriesCount(category)) {
                    record.m_Name += locprovider::kCR;
                    utils->AppendMapPoiSubcategoryName(record.m_Name, category, sub);
                }
            }
        }
    }
    return true;
}

// The node's extra data, through the node's own accessors over the packed block the reader built.
bool CPOIProvider::ReadNodeData(const DBReader::TDrawNode& node, TLocationData& record)
{
    const uint32 wiki = node.GetWikiOffset();
    if (wiki != locprovider::kNoOffset)
        if (const char16_t* text = Read(wiki, 0))
            record.m_encyclopaediaText = text;

    // Preset to no offset, so a node without a contour is recognised by the value left unchanged.
    uint32 contourOffset = locprovider::kNoOffset, contourTile = 0;
    node.GetContourInfo(contourOffset, contourTile);
    if (contourOffset != locprovider::kNoOffset) {
        // The box starts inside out, with the largest and smallest int swapped, so that the first
        // point merged into it sets its extent.
        record.m_boundingBox = pz::Envelope<int>(0x7FFFFFFF, int(0x80000000), int(0x80000000), 0x7FFFFFFF, false);
        // Offset in the high half, tile in the low half: offset 5 in tile 7 gives 0x500000007. The
        // streets build their ids in the same layout.
        record.m_contourIds.push_back(uint64(contourOffset) << 32 | contourTile);
        record.m_surface1 = 0;
        record.m_surface2 = 0;
        if (!CSSearchMaps::CalculateContourSurface(contourOffset, contourTile, m_pTools, record.m_boundingBox,
                                                   record.m_auxBoundingBox, record.m_surface1, record.m_surface2)) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA_("<%s><%s> Could not read node polyline info for node offset %u and tile offset %u.", "Search",
                       PZ_FUNC_NAME, contourOffset, contourTile);
            return false;
        }
    }

    // The count is the node's own. Texts that cannot be read are skipped below, so m_attributes
    // may hold fewer entries than this says.
    record.m_attributeCount = node.m_uiExtraInfoCount;
    for (const pz::pair<uint32, uint32>& pair : node.m_ExtraInfo) {
        const char16_t* text = Read(pair.second, 0);
        if (!text)
            continue;
        pz::pair<uint32, pz::StringW> entry;
        entry.first = pair.first;
        entry.second = text;
        record.m_attributes.push_back(entry);
    }
    return true;
}

// Builds the record of the current node. Contour ids and attributes are appended and nothing is
// reset here, so the record should come in empty. After false it may be partly filled and is not
// to be used.
bool CPOIProvider::GetLocation(TLocationData& record)
{
    if (!m_pCurrent)
        return false;
    const DBReader::TDrawNode& node = *m_pCurrent;
    if (!ComposeNames(node, record) || !ReadNodeData(node, record))
        return false;
    record.m_mapVersion = m_pTools->GetReader()->GetMapVer();
    // Address points carry kind 255 like streets do; the object type tells them apart, 2 here and
    // 0 there.
    if (node.m_uiType == 14) {
        record.m_kind = 255;
        record.m_objectType = 2;
    } else {
        record.m_kind = uint8(node.m_uiType);
        record.m_objectType = node.m_uiModifier;
    }
    record.m_subcategory = node.m_uiAttribute;
    record.m_Pos = node.m_Pos;
    record.m_providerId = node.m_uiPoiValue;
    record.m_iconId = node.m_uiChainID;
    // Subtracted as unsigned, where wrapping is defined, then turned back to signed: 90 - 100
    // comes out as -10.
    record.m_entranceOffset[0] = int32(uint32(node.m_Pos2.x) - uint32(node.m_Pos.x));
    record.m_entranceOffset[1] = int32(uint32(node.m_Pos2.y) - uint32(node.m_Pos.y));
    record.m_mapCode = 0;
    return true;
}

// ---- Streets ----

CStreetsProvider::CStreetsProvider(TLocationSearchInfo* request, CDBTools* tools) : m_pRequest(request), m_pTools(tools)
{
}

// Collects the links of one tile, each reduced to its point nearest to the reference position, its
// box and the offsets of its texts. The texts themselves are left to GetLocation. If addresses are
// not searched, the list stays empty and the call succeeds.
bool CStreetsProvider::ReadLocations(unsigned int tile)
{
    m_streets.clear();
    m_recordCount = 0;
    m_cursor = m_end = 0;
    const TSearchInput& input = m_pRequest->m_input;
    if (!input.m_searchAddresses)
        return true;
    const pz::Vec2<int> reference = input.m_refPosition;
    CDBTools::TTilesList tiles;
    tiles.push_back(tile);
    const bool collected = m_pTools->CollectLinks(
        tiles,
        [&](DBReader::TLinkAllData& link, DBReader::TLinkRoutingData&, CDBTools::TSearchInfo&) {
            const unsigned int count = unsigned(link.m_nNumPoints);
            TStreetRec rec;
            // The nearest point stands for the whole link; the reference is the request's
            // position, so the same link gives another point for another search.
            rec.m_nearest = pz::Geometry2D<int>::PolylinePoint(link.m_pPoints, count, reference, nullptr, false);
            rec.m_distance = uint32(rec.m_nearest.Distance(reference));
            rec.m_box.Compute(link.m_pPoints, count);
            rec.m_tile = tile;
            rec.m_linkOffset = link.m_uiOffset;
            rec.m_adminOffset = link.m_uiCountryRef;
            rec.m_nameOffset = link.m_uiNameOffset;
            ++m_recordCount;
            m_streets.push_back(rec);
            return true;
        },
        0x0C02);
    // The end is taken from the list and not from the counter, so entries that were not stored are
    // not walked. After a failed collection m_end remains 0 and the links gathered so far are
    // ignored.
    if (collected && m_recordCount != 0) {
        m_cursor = 0;
        m_end = m_streets.size();
    }
    return collected;
}

bool CStreetsProvider::GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit)
{
    headings[0] = headings[1] = locprovider::kNoHeading;
    locationLimit = locprovider::kNoLimit;
    if (m_cursor >= m_end)
        return false;
    // An index is kept here instead of a pointer; GetLocation uses it unchecked, so it needs a
    // true return from this method first.
    m_current = m_cursor++;
    position = m_streets[m_current].m_nearest;
    return true;
}

// Removes leading codes that start with 1 to 9, each up to and including its comma: "12,7,Main
// Street" becomes "Main Street". A code without a comma after it takes the rest of the text, so
// "12" becomes empty.
void CStreetsProvider::CutRoadCodes(pz::StringW& text)
{
    const uint32 n = text.GetLength();
    const char16_t* s = text.GetString();
    uint32 i = 0;
    while (i < n && locprovider::IsDigit1To9(s[i])) {
        const int32 comma = text.Find(u',', i);
        i = comma < 0 ? n : uint32(comma) + 1;
    }
    // A 0 before another digit protects a name that itself starts with a digit from the loop
    // above; just the 0 is removed: "12,05th Avenue" becomes "5th Avenue".
    if (i + 1 < n && s[i] == u'0' && locprovider::IsDigit1To9(s[i + 1]))
        ++i;
    if (i != 0)
        text.Remove(0, i);
}

bool CStreetsProvider::GetLocation(TLocationData& record)
{
    // The contour id is appended further down, so a reused record must be cleared first.
    record.Reset();
    const TStreetRec& street = m_streets[m_current];
    DBReader::CDBReader* reader = m_pTools->GetReader();
    const DBReader::TReaderCustomization& custom = m_pTools->GetCustomization();
    // The links of one street share its name and area: composed once while a slot keeps them.
    CSearchTextSlots<TComposed>::TSlot* slot = m_composed.Find(street.m_tile, street.m_nameOffset, street.m_adminOffset);
    // The key needs all three parts: the offsets have meaning only within their tile, and the same
    // name can occur with different areas.
    if (slot && CSearchTextSlots<TComposed>::Holds(*slot, street.m_tile, street.m_nameOffset, street.m_adminOffset)) {
        record.m_Name = slot->m_value.m_name;
        m_workText = slot->m_value.m_admin;
    } else {
        m_workText.Empty();
        if (street.m_nameOffset != locprovider::kNoOffset) {
            // The strings may be stored under another tile than the link, so the tile is
            // translated first; the same goes for the area below.
            const uint32 stringTile = reader->GetResourceTileId(street.m_tile, DBReader::eMapDataStrings);
            if (const char16_t* text = reader->ReadString_ChunkRead(street.m_nameOffset, stringTile, custom, 0,
                                                                    DBReader::eMapDataStrings))
                m_workText = text;
        }
        // Trimmed before the cut, because CutRoadCodes looks at the very first character and would
        // miss a code behind a space.
        m_workText.TrimRight();
        m_workText.TrimLeft();
        CutRoadCodes(m_workText);
        record.m_Name = m_workText;

        const uint32 adminTile = reader->GetResourceTileId(street.m_tile, DBReader::eMapDataAdmin);
        // Overwrites m_workText with the area name, which is why the street name was copied to the
        // record before. On failure the slot is not filled.
        if (!m_adminCache.Load(*reader, adminTile, street.m_adminOffset, m_workText, custom))
            return false;
        // An unnamed street shows the area name alone, without a space in front.
        locprovider::AppendAdmin(record.m_Name, m_workText, m_adminCache.IsR2L(), !record.m_Name.IsEmpty());
        if (slot) {
            slot->m_value.m_name = record.m_Name;
            slot->m_value.m_admin = m_workText;
            CSearchTextSlots<TComposed>::Keep(*slot, street.m_tile, street.m_nameOffset, street.m_adminOffset);
        }
    }

    record.m_boundingBox = street.m_box;
    record.m_auxBoundingBox = street.m_box;
    record.m_contourIds.push_back(uint64(street.m_linkOffset) << 32 | street.m_tile);
    record.m_mapVersion = reader->GetMapVer();
    record.m_kind = 255;
    record.m_objectType = 0;
    // Depends on the reference position and is set per link, so it stays outside the cached texts,
    // as do the box and the id.
    record.m_Pos = street.m_nearest;
    return true;
}

// ---- External sources ----

CExtProvider::CExtProvider(TLocationSearchInfo* request) : m_pRequest(request) {}

// Reads the level from a marker bit above the row and column: bit 31 for level 12 and two bits
// lower for each level less, so 0x08000000 marks level 10. The search goes from the top down,
// since lower bits may belong to the row. An id without a marker gives 0 as well.
uint32 CExtProvider::TileLevel(uint32 tile)
{
    if (tile & 0x80000000u)
        return 12;
    for (uint32 k = 1; k <= 12; ++k)
        if (tile & (0x80000000u >> (2 * k)))
            return 12 - k;
    return 0;
}

// Gives the tile of a coarser level that contains this one. Level must not exceed the tile's own,
// or the unsigned difference d would wrap; ReadLocations checks that beforehand.
uint32 CExtProvider::AncestorTile(uint32 tile, uint32 level)
{
    const uint32 own = TileLevel(tile);
    const uint32 marker = 0x80000000u >> ((12 - own) * 2);
    // A level has level + 4 column bits, with the row between them and the marker.
    const uint32 columnBits = own + 4;
    const uint32 column = tile & ((1u << columnBits) - 1);
    const uint32 row = (tile & (marker - 1)) >> columnBits;
    // Each level halves column and row. Tile 0x80090005 is level 12, column 5, row 9; at level 10
    // it becomes column 1, row 2, so the id is 0x08008001.
    const uint32 d = own - level;
    return (column >> d) | (row >> d) << (level + 4) | 0x80000000u >> ((12 - level) * 2);
}

// Asks the external source for the items of the storage tile around the visited tile. The request
// must hold a source, as it is used without a check.
bool CExtProvider::ReadLocations(unsigned int tile)
{
    IExternalLocation* source = m_pRequest->m_input.m_externalSource;
    const uint32 level = TileLevel(tile);
    const unsigned int storageLevel = source->GetStorageTileLevel();
    // A tile coarser than the storage level has no single storage tile around it; it is refused
    // without an error on the request.
    if (level < storageLevel)
        return false;
    const uint32 storageTile = AncestorTile(tile, storageLevel);
    m_itemCount = 0;
    m_cursor = m_end = 0;
    // The items of a storage tile come with the first visited tile inside it only.
    if (!m_readTiles.insert(storageTile).second)
        return true;
    // The source passes its items one by one to CollectLocation, which writes them into the list
    // at m_cursor.
    if (!source->ReadLocations(storageTile, pz::make_binder(*this, &CExtProvider::CollectLocation))) {
        m_pRequest->SetError(kSearchAroundErrorRead);
        return false;
    }
    // The cursor served as the write position until here and goes back to the start for reading.
    m_cursor = 0;
    m_end = m_itemCount;
    return true;
}

bool CExtProvider::CollectLocation(const IExternalLocation::TLocation& item)
{
    // Slots left from earlier tiles are overwritten first; the list grows only once they are used
    // up. Cursor and count move together, so a field added to the location has to be copied here
    // too.
    if (m_itemCount < m_items.size()) {
        IExternalLocation::TLocation& slot = m_items[m_cursor++];
        slot.m_Pos = item.m_Pos;
        slot.m_Name = item.m_Name;
        slot.m_Details = item.m_Details;
        slot.m_nIndex = item.m_nIndex;
        slot.m_headings[0] = item.m_headings[0];
        slot.m_headings[1] = item.m_headings[1];
        slot.m_locationLimit = item.m_locationLimit;
        ++m_itemCount;
        return true;
    }
    const std::size_t before = m_items.size();
    m_items.push_back(item);
    const bool failed = m_items.is_alloc_failed() || m_items.size() != before + 1;
    // The flag is cleared after it was read, so that one refusal does not make later items look
    // failed.
    m_items.get_allocator().set_alloc_failed(false);
    // Only a stored item counts: a source that goes on after a refusal must not widen the tile
    // past the list's end.
    if (failed)
        return false;
    ++m_cursor;
    ++m_itemCount;
    return true;
}

bool CExtProvider::GetNextLocationPos(pz::Vec2<int>& position, unsigned short* headings, unsigned int& locationLimit)
{
    if (m_cursor >= m_end)
        return false;
    // Points into the list, which ReadLocations overwrites and may move when it grows, so
    // GetLocation has to follow before the next tile is read.
    m_pCurrent = &m_items[m_cursor++];
    position = m_pCurrent->m_Pos;
    // Unlike the other two providers, this one passes on headings and a limit of the item's own,
    // which narrow the match on a route.
    headings[0] = m_pCurrent->m_headings[0];
    headings[1] = m_pCurrent->m_headings[1];
    locationLimit = m_pCurrent->m_locationLimit;
    return true;
}

// Puts the name on the first line and the details on the second; the separator is added even if
// the details are empty. Fields not set here, such as the kind and the boxes, keep what the caller
// had in the record.
bool CExtProvider::GetLocation(TLocationData& record)
{
    if (!m_pCurrent)
        return false;
    record.m_Name.Empty();
    record.m_Name = m_pCurrent->m_Name;
    record.m_Name += locprovider::kCR;
    record.m_Name += m_pCurrent->m_Details.GetString();
    record.m_itemId = m_pCurrent->m_nIndex;
    record.m_attributeCount = 0;
    record.m_attributes.clear();
    record.m_Pos = m_pCurrent->m_Pos;
    return true;
}
