/*
 * Turns a collection, and the render settings it is shown with, into messages of numbered fields
 * and back. Writing nests encoders, a marker inside the collection and parts and settings inside
 * the marker, under field numbers that the readers must repeat exactly. Reading is driven by a
 * decoder that calls the reader's begin, map and end; each marker is built up by the nested
 * handlers and enters a core when it is complete. The collection operations use this in two ways:
 * one bare message filling a data buffer, or two blocks behind 8-byte lengths in a stream, the
 * collection first and its settings second.
 */
#include <Engine/ApiImpl/MarkerCollectionSerializer.h>

#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerRenderSettings.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconContainer.h>
#include <Icon/IconService.h>

#include <cstring>

namespace qorImpl {

namespace {

// Stored when there is no image at all, or no icon service to ask for an id.
constexpr uint32 kNoIconId = 0xFFFFFFFFu;
// Marks an icon id field the message did not hold: wider than any id on the wire.
constexpr unsigned long kAbsentId = ~0UL;

// A deleter that does nothing: the encoders want a shared_ptr, but the stream belongs to the
// caller, who must keep it alive as long as the encoder.
void KeepStream(pz::Stream*) {}

// Shifts fix the byte order whatever the machine: 0x12345678 is stored as 78 56 34 12.
void PutLE32(unsigned char* p, uint32 v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

uint32 GetLE32(const unsigned char* p)
{
    // Each byte is widened before its shift; a byte of 0x80 or more moved up by 24 would not fit a
    // signed int.
    return uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
}

// Takes the lowest byte as the first component: 0x80FF0010 gives 0x10, 0x00, 0xFF, 0x80. It has to
// undo what Value() packs, as the settings readers rely on that round trip.
qor::Rgba RgbaOf(uint32 v)
{
    return qor::Rgba(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                     static_cast<uint8_t>(v >> 24));
}

// The part's points without the closing copy: count, then x, y pairs.
bool WriteBlob(pz::BinMem& blob, const CMarkerCore::TPart& part)
{
    // The same blob serves part after part, so it is emptied and rewound first; otherwise the tail
    // of a longer part would stay behind a shorter one.
    if (!blob.SetSize(0) || !blob.SeekStart())
        return false;
    // A triangle kept as four coordinates has n = 3 and takes 4 + 3 * 8 = 28 bytes. EndPart puts
    // the closing point back.
    const unsigned n = part.Size();
    unsigned char head[4];
    PutLE32(head, n);
    if (blob.Write(head, 4) != 4)
        return false;
    // Pairs go in chunks, so a long line costs few calls.
    unsigned char chunk[8 * 64];
    unsigned used = 0;
    for (unsigned i = 0; i < n; ++i) {
        PutLE32(chunk + used, static_cast<uint32>(part.coordinates[i].x));
        PutLE32(chunk + used + 4, static_cast<uint32>(part.coordinates[i].y));
        used += 8;
        // Writes when 64 pairs are gathered or the last one is in: 100 points go out as 512 and
        // then 288 bytes. A part without points writes just its count.
        if (used == sizeof chunk || i + 1 == n) {
            if (blob.Write(chunk, used) != used)
                return false;
            used = 0;
        }
    }
    return true;
}

// The numbers 1 to 9 are those MapMarker reads. The image goes out as an icon id and the colours
// as packed integers; the first failed write stops the rest.
bool WriteMarkerSettings(pz::StructEncoder& e, const qor::MarkerRenderSettings& s)
{
    return e.encode<unsigned int>(1, StoredIconIdOf(s.image)) &&
           e.encode<unsigned int>(2, s.polylineInnerColor.Value()) &&
           e.encode<unsigned int>(3, s.polylineOuterColor.Value()) &&
           e.encode<unsigned int>(4, s.polygonFillColor.Value()) && e.encode<double>(5, s.polylineInnerSizeMM) &&
           e.encode<double>(6, s.polylineOuterSizeMM) && e.encode<double>(7, s.labelTextHeightMM) &&
           e.encode<int>(8, s.labelingMode) && e.encode<unsigned int>(9, s.labelTextColor.Value());
}

} // namespace

// Only an id is stored, not the picture, so reading gives the same image only where that id means
// the same icon. The unset image is tested before the service is asked for, so it needs no
// service.
uint32_t StoredIconIdOf(const qor::Image& image)
{
    const qor::IIcon* icon = image.getConst();
    if (!icon)
        return kNoIconId;
    if (IsUnsetImage(image))
        return static_cast<uint32_t>(qor::kNoImageId);
    icon::Service* service = SDK::GetIconDatabase();
    if (!service)
        return kNoIconId;
    const icon::CIconContainer held(*icon);
    return service->GetDeducibleIconId(held);
}

bool TSerializer::Serialize(const CMarkerCollectionCore& core, pz::BinMem& out, bool withMarkerSettings)
{
    // Held for the whole walk, so the count, names, parts and settings all come from one state of
    // the core.
    CMarkerCollectionCore::TReadHold hold(core);
    pz::StructEncoder top(pz::shared_ptr<pz::Stream>(&out, &KeepStream));
    // The children write into memory of their own, kept from one marker to the next.
    pz::StructEncoder marker{pz::shared_ptr<pz::Stream>()};
    // Ties the children to their parents by hand: a marker is field 3 of the collection, a part
    // field 2 and the settings field 3 of a marker, as TDeserializer maps them.
    marker.m_parent = &top;
    marker.m_field = 3;
    pz::StructEncoder part{pz::shared_ptr<pz::Stream>()};
    part.m_parent = &marker;
    part.m_field = 2;
    pz::StructEncoder settings{pz::shared_ptr<pz::Stream>()};
    settings.m_parent = &marker;
    settings.m_field = 3;
    pz::BinMem blob;

    if (!top.begin() || !top.encode<int>(1, core.GetType()) || !top.encode<pz::StringW>(2, core.GetName()))
        return false;
    // FindMarkerSettings returns an editable pointer and so wants a non-const core; nothing is
    // changed through it here.
    CMarkerCollectionCore& lookup = const_cast<CMarkerCollectionCore&>(core);
    for (unsigned i = 0, n = core.GetMarkerCount(); i < n; ++i) {
        const CMarker* handle = core.GetMarker(i);
        const CMarkerCore* m = handle ? handle->GetCore() : nullptr;
        // An entry without a core is left out and is no error, so the message can hold fewer
        // markers than the core counts.
        if (!m)
            continue;
        if (!marker.begin() || !marker.encode<pz::StringA>(1, m->m_name))
            return false;
        // Each part is opened, filled and ended before the next, and all of them before
        // marker.end(), since they are written into the marker.
        for (const CMarkerCore::TPart& p : m->m_parts)
            if (!part.begin() || !WriteBlob(blob, p) || !part.encode<pz::BinMem>(1, blob) || !part.end())
                return false;
        if (withMarkerSettings) {
            const qor::MarkerRenderSettings* s = lookup.FindMarkerSettings(handle->GetId());
            // A marker with no settings of its own writes no field 3, and the reader tells by that
            // absence that there is nothing to store for it.
            if (s && (!settings.begin() || !WriteMarkerSettings(settings, *s) || !settings.end()))
                return false;
        }
        if (!marker.end())
            return false;
    }
    return top.end();
}

// Writes every field, whatever its value, under the numbers that TSettingsDeserializer::map reads;
// the four images are reduced to icon ids.
bool TSettingsSerializer::Serialize(const qor::MarkerCollectionRenderSettings& s, pz::BinMem& out)
{
    pz::StructEncoder e(pz::shared_ptr<pz::Stream>(&out, &KeepStream));
    return e.begin() && e.encode<int>(1, s.pointsGroupingZoomLevel) &&
           e.encode<unsigned int>(2, StoredIconIdOf(s.image)) &&
           e.encode<unsigned int>(3, StoredIconIdOf(s.lowDensityPointsGroupIcon)) &&
           e.encode<unsigned int>(4, StoredIconIdOf(s.mediumDensityPointsGroupIcon)) &&
           e.encode<unsigned int>(5, StoredIconIdOf(s.highDensityPointsGroupIcon)) &&
           e.encode<int>(6, s.lowDensityPointsGroupMaxCount) && e.encode<int>(7, s.mediumDensityPointsGroupMaxCount) &&
           e.encode<unsigned int>(8, s.polylineInnerColor.Value()) &&
           e.encode<unsigned int>(9, s.polylineOuterColor.Value()) &&
           e.encode<unsigned int>(10, s.polygonFillColor.Value()) && e.encode<double>(11, s.polylineInnerSizeMM) &&
           e.encode<double>(12, s.polylineOuterSizeMM) && e.encode<double>(13, s.labelTextHeightMM) &&
           e.encode<int>(14, s.labelingMode) && e.encode<unsigned int>(15, s.labelTextColor.Value()) &&
           e.encode<double>(16, s.labelGroupTextHeightMM) && e.encode<unsigned int>(17, s.labelGroupTextColor.Value()) &&
           e.end();
}

// ---- the collection message ----

TDeserializer::TDeserializer(pz::shared_ptr<CMarkerCollectionCore> core) : m_pCore(core) {}

TDeserializer::~TDeserializer() = default;

// Resets what the reader gathers, but not the core, which keeps whatever it already holds. A
// missing core fails the decode at once.
bool TDeserializer::begin(bool&)
{
    if (!m_pCore)
        return false;
    m_Type = 0;
    m_Name.SetString(u"");
    m_bReadSettings = false;
    m_SettingsIds.clear();
    // One settings record serves the whole message: a marker's absent fields keep what the
    // marker before it had.
    m_Settings = qor::MarkerRenderSettings();
    m_Settings.image = qor::Image(qor::kNoImageId);
    m_Settings.labelingMode = 0;
    // EndMarker rebuilds the image and the colours from these integers, not from m_Settings, so
    // they need starting values of their own.
    m_IconId = static_cast<uint32>(qor::kNoImageId);
    for (uint32& c : m_Colors)
        c = 0;
    return true;
}

// Field 3 repeats, and every occurrence runs BeginMarker, MapMarker and EndMarker on this same
// reader. The type and name wait in members until end() hands them to the core.
bool TDeserializer::map(pz::StructDecoder& d)
{
    return d.add<int32>(1, m_Type) && d.add<pz::StringW>(2, m_Name) &&
           d.add_struct<TDeserializer>(
               3, *this, [](pz::StructDecoder& n, TDeserializer& r) { return r.MapMarker(n); },
               [](TDeserializer& r) { return r.EndMarker(); },
               [](TDeserializer& r, bool& skip) { return r.BeginMarker(skip); });
}

bool TDeserializer::BeginMarker(bool&)
{
    // A new core: markers read from a file never share data with live ones, and get new ids.
    CMarker fresh(false);
    m_pMarker = fresh.GetCore();
    // Cleared for each marker, because m_Settings still carries the values of the marker before
    // and cannot show whether this one had any.
    m_bSettingsPresent = false;
    return static_cast<bool>(m_pMarker);
}

// Field 2 repeats once per part: the blob is emptied, filled from the message and turned into a
// part by EndPart. Field 3 is read over the shared settings record.
bool TDeserializer::MapMarker(pz::StructDecoder& d)
{
    TDeserializer* self = this;
    return d.add<pz::StringA>(1, m_pMarker->m_name) &&
           d.add_struct<pz::BinMem>(
               2, m_Blob, [](pz::StructDecoder& n, pz::BinMem& b) { return n.add<pz::BinMem>(1, b); },
               [self](pz::BinMem&) { return self->EndPart(); },
               [](pz::BinMem& b, bool&) { return b.SetSize(0) && b.SeekStart(); }) &&
           d.add_struct<qor::MarkerRenderSettings>(
               3, m_Settings,
               [self](pz::StructDecoder& n, qor::MarkerRenderSettings& s) {
                   // The icon id and colours are plain integers in the message, so they land in
                   // side members; the sizes and the mode go straight into the record.
                   return n.add<uint32>(1, self->m_IconId) && n.add<uint32>(2, self->m_Colors[0]) &&
                          n.add<uint32>(3, self->m_Colors[1]) && n.add<uint32>(4, self->m_Colors[2]) &&
                          n.add<double>(5, s.polylineInnerSizeMM) && n.add<double>(6, s.polylineOuterSizeMM) &&
                          n.add<double>(7, s.labelTextHeightMM) && n.add<int>(8, s.labelingMode) &&
                          n.add<uint32>(9, self->m_Colors[3]);
               },
               [self](qor::MarkerRenderSettings&) { return self->m_bSettingsPresent = true; });
}

// Turns the blob into a part of the current marker. A false return makes the whole decode fail.
bool TDeserializer::EndPart()
{
    const unsigned long size = static_cast<unsigned long>(m_Blob.GetSize());
    const unsigned char* bytes = static_cast<const unsigned char*>(m_Blob.GetBuffer());
    if (size < 4 || !bytes)
        return false;
    // For n = 3 the blob needs at least 28 bytes, and bytes beyond that are ignored. In 32 bits a
    // count of 0x20000000 would make 8 * n wrap to 0 and pass with a blob of 4 bytes.
    const uint32 n = GetLE32(bytes);
    // Checked in 64 bits before any room is made: a count near 2^32 must not wrap.
    if (4 + 8 * static_cast<uint64_t>(n) > size)
        return false;
    CMarkerCore::TPart part;
    // Three points are stored as four, two points stay two, and a count of 0 gives an empty part.
    const size_t stored = n >= 3 ? size_t(n) + 1 : size_t(n);
    part.coordinates.reserve(stored);
    // Capacity and size are compared with what was asked for because that is how a lack of memory
    // is noticed here.
    if (part.coordinates.capacity() < stored)
        return false;
    for (uint32 i = 0; i < n; ++i) {
        const unsigned char* p = bytes + 4 + 8 * static_cast<size_t>(i);
        part.coordinates.push_back(
            pz::Vec2<int>(static_cast<int>(GetLE32(p)), static_cast<int>(GetLE32(p + 4))));
    }
    // The closing copy of a ring, kept by every part of three or more points.
    if (n >= 3)
        part.coordinates.push_back(part.coordinates[0]);
    if (part.coordinates.size() != stored)
        return false;
    // Needs the complete coordinates, and must run before the part is moved into the marker.
    ComputeMarkerPartEnvelope(part);
    const size_t before = m_pMarker->m_parts.size();
    m_pMarker->m_parts.push_back(std::move(part));
    return m_pMarker->m_parts.size() == before + 1;
}

// Runs once the parts are in, so the area covers them all. Settings are filed under the new
// marker's id before the marker itself is added.
bool TDeserializer::EndMarker()
{
    ComputeMarkerArea(*m_pMarker);
    // Wraps the core that was just filled, so the id used for the settings is the one the added
    // marker answers to.
    CMarker handle(m_pMarker);
    if (m_bSettingsPresent) {
        m_Settings.image = qor::Image(static_cast<int>(m_IconId));
        m_Settings.polylineInnerColor = RgbaOf(m_Colors[0]);
        m_Settings.polylineOuterColor = RgbaOf(m_Colors[1]);
        m_Settings.polygonFillColor = RgbaOf(m_Colors[2]);
        m_Settings.labelTextColor = RgbaOf(m_Colors[3]);
        const int64_t id = handle.GetId();
        const size_t before = m_SettingsIds.size();
        m_SettingsIds.push_back(id);
        if (m_SettingsIds.size() != before + 1 || !m_pCore->AddMarkerSettings(id, m_Settings))
            return false;
        m_bReadSettings = true;
    }
    // The reader gives up its reference; the handle still holds the marker core for the call
    // below.
    m_pMarker.reset();
    return m_pCore->AddMarker(handle);
}

bool TDeserializer::end()
{
    // The type has to be set before the loop below, which asks the core for it to choose the
    // defaults.
    m_pCore->SetType(m_Type);
    m_pCore->SetName(m_Name);
    // Asks the core and not the message, so settings the core already held count as well.
    m_bSketches = m_pCore->HasMarkerSettings();
    if (!m_bSketches)
        return true;
    // Stored entries stay sorted by id (signed) as they are added; each read one takes the
    // defaults of the collection's kind for what it left unset.
    const qor::EMarkerType type = static_cast<qor::EMarkerType>(m_pCore->GetType());
    // Goes by the ids read from this message; settings stored in the core by others are not
    // adjusted again.
    for (int64_t id : m_SettingsIds) {
        qor::MarkerRenderSettings* s = m_pCore->FindMarkerSettings(id);
        if (!s)
            continue;
        // Adjusting works on collection settings, so the entry is widened to those, adjusted, and
        // its marker part copied back. The hold lasts for one entry at a time.
        CMarkerCollectionCore::TWriteHold hold(*m_pCore);
        *s = static_cast<const qor::MarkerRenderSettings&>(
            GetAdjustedRenderSettings(type, qor::MarkerCollectionRenderSettings(*s)));
    }
    return true;
}

// ---- the collection settings message ----

bool TSettingsDeserializer::begin(bool&)
{
    // The target is the caller's own record and its plain fields are filled in place as they are
    // read, so what the message leaves out keeps the caller's value.
    qor::MarkerCollectionRenderSettings& t = m_Target;
    for (unsigned long& id : m_Ids)
        id = kAbsentId;
    // Loads the current colours, so one that the message leaves out is turned back into itself by
    // end(). The order here must match the list in end() and the indexes used in map().
    const qor::Rgba* colors[] = {&t.polylineInnerColor, &t.polylineOuterColor, &t.polygonFillColor,
                                 &t.labelTextColor, &t.labelGroupTextColor};
    for (int i = 0; i < 5; ++i)
        m_Colors[i] = colors[i]->Value();
    return true;
}

// Indexes follow the lists in begin() and end(), not the field numbers: m_Colors[3] is field 15
// and m_Colors[4] is field 17, with a text height between them.
bool TSettingsDeserializer::map(pz::StructDecoder& d)
{
    qor::MarkerCollectionRenderSettings& t = m_Target;
    return d.add<int>(1, t.pointsGroupingZoomLevel) && d.add<unsigned long>(2, m_Ids[0]) &&
           d.add<unsigned long>(3, m_Ids[1]) && d.add<unsigned long>(4, m_Ids[2]) &&
           d.add<unsigned long>(5, m_Ids[3]) && d.add<int>(6, t.lowDensityPointsGroupMaxCount) &&
           d.add<int>(7, t.mediumDensityPointsGroupMaxCount) && d.add<uint32>(8, m_Colors[0]) &&
           d.add<uint32>(9, m_Colors[1]) && d.add<uint32>(10, m_Colors[2]) &&
           d.add<double>(11, t.polylineInnerSizeMM) && d.add<double>(12, t.polylineOuterSizeMM) &&
           d.add<double>(13, t.labelTextHeightMM) && d.add<int>(14, t.labelingMode) &&
           d.add<uint32>(15, m_Colors[3]) && d.add<double>(16, t.labelGroupTextHeightMM) &&
           d.add<uint32>(17, m_Colors[4]);
}

// Images and colours change only here, after the fields have been read.
bool TSettingsDeserializer::end()
{
    qor::MarkerCollectionRenderSettings& t = m_Target;
    qor::Rgba* colors[] = {&t.polylineInnerColor, &t.polylineOuterColor, &t.polygonFillColor, &t.labelTextColor,
                           &t.labelGroupTextColor};
    for (int i = 0; i < 5; ++i)
        *colors[i] = RgbaOf(m_Colors[i]);
    // An absent id keeps the caller's image, as every absent field keeps its value.
    qor::Image* images[] = {&t.image, &t.lowDensityPointsGroupIcon, &t.mediumDensityPointsGroupIcon,
                            &t.highDensityPointsGroupIcon};
    for (int i = 0; i < 4; ++i)
        if (m_Ids[i] != kAbsentId)
            *images[i] = qor::Image(static_cast<int>(static_cast<uint32>(m_Ids[i])));
    return true;
}

// ---- the collection operations ----

namespace {

// Decodes one message of exactly length bytes at in's position, read in place; in then stands
// after it. -14 when no decoder can be made, -15 unless the message decodes completely.
template <class R> int DecodeBlock(pz::BinMem& in, uint64_t length, R& reader)
{
    // Counts from the current position, so a length that reaches past the end of the data is
    // refused before a view is made on it.
    const uint64_t left = static_cast<uint64_t>(in.GetSize() - in.Tell());
    if (length > left)
        return -15;
    unsigned char* at = static_cast<unsigned char*>(in.GetBuffer()) + in.Tell();
    // Looks at in's own bytes without owning them, so in must not change while decoding runs. The
    // view ends where the block does, which keeps a message from reading into the next block.
    pz::BinMem view(length ? at : nullptr, static_cast<unsigned long>(length), false);
    pz::StructDecoder* made = pz::StructDecoder::create(reader);
    if (!made)
        return -14;
    const pz::DecStat st = made->decode_all(view);
    // Reaching the end of the message is not enough: if it stops after 40 bytes of a 50-byte
    // block, the result is -15.
    const bool whole = st == pz::eDone && static_cast<uint64_t>(view.Tell()) == length;
    delete made;
    if (!whole)
        return -15;
    // Moves on only after success; a failed block leaves in at the block's start.
    in.Skip(static_cast<long>(length));
    return 0;
}

bool ReadLength(pz::BinMem& in, uint64_t& length)
{
    unsigned char b[8];
    if (in.GetSize() - in.Tell() < 8 || in.Read(b, 8) != 8)
        return false;
    length = 0;
    // The lowest byte comes first, so the loop starts from the last: 2C 01 followed by six zero
    // bytes gives 0x012C = 300.
    for (int i = 7; i >= 0; --i)
        length = length << 8 | b[i];
    return true;
}

// A block behind its length: room for the length, the block, then the length written back.
template <class W> bool WriteBlock(pz::BinMem& out, W write)
{
    const long p = out.Tell();
    unsigned char b[8] = {};
    if (out.Write(b, 8) != 8 || !write())
        return false;
    const long end = out.Tell();
    // With p = 100 and a block of 50 bytes, end is 158 and 158 - 100 - 8 gives 50; the length does
    // not count its own 8 bytes.
    uint64_t length = static_cast<uint64_t>(end - p - 8);
    for (unsigned char& c : b) {
        c = static_cast<unsigned char>(length);
        length >>= 8;
    }
    // Returns to the end after filling in the length, so that the next block follows this one and
    // does not overwrite it.
    return out.Seek(p, pz::Stream::eSeekStart) && out.Write(b, 8) == 8 && out.Seek(end, pz::Stream::eSeekStart);
}

} // namespace

// Writes one bare message with no length in front, as the matching Deserialize takes the whole
// buffer for the message. Marker settings are included only for a sketches collection.
int CMarkerCollection::Serialize(qor::IDataBuffer& buffer) const
{
    if (!m_core)
        return -14;
    pz::BinMem mem;
    if (!TSerializer::Serialize(*m_core, mem, IsSketchesCollection()))
        return -14;
    if (CDataBuffer* engine = dynamic_cast<CDataBuffer*>(&buffer)) {
        engine->AttachFrom(mem);
        return 0;
    }
    // Buffers of another implementation get the bytes through SetData, and whatever code they fail
    // with is reported as -14.
    return buffer.SetData(mem.GetBuffer(), static_cast<int>(mem.GetSize())) == 0 ? 0 : -14;
}

// Adds the markers read to those already here, while the type and name are replaced by the
// message's. Returns -15 for a bad message or one of the wrong kind, -14 when memory is short.
int CMarkerCollection::Deserialize(const qor::IDataBuffer& buffer)
{
    if (!m_core)
        return -15;
    // Read into a core of its own first: a bad message leaves this collection as it was.
    pz::shared_ptr<CMarkerCollectionCore> scratch = CMarkerCollectionCore::Create(qor::MT_Point);
    if (!scratch)
        return -14;
    pz::BinMem in(const_cast<void*>(buffer.GetBytes()), static_cast<unsigned long>(buffer.GetSize() > 0 ? buffer.GetSize() : 0),
                  false);
    TDeserializer reader(scratch);
    const int read = DecodeBlock(in, static_cast<uint64_t>(in.GetSize()), reader);
    if (read != 0)
        return read;
    // Settings in the message, or already in this core, make it a sketches message, and that must
    // agree with this collection's kind: a plain collection refuses a message that carries marker
    // settings.
    const bool sketches = reader.ReadMarkerSettings() || m_core->HasMarkerSettings();
    if (sketches != IsSketchesCollection())
        return -15;
    // Handles and copies of the settings are gathered first, because the scratch core is emptied
    // before this one is filled.
    pz::vector<CMarker> markers;
    pz::vector<CMarkerCollectionCore::TMarkerSettingsEntry> settings;
    for (unsigned i = 0, n = scratch->GetMarkerCount(); i < n; ++i) {
        const CMarker& m = *scratch->GetMarker(i);
        markers.push_back(m);
        if (const qor::MarkerRenderSettings* s = scratch->FindMarkerSettings(m.GetId()))
            settings.push_back(CMarkerCollectionCore::TMarkerSettingsEntry{m.GetId(), *s});
    }
    if (markers.size() != scratch->GetMarkerCount())
        return -14;
    // The markers leave the scratch core before they enter this one; its type and name are still
    // read from it at the end.
    scratch->DeleteAllMarkers();
    // Settings go in ahead of their markers, the same order as in EndMarker.
    for (const CMarkerCollectionCore::TMarkerSettingsEntry& e : settings)
        if (!m_core->AddMarkerSettings(e.id, e.settings))
            return -14;
    for (const CMarker& m : markers)
        if (!m_core->AddMarker(m))
            return -14;
    m_core->SetType(scratch->GetType());
    m_core->SetName(scratch->GetName());
    return 0;
}

int CMarkerCollection::Serialize(pz::BinMem& out, const qor::MarkerCollectionRenderSettings& settings) const
{
    if (!m_core)
        return -14;
    const bool sketches = IsSketchesCollection();
    const CMarkerCollectionCore& core = *m_core;
    // The order of the blocks is part of the format. If the collection block fails, the settings
    // block is not attempted.
    if (!WriteBlock(out, [&] { return TSerializer::Serialize(core, out, sketches); }) ||
        !WriteBlock(out, [&] { return TSettingsSerializer::Serialize(settings, out); }))
        return -14;
    return 0;
}

// Unlike the buffer version this replaces the content: the handle moves to a fresh core, and other
// handles on the old core keep it. The fresh core is made before Drop, so a lack of memory there
// leaves the collection as it was.
int CMarkerCollection::Deserialize(pz::BinMem& in, qor::MarkerCollectionRenderSettings& settings, bool& isSketches)
{
    pz::shared_ptr<CMarkerCollectionCore> fresh = CMarkerCollectionCore::Create(qor::MT_Point);
    if (!fresh)
        return -14;
    Drop();
    m_core = fresh;
    uint64_t length = 0;
    if (!ReadLength(in, length))
        return -15;
    TDeserializer reader(m_core);
    if (const int read = DecodeBlock(in, length, reader))
        return read;
    // Set only once the collection block has decoded. The kind is reported to the caller here and
    // not compared with this collection's own.
    isSketches = reader.IsSketches();
    if (!ReadLength(in, length))
        return -15;
    // Fields missing from the settings block keep the values the caller passed in.
    TSettingsDeserializer settingsReader(settings);
    return DecodeBlock(in, length, settingsReader);
}

} // namespace qorImpl

namespace pz {

// Generates the decoder code for both readers here, where their types are complete; an explicit
// instantiation must stand in a namespace enclosing its template, hence pz.
template class _CBMainStructDecoderRef<qorImpl::TDeserializer>;
template class _CBMainStructDecoderRef<qorImpl::TSettingsDeserializer>;

} // namespace pz
