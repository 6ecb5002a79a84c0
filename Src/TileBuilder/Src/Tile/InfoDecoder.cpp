/*
 * Reads a stream of resource chunks, each a marker, a length and a body, and answers queries about
 * what they held. DecodeAll walks the stream and picks a decoder by marker, while the calls for a
 * single resource use FindChunk to go forward from the current position. Both have
 * GetResourceChunk copy the body out first, so a record decoder cannot run into the next chunk.
 * Order matters for icons, whose layout depends on the version in m_decInfo. Copies of a decoder
 * share the key, value and image blobs, so the getters read these without moving their positions.
 */
#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Utils/System.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace tb {

namespace {

// The source every line of the decoder names, wherever it is built from.
const char* const kInfoDecoderSrc = "TileBuilder/Src/Tile/InfoDecoder";

// The function name is passed last and fills the format's %s, so a message given here holds that
// one conversion and no other. As a macro it lets __LINE__ name the place of use.
#define INFO_LOG(function, ...) pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder").LogA(__VA_ARGS__, function)

// A new marker has to be added here as well as in the switch of DecodeAll: FindChunk and
// GetTilesInfoSections stop at a marker this does not list.
bool IsKnownMarker(uint32 marker)
{
    switch (marker) {
    case COverlayInfoDecode::eMarkerDescr:
    case COverlayInfoDecode::eMarkerIcons:
    case COverlayInfoDecode::eMarkerKeyVal:
    case COverlayInfoDecode::eMarkerInfo:
    case COverlayInfoDecode::eMarkerStorage:
    case COverlayInfoDecode::eMarkerTransl:
        return true;
    default:
        return false;
    }
}

// A length is outside input: it is checked against the bytes left before anything is copied or
// skipped.
bool BodyFits(const pz::Stream& stream, uint64 length)
{
    const long size = stream.GetSize();
    const long position = stream.Tell();
    // The length is compared with the remainder, as position plus length could overflow: with size
    // 100 and position 40, a length of 60 fits and 61 does not. The position is tested first so
    // that the difference cannot be negative.
    return position >= 0 && position <= size && length <= uint64(size - position);
}

// Decodes body whole into record; false when it is not complete struct-codec data.
template <class T> bool DecodeBody(T& record, pz::Stream& body)
{
    // The record is filled in place, so after a failure it may already hold part of the data.
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(record));
    return decoder && decoder->decode_all(body) == pz::eDone;
}

// The language of the translations: "eng-USA" stays whole, a code without a region gives its
// first three characters.
pz::StringA TranslLanguage(const pz::StringA& language)
{
    // Parts after the second are dropped: "eng-USA-x" gives "eng-USA" too. TDecodeTranslRes::end
    // widens the search from this code to its first three characters and then to "eng".
    pz::deque<pz::StringA, pz::allocator<pz::_ptr_provider_heap>> parts;
    if (language.Split(&parts, "-", true) && parts.size() >= 2)
        return parts[0] + "-" + parts[1];
    return language.Left(3);
}

// A coordinate of the descriptors box as a rounded 32-bit value; INT32_MIN outside that range.
int32 BoxCoordinate(int64 value)
{
    // The half is added away from zero because the cast below truncates: -7 becomes -7.5 and comes
    // back as -7.
    float rounded = float(value);
    rounded += rounded < 0 ? -0.5f : 0.5f;
    // Tested before the cast, since converting a float outside the int32 range is undefined. The
    // upper bound is exclusive: 2147483648 is one more than an int32 can hold.
    if (!(rounded < 2147483648.0f) || rounded < -2147483648.0f)
        return int32(-2147483647 - 1);
    return int32(rounded);
}

// Getters that return a reference need an object that outlives the call, even when they have no
// text to give.
const pz::StringA& EmptyText()
{
    static const pz::StringA empty;
    return empty;
}

} // namespace

// No defaults per record: a later record replaces only the values it carries.
bool TDecodeStorageSettings::begin(bool& skip)
{
    (void)skip;
    return true;
}

bool TDecodeStorageSettings::map(pz::StructDecoder& decoder)
{
    return decoder.add<int64>(1, m_mediumTileSize) && decoder.add<int64>(2, m_storageSize);
}

