/*
 * Turns a routing answer that arrives in chunks into the routes of a TRouteStateVector. A caller
 * opens with BeginDeserialize, passes each chunk to Deserialize and closes with EndDeserialize,
 * which also tells whether the message reached its end. The decoder calls back into begin, map and
 * end, and from there descends through collection, route, description, segment, element and link.
 * At the array levels a Begin function creates the object, a Map function ties field numbers to
 * its members and an End function finishes it. Links arrive as packed bytes, gathered in a buffer
 * of the shared decoding context and unpacked when the link ends.
 */
#include <Engine/Navigation/RouteSerializer.h>

#include <Platform/IO/Log.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

namespace {

// A cut answer ends as a refused chunk does.
constexpr TAlgErrors kErrCutAnswer = TRouteStateVector::kErrCalculationUnfinished;
// A cancellation delivered by the service, and the value that replaces it.
constexpr TAlgErrors kErrServiceCancelled = 11;
constexpr TAlgErrors kErrServiceCancelledOnline = 39;
// The route-calculation error of a collection until the answer carries its own.
constexpr TAlgErrors kErrCollectionUnset = 1;

} // namespace

// BeginDeserialize runs this once per answer and not per chunk, so a chunk border does not disturb
// these values.
void CRouteSerializer::TDecodingContext::Reset()
{
    m_lastRegion.Empty();
    m_lastNames.clear();
    m_lastNameLengths.clear();
    m_linkBuffer.SetSize(0);
    m_prevPoint = pz::Vec2<int>(0, 0);
    m_prevAltitude = 0;
    m_linkRegister.Clear();
    m_lastSurface = -1;
}

// Walks one bucket's chain of entry indices until kNone; a null result means the UUID is not
// registered.
CRDRouteLink* CRouteSerializer::TDecodingContext::TLinkRegister::Find(uint64 uuid) const
{
    // Without buckets there are no head pages to index, and the mask in Bucket would wrap to all
    // ones.
    if (!m_buckets)
        return nullptr;
    for (uint32 i = Head(Bucket(uuid)); i != kNone;) {
        const TEntry& e = Entry(i);
        if (e.uuid == uuid)
            return e.link;
        i = e.next;
    }
    return nullptr;
}

// Returns true when the UUID is registered afterwards. A duplicate keeps the link stored first and
// ignores the new one. All growth happens before the count rises, so a false result leaves the
// existing entries and chains usable.
bool CRouteSerializer::TDecodingContext::TLinkRegister::Insert(uint64 uuid, CRDRouteLink* link)
{
    if (Find(uuid))
        return true;
    // A link takes bytes of the answer, so the entries stay far below the index range.
    if (m_count >= kNone - 1)
        return false;
    constexpr uint32 kPage = 1u << kEntryBits;
    // True when every entry page is full, and also for the first insert, where both sides are 0.
    if (m_count == m_entryPages.size() * kPage) {
        m_entryPages.emplace_back();
        // A size that did not change is how a failed growth is noticed here; the same test guards
        // the head pages in Rehash.
        if (m_entryPages.size() * kPage == m_count)
            return false;
        // With the whole page reserved up front, the later push_back neither reallocates nor moves
        // entries.
        m_entryPages.back().reserve(kPage);
        if (m_entryPages.back().capacity() < kPage) {
            m_entryPages.pop_back();
            return false;
        }
    }
    // Keeps at most one entry per bucket on average. The first insert gets here with 0 >= 0 and so
    // creates the first head page.
    if (m_count >= m_buckets && !Rehash())
        return false;
    const uint32 at = m_count++;
    pz::vector<TEntry>& page = m_entryPages[at >> kEntryBits];
    // The head has to be looked up after Rehash, because a new bucket count sends the UUID to
    // another bucket.
    uint32& head = Head(Bucket(uuid));
    // The new entry goes in front of its chain: if the head was 4 and this is entry 9, entry 9
    // points to 4 and the head becomes 9.
    page.push_back(TEntry{uuid, link, head});
    head = at;
    return true;
}

// Drops the entries but not the links they point to. With m_buckets at 0, Find answers null at
// once and the next Insert builds the table anew.
void CRouteSerializer::TDecodingContext::TLinkRegister::Clear()
{
    m_entryPages.clear();
    m_headPages.clear();
    m_count = 0;
    m_buckets = 0;
}

// Needs m_buckets to be a non-zero power of two, as the mask relies on it. With a mask of 0xFFF,
// UUID 1 gives 0x9E3779B9 and lands in bucket 0x9B9, while its neighbour 2 gives 0x3C6EF372 and
// lands in 0x372.
uint32 CRouteSerializer::TDecodingContext::TLinkRegister::Bucket(uint64 uuid) const
{
    // Fibonacci hashing: the UUIDs of one tile differ in their low bits only.
    return uint32((uuid * 0x9E3779B97F4A7C15ull) >> 32) & (m_buckets - 1);
}

