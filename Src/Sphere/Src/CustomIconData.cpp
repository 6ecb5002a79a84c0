// Icons embedded in a style: the kind byte picks the blob's image type, the rest is the image.
#include <Sphere/Labels/CustomIconData.h>

#include <Platform/IO/StreamBase.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

// Reads an icon stream into m_blob: byte 0 selects the blob type and the remaining bytes become
// its data. A 101-byte stream starting with 2 gives a PNG blob of 100 bytes. Rewinding first makes
// the result independent of where the stream stood. A failed read leaves 255, which takes the
// invalid-type branch.
CustomIconData::CustomIconData(pz::shared_ptr<pz::Stream> stream, uint32 uid)
    : m_dataUid(uid), m_blob(pz::make_shared<pz::BlobData>())
{
    if (!m_blob || !stream)
        return;
    stream->SeekStart();
    uint8 kind = 255;
    if (stream->Read(&kind, 1) != 1)
        kind = 255;
    switch (kind) {
    case 2:
        m_blob->SetType(pz::BlobData::eBlobPNG);
        break;
    case 5:
        m_blob->SetType(pz::BlobData::eBlobCVG);
        break;
    case 1:
        m_blob->SetType(pz::BlobData::eBlobJPEG);
        break;
    default:
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Sphere")
            .LogA("<%s><%s> Invalid icon type.", "Sphere", PZ_FUNC_NAME);
        PZ_ASSERT(false);
        break;
    }
    const long rest = stream->GetSize() - stream->Tell();
    if (rest > 0)
        m_blob->SetData(*stream, (unsigned int)rest);
}