bool COverlayInfoDecode::IsResourceMarker(uint32 value) const { return IsKnownMarker(value); }

bool COverlayInfoDecode::GetResourceChunk(pz::Stream& in, pz::Stream& body)
{
    unsigned long length = 0;
    if (!in.Read(length))
        length = 0; // a length cut short reads as none
    if (!BodyFits(in, length)) {
        INFO_LOG(PZ_FUNC_NAME, "<%s> error getting resource stream chunk");
        return false;
    }
    // Zero has to be refused before the copy: CopyFrom takes a count of 0 as "to the end" and
    // would swallow the chunks that follow.
    if (length == 0) {
        INFO_LOG(PZ_FUNC_NAME, "<%s> empty resource chunk");
        return false;
    }
    // The copy leaves the input right after the body.
    return body.CopyFrom(in, static_cast<unsigned long>(in.Tell()), 0, length) && body.Seek(0, pz::Stream::eSeekStart);
}

// Writes the layout that GetResourceChunk reads back: marker, length, body.
bool COverlayInfoDecode::WriteResourceChunk(uint32 marker, pz::Stream& out, pz::Stream& body)
{
    const unsigned long size = static_cast<unsigned long>(body.GetSize());
    if (!out.Write(static_cast<unsigned int>(marker)) || !out.Write(size))
        return false;
    if (size == 0)
        return true;
    // The position is noted before the copy, and the seek afterwards puts the output right behind
    // the body, where the next marker belongs.
    const long at = out.Tell();
    return out.CopyFrom(body, 0, static_cast<unsigned long>(at), size) && out.Seek(at + long(size), pz::Stream::eSeekStart);
}

void COverlayInfoDecode::Reset()
{
    m_decInfo.m_info.Reset();
    m_keyValRes.Reset();
    m_translRes.Reset();
    m_iconsRes.Reset();
    m_descr.Reset();
    // Replaced by a fresh record because begin keeps earlier values: otherwise a stream that
    // carries one of the two settings would show the other from the stream before.
    m_storage = TDecodeStorageSettings();
}

// Has to run again after the texts or the name change. If no placeholder matches,
// ReplaceTranslHolder gives back m_translName itself, so the resolved name is then the
// untranslated one; if that is empty too, GetName falls back to m_name.
void COverlayInfoDecode::ResolveName()
{
    TOverlayInfo& info = m_decInfo.m_info;
    const pz::StringA resolved = m_translRes.ReplaceTranslHolder(info.m_translName, m_decInfo.m_translPlaceholder);
    info.m_resolvedName = resolved;
}

bool COverlayInfoDecode::DecodeInfoChunk(pz::Stream& stream, const char* function)
{
    pz::BinMem body;
    if (!GetResourceChunk(stream, body))
        return false;
    // DecodeSection logs its own line; this one names the stream's failing chunk.
    if (!m_decInfo.DecodeSection(body)) {
        INFO_LOG(function, "<%s> error decoding overlay info section");
        return false;
    }
    return true;
}