// Doubles the head pages and rebuilds the chains by index; the entries themselves stay where they
// are.
bool CRouteSerializer::TDecodingContext::TLinkRegister::Rehash()
{
    constexpr uint32 kPage = 1u << kHeadBits;
    // One page at first, then 2, 4, 8 and so on, which keeps the bucket count a power of two.
    const std::size_t pages = m_buckets ? std::size_t(m_buckets / kPage) * 2 : 1;
    if (pages * kPage > kNone)
        return false;
    while (m_headPages.size() < pages) {
        const std::size_t at = m_headPages.size();
        m_headPages.emplace_back();
        if (m_headPages.size() == at)
            return false;
        m_headPages.back().resize(kPage);
        if (m_headPages.back().size() != kPage) {
            m_headPages.pop_back();
            return false;
        }
    }
    // The count changes only once all pages exist. After an earlier failure the old buckets still
    // match their chains, and pages already added are picked up by the next attempt.
    m_buckets = uint32(pages * kPage);
    for (pz::vector<uint32>& page : m_headPages)
        for (uint32& head : page)
            head = kNone;
    // Relinking in insertion order puts later entries first in a chain, just as Insert does.
    for (uint32 i = 0; i < m_count; ++i) {
        TEntry& e = Entry(i);
        uint32& head = Head(Bucket(e.uuid));
        e.next = head;
        head = i;
    }
    return true;
}

// The functions capture this object's address, so a copied serializer would keep calling the one
// it was copied from until it is bound again. begin runs this ahead of map, which hands these
// functions to the decoder.
void CRouteSerializer::TSerializer::Bind()
{
    TSerializer* self = this;
    m_fnMapRoutes = [self](pz::StructDecoder& d, CRouteCollectionData& r) { return self->MapRoutes(d, r); };
    m_fnEndRoutes = [self](CRouteCollectionData& r) { return self->EndRoutes(r); };
    m_fnMapRoute = [self](pz::StructDecoder& d, TRouteIterator r) { return self->MapRoute(d, r); };
    m_fnEndRoute = [self](TRouteIterator r) { return self->EndRoute(r); };
    m_fnBeginRoute = [self](TRouteIterator r, bool& skip) { return self->BeginRoute(r, skip); };
    m_fnMapRouteDescription = [self](pz::StructDecoder& d, CRouteDescription& r) {
        return self->MapRouteDescription(d, r);
    };
    m_fnEndRouteDescription = [self](CRouteDescription& r) { return self->EndRouteDescription(r); };
    m_fnMapSegment = [self](pz::StructDecoder& d, TSegmentIterator s) { return self->MapSegment(d, s); };
    m_fnEndSegment = [self](TSegmentIterator s) { return self->EndSegment(s); };
    m_fnBeginSegment = [self](TSegmentIterator s, bool& skip) { return self->BeginSegment(s, skip); };
    m_fnMapRouteElement = [self](pz::StructDecoder& d, TElementIterator e) { return self->MapRouteElement(d, e); };
    m_fnEndRouteElement = [self](TElementIterator e) { return self->EndRouteElement(e); };
    m_fnBeginRouteElement = [self](TElementIterator e, bool& skip) { return self->BeginRouteElement(e, skip); };
    m_fnMapGuidance = [self](pz::StructDecoder& d, CRDGuidance& g) { return self->MapGuidance(d, g); };
    m_fnEndGuidance = [self](CRDGuidance& g) { return self->EndGuidance(g); };
    m_fnMapRouteLink = [self](pz::StructDecoder& d, TLinkIterator l) { return self->MapRouteLink(d, l); };
    m_fnEndRouteLink = [self](TLinkIterator l) { return self->EndRouteLink(l); };
    m_fnBeginRouteLink = [self](TLinkIterator l, bool& skip) { return self->BeginRouteLink(l, skip); };
    m_fnMapLinkAttributes = [self](pz::StructDecoder& d, CRDRouteLinkAttributes& a) {
        return self->MapLinkAttributes(d, a);
    };
    m_fnEndLinkAttributes = [self](CRDRouteLinkAttributes& a) { return self->EndLinkAttributes(a); };
    BindRecords();
}

bool CRouteSerializer::TSerializer::MapRoutes(pz::StructDecoder& d, CRouteCollectionData& routes)
{
    // The register points into the routes about to be released.
    if (!routes.m_routes.empty())
        m_pContext->m_linkRegister.Clear();
    // The collection is emptied before its fields are mapped, so routes already in it are replaced
    // and not added to.
    routes.m_routes.clear();
    routes.m_timestamp.SetTime(0);
    routes.SetError(kErrCollectionUnset);
    m_routesTimestamp = 0;
    return d.add<int64>(1, m_routesTimestamp) &&
           d.add(2, pz::StructDecoder::PCastVal<uint8, int32>(routes.m_error)) &&
           d.add_struct_array<pz::vector<pz::shared_ptr<IBaseRoute>>>(3, routes.m_routes, m_fnMapRoute, m_fnEndRoute,
                                                                     m_fnBeginRoute);
}

