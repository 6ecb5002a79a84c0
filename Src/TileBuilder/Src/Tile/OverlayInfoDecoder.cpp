/*
 * Reads an overlay's settings section, a protobuf message, into one flat TOverlayInfo.
 * DecodeSection runs a struct decoder over the stream; that decoder calls back into map, which
 * binds field numbers to members and passes nested messages on to the other mapping methods.
 * However deep a message is nested, its values land in the same m_info, except for m_version,
 * m_layerIconId and m_translPlaceholder, which the decoder object keeps itself. A refused binding
 * ends the chain, and the mapping method returns false.
 */
#include <TileBuilder/Tile/OverlayInfoDecoder.h>

#include <Platform/IO/Log.h>
#include <Platform/Serialization/NestedDecoders.h>
#include <Platform/Serialization/RepeatedFieldDecoder.h>
#include <Platform/Serialization/StructDecoder.h>

#include <memory>

namespace tb {

namespace {

using Info = TOverlayInfo;
using Cast8 = pz::StructDecoder::PCastVal<uint64, uint8>;
using Cast16 = pz::StructDecoder::PCastVal<uint64, uint16>;
using Cast32 = pz::StructDecoder::PCastVal<uint64, uint32>;

} // namespace

// Gives the members listed here a known start, since a field that is absent from the message is
// not written during decoding. After a first decode, 0 or an empty string can therefore mean
// either "not sent" or "sent as such".
void TOverlayInfo::Reset()
{
    m_id = 0;
    m_name.Empty();
    m_resolvedName.Empty();
    m_translName.Empty();
    m_iconsType = 0;
    m_layerIconContent.Close();
    m_layerSetting7 = m_iconSetting3 = m_iconSetting4 = 0;
    m_priority = 0;
    m_tileSetting4 = m_minTilesLvl = m_maxTilesLvl = 0;
    m_iconSetting5 = m_iconSetting6 = 0;
    m_layerSetting5 = m_layerSetting9 = 0;
    m_tilesGrid = 0;
    m_attribution.Empty();
    m_creationTimestamp = m_cacheSetting2 = m_cacheSetting3 = 0;
    m_previewUrl.Empty();
    m_previewText3.Empty();
    m_previewText4.Empty();
    m_previewText5.Empty();
}

TOverlayInfoDecoder::TOverlayInfoDecoder() : m_version(0), m_layerIconId(0) { m_info.Reset(); }

TOverlayInfoDecoder::~TOverlayInfoDecoder()
{
    m_translPlaceholder.Empty();
    m_info.Reset();
}

bool TOverlayInfoDecoder::DecodeSection(pz::Stream& body)
{
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(*this));
    // The rewind makes the result independent of where the caller left the stream. Anything but
    // eDone counts as failure, and by then m_info may already hold the fields read so far, so its
    // contents mean something only after true.
    if (!body.Seek(0, pz::Stream::eSeekStart) || !decoder || decoder->decode_all(body) != pz::eDone) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder")
            .LogA("<%s> could not decode pbf info settings section.\n", PZ_FUNC_NAME);
        return false;
    }
    return true;
}

bool TOverlayInfoDecoder::map(pz::StructDecoder& decoder)
{
    // Fields 2 and 3 are separate messages bound to the same m_info. They fill different members,
    // so neither overwrites what the other has read.
    return decoder.add<float>(1, m_version) &&
           decoder.add_struct<Info>(2, m_info, [this](pz::StructDecoder& d, Info& i) { return mapSettings(d, i); }) &&
           decoder.add_struct<Info>(3, m_info,
                                    [this](pz::StructDecoder& d, Info& i) { return mapResourceSettings(d, i); });
}

