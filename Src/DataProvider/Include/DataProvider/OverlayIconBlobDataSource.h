#pragma once
// Where an overlay icon's image comes from: a stream of the bytes the overlay info holds for it,
// read from a start offset, with the icon's cache key as its uid (source type 10). Each call
// makes a new vector-graphics blob of those bytes.
#include <Platform/Graphics/Icon.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Utils/BlobData.h>

#include <mutex>

class COverlayIconBlobDataSource : public pz::IconBlobDataSource {
public:
    static constexpr uint8 kSourceType = 10;

    COverlayIconBlobDataSource(uint32 uid, uint32 offset, pz::shared_ptr<pz::Stream> stream)
        : m_uid(uid), m_offset(offset), m_stream(std::move(stream))
    {
    }

    uint8 DoGetIconBlobDataSourceType() const override { return kSourceType; }
    uint32 DoGetIconBlobDataUid() const override { return m_uid; }
    // Empty when the stream is missing, cannot be moved to the offset or holds no byte.
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override;

private:
    uint32 m_uid;
    uint32 m_offset;
    pz::shared_ptr<pz::Stream> m_stream;
    // The stream's position is shared by the threads that first draw the icon.
    mutable std::mutex m_streamSync;
};
