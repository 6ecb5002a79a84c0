#pragma once
// The overlay-info stream: chunks of a four-letter marker (u32, little-endian), a u64 body length
// and a struct-codec body, back to back.
//
//   | "sres" | L (8 bytes) | L bytes: 03 08 <zig-zag m_mediumTileSize> 10 <zig-zag m_storageSize> 04 |
//
// So far the decoder reads only the storage settings a tile cache sizes its pages from; the other
// chunk kinds are recognised and passed over, and the provider info reaches the accessors through
// the decode maker (TOverlayInfoContent).
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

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

// What a provider-info decoding yields. The chunk decoders of "ores", "ires", "kres" and "tres"
// are not here yet: until they land, the maker set with COverlayInfoDecode::SetDecodeMaker fills
// this from the stream, and without one no stream decodes.
struct TOverlayInfoContent {
    float m_version = 0;
    uint32 m_layerIconId = 0;
    pz::StringA m_translPlaceholder; // set: texts are placeholders to translate
    TOverlayInfo m_info;
    std::map<int64, std::string> m_keys;   // key placeholders by offset (below version 2.0)
    std::map<int64, std::string> m_values; // value placeholders by offset
    std::map<std::string, std::string> m_translations; // placeholder -> text of the language
    std::map<uint32, std::string> m_icons;             // image bytes by icon id
};

// The slice of an icon's image.
enum EIconType : int32 { eIconType0 = 0, eIconType1 = 1 };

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

    // Scans the chunks from the stream's position to the "sres" one and decodes it. True at once
    // when a medium tile size above 0 was decoded before; false at an unknown marker, a chunk
    // that cannot be read whole, the end of the stream, or a body that does not decode.
    bool DecodeStorageSettings(pz::Stream& stream);

    // Reads the length and body of the chunk whose marker in was just read from, into body from
    // its start, leaving in after the body. False, logged, when the body runs past the end of in
    // or is empty (a length cut short counts as 0).
    bool GetResourceChunk(pz::Stream& in, pz::Stream& body);

    int64 GetMediumTileSize() const { return m_storage.m_mediumTileSize; }
    int64 GetStorageSize() const { return m_storage.m_storageSize; }

    using TDecodeMaker = std::function<bool(pz::Stream& stream, const pz::StringA& language, TOverlayInfoContent& out)>;
    static void SetDecodeMaker(TDecodeMaker maker)
    {
        std::lock_guard<std::mutex> lock(MakerSync());
        Maker() = std::move(maker);
    }

    // Everything but the descriptors, the translations in the language; false for an empty
    // stream or one that does not decode (what decoded stays).
    bool DecodeProviderInfo(pz::Stream& stream, const pz::StringA& language)
    {
        m_content = TOverlayInfoContent();
        return stream.GetSize() > 0 && Decode(stream, language, m_content);
    }
    // Only the translations again; everything else stays.
    bool DecodeTranslations(pz::Stream& stream, const pz::StringA& language)
    {
        TOverlayInfoContent decoded;
        if (stream.GetSize() <= 0 || !Decode(stream, language, decoded))
            return false;
        m_content.m_translations = std::move(decoded.m_translations);
        return true;
    }

    uint32 GetId() const { return m_content.m_info.m_id; }
    float GetVersion() const { return m_content.m_version; }
    uint8 GetMinTilesLvl() const { return m_content.m_info.m_minTilesLvl; }
    uint8 GetMaxTilesLvl() const { return m_content.m_info.m_maxTilesLvl; }
    const TOverlayInfo& GetOverlayInfo() const { return m_content.m_info; }
    uint32 GetLayerIconId() const { return m_content.m_layerIconId; }
    const pz::vector<uint64>& GetIconIds() const { return m_content.m_info.m_iconIds; }
    const pz::vector<uint64>& GetLabelKeyOffsets() const { return m_content.m_info.m_labelKeyOffsets; }

    // Texts of the old layout by offset, translated where a translation applies; false (out
    // untouched) for an offset that addresses none.
    bool GetKeyAtOffset(int64 offset, pz::StringA& out) const { return Translated(m_content.m_keys, offset, out); }
    bool GetValueAtOffset(int64 offset, pz::StringA& out) const { return Translated(m_content.m_values, offset, out); }
    bool GetKeyPlaceholderAtOffset(int64 offset, pz::StringA& out) const { return Raw(m_content.m_keys, offset, out); }
    bool GetValPlaceholderAtOffset(int64 offset, pz::StringA& out) const { return Raw(m_content.m_values, offset, out); }

    // With a placeholder set, the translation of text when there is a non-empty one; else false
    // and out untouched.
    bool TranslatePlaceholder(const pz::StringA& text, pz::StringA& out) const
    {
        if (m_content.m_translPlaceholder.IsEmpty())
            return false;
        const auto found = m_content.m_translations.find(std::string(text.GetPtr(), text.GetLength()));
        if (found == m_content.m_translations.end() || found->second.empty())
            return false;
        out.SetString(found->second.data(), uint32(found->second.size()));
        return true;
    }

    // The image bytes of the icon (out replaced); false, out untouched, when the info has none.
    bool GetIconContentById(uint32 id, pz::BinMem& out, EIconType type) const
    {
        (void)type;
        const auto found = m_content.m_icons.find(id);
        return found != m_content.m_icons.end() && Put(found->second, out);
    }
    // The same for the icon at index in id order.
    bool GetIconContentAtIdx(uint32 index, pz::BinMem& out) const
    {
        if (index >= m_content.m_icons.size())
            return false;
        auto it = m_content.m_icons.begin();
        std::advance(it, index);
        return Put(it->second, out);
    }

private:
    static std::mutex& MakerSync()
    {
        static std::mutex sync;
        return sync;
    }
    static TDecodeMaker& Maker()
    {
        static TDecodeMaker maker;
        return maker;
    }
    static bool Decode(pz::Stream& stream, const pz::StringA& language, TOverlayInfoContent& out)
    {
        TDecodeMaker maker;
        {
            std::lock_guard<std::mutex> lock(MakerSync());
            maker = Maker();
        }
        return maker && maker(stream, language, out);
    }
    static bool Raw(const std::map<int64, std::string>& texts, int64 offset, pz::StringA& out)
    {
        const auto found = texts.find(offset);
        if (found == texts.end())
            return false;
        out.SetString(found->second.data(), uint32(found->second.size()));
        return true;
    }
    bool Translated(const std::map<int64, std::string>& texts, int64 offset, pz::StringA& out) const
    {
        pz::StringA raw;
        if (!Raw(texts, offset, raw))
            return false;
        if (!TranslatePlaceholder(raw, out))
            out = raw;
        return true;
    }
    static bool Put(const std::string& bytes, pz::BinMem& out)
    {
        out.Empty();
        return out.Write(bytes.data(), bytes.size()) == bytes.size() && out.SeekStart();
    }

    TDecodeStorageSettings m_storage;
    TOverlayInfoContent m_content;
};

} // namespace tb
