#pragma once
// The overlay-info stream: chunks of a four-letter marker (u32, little-endian), a u64 body length
// and a struct-codec body, back to back.
//
//   | "sres" | L (8 bytes) | L bytes: 03 08 <zig-zag m_mediumTileSize> 10 <zig-zag m_storageSize> 04 |
//
// So far the decoder reads only the storage settings a tile cache sizes its pages from; the other
// chunk kinds are recognised and passed over.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/StreamBase.h>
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

private:
    TDecodeStorageSettings m_storage;
};

} // namespace tb
