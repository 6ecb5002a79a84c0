#pragma once
// An overlay's settings record and the named extra-info records it carries, as decoded from the
// "ores" chunk of its overlay-info stream.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace tb {

// A named record of value lists an overlay carries for its own kind (layer settings field 12).
struct TExtraInfo {
    pz::StringA m_name;
    pz::vector<int64> m_signedValues;
    pz::vector<uint64> m_unsignedValues;
    pz::vector<double> m_realValues;
    pz::vector<pz::StringA> m_textValues;
};

// The overlay's own description ("ores"). Members named by their field are kept and copied only.
struct TOverlayInfo {
    uint32 m_id = 0; // 0: not decoded
    pz::StringA m_name;
    pz::StringA m_resolvedName; // m_translName through the translations
    pz::StringA m_translName;
    uint8 m_iconsType = 0;
    pz::BinMem m_layerIconContent;
    uint8 m_layerSetting7 = 0;
    uint8 m_iconSetting3 = 0;
    uint8 m_iconSetting4 = 0;
    uint16 m_priority = 0;
    uint8 m_tileSetting4 = 0;
    uint8 m_minTilesLvl = 0;
    uint8 m_maxTilesLvl = 0;
    uint32 m_iconSetting5 = 0;
    uint32 m_iconSetting6 = 0;
    uint8 m_layerSetting5 = 0;
    uint8 m_layerSetting9 = 0;
    uint8 m_tilesGrid = 0; // 1: the engine's own quadtree grid
    pz::StringA m_attribution;
    uint32 m_creationTimestamp = 0;
    uint32 m_cacheSetting2 = 0;
    uint32 m_cacheSetting3 = 0;
    pz::StringA m_previewUrl; // template an item's preview data is put into
    pz::StringA m_previewText3;
    pz::StringA m_previewText4;
    pz::StringA m_previewText5;
    int32 m_box[4] = {0, 0, 0, 0};        // left, top, right, bottom, from the descriptors
    pz::vector<uint64> m_labelKeyOffsets; // the keys that label items, in the order tried
    pz::vector<uint64> m_iconIds;         // icon key offsets of tiles below version 2.0
    pz::vector<TExtraInfo> m_extraInfo;

    // Clears every member but the box, the key offsets, the icon ids and the extra info, which
    // come from other chunks or accumulate over bodies.
    void Reset();
};

} // namespace tb
