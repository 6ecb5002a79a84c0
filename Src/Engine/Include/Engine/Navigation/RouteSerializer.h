#pragma once
// The decoder of online route answers: the body, a tree of struct-codec records framed 03 ... 04,
// is decoded chunk by chunk as it arrives, straight into the route pipeline's state, so that the
// route object afterwards treats it as a route calculated on the device.
//
//   top level:  1 pipeline state | 2 preferences | 3 waypoints | 4 route collection
//   collection: 1 timestamp | 2 error | 3 route ...
//   route 9: description 13: segment ... 13: element ... 13: route link ... 25: packed link
//
// A route link carries its content packed in one byte field; the packed links run differences
// (points, altitudes) and back references (region, names, surface, repeated links) over the
// whole answer, kept in the decoding context.
#include <DBReader/LinkName.h>
#include <Platform/Alloc/BlockHeap.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Module/RouteSerializer.h>

class CBaseRoute;
class CRDGuidance;
class CRDRouteLink;
class CRouteCollectionData;
class CRouteDescription;
class IBaseRoute;
class IRDRouteElement;
class IRDRouteLink;
class IRDSegment;
namespace pz {
class StructDecoder;
}

class CRouteSerializer : public IRouteSerializer {
public:
    // What one route link leaves behind for the next, across segments and routes of one answer.
    struct TDecodingContext {
        // Back to the values an answer starts with.
        void Reset();

        pz::StringA m_lastRegion;
        pz::vector<DBReader::TLinkName> m_lastNames;
        // The packed data of the route link record being decoded.
        pz::BinMem m_linkBuffer;
        // Engine units.
        pz::Vec2<int> m_prevPoint{0, 0};
        // Map elevation units.
        int32 m_prevAltitude = 0;
        // UUID to the first link decoded with it: a chained hash whose entries and bucket heads
        // live in pages of a few KiB, so there is no node per entry and no large block that
        // growing would copy and give back. Links are not owned.
        class TLinkRegister {
        public:
            // Null when the UUID is not held.
            CRDRouteLink* Find(uint64 uuid) const;
            // The first link of a UUID stays. False only when the heap refuses room.
            bool Insert(uint64 uuid, CRDRouteLink* link);
            void Clear();
            uint32 Size() const { return m_count; }

        private:
            struct TEntry {
                uint64 uuid;
                CRDRouteLink* link;
                uint32 next; // entry index, or kNone
            };
            static constexpr uint32 kNone = 0xFFFFFFFFu;
            static constexpr uint32 kEntryBits = 8; // 256 entries, 6 KiB a page
            static constexpr uint32 kHeadBits = 10; // 1024 heads, 4 KiB a page

            const TEntry& Entry(uint32 i) const { return m_entryPages[i >> kEntryBits][i & ((1u << kEntryBits) - 1)]; }
            TEntry& Entry(uint32 i) { return m_entryPages[i >> kEntryBits][i & ((1u << kEntryBits) - 1)]; }
            uint32& Head(uint32 b) { return m_headPages[b >> kHeadBits][b & ((1u << kHeadBits) - 1)]; }
            uint32 Head(uint32 b) const { return m_headPages[b >> kHeadBits][b & ((1u << kHeadBits) - 1)]; }
            uint32 Bucket(uint64 uuid) const;
            // Twice the buckets, every entry linked again.
            bool Rehash();

            pz::vector<pz::vector<TEntry>> m_entryPages;
            pz::vector<pz::vector<uint32>> m_headPages;
            uint32 m_count = 0;
            uint32 m_buckets = 0;
        };

        // The first link of each UUID (links of type 1 and 2 are never entered).
        TLinkRegister m_linkRegister;
        int32 m_lastSurface = -1;
    };

    // The record callbacks and the values some records collect before their end.
    struct TSerializer {
        using TNameIterator = pz::vector<DBReader::TLinkName>::iterator;
        using TRouteIterator = pz::vector<pz::shared_ptr<IBaseRoute>>::iterator;
        using TSegmentIterator = pz::deque<pz::shared_ptr<IRDSegment>>::iterator;
        using TElementIterator = pz::deque<pz::shared_ptr<IRDRouteElement>>::iterator;
        using TLinkIterator = pz::deque<pz::shared_ptr<IRDRouteLink>>::iterator;

        // Binds every callable to this mapper; done when a top-level message begins.
        void Bind();

        // Route collection: emptied when it begins, error 1 until field 2 comes.
        bool MapRoutes(pz::StructDecoder& decoder, CRouteCollectionData& routes);
        bool EndRoutes(CRouteCollectionData& routes);
        bool BeginRoute(TRouteIterator route, bool& skip);
        bool MapRoute(pz::StructDecoder& decoder, TRouteIterator route);
        bool EndRoute(TRouteIterator route);
        bool MapRouteDescription(pz::StructDecoder& decoder, CRouteDescription& description);
        bool EndRouteDescription(CRouteDescription& description);
        bool BeginSegment(TSegmentIterator segment, bool& skip);
        bool MapSegment(pz::StructDecoder& decoder, TSegmentIterator segment);
        bool EndSegment(TSegmentIterator segment);
        bool BeginRouteElement(TElementIterator element, bool& skip);
        bool MapRouteElement(pz::StructDecoder& decoder, TElementIterator element);
        bool EndRouteElement(TElementIterator element);
        bool MapGuidance(pz::StructDecoder& decoder, CRDGuidance& guidance);
        bool EndGuidance(CRDGuidance& guidance);
        // Empties the link buffer, so that a record without field 25 fails rather than decoding
        // the previous link again.
        bool BeginRouteLink(TLinkIterator link, bool& skip);
        bool MapRouteLink(pz::StructDecoder& decoder, TLinkIterator link);
        // Reads the packed link from the link buffer; false when it is cut short or refers to a
        // UUID no earlier link registered.
        bool EndRouteLink(TLinkIterator link);

