#include <TileBuilder/Tile/InfoDecoder.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <memory>

namespace tb {

namespace {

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

// The body length of the chunk whose marker was just read, when the body lies wholly inside the
// stream; the length is outside input, so it is checked before anything is copied or skipped.
bool ReadBodyLength(pz::Stream& stream, uint64& length)
{
    unsigned long value = 0;
    if (!stream.Read(value))
        return false;
    const long size = stream.GetSize();
    const long position = stream.Tell();
    if (position < 0 || size < position)
        return false;
    length = value;
    return length <= uint64(size - position);
}

} // namespace

bool TDecodeStorageSettings::begin(bool& skip)
{
    (void)skip;
    m_mediumTileSize = 0;
    m_storageSize = 0;
    return true;
}

bool TDecodeStorageSettings::map(pz::StructDecoder& decoder)
{
    return decoder.add<int64>(1, m_mediumTileSize) && decoder.add<int64>(2, m_storageSize);
}

bool COverlayInfoDecode::DecodeStorageSettings(pz::Stream& stream)
{
    if (m_storage.m_mediumTileSize > 0)
        return true;
    for (;;) {
        uint32 marker = 0;
        if (!stream.Read(marker) || !IsKnownMarker(marker))
            return false;
        uint64 length = 0;
        if (!ReadBodyLength(stream, length))
            return false;
        if (marker != eMarkerStorage) {
            if (!stream.Skip(long(length)))
                return false;
            continue;
        }
        if (length == 0) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder")
                .LogA("<%s> empty resource chunk", PZ_FUNC_NAME);
            return false;
        }
        // The copy leaves the stream right after the body.
        pz::BinMem body;
        if (!body.CopyFrom(stream, static_cast<unsigned long>(stream.Tell()), 0, static_cast<unsigned long>(length)) ||
            !body.SeekStart())
            return false;
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(m_storage));
        if (!decoder || decoder->decode_all(body) != pz::eDone) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder")
                .LogA("<%s> error decoding storage settings resource", PZ_FUNC_NAME);
            return false;
        }
        return true;
    }
}

} // namespace tb
