#pragma once
// The per-read state that the parsers of one link record share: what the caller asked for and
// what the routing block tells the blocks after it (cross-tile flags, attribute words, link kind).
#include <Platform/Types.h>

namespace DBReader {

struct TLinkAddressPoints;

struct TLinkCommons {
    uint32 unRecordOffset = 0;
    // Bit 0x100: compute the representative points of the routing record.
    uint16 unReadMask = 0;
    // Bit 0 group A, bit 1 group B: the group's connections name neighbour tiles.
    uint8 nbCrossTileFlags = 0;
    // The selector of the unified tile being read (unified records only).
    uint8 nbUFSelector = 0;
    uint8 nbLinkDrawType = 0;
    uint8 nbRoadClass = 0;
    uint8 nbAttrByte = 0;
    uint16 unAttrWord1 = 0;
    uint16 unAttrWord2 = 0;
    uint16 unNumPoints = 0;
    uint16 unFirstPoint = 0;
    uint32 unStringTileId = 0xFFFFFFFF;
    // The record is read from the tile data, not from a caller's buffer.
    uint8 bNoBuffer = 0;
    // Link kind bit 1: the record carries its own geometry and attributes.
    uint8 bMaster = 0;
    // Attribute byte bit 7.
    uint8 bReversed = 0;
    uint8 bMasterLookup = 0;
    TLinkAddressPoints* pAddressPoints = nullptr;
};

} // namespace DBReader