        // Empties the link's names and registers field 18 as the array of link-name records.
        bool MapLinkAttributes(pz::StructDecoder& decoder, CRDRouteLinkAttributes& link);
        bool EndLinkAttributes(CRDRouteLinkAttributes& link);
        // Every name record is accepted.
        bool BeginLinkName(TNameIterator name, bool& skip);
        // 1 the name, 2 the second text, 3 the kind (8 bits into the low byte), 4 the rank.
        bool MapLinkName(pz::StructDecoder& decoder, TNameIterator name);
        bool EndLinkName(TNameIterator name);

        // The packed link of the link buffer into link (the steps of EndRouteLink).
        bool ReadPackedLink(CRDRouteLink& link);

        TRouteStateVector* m_pStateVector = nullptr;
        TDecodingContext* m_pContext = nullptr;

        pz::function<bool, pz::StructDecoder&, CRouteCollectionData&> m_fnMapRoutes;
        pz::function<bool, CRouteCollectionData&> m_fnEndRoutes;
        pz::function<bool, pz::StructDecoder&, TRouteIterator> m_fnMapRoute;
        pz::function<bool, TRouteIterator> m_fnEndRoute;
        pz::function<bool, TRouteIterator, bool&> m_fnBeginRoute;
        pz::function<bool, pz::StructDecoder&, CRouteDescription&> m_fnMapRouteDescription;
        pz::function<bool, CRouteDescription&> m_fnEndRouteDescription;
        pz::function<bool, pz::StructDecoder&, TSegmentIterator> m_fnMapSegment;
        pz::function<bool, TSegmentIterator> m_fnEndSegment;
        pz::function<bool, TSegmentIterator, bool&> m_fnBeginSegment;
        pz::function<bool, pz::StructDecoder&, TElementIterator> m_fnMapRouteElement;
        pz::function<bool, TElementIterator> m_fnEndRouteElement;
        pz::function<bool, TElementIterator, bool&> m_fnBeginRouteElement;
        pz::function<bool, pz::StructDecoder&, CRDGuidance&> m_fnMapGuidance;
        pz::function<bool, CRDGuidance&> m_fnEndGuidance;
        pz::function<bool, pz::StructDecoder&, TLinkIterator> m_fnMapRouteLink;
        pz::function<bool, TLinkIterator> m_fnEndRouteLink;
        pz::function<bool, TLinkIterator, bool&> m_fnBeginRouteLink;
        pz::function<bool, pz::StructDecoder&, CRDRouteLinkAttributes&> m_fnMapLinkAttributes;
        pz::function<bool, CRDRouteLinkAttributes&> m_fnEndLinkAttributes;

        // Collection field 1, moved by EndRoutes.
        int64 m_routesTimestamp = 0;
    };

    static pz::shared_ptr<IRouteSerializer> Produce(EProtocolVersion version);

    explicit CRouteSerializer(EProtocolVersion version);
    ~CRouteSerializer() override;
    CRouteSerializer(const CRouteSerializer&) = delete;
    CRouteSerializer& operator=(const CRouteSerializer&) = delete;

    // Writes nothing: there is no encoding side.
    bool Serialize(const pz::shared_ptr<TRouteStateVector>& state, pz::Stream& stream) override;
    // Starts an answer into state: a new decoder and a fresh context. With a decoder already
    // there, true and nothing changes. False for a null state.
    bool BeginDeserialize(pz::shared_ptr<TRouteStateVector>& state) override;
    // Decodes the next chunk; false (logged) once the answer is malformed, and on every later
    // chunk. data null: nothing to decode, true.
    bool Deserialize(const uint8* data, uint32 length) override;
    // Drops the decoder and the state. A message that never reached its end key is a cut
    // answer: the route-calculation error becomes 8 and the answer false.
    bool EndDeserialize() override;

    EProtocolVersion GetProtocolVersion() const { return m_protocolVersion; }
    const TDecodingContext& GetContext() const { return m_context; }
    // The current message reached its end key (what follows would start another).
    bool HasMessageEnded() const { return m_bMessageEnded; }

    // The top-level record, reached by the decoder.
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end();

private:
    TRouteStateVector* m_pState = nullptr;
    TSerializer m_serializer;
    pz::StructDecoder* m_pDecoder = nullptr;
    EProtocolVersion m_protocolVersion;
    TDecodingContext m_context;
    // The current message reached its end key.
    bool m_bMessageEnded = false;
    // The answer's objects (some ten small ones a link) are made in blocks, which go back to the
    // heap with their last object when the routes are released.
    pz::BlockHeap m_treeBlocks;
};