// From version 1.1 on the body starts with a length and one blob of images, and the icon records
// follow; before that it holds records alone. The version in m_decInfo must therefore already be
// the one of this stream. With reuseBlob a blob that has no other owner is refilled instead of
// replaced.
bool COverlayInfoDecode::DecodeIconsChunk(pz::Stream& stream, bool reuseBlob, const char* message, const char* function)
{
    pz::BinMem body;
    if (!GetResourceChunk(stream, body))
        return false;
    // Compared widened: a stored single-precision 1.1 counts as 1.1.
    if (double(m_decInfo.m_version) >= 1.1) {
        // A blob shared with a copy of this decoder is never written over: the copy's icons
        // point into it.
        if (!reuseBlob || !m_iconsRes.m_imageBlob || m_iconsRes.m_imageBlob.use_count() != 1) {
            m_iconsRes.m_imageBlob = pz::make_shared<pz::BinMem>();
            if (!m_iconsRes.m_imageBlob)
                return false;
        }
        // The blob length is outside input: it must lie inside the body. A length of 0 is an
        // empty blob, never "the rest of the body", which would swallow the icon records.
        unsigned long length = 0;
        // The length has to be read first, as BodyFits measures the bytes left behind it.
        const bool fits = body.Read(length) && BodyFits(body, length);
        const unsigned long at = static_cast<unsigned long>(body.Tell());
        // A reused blob holds the previous chunk's images: the n bytes replace them all, so a
        // shorter or empty blob leaves none behind for the new slices to point into.
        if (fits)
            m_iconsRes.m_imageBlob->SetSize(0);
        if (!fits || (length > 0 && !m_iconsRes.m_imageBlob->CopyFrom(body, at, 0, length))) {
            pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder").LogA(message, function);
            return false;
        }
        // The record decoder starts where the body stands, so the blob is stepped over: with at 8
        // and length 100 the records begin at 108.
        body.Seek(long(at + length), pz::Stream::eSeekStart);
    }
    // Caps the image bytes that TDecodeIconsRes::end accepts, and so must be set before decoding.
    // It is four times the body but at least 64 MiB: a body of 1 MiB gets 64 MiB, one of 20 MiB
    // gets 80 MiB.
    const uint64 kContentFloor = 64ull << 20;
    m_iconsRes.m_contentBound = std::max<uint64>(4ull * body.GetSize(), kContentFloor);
    if (!DecodeBody(m_iconsRes, body)) {
        pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder").LogA(message, function);
        return false;
    }
    // The sorted order is what the index of GetIconContentAtIdx refers to. Lookups by id take the
    // first match, so it also settles which of several icons with the same id is found.
    m_iconsRes.SortById();
    return true;
}

bool COverlayInfoDecode::DecodeTranslChunk(pz::Stream& stream, const pz::StringA& language, const char* message,
                                           const char* function)
{
    pz::BinMem body;
    if (!GetResourceChunk(stream, body))
        return false;
    // Set before decoding because TDecodeTranslRes::end picks the texts by it. An empty language
    // still succeeds, but no texts are chosen.
    m_translRes.SetLanguageIso(TranslLanguage(language));
    if (!DecodeBody(m_translRes, body)) {
        pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder").LogA(message, function);
        return false;
    }
    // The texts are complete only now, so a name decoded earlier can be resolved here.
    ResolveName();
    return true;
}

template <class T>
bool COverlayInfoDecode::DecodeRecordChunk(pz::Stream& stream, T& record, const char* message, const char* function)
{
    pz::BinMem body;
    if (!GetResourceChunk(stream, body))
        return false;
    if (!DecodeBody(record, body)) {
        INFO_LOG(function, message);
        return false;
    }
    return true;
}

