#pragma once
// The overlay-info stream: chunks of a four-letter marker (u32, little-endian), a u64 body length
// and a struct-codec body, back to back, no header, no padding:
//
//   | "ores" | L (8 bytes) | L bytes: 03 ... 04 | "ires" | L | [u64 n | n blob bytes] 03 ... 04 ... | ...
//
// COverlayInfoDecode reads the stream into its six records and answers what the overlay's items
// need: names, icons, key and value texts, statistics and the storage settings.
#include <TileBuilder/Tile/DecodeDescr.h>
#include <TileBuilder/Tile/DecodeIconsRes.h>
#include <TileBuilder/Tile/DecodeKeyValRes.h>
#include <TileBuilder/Tile/DecodeTranslRes.h>
#include <TileBuilder/Tile/OverlayInfo.h>
#include <TileBuilder/Tile/OverlayInfoDecoder.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

// The "sres" record: the storage settings of an overlay's tile cache. Both are 0 until decoded; a
// record sets only the fields it carries.
struct TDecodeStorageSettings {
    int64 m_mediumTileSize = 0; // typical bytes of one tile
    int64 m_storageSize = 0;    // bytes of the overlay's tile storage

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }
};

class COverlayInfoDecode : public pzAlloc {
public:
    // The chunk markers, as the four letters read little-endian.
    enum EMarker : uint32 {
        eMarkerDescr = 0x73657264,   // "dres"
        eMarkerIcons = 0x73657269,   // "ires"
        eMarkerKeyVal = 0x7365726B,  // "kres"
        eMarkerInfo = 0x7365726F,    // "ores"
        eMarkerStorage = 0x73657273, // "sres"
        eMarkerTransl = 0x73657274,  // "tres"
    };

    COverlayInfoDecode() = default;

    // Resets, then decodes every chunk but the descriptors, the translations in language (an
    // interface language code such as "eng-USA"). False, logged, at the first chunk that fails;
    // what the chunks before it filled in stays.
    bool DecodeProviderInfo(pz::Stream& stream, const pz::StringA& language);
    // The same with the descriptors, then derives the resolved name, the layer icon's content and
    // the overlay box.
    bool Decode(pz::Stream& stream, const pz::StringA& language);
    // The single-chunk decoders scan from the stream's position for their chunk, without a reset;
    // false in silence when it is missing or an unknown marker comes first.
    bool DecodeInfo(pz::Stream& stream);
    // True at once when a medium tile size above 0 was decoded before.
    bool DecodeStorageSettings(pz::Stream& stream);
    // Only the translations again (reset first); the resolved name follows them.
    bool DecodeTranslations(pz::Stream& stream, const pz::StringA& language);
    bool DecodeDescriptors(pz::Stream& stream, const TOptionsDecodeDescr& options);
    bool DecodeIcons(pz::Stream& stream);
    // Copies every chunk but "dres" from in to out, from both streams' starts.
    bool GetTilesInfoSections(pz::Stream& in, pz::Stream& out);
    // Clears what was decoded but the version, the layer icon id, the placeholder and the overlay
    // box, key offsets, icon ids and extra info, which accumulate or come from other chunks.
    void Reset();

    // Reads the length and body of the chunk whose marker in was just read from, into body from
    // its start, leaving in after the body. False, logged, when the body runs past the end of in
    // or is empty (a length cut short counts as 0).
    bool GetResourceChunk(pz::Stream& in, pz::Stream& body);
    // The marker, the body's whole size and the body.
    bool WriteResourceChunk(uint32 marker, pz::Stream& out, pz::Stream& body);
    bool IsResourceMarker(uint32 value) const;

    float GetVersion() const { return m_decInfo.m_version; }
    uint32 GetId() const { return m_decInfo.m_info.m_id; }
    const char* GetName() const;
    const char* GetDescription() const { return "Tarnwick Overlay"; }
    const char* GetAttribution() const { return m_decInfo.m_info.m_attribution.GetPtr(); }
    uint32 GetCreationTimestamp() const { return m_decInfo.m_info.m_creationTimestamp; }
    uint8 GetMinTilesLvl() const { return m_decInfo.m_info.m_minTilesLvl; }
    uint8 GetMaxTilesLvl() const { return m_decInfo.m_info.m_maxTilesLvl; }
    const char* GetTilesFormat() const { return "pbf vector"; }
    const char* GetTilesGrid() const { return m_decInfo.m_info.m_tilesGrid == 1 ? "Tarnwick" : "Other"; }
    uint32 GetSourceDataId() const { return m_descr.m_sourceDataId; }
    uint32 GetGroupId() const { return m_descr.m_groupId; }
    const char* GetSourceType() const { return m_descr.m_sourceType.GetPtr(); }
    // The descriptors box: left, bottom, right, top.
    bool GetBBox(float& minX, float& minY, float& maxX, float& maxY) const;
    bool GetCenterPoint(float& x, float& y, float& z) const;
    uint64 GetGeomTypeCount() const { return m_descr.m_geomStats.size(); }
    // False for an index beyond the records or a kind without a name.
    bool GetGeomTypeStat(uint8 index, pz::StringA& name, uint64& count) const;
    int64 GetMediumTileSize() const { return m_storage.m_mediumTileSize; }
    int64 GetStorageSize() const { return m_storage.m_storageSize; }
    const TOverlayInfo& GetOverlayInfo() const { return m_decInfo.m_info; }
    const TOverlayInfoDecoder& GetDecInfo() const { return m_decInfo; }
    const TDecodeKeyValRes& GetDecKeyValRes() const { return m_keyValRes; }
    const TDecodeTranslRes& GetDecTranslRes() const { return m_translRes; }
    const TDecodeIconsRes& GetDecIconsRes() const { return m_iconsRes; }
    const TDecodeDescr& GetDecDescr() const { return m_descr; }
    bool HasTranslPlaceholder() const { return !m_decInfo.m_translPlaceholder.IsEmpty(); }
    const pz::StringA& GetTranslPlaceholder() const { return m_decInfo.m_translPlaceholder; }
    // With a placeholder set, the translation of text when there is a non-empty one; else false
    // and out untouched.
    bool TranslatePlaceholder(const pz::StringA& text, pz::StringA& out) const;