bool TOverlayInfoDecoder::mapSettings(pz::StructDecoder& decoder, Info& info)
{
    // Only the layer settings need a lambda: that mapping also writes the decoder's own
    // m_layerIconId and so needs this. The other three touch nothing but the Info they are given
    // and are passed as plain functions.
    return decoder.add_struct<Info>(1, info, [this](pz::StructDecoder& d, Info& i) { return mapLayerSettings(d, i); }) &&
           decoder.add_struct<Info>(2, info, &TOverlayInfoDecoder::mapCacheSettings) &&
           decoder.add_struct<Info>(3, info, &TOverlayInfoDecoder::mapTileSettings) &&
           decoder.add_struct<Info>(4, info, &TOverlayInfoDecoder::mapPreviewSettings);
}

bool TOverlayInfoDecoder::mapResourceSettings(pz::StructDecoder& decoder, Info& info)
{
    return decoder.add_struct<Info>(1, info,
                                    [this](pz::StructDecoder& d, Info& i) { return mapTranslSettings(d, i); }) &&
           decoder.add_struct<Info>(2, info, &TOverlayInfoDecoder::mapIconSettings);
}

bool TOverlayInfoDecoder::mapLayerSettings(pz::StructDecoder& decoder, Info& info)
{
    using List = pz::vector<TExtraInfo>;
    // The numbers are the message's field numbers, so they must stay tied to their members; 8 and
    // 10 are not bound. The casts read an integer as uint64 and store it in the narrower member,
    // and field 12 repeats, giving one m_extraInfo record per occurrence.
    return decoder.add(1, Cast32(info.m_id)) && decoder.add(2, info.m_name) && decoder.add(3, info.m_translName) &&
           decoder.add(4, Cast32(m_layerIconId)) && decoder.add(5, Cast8(info.m_layerSetting5)) &&
           decoder.add(6, Cast16(info.m_priority)) && decoder.add(7, Cast8(info.m_layerSetting7)) &&
           decoder.add(9, Cast8(info.m_layerSetting9)) && decoder.add(11, info.m_attribution) &&
           decoder.add_struct_array<List>(12, info.m_extraInfo, &TOverlayInfoDecoder::mapExtraInfo);
}

bool TOverlayInfoDecoder::mapCacheSettings(pz::StructDecoder& decoder, Info& info)
{
    return decoder.add(1, Cast32(info.m_creationTimestamp)) && decoder.add(2, Cast32(info.m_cacheSetting2)) &&
           decoder.add(3, Cast32(info.m_cacheSetting3));
}

bool TOverlayInfoDecoder::mapTileSettings(pz::StructDecoder& decoder, Info& info)
{
    return decoder.add(1, Cast8(info.m_tilesGrid)) && decoder.add(2, Cast8(info.m_minTilesLvl)) &&
           decoder.add(3, Cast8(info.m_maxTilesLvl)) && decoder.add(4, Cast8(info.m_tileSetting4));
}

bool TOverlayInfoDecoder::mapPreviewSettings(pz::StructDecoder& decoder, Info& info)
{
    return decoder.add(1, info.m_previewUrl) && decoder.add(3, info.m_previewText3) &&
           decoder.add(4, info.m_previewText4) && decoder.add(5, info.m_previewText5);
}

bool TOverlayInfoDecoder::mapTranslSettings(pz::StructDecoder& decoder, Info& info)
{
    (void)info;
    // The text goes to the decoder object and not to info, which is why the caller binds this
    // method through a lambda.
    return decoder.add(1, m_translPlaceholder);
}

bool TOverlayInfoDecoder::mapIconSettings(pz::StructDecoder& decoder, Info& info)
{
    return decoder.add(1, Cast8(info.m_iconsType)) && decoder.add(3, Cast8(info.m_iconSetting3)) &&
           decoder.add(4, Cast8(info.m_iconSetting4)) && decoder.add(5, Cast32(info.m_iconSetting5)) &&
           decoder.add(6, Cast32(info.m_iconSetting6));
}

bool TOverlayInfoDecoder::mapExtraInfo(pz::StructDecoder& decoder, TExtraInfo* record)
{
    return decoder.add(1, record->m_name) && decoder.add_array(2, record->m_signedValues) &&
           decoder.add_array(3, record->m_unsignedValues) && decoder.add_array(4, record->m_realValues) &&
           decoder.add_array(5, record->m_textValues);
}

} // namespace tb