// Starts at the stream's current position and stops at the first chunk that fails; what was
// decoded up to then stays in the members.
bool COverlayInfoDecode::DecodeAll(pz::Stream& stream, const pz::StringA& language, EFullness fullness)
{
    // Spelled out so that log lines name the public call; PZ_FUNC_NAME would name this shared
    // method.
    const char* function = fullness == eEverything ? "tb::COverlayInfoDecode::Decode"
                                                   : "tb::COverlayInfoDecode::DecodeProviderInfo";
    // Tested before Reset, so an empty stream leaves the earlier results in place.
    if (stream.GetSize() == 0) {
        INFO_LOG(function, "<%s> pbf info stream is empty");
        return false;
    }
    Reset();
    uint32 marker = 0;
    while (stream.Tell() < stream.GetSize()) {
        // Fewer than four bytes left: the marker before is taken again, and its length then
        // cannot be read.
        uint32 next = 0;
        if (stream.Read(next))
            marker = next;
        bool decoded = false;
        switch (marker) {
        case eMarkerDescr:
            if (fullness == eEverything) {
                decoded = DecodeRecordChunk(stream, m_descr, "<%s> error decoding descriptors resource", function);
            } else {
                // The body is taken in even though it is not used: this moves the stream to the
                // next marker and still refuses a bad length.
                pz::BinMem dropped;
                decoded = GetResourceChunk(stream, dropped);
            }
            break;
        case eMarkerIcons:
            // Reset has dropped the blob, so the reuse flag makes a difference only from a second
            // icons chunk on.
            decoded = DecodeIconsChunk(stream, fullness == eEverything, "<%s> error decoding pbf icons resource", function);
            break;
        case eMarkerKeyVal:
            decoded = DecodeRecordChunk(stream, m_keyValRes, "<%s> error decoding pbf key-value resource", function);
            break;
        case eMarkerInfo:
            decoded = DecodeInfoChunk(stream, function);
            break;
        case eMarkerStorage:
            decoded = DecodeRecordChunk(stream, m_storage, "<%s> error decoding storage settings resource", function);
            break;
        case eMarkerTransl:
            decoded = DecodeTranslChunk(stream, language, "<%s> error decoding pbf translations resource", function);
            break;
        default:
            pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder")
                .LogA("<%s> resource marked with %i not supported.", function, int(marker));
            return false;
        }
        if (!decoded)
            return false;
    }
    TOverlayInfo& info = m_decInfo.m_info;
    if (fullness == eEverything) {
        // Done again for a stream whose info chunk comes after its translations: the call in
        // DecodeTranslChunk then ran before this name was there.
        ResolveName();
        // Left until all chunks are read, because the icon id and the icons come from different
        // chunks that may stand in either order.
        for (const TDecodeIconsRes::TLayerTileIcon& icon : m_iconsRes.m_icons) {
            if (icon.m_id == m_decInfo.m_layerIconId) {
                info.m_layerIconContent.Empty();
                info.m_layerIconContent = icon.m_content;
                // Rewound so that a reader of the content starts at its first byte.
                info.m_layerIconContent.SeekStart();
                break;
            }
        }
        const CBox& box = m_descr.m_bbox;
        int32* out = info.m_box;
        out[0] = BoxCoordinate(box.m_left);
        out[1] = BoxCoordinate(box.m_top);
        out[2] = BoxCoordinate(box.m_right);
        out[3] = BoxCoordinate(box.m_bottom);
        // The edges may come in either order; afterwards the lower value of each pair stands
        // first: a left of 30 and a right of 10 become 10 and 30.
        if (out[0] > out[2])
            std::swap(out[0], out[2]);
        if (out[1] > out[3])
            std::swap(out[1], out[3]);
    }
    // A list from the key-value chunk replaces the one in the info, while an empty one leaves it
    // alone.
    if (!m_keyValRes.m_iconIds.empty())
        info.m_iconIds = m_keyValRes.m_iconIds;
    if (!m_keyValRes.m_labelKeyOffsets.empty())
        info.m_labelKeyOffsets = m_keyValRes.m_labelKeyOffsets;
    return true;
}

// Descriptors are passed over in this mode, and the layer icon content and the box of the info are
// not filled in.
bool COverlayInfoDecode::DecodeProviderInfo(pz::Stream& stream, const pz::StringA& language)
{
    return DecodeAll(stream, language, eProviderInfo);
}

bool COverlayInfoDecode::Decode(pz::Stream& stream, const pz::StringA& language)
{
    return DecodeAll(stream, language, eEverything);
}

// Searches forward from the current position without rewinding, so a chunk that lies behind it is
// not found. On success the stream stands at the length, where GetResourceChunk expects it. The
// end of the stream or an unknown marker gives false without a log line.
bool COverlayInfoDecode::FindChunk(pz::Stream& stream, uint32 wanted)
{
    for (;;) {
        uint32 marker = 0;
        if (!stream.Read(marker) || !IsKnownMarker(marker))
            return false;
        if (marker == wanted)
            return true;
        unsigned long length = 0;
        // The length must be checked before the skip: once it fits the bytes left, the cast to
        // long cannot overflow. An empty chunk is simply passed here, whereas GetResourceChunk
        // refuses it.
        if (!stream.Read(length) || !BodyFits(stream, length) || !stream.Skip(long(length)))
            return false;
    }
}

bool COverlayInfoDecode::DecodeInfo(pz::Stream& stream)
{
    return FindChunk(stream, eMarkerInfo) && DecodeInfoChunk(stream, PZ_FUNC_NAME);
}

bool COverlayInfoDecode::DecodeStorageSettings(pz::Stream& stream)
{
    // A tile size above 0 marks the settings as already decoded, and the stream is then not
    // touched.
    if (m_storage.m_mediumTileSize > 0)
        return true;
    return FindChunk(stream, eMarkerStorage) &&
           DecodeRecordChunk(stream, m_storage, "<%s> error decoding storage settings resource", PZ_FUNC_NAME);
}

