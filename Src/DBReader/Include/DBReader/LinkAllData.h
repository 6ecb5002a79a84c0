#pragma once
// The drawing record of one link as CDBReader::ReadLinkDraw decodes it: geometry, draw type,
// attributes, names, country, lanes, signs, lane patterns and speeds. The point array is not
// owned: a holder (TLinkAllDataEx) supplies it from its reader's pool.
#include <DBReader/LinkName.h>
#include <DBReader/LinkRoutingData.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {

// Fixed room of a record's signs and lanes: more in a record are read and skipped.
constexpr uint32 kLinkMaxSigns = 30;
constexpr uint32 kLinkMaxLanes = 30;

struct TLinkSign {
    int32 m_nTargetOffset = -1; // record offset of the link the sign leads to, -1 none
    uint32 m_uiTargetTileID = 0;
    uint16 m_unValue = 0; // 0 when the sign has none
    pz::TextW<512> m_strText;
    pz::TextW<512> m_strPhoneme;
};

struct TLinkLane {
    int32 m_nTargetOffset = -1; // record offset of the link the lane leads to, -1 none
    uint32 m_uiTargetTileID = 0;
    uint16 m_unValue = 0; // lane value >> 1
    uint8 m_ucFlag = 0;   // lane value bit 0
};

struct TLinkAllData {
    uint32 m_uiOffset = 0;
    uint32 m_uiNameOffset = 0xFFFFFFFF;
    uint32 m_uiCountryRef = 0xFFFFFFFF;
    uint32 m_uiTileID = 0;
    int32 m_nNumPoints = 0;
    // Room for LINK_MAX_SHAPE_POINTS points, or null: points are then decoded and dropped.
    pz::Vec2<int>* m_pPoints = nullptr;
    TLinkSign m_arrSigns[kLinkMaxSigns];
    TLinkLane m_arrLanes[kLinkMaxLanes];
    pz::vector<TLinkName> m_vecNames;
    // Set only when the read mask has 0x0400.
    uint32 m_uiComposedAttr = 0;
    uint32 m_uiComposedAttrEx = 0;
    // In digitising direction, against it, then the figure patterns of both; 0 none.
    uint16 m_arrLanePatterns[4] = {};
    uint8 m_ucSpeed0 = 0xFF;
    uint8 m_ucSpeed1 = 0xFF;
    TLinkConditionalSpeeds m_arrCondSpeeds[kLinkMaxCondSpeeds];
    uint8 m_ucCondSpeedsCount = 0;
    // Bits 13, 12 and 6 of the master value (read mask 0x0400).
    uint32 m_uiMasterBit13 = 0;
    uint32 m_uiMasterBit12 = 0;
    uint32 m_uiMasterBit6 = 0;
    uint32 m_uiHasAddrPoints = 0;
    uint8 m_ucDrawType = 0;
    // Signs in the record, at most kLinkMaxSigns; lanes stored in m_arrLanes.
    uint8 m_ucSignsCount = 0;
    uint8 m_ucLanesCount = 0;
    uint16 m_unCountryId = 255;
    // Filled by the callers that match a position to the link; the reader leaves them alone.
    pz::Vec2<int> m_ptMatch = pz::Vec2<int>(0, 0);
    double m_dPosOnLink = 0;
    double m_dHeadingOnLink = 0;
    uint32 m_uiMatchValue = 0;
    pz::StringW m_strAdminName;
    // The country's three-letter code, loaded by the toolbox on request; the reader leaves it.
    pz::StringW wszCountryISO3;

    // Drawing importance of a draw type, lower first: 0..12 give 0, 2, 4, 6, 8, 255, 255, 255,
    // 1, 3, 5, 7, 9; above 12 -1.
    static int GetDrawTypeImportance(unsigned char drawType);
};

} // namespace DBReader
