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

// A body length is outside input: it is checked against the bytes left before anything is copied
// or skipped.
bool BodyFits(const pz::Stream& stream, uint64 length)
{
    const long size = stream.GetSize();
    const long position = stream.Tell();
    return position >= 0 && position <= size && length <= uint64(size - position);
}

// The body length of a chunk passed over, when the body lies wholly inside the stream.
bool ReadBodyLength(pz::Stream& stream, uint64& length)
{
    unsigned long value = 0;
    if (!stream.Read(value))
        return false;
    length = value;
    return BodyFits(stream, length);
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

bool COverlayInfoDecode::GetResourceChunk(pz::Stream& in, pz::Stream& body)
{
    unsigned long length = 0;
    if (!in.Read(length))
        length = 0; // a length cut short reads as none
    if (!BodyFits(in, length)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder")
            .LogA("<%s> error getting resource stream chunk", PZ_FUNC_NAME);
        return false;
    }
    if (length == 0) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder").LogA("<%s> empty resource chunk", PZ_FUNC_NAME);
        return false;
    }
    // The copy leaves the input right after the body.
    return body.CopyFrom(in, static_cast<unsigned long>(in.Tell()), 0, length) && body.Seek(0, pz::Stream::eSeekStart);
}

bool COverlayInfoDecode::DecodeStorageSettings(pz::Stream& stream)
{
    if (m_storage.m_mediumTileSize > 0)
        return true;
    for (;;) {
        uint32 marker = 0;
        if (!stream.Read(marker) || !IsKnownMarker(marker))
            return false;
        if (marker == eMarkerStorage) {
            pz::BinMem body;
            if (!GetResourceChunk(stream, body))
                return false;
            std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(m_storage));
            if (!decoder || decoder->decode_all(body) != pz::eDone) {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "TileBuilder")
                    .LogA("<%s> error decoding storage settings resource", PZ_FUNC_NAME);
                return false;
            }
            return true;
        }
        // The chunks passed over fail in silence.
        uint64 length = 0;
        if (!ReadBodyLength(stream, length) || !stream.Skip(long(length)))
            return false;
    }
}

} // namespace tb