bool COverlayInfoDecode::DecodeTranslations(pz::Stream& stream, const pz::StringA& language)
{
    if (!FindChunk(stream, eMarkerTransl))
        return false;
    // Needed because SetTranslTexts appends to the list: without it, texts of an earlier language
    // would stay in front and the placeholder indexes would hit those. It comes after the search,
    // so a stream without translations leaves the earlier ones in place.
    m_translRes.Reset();
    return DecodeTranslChunk(stream, language, "<%s> error decoding translations resource", PZ_FUNC_NAME);
}

bool COverlayInfoDecode::DecodeDescriptors(pz::Stream& stream, const TOptionsDecodeDescr& options)
{
    if (!FindChunk(stream, eMarkerDescr))
        return false;
    // Must precede the decoding, whose callbacks read the options. They survive Reset and so also
    // apply to a later Decode.
    m_descr.SetOptions(options);
    return DecodeRecordChunk(stream, m_descr, "<%s> error decoding descriptors resource", PZ_FUNC_NAME);
}

bool COverlayInfoDecode::DecodeIcons(pz::Stream& stream)
{
    // On a new decoder DecodeInfo has to come first, because DecodeIconsChunk goes by the version.
    // The stream may need moving back in between, as the search only goes forward.
    return FindChunk(stream, eMarkerIcons) &&
           DecodeIconsChunk(stream, true, "<%s> error decoding icons resource", PZ_FUNC_NAME);
}

// Copies the chunks other than descriptors to out without decoding them, both streams taken from
// their start. A failure midway leaves the chunks written so far in out.
bool COverlayInfoDecode::GetTilesInfoSections(pz::Stream& in, pz::Stream& out)
{
    if (in.GetSize() == 0) {
        INFO_LOG(PZ_FUNC_NAME, "<%s> pbf info stream is empty");
        return false;
    }
    if (!in.Seek(0, pz::Stream::eSeekStart) || !out.Seek(0, pz::Stream::eSeekStart))
        return false;
    uint32 marker = 0;
    while (in.Tell() < in.GetSize()) {
        uint32 next = 0;
        if (in.Read(next))
            marker = next;
        if (!IsKnownMarker(marker)) {
            pz::LogHelper(pz::Log::eError, kInfoDecoderSrc, __LINE__, "TileBuilder")
                .LogA("<%s> resource marked with %i not supported.", PZ_FUNC_NAME, int(marker));
            return false;
        }
        pz::BinMem body;
        if (!GetResourceChunk(in, body))
            return false;
        // Tested only after the body was read, since that read is what moves the input past a
        // dropped chunk.
        if (marker != eMarkerDescr && !WriteResourceChunk(marker, out, body))
            return false;
    }
    return true;
}

const char* COverlayInfoDecode::GetName() const
{
    const TOverlayInfo& info = m_decInfo.m_info;
    return (info.m_resolvedName.IsEmpty() ? info.m_name : info.m_resolvedName).GetPtr();
}

// Gives the edges as decoded: unlike m_box in the info they are not put in order. It returns true
// even if no descriptors were decoded, and the values are then those of a default CBox.
bool COverlayInfoDecode::GetBBox(float& minX, float& minY, float& maxX, float& maxY) const
{
    const CBox& box = m_descr.m_bbox;
    minX = float(box.m_left);
    minY = float(box.m_bottom);
    maxX = float(box.m_right);
    maxY = float(box.m_top);
    return true;
}

bool COverlayInfoDecode::GetCenterPoint(float& x, float& y, float& z) const
{
    x = float(m_descr.m_centre.x);
    y = float(m_descr.m_centre.y);
    // The centre has no third value to give: mapPoint reads that coordinate and drops it.
    z = 0;
    return true;
}