bool CRouteSerializer::TSerializer::EndRoutes(CRouteCollectionData& routes)
{
    // The time is decoded into a plain integer first and handed over through SetTime here; without
    // field 1 it stays 0.
    routes.m_timestamp.SetTime(m_routesTimestamp);
    return true;
}

bool CRouteSerializer::TSerializer::BeginRoute(TRouteIterator route, bool&)
{
    *route = pz::make_shared<CBaseRoute>();
    // An empty pointer stops here, because MapRoute dereferences the route without a test.
    return bool(*route);
}

bool CRouteSerializer::TSerializer::MapRoute(pz::StructDecoder& d, TRouteIterator route)
{
    // The cast holds because BeginRoute put a CBaseRoute into this slot; segments, elements and
    // links rely on their Begin functions in the same way.
    CBaseRoute* base = static_cast<CBaseRoute*>(route->get());
    CRouteDescription& description = *static_cast<CRouteDescription*>(base->GetDescription());
    return MapRouteFields(d, *base) && d.add<uint64>(5, base->m_linkUniqueUUID) &&
           d.add<bool>(6, base->m_linkUniqueUUIDIsInverse) &&
           d.add_struct<CRouteDescription>(9, description, m_fnMapRouteDescription, m_fnEndRouteDescription);
}

bool CRouteSerializer::TSerializer::EndRoute(TRouteIterator) { return true; }

// Field numbers count within their own struct: 13 holds the segments here, the elements in a
// segment and the links in an element.
bool CRouteSerializer::TSerializer::MapRouteDescription(pz::StructDecoder& d, CRouteDescription& description)
{
    return MapDescriptionFields(d, description) &&
           d.add_struct_array<pz::deque<pz::shared_ptr<IRDSegment>>>(13, description.m_segments, m_fnMapSegment,
                                                                     m_fnEndSegment, m_fnBeginSegment);
}

bool CRouteSerializer::TSerializer::BeginSegment(TSegmentIterator segment, bool&)
{
    *segment = pz::make_shared<CRDSegment>();
    return bool(*segment);
}

bool CRouteSerializer::TSerializer::MapSegment(pz::StructDecoder& d, TSegmentIterator segment)
{
    CRDSegment& s = *static_cast<CRDSegment*>(segment->get());
    return MapSegmentFields(d, s) &&
           d.add_struct_array<pz::deque<pz::shared_ptr<IRDRouteElement>>>(13, s.m_routeElements, m_fnMapRouteElement,
                                                                          m_fnEndRouteElement, m_fnBeginRouteElement);
}

bool CRouteSerializer::TSerializer::BeginRouteElement(TElementIterator element, bool&)
{
    *element = pz::make_shared<CRDRouteElement>();
    return bool(*element);
}

bool CRouteSerializer::TSerializer::MapRouteElement(pz::StructDecoder& d, TElementIterator element)
{
    CRDRouteElement& e = *static_cast<CRDRouteElement*>(element->get());
    return MapElementFields(d, e) && d.add_struct<CRDGuidance>(12, e.m_guidance, m_fnMapGuidance, m_fnEndGuidance) &&
           d.add_struct_array<pz::deque<pz::shared_ptr<IRDRouteLink>>>(13, e.m_routeLinks, m_fnMapRouteLink,
                                                                       m_fnEndRouteLink, m_fnBeginRouteLink);
}

bool CRouteSerializer::TSerializer::EndRouteElement(TElementIterator) { return true; }

bool CRouteSerializer::TSerializer::MapGuidance(pz::StructDecoder& d, CRDGuidance& guidance)
{
    return MapGuidanceFields(d, guidance) &&
           d.add_struct<CRDRouteLinkAttributes>(15, guidance.m_attributes, m_fnMapLinkAttributes,
                                                m_fnEndLinkAttributes);
}

bool CRouteSerializer::TSerializer::EndGuidance(CRDGuidance&) { return true; }

bool CRouteSerializer::TSerializer::BeginRouteLink(TLinkIterator link, bool&)
{
    *link = pz::make_shared<CRDRouteLink>();
    if (!*link)
        return false;
    // All links share this buffer. Left filled, it would give a link without field 25 the bytes of
    // the link before it.
    m_pContext->m_linkBuffer.SetSize(0);
    return true;
}

bool CRouteSerializer::TSerializer::MapRouteLink(pz::StructDecoder& d, TLinkIterator)
{
    // The bytes go to the shared buffer and not to the link, hence the unused iterator.
    return d.add<pz::BinMem>(25, m_pContext->m_linkBuffer);
}

