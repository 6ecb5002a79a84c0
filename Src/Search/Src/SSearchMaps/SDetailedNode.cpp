// The detailed node read: a result record from a node the map reader has decoded in full. The
// node's leading word (m_uiPackFlags) gives its name part count in its top four bits and the width
// of the admin reference at the head of its packed block in bit 0.
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "LocationBytes.h"

#include <DBReader/DrawNode.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Strings/DString.h>

namespace detailednode {
namespace {

constexpr char16_t kRightToLeftMark = 0x200F;
// Leading words above these hold a second and a third name part.
constexpr uint16 kSecondPart = 0x1FFF;
// The count sits in the top four bits, so a plain comparison reads it whatever the lower twelve
// bits hold: 0x2000 is the first word with two parts, 0x3000 the first with three.
constexpr uint16 kThirdPart = 0x2FFF;
constexpr uint32 kNoOffset = 0xFFFFFFFF;

// Turns a null result of the string reads into an empty text, so that the assignments and copies
// in ReadNode get a real string.
const char16_t* Text(const char16_t* text)
{
    return text ? text : u"";
}

} // namespace
} // namespace detailednode


uint8 CSSearchMaps::DetailLevelOfKind(uint32 kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
        return 6;
    case 2:
    case 3:
        return 20;
    case 8:
        return 15;
    case 11:
        return 70;
    case 12:
        return 90;
    case 14:
        return 5;
    case 18:
        return 10;
    case 100:
        return 120;
    default:
        return 60;
    }
}

// Needs the controller's tools and their reader in place. Returns false only when the contour
// surface can't be computed; the record then has no name, map version, distance or detail level
// from this call. m_workName serves as scratch on the way: own name first, then area text, then
// the assembled name.
bool CSSearchMaps::ReadNode(TLocationData& data, DBReader::TDrawNode& node)
{
    CDBTools* tools = m_pController->m_pTools;
    DBReader::CDBReader& reader = *tools->GetReader();
    const DBReader::TReaderCustomization& custom = tools->GetCustomization();
    const uint32 tile = node.m_uiTileID;

    data.m_kind = uint8(node.m_uiType);
    data.m_Pos = node.m_Pos;
    data.m_objectType = node.m_uiModifier;
    data.m_attribute1 = node.m_uiPoiValue;
    data.m_attribute2 = node.m_uiChainID;
    data.m_importance = uint8(node.m_uiImportance ? node.m_uiImportance : 1);
    const uint32 wiki = node.GetWikiOffset();
    if (wiki != detailednode::kNoOffset)
        data.m_encyclopaediaText = detailednode::Text(reader.ReadString(wiki, tile, false, custom, 0, locbytes::kTileStrings));
    data.m_attributeCount = node.m_uiExtraInfoCount;
    data.m_attributes.clear();
    for (const pz::pair<uint32, uint32>& name : node.m_ExtraInfo) {
        pz::pair<uint32, pz::StringW> entry;
        entry.first = name.first;
        entry.second = detailednode::Text(reader.ReadString(name.second, tile, false, custom, 0, locbytes::kTileStrings));
        data.m_attributes.push_back(entry);
    }
    const bool named = node.GetOffsetCount() != 0;
    if (named) {
        const uint32 first = node.GetOffset(0);
        data.m_secondName = detailednode::Text(reader.ReadString(first, tile, false, custom, 2, locbytes::kTileStrings));
        data.m_thirdName = detailednode::Text(reader.ReadString(first, tile, false, custom, 3, locbytes::kTileStrings));
        // Variant 4 of the same string is only a fallback for a place that has no text in variant
        // 3.
        if (data.m_thirdName.IsEmpty())
            data.m_thirdName = detailednode::Text(reader.ReadString(first, tile, false, custom, 4, locbytes::kTileStrings));
    }
    data.m_subcategory = node.m_uiAttribute;
    // Subtracting as unsigned gives the right width across zero and for spans beyond the signed
    // range: from -100 to 50 the result wraps to 150.
    data.m_extentWidth = uint32(node.m_Pos2.x) - uint32(node.m_Pos.x);
    data.m_extentHeight = uint32(node.m_Pos2.y) - uint32(node.m_Pos.y);

    uint32 contourOffset = 0, contourTile = 0;
    node.GetContourInfo(contourOffset, contourTile);
    if (contourTile != 0) {
        // The offset goes in the high half and the tile in the low one: offset 0x10 in tile 2
        // becomes 0x0000001000000002. GetHNFootLocation swaps these halves in place.
        data.m_contourIds.push_back(uint64(contourOffset) << 32 | contourTile);
        data.m_boundingBox = pz::Envelope<int>(0x7FFFFFFF, int(0x80000000), int(0x80000000), 0x7FFFFFFF, false);
        if (!CalculateContourSurface(contourOffset, contourTile, tools, data.m_boundingBox, data.m_auxBoundingBox,
                                     data.m_surface1, data.m_surface2))
            return false;
    }

    m_workName.Empty();
    if (named)
        m_workName = detailednode::Text(reader.ReadString_ChunkRead(node.GetOffset(0), tile, custom, 0, locbytes::kTileStrings));
    // The own name is copied out here because m_workName is about to take the area text.
    pz::StringW name(m_workName);
    // The admin text replaces the work name; a 32-bit reference of all ones is no area.
    m_workName.Empty();
    const uint32 admin = node.GetAdminOffset();
    if (admin != detailednode::kNoOffset) {
        uint16 level = 0, mask = 0xFF;
        if (!reader.LoadAdminArea_ChunkRead(tile, admin, m_workName, level, mask, nullptr, custom))
            m_workName.Empty();
    }
    // FillLocationNames_FromAdminOrType may build the name from the area text in m_workName, so
    // the area has to be loaded before this test.
    if (name.IsEmpty() && FillLocationNames_FromAdminOrType(data))
        name = m_typeName;
    if (!m_workName.IsEmpty()) {
        name += u" ";
        name += m_workName.GetString();
        if (pz::wcs_is_R2L(m_workName.GetString()))
            name += detailednode::kRightToLeftMark;
    }
    for (uint32 part = 1; part <= 2; ++part) {
        // With a leading word of 0x2005, part 1 is read (above 0x1FFF) and part 2 is skipped (not
        // above 0x2FFF), so GetOffset isn't asked for a part the count doesn't cover.
        if (node.m_uiPackFlags <= (part == 1 ? detailednode::kSecondPart : detailednode::kThirdPart))
            continue;
        const pz::StringW text(detailednode::Text(reader.ReadString_ChunkRead(node.GetOffset(part), tile, custom, 0, locbytes::kTileStrings)));
        if (text.IsEmpty())
            continue;
        name += u"\r";
        name += text.GetString();
    }
    data.m_Name = name;
    m_workName = name;
    if (locbytes::FirstAreaField(m_workName))
        data.m_localAdmin = m_workName;
    // Comes after m_localAdmin is taken, so the category text doesn't get into it, and after
    // m_Name, m_objectType and m_subcategory are set, which the suffix is built from.
    if (data.m_kind == 11 || data.m_kind == 12)
        AppendCategorySuffix(data);

    data.m_mapVersion = reader.GetMapVer();
    data.m_distance = CWGS84Utils::GetGlobalDistMWGS84(m_pController->m_position, data.m_Pos);
    data.m_detailLevel = DetailLevelOfKind(node.m_uiType);
    return true;
}