bool COverlayInfoDecode::GetGeomTypeStat(uint8 index, pz::StringA& name, uint64& count) const
{
    if (index >= m_descr.m_geomStats.size())
        return false;
    const TGeomStat& stat = m_descr.m_geomStats[index];
    const uint8 kinds = uint8(sizeof tileGeometry / sizeof tileGeometry[0]);
    // A type of 4 or more has no entry in tileGeometry and yields an empty name, which is refused
    // below; count is then untouched, but name has been cleared.
    name = stat.m_geomType < kinds && tileGeometry[stat.m_geomType] ? tileGeometry[stat.m_geomType] : "";
    if (name.IsEmpty())
        return false;
    count = stat.m_count;
    return true;
}

// True does not mean that a translation was found: a text without a matching placeholder comes
// back unchanged and counts as success. False stands for an empty prefix or an empty result.
bool COverlayInfoDecode::TranslatePlaceholder(const pz::StringA& text, pz::StringA& out) const
{
    if (m_decInfo.m_translPlaceholder.IsEmpty())
        return false;
    const pz::StringA& translated = m_translRes.ReplaceTranslHolder(text, m_decInfo.m_translPlaceholder);
    if (translated.IsEmpty())
        return false;
    out = pz::StringA(translated);
    return true;
}

bool COverlayInfoDecode::GetIconSize(uint32 id, uint32& width, uint32& height) const
{
    for (const TDecodeIconsRes::TLayerTileIcon& icon : m_iconsRes.m_icons) {
        if (icon.m_id != id)
            continue;
        const char* text = icon.m_sizeText.GetPtr();
        // The text is split at the first x: "32x24" gives 32 and 24, as strtoul stops at the
        // letter. A text without an x, or one that begins with it, is refused.
        const char* x = text ? std::strchr(text, 'x') : nullptr;
        if (!x || x == text)
            return false;
        width = uint32(std::strtoul(text, nullptr, 10));
        height = uint32(std::strtoul(x + 1, nullptr, 10));
        return true;
    }
    return false;
}

// True says that the id and the type are known, not that bytes were written: without a usable
// slice of the image blob, out stays as it was.
bool COverlayInfoDecode::GetIconContentById(uint32 id, pz::BinMem& out, EIconType type) const
{
    const TDecodeIconsRes::TLayerTileIcon* icon = nullptr;
    for (const TDecodeIconsRes::TLayerTileIcon& candidate : m_iconsRes.m_icons) {
        if (candidate.m_id == id) {
            icon = &candidate;
            break;
        }
    }
    if (!icon)
        return false;
    uint64 length = 0;
    uint64 offset = 0;
    switch (type) {
    case eIconType0:
        length = icon->m_length0;
        offset = icon->m_offset0;
        break;
    case eIconType1:
        length = icon->m_length1;
        offset = icon->m_offset1;
        break;
    default:
        INFO_LOG(PZ_FUNC_NAME, "<%s> icon type not supported");
        return false;
    }
    const pz::shared_ptr<pz::BinMem>& blob = m_iconsRes.m_imageBlob;
    // Without a blob the size is 0, which the test below turns away. That test subtracts so that
    // offset plus length cannot wrap: in a blob of 100 bytes at offset 90, a length of 10 passes
    // and 11 does not.
    const uint64 size = blob ? uint64(blob->GetSize()) : 0;
    // A slice outside the blob, or of length 0 (which the stream copy would take as "to the
    // end"), copies nothing.
    if (size == 0 || offset >= size || length > size - offset || length == 0)
        return true;
    // Written from the blob's bytes, not copied through it: that would move the position the
    // decoder's copies share.
    out.Seek(0, pz::Stream::eSeekStart);
    out.Write(blob->GetBuffer() + offset, static_cast<unsigned long>(length));
    return true;
}

bool COverlayInfoDecode::GetIconContentAtIdx(uint32 index, pz::BinMem& out) const
{
    if (index >= m_iconsRes.m_icons.size())
        return false;
    // This is the content carried in the icon record itself, not a slice of the image blob.
    out.Empty();
    out = m_iconsRes.m_icons[index].m_content;
    out.SeekStart();
    return true;
}

// The reference is either to the argument or to an entry of the translation list, so a caller must
// not keep it beyond the life of either.
const pz::StringA& COverlayInfoDecode::TranslatedText(const pz::StringA& text) const
{
    if (m_decInfo.m_translPlaceholder.IsEmpty())
        return text;
    return m_translRes.ReplaceTranslHolder(text, m_decInfo.m_translPlaceholder);
}