// Unpacking waits for the end of the link, when its field 25 is complete even if a chunk border
// split it. The result of ReadPackedLink becomes the result of the link.
bool CRouteSerializer::TSerializer::EndRouteLink(TLinkIterator link)
{
    return ReadPackedLink(*static_cast<CRDRouteLink*>(link->get()));
}

pz::shared_ptr<IRouteSerializer> CRouteSerializer::Produce(EProtocolVersion version)
{
    return pz::make_shared<CRouteSerializer>(version);
}

CRouteSerializer::CRouteSerializer(EProtocolVersion version) : m_protocolVersion(version)
{
    // Points at a sibling member, so the serializer part is tied to this very object. MapRoutes
    // and BeginRouteLink use the pointer untested.
    m_serializer.m_pContext = &m_context;
}

// Covers an answer that was begun but never closed; after EndDeserialize the pointer is null and
// the delete does nothing.
CRouteSerializer::~CRouteSerializer() { delete m_pDecoder; }

// Only decoding is supported; both arguments are left untouched.
bool CRouteSerializer::Serialize(const pz::shared_ptr<TRouteStateVector>&, pz::Stream&) { return false; }

// While a decoder is open, a further call returns true and keeps the state given first; another
// state is taken only after EndDeserialize.
bool CRouteSerializer::BeginDeserialize(pz::shared_ptr<TRouteStateVector>& state)
{
    if (m_pDecoder)
        return true;
    if (!state)
        return false;
    // Only the raw pointer is kept, so the caller must hold the state until EndDeserialize.
    m_pState = state.get();
    m_serializer.m_pStateVector = m_pState;
    m_pDecoder = pz::StructDecoder::create(*this);
    m_context.Reset();
    m_bMessageEnded = false;
    return m_pDecoder != nullptr;
}

// Takes the next chunk, which may end anywhere in the message. A null chunk counts as nothing to
// do and succeeds, but only between BeginDeserialize and EndDeserialize.
bool CRouteSerializer::Deserialize(const uint8* data, uint32 length)
{
    if (!m_pState || !m_pDecoder)
        return false;
    if (!data)
        return true;
    pz::BinMem in(const_cast<uint8*>(data), length, false);
    // Has to stay in scope across decode, since the Begin functions create the route objects
    // during that call.
    pz::BlockHeap::PSelector blocks(m_treeBlocks);
    if (m_pDecoder->decode(in) == pz::eFailed) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
            .LogA_("<%s><%s> Err decoding state vector !", "Routing", PZ_FUNC_NAME);
        return false;
    }
    // Tested after each decoded chunk, as the error may arrive in any of them: 11 becomes 39,
    // other values stay.
    if (m_pState->GetError() == kErrServiceCancelled)
        m_pState->SetError(kErrServiceCancelledOnline);
    return true;
}

// Returns false only for an answer that stopped early, which includes one that was begun but got
// no data. A decoder in the Failed state is not counted as cut, since Deserialize reports a failed
// decode itself.
bool CRouteSerializer::EndDeserialize()
{
    bool complete = true;
    if (m_pDecoder && m_pState && m_pDecoder->state() != pz::StructDecoder::Failed && !m_bMessageEnded) {
        // A body cut before its end key must not pass for the routes that did arrive.
        m_pState->SetError(kErrCutAnswer);
        complete = false;
    }
    // Comes after the state test above, which still reads the decoder. The null pointer then lets
    // BeginDeserialize start another answer.
    delete m_pDecoder;
    m_pDecoder = nullptr;
    // The last block goes with the answer's objects, not with this serializer.
    m_treeBlocks.Retire();
    m_pState = nullptr;
    m_serializer.m_pStateVector = nullptr;
    return complete;
}

bool CRouteSerializer::begin(bool&)
{
    // map uses m_pState without a test, so decoding is refused here when there is none.
    if (!m_pState)
        return false;
    m_bMessageEnded = false;
    m_serializer.Bind();
    return true;
}

bool CRouteSerializer::map(pz::StructDecoder& d)
{
    // Zeroed first, so that an answer without field 1 does not keep an earlier value.
    m_pState->m_state = 0;
    CRouteCollectionData* routes = m_pState->GetRouteCollection();
    if (!d.add<uint32>(1, m_pState->m_state) || !m_serializer.MapStateRecords(d))
        return false;
    // Without a collection to fill, field 4 is passed over like any unknown record.
    return !routes || d.add_struct<CRouteCollectionData>(4, *routes, m_serializer.m_fnMapRoutes,
                                                          m_serializer.m_fnEndRoutes);
}

bool CRouteSerializer::end()
{
    // EndDeserialize reads this flag to tell a finished message from a cut one.
    m_bMessageEnded = true;
    return true;
}
