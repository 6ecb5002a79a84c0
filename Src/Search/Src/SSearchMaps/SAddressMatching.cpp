// Stands for the address matching and the crossing search of a street's links until they land
// here: the street readers call them with their final arguments. Their owner replaces the bodies;
// until then a point is kept as its node record places it and nothing is matched.
#include <Search/SAddressMatch.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <Engine/Searching/SearchDecoder.h>

#include <new>

TAddressMatchInfo::TAddressMatchInfo(DBReader::CDBReader* reader)
{
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values)
        return;
    // The counts come from the map: an array that cannot be had leaves its capacity 0.
    m_addressData.m_pPoints = new (std::nothrow) DBReader::TLinkAddressPoints::TPoint[values->ADDR_MATCH_A];
    m_addressData.m_uiPointsCapacity = m_addressData.m_pPoints ? values->ADDR_MATCH_A : 0;
    m_addressData.m_pRanges = new (std::nothrow) DBReader::TLinkAddressPoints::TRange[values->ADDR_MATCH_B];
    m_addressData.m_uiRangesCapacity = m_addressData.m_pRanges ? values->ADDR_MATCH_B : 0;
}

TAddressMatchInfo::~TAddressMatchInfo()
{
    delete[] m_addressData.m_pPoints;
    delete[] m_addressData.m_pRanges;
}

bool CSSearchMaps::CheckLinkCrossings(DBReader::TLinkAllData& link, uint32 offset, uint32 tile,
                                      const pz::StringW& streetName)
{
    (void)link, (void)offset, (void)tile, (void)streetName;
    return true;
}

bool CSSearchMaps::CheckLinkAddress(TAddressMatchInfo* matchInfo, uint8 options, int iso, uint8 addressKey,
                                    TLocationData& data)
{
    (void)matchInfo, (void)options, (void)iso, (void)addressKey, (void)data;
    return true;
}

bool CSSearchMaps::ReadAddressPoint(TAddressMatchInfo* matchInfo, const uint8* record, const uint8* end,
                                    const pz::Envelope<int>& tileEnvelope, uint32 stringTile, int32 language)
{
    (void)stringTile, (void)language;
    DBReader::TLinkAddressPoints& a = matchInfo->m_addressData;
    if (a.m_uiPointsCount >= a.m_uiPointsCapacity)
        return true;
    DBReader::TNode node;
    const uint8* cursor = record;
    DBReader::CDBReader* db = m_pController->m_pTools ? m_pController->m_pTools->GetReader() : nullptr;
    if (!db || !db->ReadNode(cursor, tileEnvelope, false, node, end))
        return false;
    DBReader::TLinkAddressPoints::TPoint& p = a.m_pPoints[a.m_uiPointsCount++];
    p.m_pt = node.m_Pos;
    p.m_strNumber.Empty();
    p.m_uiNumber = 0;
    return true;
}

bool CSSearchMaps::InterpolateAddressPoint(TAddressMatchInfo* matchInfo, TLocationData& data, uint32 extraMask)
{
    (void)matchInfo, (void)data, (void)extraMask;
    return true;
}
