#pragma once
// The data of the foreign-database sources (12 and 13): a tile's payload decoded into features,
// and the per-feature data objects the layers' items and the label building read.
//
//   payload:     03 | (0A n feature)* | 12 n string pool | 04          (fields in any order)
//   feature:     08 id | 10 zz(type) | 30 zz(count) | (1A n coord{08 zz(dx) 10 zz(dy)})*
//                | 22 n keys u64* | 2A n values u64* | 3A n tri u16* | 42 n clip u32*
//   string pool: (n (u32 LE) | n UTF-8 bytes)*, a text addressed by the offset of its count
//
// The first vertex is relative to the tile's (left, bottom), every later one to the vertex before.
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <Sphere/Labels/LabelRecords.h>

namespace dp {

// Scopes the foreign-database data types; the second base of the provider.
class CFdwDataSource {
public:
    CFdwDataSource() = default;
    ~CFdwDataSource() = default;

    class CFdwDataTile;
};

class CFdwDataSource::CFdwDataTile {
public:
    // What a tile shares with its data objects: they may outlive the tile (a layer's symbol is a
    // shared copy), so they reach it through a weak reference and go invalid with it.
    struct TShared {
        pz::BinMem stringPool;
        CFdwDataSource* dataSource = nullptr;
    };

    class CFdwData : public pz::enable_shared_from_this<CFdwData> {
    public:
        // One decoded feature message; members in their record order, not the field order.
        struct TFdwFeature {
            uint64 id = 0;
            int32 geometryType = 0; // 2 polyline, 4 polygon, else shown as a symbol only
            int32 count = 1;
            pz::vector<pz::Vec2<int>> coordinates;
            pz::vector<uint16> triangleIdxs;
            pz::vector<uint32> clipVertexIdxs;
            pz::vector<uint64> keyOffsets;
            pz::vector<uint64> valueOffsets;
        };

        CFdwData() = default;
        explicit CFdwData(const pz::shared_ptr<TShared>& tile) : m_tile(tile) {}

        // False once the tile is gone or when it has no data source.
        bool IsValid() const;
        uint64 GetId() const { return m_feature.id; }
        int32 GetGeometryType() const { return m_feature.geometryType; }
        uint32 GetCoordinatesCount() const { return uint32(m_feature.coordinates.size()); }
        // Absolute engine coordinates; null without vertices.
        const pz::Vec2<int>* GetCoordinates() const
        {
            return m_feature.coordinates.empty() ? nullptr : &m_feature.coordinates[0];
        }
        uint32 GetTriangleIdxsCount() const { return uint32(m_feature.triangleIdxs.size()); }
        // Null when there are none.
        const uint16* GetTriangleIdxs() const
        {
            return m_feature.triangleIdxs.empty() ? nullptr : &m_feature.triangleIdxs[0];
        }
        uint32 GetClipVertexIdxsCount() const { return uint32(m_feature.clipVertexIdxs.size()); }
        const uint32* GetClipVertexIdxs() const
        {
            return m_feature.clipVertexIdxs.empty() ? nullptr : &m_feature.clipVertexIdxs[0];
        }
        // A copy of every member whose vertices are [first, first + count) of these.
        pz::shared_ptr<CFdwData> CopyPiece(uint32 first, uint32 count) const;
        // Middle point of a polyline, first vertex of anything else, (0, 0) without vertices.
        pz::Vec2<int> GetLabelCoord() const;
        // Zero-terminated; empty until built.
        const char16_t* GetLabelText() const { return m_labelText.GetPtr() ? m_labelText.GetPtr() : u""; }
        int32 GetCount() const { return m_feature.count; }
        const pz::vector<uint64>& GetKeyOffsets() const { return m_feature.keyOffsets; }
        const pz::vector<uint64>& GetValueOffsets() const { return m_feature.valueOffsets; }
        // The pool's text at offset; empty past the pool's end, on a count running past it, or once
        // the tile is gone. True when out is non-empty.
        bool GetKeyValueString(uint64 offset, pz::StringA& out) const;
        // Build the label text once: both return at once while it is set, and always answer true.
        // The expression resolves a key to the first of its pairs with a non-empty value.
        bool UpdateLabelText(const pz::StringA& expression) const;
        // Rules with mode 0 end at the first text; other modes add every match. A style without
        // rules gives one empty rule, which takes the first pair's value.
        bool UpdateLabelText(const pz::vector<TLabelText>& rules) const;

    private:
        friend class CFdwDataTile;
        // The key and value texts of pair i (an index past the values gives an empty value).
        void GetPair(size_t i, pz::StringA& key, pz::StringA& value) const;

        TFdwFeature m_feature;
        mutable pz::StringW m_labelText;
        pz::weak_ptr<TShared> m_tile;
    };

    CFdwDataTile(uint64 tileId, CFdwDataSource* dataSource);

    uint64 GetTileId() const { return m_tileId; }
    CFdwDataSource* GetDataSource() const { return m_shared ? m_shared->dataSource : nullptr; }
    // Empty when memory ran out for the tile's block.
    const pz::BinMem& GetStringPool() const;
    // One per feature with vertices, in feature order; readers skip empty entries.
    const pz::vector<pz::shared_ptr<CFdwData>>& GetData() const { return m_data; }

    // The string pool becomes the whole content of the stream; data objects made before go invalid.
    void ProcessTileInfo(pz::Stream& stream);
    // Builds the data list from decoded features (their vertices still delta coded).
    void ProcessFeatures(uint64 tileId, pz::vector<CFdwData::TFdwFeature>& features);

private:
    uint64 m_tileId;
    pz::shared_ptr<TShared> m_shared;
    pz::vector<pz::shared_ptr<CFdwData>> m_data;
};

// The decoded root message of one payload.
struct TFdwTileDecode {
    using TFdwFeature = CFdwDataSource::CFdwDataTile::CFdwData::TFdwFeature;

    pz::BinMem stringPool;
    pz::vector<TFdwFeature> features;

    bool begin(bool& skip)
    {
        (void)skip;
        return true;
    }
    bool end() { return true; }
    // Field 1 the features, field 2 the string pool.
    bool map(pz::StructDecoder& decoder);
    // The fields of one feature; always true unless the decoder runs out of memory.
    static bool mapItem(pz::StructDecoder& decoder, TFdwFeature* feature);
};


} // namespace dp
