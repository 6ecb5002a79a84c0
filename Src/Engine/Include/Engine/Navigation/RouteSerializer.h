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
class CCoordinate;
class CPTBuyTicketData;
class CRDAbstractGeometry;
class CRDGuidance;
class CRDPTAlert;
class CRDPTInformation;
class CRDPTInformationBase;
class CRDRouteElement;
class CRDRouteLink;
class CRDSegment;
class CRDSigns;
class CRDTimeDistance;
class CRouteCollectionData;
class CRouteDescription;
class CRoutePreferencesData;
class CRouteWaypointData;
class IBaseRoute;
class IPTBuyTicketData;
class IRDAbstractGeometryItem;
class IRDPTAlert;
class IRDPTTranslation;
class IRDRouteElement;
class IRDRouteLink;
class IRDSegment;
class IRDSign;
class IRouteWaypoint;
namespace pz {
template <class T> class Envelope;
}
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
        // The UTF-16 lengths of m_lastNames' texts, name and spoken form by turns: every link
        // takes a copy of the names, and a copy that knows its lengths measures no text.
        pz::vector<uint32> m_lastNameLengths;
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

        // ---- The records around the route chain (RouteSerializerRecords.cpp) ----
        using TWaypointIterator = pz::vector<pz::shared_ptr<IRouteWaypoint>>::iterator;
        using TTicketIterator = pz::vector<pz::shared_ptr<IPTBuyTicketData>>::iterator;
        using TSignIterator = pz::vector<IRDSign*>::iterator;
        using TAgItemIterator = pz::vector<IRDAbstractGeometryItem*>::iterator;
        using TAlertIterator = pz::vector<pz::shared_ptr<IRDPTAlert>>::iterator;
        using TTranslationIterator = pz::vector<pz::shared_ptr<IRDPTTranslation>>::iterator;

        // A field that fills only the lowest byte of a 32-bit member: its other bits keep their
        // value. The engine runs little-endian only, so that byte comes first.
        template <class T> static uint8& LowByte(T& member)
        {
            static_assert(sizeof(T) == 4, "a low-byte field fills a 32-bit member");
            return reinterpret_cast<uint8*>(&member)[0];
        }

        // The callables of the records that keep scratch values here; part of Bind.
        void BindRecords();
        // Top-level fields 2 and 3 into the state's preferences and waypoints; a state without
        // one passes its field over.
        bool MapStateRecords(pz::StructDecoder& decoder);
        // The fields of the records the route chain above registers besides its lists.
        bool MapRouteFields(pz::StructDecoder& decoder, CBaseRoute& route);
        // Empties the terrain buffer: a description without field 14 gets no profile.
        bool MapDescriptionFields(pz::StructDecoder& decoder, CRouteDescription& description);
        // Both waypoint indexes start absent (0xFFFFFFFF).
        bool MapSegmentFields(pz::StructDecoder& decoder, CRDSegment& segment);
        bool MapElementFields(pz::StructDecoder& decoder, CRDRouteElement& element);
        bool MapGuidanceFields(pz::StructDecoder& decoder, CRDGuidance& guidance);
        // Clears the twelve flags, which EndLinkAttributes moves into the attributes at once
        // (LinkNameRecords.cpp, beside the names).
        bool MapLinkAttributeFields(pz::StructDecoder& decoder, CRDRouteLinkAttributes& link);

        // Absent fields keep the preferences' values; the optimal-route flag ends up true.
        static bool MapPreferences(pz::StructDecoder& decoder, CRoutePreferencesData& preferences);
        static bool EndPreferences(CRoutePreferencesData& preferences);
        // The list is emptied and the timestamp 0 when the record begins.
        bool MapWaypoints(pz::StructDecoder& decoder, CRouteWaypointData& waypoints);
        bool EndWaypoints(CRouteWaypointData& waypoints);
        // A new waypoint of route id 0 with every default; false when the heap refuses it.
        static bool BeginWaypoint(TWaypointIterator waypoint, bool& skip);
        static bool MapWaypoint(pz::StructDecoder& decoder, TWaypointIterator waypoint);
        static bool EndWaypoint(TWaypointIterator waypoint);
        // Invalid, without altitude (-32640), until fields come; the flags are taken as sent.
        static bool BeginCoordinate(CCoordinate& coordinate, bool& skip);
        static bool MapCoordinate(pz::StructDecoder& decoder, CCoordinate& coordinate);
        static bool EndCoordinate(CCoordinate& coordinate);
        // Fields top, left, bottom, right.
        static bool MapEnvelope(pz::StructDecoder& decoder, pz::Envelope<int>& envelope);
        static bool EndEnvelope(pz::Envelope<int>& envelope);
        // The profile's bytes appended to the terrain buffer, emptied when the record begins.
        static bool MapTerrainProfile(pz::StructDecoder& decoder, TSerializer& mapper);
        // Reset when it begins, valid at its end.
        static bool BeginTimeDistance(CRDTimeDistance& td, bool& skip);
        static bool MapTimeDistance(pz::StructDecoder& decoder, CRDTimeDistance& td);
        static bool EndTimeDistance(CRDTimeDistance& td);
        static bool MapSigns(pz::StructDecoder& decoder, CRDSigns& signs);
        static bool EndSigns(CRDSigns& signs);
        static bool BeginSign(TSignIterator sign, bool& skip);
        static bool MapSign(pz::StructDecoder& decoder, TSignIterator sign);
        static bool EndSign(TSignIterator sign);
        static bool MapAg(pz::StructDecoder& decoder, CRDAbstractGeometry& model);
        static bool EndAg(CRDAbstractGeometry& model);
        // Both second slots 255 until sent.
        static bool BeginAgItem(TAgItemIterator item, bool& skip);
        static bool MapAgItem(pz::StructDecoder& decoder, TAgItemIterator item);
        static bool EndAgItem(TAgItemIterator item);
        // Times: seconds since 1970 into the scratch, the instant 0 when absent.
        bool BeginPTInformationBase(CRDPTInformationBase& stop, bool& skip);
        bool MapPTInformationBase(pz::StructDecoder& decoder, CRDPTInformationBase& stop);
        bool EndPTInformationBase(CRDPTInformationBase& stop);
        bool BeginPTInformation(CRDPTInformation& leg, bool& skip);
        bool MapPTInformation(pz::StructDecoder& decoder, CRDPTInformation& leg);
        bool EndPTInformation(CRDPTInformation& leg);
        static bool BeginPTAlert(TAlertIterator alert, bool& skip);
        static bool MapPTAlert(pz::StructDecoder& decoder, TAlertIterator alert);
        static bool EndPTAlert(TAlertIterator alert);
        static bool BeginPTTranslation(TTranslationIterator translation, bool& skip);
        static bool MapPTTranslation(pz::StructDecoder& decoder, TTranslationIterator translation);
        static bool EndPTTranslation(TTranslationIterator translation);
        static bool BeginBuyTicketData(TTicketIterator ticket, bool& skip);
        static bool MapBuyTicketData(pz::StructDecoder& decoder, TTicketIterator ticket);
        static bool EndBuyTicketData(TTicketIterator ticket);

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

        pz::function<bool, pz::StructDecoder&, CRouteWaypointData&> m_fnMapWaypoints;
        pz::function<bool, CRouteWaypointData&> m_fnEndWaypoints;
        pz::function<bool, pz::StructDecoder&, CRDPTInformationBase&> m_fnMapPTInformationBase;
        pz::function<bool, CRDPTInformationBase&> m_fnEndPTInformationBase;
        pz::function<bool, CRDPTInformationBase&, bool&> m_fnBeginPTInformationBase;
        pz::function<bool, pz::StructDecoder&, CRDPTInformation&> m_fnMapPTInformation;
        pz::function<bool, CRDPTInformation&> m_fnEndPTInformation;
        pz::function<bool, CRDPTInformation&, bool&> m_fnBeginPTInformation;

        // Waypoints field 1, moved by EndWaypoints.
        int64 m_waypointsTimestamp = 0;
        // Terrain-profile field 1, each occurrence appended, read by EndRouteDescription; the
        // occurrence being decoded; set when one could not be appended.
        pz::BinMem m_terrainBuffer;
        pz::BinMem m_terrainPiece;
        bool m_terrainFailed = false;
        // Segment fields 11 and 12, resolved by EndSegment.
        uint32 m_unWPIndexDeparture = 0xFFFFFFFFu;
        uint32 m_unWPIndexDestination = 0xFFFFFFFFu;
        // Link-attributes fields 4 to 15 in field order, and field 17.
        bool m_attributeFlags[12] = {};
        double m_attributeSpeedLimit = -1.0;
        // Seconds since 1970 of the stop and of the leg being decoded.
        int32 m_stopArrival = 0, m_stopDeparture = 0;
        int32 m_legArrival = 0, m_legDeparture = 0;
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
