#pragma once
// The "ores" body: the overlay's version, settings and resource settings, one grouped record whose
// nested settings are length-delimited records all filling one TOverlayInfo:
//
//   03 | 0D <f32 version> | 12 n [settings: 0A layer | 12 cache | 1A tile | 22 preview]
//      | 1A n [resource settings: 0A translation | 12 icons] | 04
//
// A body is decoded over what the decoder holds: fields it carries overwrite, extra-info records
// append.
#include <TileBuilder/Tile/OverlayInfo.h>

#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

class TOverlayInfoDecoder {
public:
    TOverlayInfoDecoder();
    ~TOverlayInfoDecoder();

    // Decodes body whole from its start; false, logged, when it is not one complete record (what
    // decoded before stays).
    bool DecodeSection(pz::Stream& body);

    // The record is not cleared first: a body overwrites only what it carries.
    bool begin(bool& skip)
    {
        (void)skip;
        return true;
    }
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }
    bool mapSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    bool mapResourceSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    bool mapLayerSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    static bool mapCacheSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    static bool mapTileSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    static bool mapPreviewSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    bool mapTranslSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    static bool mapIconSettings(pz::StructDecoder& decoder, TOverlayInfo& info);
    static bool mapExtraInfo(pz::StructDecoder& decoder, TExtraInfo* record);

    float m_version;
    uint32 m_layerIconId; // among the icons of "ires"
    pz::StringA m_translPlaceholder; // prefix of the texts that are translation keys
    TOverlayInfo m_info;
};

} // namespace tb