const pz::StringA& COverlayInfoDecode::GetKey(uint64 idxK) const
{
    if (!(idxK < GetKeysCount())) {
        // If the assertion returns, the call still has to give a valid reference, hence the shared
        // empty text.
        pz::System::Assert(false, "idxK < GetKeysCount()", PZ_FUNC_NAME, __FILE__, __LINE__);
        return EmptyText();
    }
    return TranslatedText(m_descr.m_keyStats[idxK].m_key);
}

uint8 COverlayInfoDecode::GetValuesType(uint64 idxK) const
{
    if (!(idxK < GetKeysCount())) {
        pz::System::Assert(false, "idxK < GetKeysCount()", PZ_FUNC_NAME, __FILE__, __LINE__);
        return 0;
    }
    return m_descr.m_keyStats[idxK].m_valuesType;
}

const pz::StringA& COverlayInfoDecode::GetValue(uint64 idxK, uint64 idxV) const
{
    // The key index is tested first, because the count of values is asked for that key.
    if (!(idxK < GetKeysCount() && idxV < GetValuesCount(idxK))) {
        pz::System::Assert(false, "idxK < GetKeysCount() && idxV < GetValuesCount( idxK )", PZ_FUNC_NAME, __FILE__,
                           __LINE__);
        return EmptyText();
    }
    return TranslatedText(m_descr.m_keyStats[idxK].m_values[idxV].m_value);
}

// A text is stored as a 32-bit count followed by that many bytes. False means there is no blob or
// the offset lies outside it.
bool COverlayInfoDecode::TextAtOffset(const pz::shared_ptr<pz::BinMem>& blob, int64 offset, pz::StringA& out)
{
    if (!blob || blob->GetSize() == 0 || offset < 0 || offset > int64(blob->GetSize()))
        return false;
    // Copies of a decoder share the blobs, so the text is read in place without moving the blob's
    // position. The count is checked against the bytes after it before out is sized: a text cut
    // short leaves out as it was, and nothing is allocated for it.
    const uint64 left = uint64(blob->GetSize()) - uint64(offset);
    uint32 count = 0;
    if (left < sizeof count)
        return true;
    const unsigned char* at = blob->GetBuffer() + offset;
    // Copied byte by byte because a text may start at any offset, where a direct 32-bit read could
    // be misaligned.
    std::memcpy(&count, at, sizeof count);
    // At least four bytes are left here, so the subtraction cannot wrap: at offset 10 of a 20-byte
    // blob, a count of 6 passes and 7 does not.
    if (count > left - sizeof count || !out.SetLength(count))
        return true;
    if (count)
        std::memcpy(out.GetPtr(), at + sizeof count, count);
    return true;
}

bool COverlayInfoDecode::GetKeyPlaceholderAtOffset(int64 offset, pz::StringA& out) const
{
    return TextAtOffset(m_keyValRes.m_keysBlob, offset, out);
}

bool COverlayInfoDecode::GetValPlaceholderAtOffset(int64 offset, pz::StringA& out) const
{
    return TextAtOffset(m_keyValRes.m_valuesBlob, offset, out);
}

bool COverlayInfoDecode::TranslateFound(bool found, pz::StringA& out) const
{
    if (!found)
        return false;
    if (m_decInfo.m_translPlaceholder.IsEmpty())
        return true;
    // A separate string, so that out keeps the placeholder text when the translation is empty.
    pz::StringA translated;
    if (TranslatePlaceholder(out, translated))
        out = translated;
    return true;
}

bool COverlayInfoDecode::GetKeyAtOffset(int64 offset, pz::StringA& out) const
{
    // The argument is evaluated before the call, so out already holds the placeholder text when
    // TranslateFound reads it.
    return TranslateFound(GetKeyPlaceholderAtOffset(offset, out), out);
}

bool COverlayInfoDecode::GetValueAtOffset(int64 offset, pz::StringA& out) const
{
    return TranslateFound(GetValPlaceholderAtOffset(offset, out), out);
}

} // namespace tb

#undef INFO_LOG
