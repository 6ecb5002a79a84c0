#pragma once
// A detailed link as drawn: geometry, draw type and flags, name and country, handed to a links
// provider by the detailed links reader.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Types.h>

namespace DBReader {

// Flag bits of TDrawLink::m_uiFlags.
enum TDrawLinkFlags : uint32 {
    eDrawLinkOneWayFromTo = 0x001,
    eDrawLinkOneWayToFrom = 0x002,
    eDrawLinkTunnel = 0x004,
    eDrawLinkTollway = 0x008,
    eDrawLinkReversed = 0x010,
    eDrawLinkReversedPoints = 0x020, // set together with 0x010
    eDrawLinkRoadCode = 0x040,       // the name text carries a road code
    eDrawLinkMaster = 0x080,
    eDrawLinkBridge = 0x100,
    eDrawLinkUnderConstruction = 0x200,
    eDrawLinkRoundabout = 0x400,
};

struct TDrawLink {
    uint32 m_uiFlags;
    uint32 m_uiOffset;     // record offset: the low word of the link id
    uint32 m_uiTileID;     // the high word of the link id
    uint32 m_uiNameOffset; // in the string tile's names; 0xFFFFFFFF without a name
    // Own shape points in drawing order, from the customization's allocator. A master drawn whole
    // takes m_uiNumAllPoints points, starting m_uiNumAllPoints - m_uiNumPoints before m_pPoints
    // when flags 0x080 and 0x020 are both set.
    pz::Vec2<int>* m_pPoints;
    pz::Envelope<int> m_rcEnvelope; // of the own points
    uint32 m_uiCountryRef;          // odd reference of the country record, or 0xFFFFFFFF
    // Bit position of the address-point block: byte m_uiOffset + value / 8 of the section, bit
    // value % 8; 0xFFFFFFFF without one.
    uint32 m_uiAddrPointsPos;
    uint16 m_uiNumPoints;
    uint16 m_uiNumAllPoints; // a master's points with the tail its slaves share
    uint8 m_ucLanesCount;
    uint8 m_ucCountryId;
    uint8 m_ucType;        // draw type 0..31
    uint8 m_ucSlavesCount; // slaves that took points from this master
};

} // namespace DBReader
