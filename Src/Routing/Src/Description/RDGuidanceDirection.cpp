// A guidance point's direction: its side, its legacy text id and its short text. The text ids
// are keys of the translations resource; the texts are read only when shown.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <DBReader/DBReaderTypes.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/Utils/System.h>

namespace {

// Legacy text ids of directions 0..25.
const uint32 kLegacyIds[26] = {
    0x93E4B982u, 0xCEF5349Fu, 0x3680C9DEu, 0xEBAEE91Au, 0x1007C084u, 0xBD10390Au, 0x59D07587u,
    0x3DC6328Du, 0xE0949C9Cu, 0xE54D4979u, 0x8A849B69u, 0xE31EB0CCu, 0x99EED325u, 0x810DC9F7u,
    0xE908D801u, 0x9E8E5292u, 0x0AF7E9F7u, 0x545BB62Cu, 0x54B195D8u, 0x41D7866Bu, 0x36430A87u,
    0x65C49B75u, 0xC6D9E12Eu, 0xC6D9E12Eu, 0x066A21B6u, 0x066A21B6u,
};

// Short-name text ids of directions 0..25: the double turns share the plain turn's text.
const uint32 kShortNameIds[26] = {
    0x93E4B982u, 0xEBAEE91Au, 0x3680C9DEu, 0xEBAEE91Au, 0xEBAEE91Au, 0x48AD4640u, 0x59D07587u,
    0xD30E8ABBu, 0xE0949C9Cu, 0xCD51E303u, 0x8A849B69u, 0x8A849B69u, 0x99EED325u, 0x8A849B69u,
    0xE908D801u, 0xE9D92992u, 0x54B195D8u, 0x41D7866Bu, 0x54B195D8u, 0x41D7866Bu, 0xA80446A7u,
    0xA8CF3795u, 0xC6D9E12Eu, 0xC6D9E12Eu, 0x066A21B6u, 0x066A21B6u,
};

// The id of an empty text, for a direction that has none.
const uint32 kEmptyTextId = 0xEBAFF84Bu;

} // namespace

uint32 CRDGuidanceDirection::GetDirectionLegacy() const
{
    if (uint32(m_direction) < 26)
        return kLegacyIds[m_direction];
    pz::System::Assert(false, "false", PZ_FUNC_NAME, __FILE__, __LINE__);
    return kEmptyTextId;
}

uint32 CRDGuidanceDirection::GetDirectionSense() const
{
    switch (m_direction) {
    case EDUTurnLeft:
    case EDSharpLeft:
    case EDLeft:
    case EDLeftRight:
    case EDHalfLeft:
    case EDBearLeft:
    case EDRoundaboutLeft:
    case EDExitLeft:
        return 0;
    case EDBearRight:
    case EDHalfRight:
    case EDRight:
    case EDRightLeft:
    case EDSharpRight:
    case EDUTurnRight:
    case EDRoundaboutRight:
    case EDExitRight:
        return 1;
    default:
        return 2;
    }
}

bool CRDGuidanceDirection::IsDeparture() const
{
    return GetDirection() == EDDeparture || GetDirection() == EDDepartureWaypoint;
}

bool CRDGuidanceDirection::IsDestination() const
{
    return GetDirection() == EDArrivalWaypoint || GetDirection() == EDArrival;
}

bool CRDGuidanceDirection::IsWaypoint() const
{
    return IsDeparture() || IsDestination();
}

void CRDGuidanceDirection::GetShortName(pz::StringW& name, CDBTools* tools, IRDRouteLinkAttributes::EDriveSide) const
{
    if (uint32(m_direction) < 26) {
        const DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
        const DBReader::ILanguageUtils* language = reader ? reader->GetLanguageUtils() : nullptr;
        const wchar* text = language ? language->GetString(kShortNameIds[m_direction]) : nullptr;
        name.SetString(text ? text : u"");
    }
    if (!name.IsEmpty())
        name.ToUpper(0, 1);
    name.TrimRight(u'.');
    pz::System::Assert(!name.IsEmpty(), "!sShortName.IsEmpty()", PZ_FUNC_NAME, __FILE__, __LINE__);
}