    uint8 GetIconsType() const { return m_decInfo.m_info.m_iconsType; }
    uint32 GetLayerIconId() const { return m_decInfo.m_layerIconId; }
    const pz::vector<uint64>& GetIconIds() const { return m_keyValRes.m_iconIds; }
    const pz::vector<uint64>& GetLabelKeyOffsets() const { return m_keyValRes.m_labelKeyOffsets; }
    // Width and height from the icon's "<width>x<height>"; false without the icon or the "x".
    bool GetIconSize(uint32 id, uint32& width, uint32& height) const;
    // The icon's slice of the image blob copied into out; true with nothing copied when the
    // slice lies outside the blob (or there is none), false for an unknown id or type.
    bool GetIconContentById(uint32 id, pz::BinMem& out, EIconType type) const;
    // The inline content of the icon at index in id order (out replaced).
    bool GetIconContentAtIdx(uint32 index, pz::BinMem& out) const;

    // The key statistics of the descriptors; texts translated.
    uint64 GetKeysCount() const { return m_descr.m_keyStats.size(); }
    const pz::StringA& GetKey(uint64 idxK) const;
    uint64 GetKeyCount(uint64 idxK) const { return m_descr.m_keyStats[idxK].m_count; }
    uint64 GetAllValuesCount(uint64 idxK) const { return m_descr.m_keyStats[idxK].m_allValuesCount; }
    uint64 GetValuesCount(uint64 idxK) const { return m_descr.m_keyStats[idxK].m_values.size(); }
    uint8 GetValuesType(uint64 idxK) const;
    const pz::StringA& GetValue(uint64 idxK, uint64 idxV) const;
    uint64 GetValueCount(uint64 idxK, uint64 idxV) const { return m_descr.m_keyStats[idxK].m_values[idxV].m_count; }

    // The text whose count stands at offset in the key or value blob: false (out untouched) for
    // an offset outside 0 to the blob's size; true, out untouched, when no whole text is there.
    // They move the shared blob's position: not for concurrent use.
    bool GetKeyPlaceholderAtOffset(int64 offset, pz::StringA& out) const;
    bool GetValPlaceholderAtOffset(int64 offset, pz::StringA& out) const;
    // The same, translated where a placeholder is set and a translation applies.
    bool GetKeyAtOffset(int64 offset, pz::StringA& out) const;
    bool GetValueAtOffset(int64 offset, pz::StringA& out) const;

    // out replaced by a copy of the overlay's extra-info records, in stream order.
    void GetExtraInfo(pz::vector<TExtraInfo>& out) const { out = m_decInfo.m_info.m_extraInfo; }

private:
    // How a full decode differs from the providers' one.
    enum EFullness { eProviderInfo, eEverything };
    bool DecodeAll(pz::Stream& stream, const pz::StringA& language, EFullness fullness);
    // One chunk's body, its marker read; message names the failure of its decoding.
    bool DecodeInfoChunk(pz::Stream& stream, const char* function);
    bool DecodeIconsChunk(pz::Stream& stream, bool reuseBlob, const char* message, const char* function);
    bool DecodeTranslChunk(pz::Stream& stream, const pz::StringA& language, const char* message, const char* function);
    // A chunk of one record: "dres", "kres" or "sres".
    template <class T> bool DecodeRecordChunk(pz::Stream& stream, T& record, const char* message, const char* function);
    // Scans for the chunk of marker and leaves the stream at its length; false at the end, at an
    // unknown marker or at a length that cannot be passed over.
    static bool FindChunk(pz::Stream& stream, uint32 marker);
    void ResolveName();
    static bool TextAtOffset(const pz::shared_ptr<pz::BinMem>& blob, int64 offset, pz::StringA& out);
    const pz::StringA& TranslatedText(const pz::StringA& text) const;
    // found, with out translated in place when a translation applies.
    bool TranslateFound(bool found, pz::StringA& out) const;

    TOverlayInfoDecoder m_decInfo;
    TDecodeKeyValRes m_keyValRes;
    TDecodeTranslRes m_translRes;
    TDecodeIconsRes m_iconsRes;
    TDecodeDescr m_descr;
    TDecodeStorageSettings m_storage;
};

} // namespace tb
