/*
 * Reads an icon's bytes from a stream into a new blob; a missing, unreachable or empty stream
 * gives null. The lock covers the seek, size and read together, since callers share one read
 * position.
 */
#include <DataProvider/OverlayIconBlobDataSource.h>

#include <Platform/IO/MemStream.h>

pz::shared_ptr<pz::BlobData> COverlayIconBlobDataSource::DoIconGetBlobData() const
{
    if (!m_stream)
        return pz::shared_ptr<pz::BlobData>();
    std::lock_guard<std::mutex> lock(m_streamSync);
    if (!m_stream->Seek(long(m_offset), pz::Stream::eSeekStart))
        return pz::shared_ptr<pz::BlobData>();
    pz::shared_ptr<pz::BlobData> blob = pz::make_shared<pz::BlobData>();
    if (!blob)
        return blob;
    // Checked before the cast below, where a negative size would become a huge unsigned one.
    const long size = m_stream->GetSize();
    if (size <= 0)
        return pz::shared_ptr<pz::BlobData>();
    // The whole stream, whatever the offset: the offset only proves the bytes are reachable.
    m_stream->SeekStart();
    if (!blob->SetData(*m_stream, static_cast<unsigned int>(size)))
        return pz::shared_ptr<pz::BlobData>();
    blob->SetType(pz::BlobData::eBlobCVG);
    return blob;
}
