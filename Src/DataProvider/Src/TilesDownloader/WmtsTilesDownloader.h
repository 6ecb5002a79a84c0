#pragma once
// Fetches raster tiles from an outside WMTS tile server: one plain GET per tile, to a URL made
// from the provider's templates, each image wrapped into a tile record for the online cache.
// The server's blank no-data image is recognised by size and CRC; its entity tag is kept for the
// process and sent as "If-None-Match" with every later tile, so blank tiles come back as 304.
//
// Templates: the first URL names a tile by "{Z}" (level), "{X}" (column) and "{Y}" (row); the
// second, for ids with bit 63 set, by its envelope in degrees "{L}", "{T}", "{R}", "{B}" (T the
// smaller latitude, clipped to the world). Only the first of each is replaced, by its value's
// text alone: the template is never a format.
//
// Tile record of an image:  03 | 08 tile id | [1A len image bytes] | 04
//
// The downloader deletes itself, with its sessions, once every tile of its batch is reported.
#include "TilesDownloader.h"

#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Threads/ThreadSync.h>

namespace dp {
namespace online {

class CWmtsTilesDownloader : public CTilesDownloader {
public:
    // One tile request; the pool holds it only weakly, its downloader strongly.
    class HttpSession : public pz::HttpEngineObserver {
    public:
        HttpSession(CWmtsTilesDownloader* owner, TTileId tileId, const pz::StringA& url);

        void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
        // -14 when the body could not keep the bytes.
        int32 HttpDataReceived(const signed char* data, uint32 size) override;
        // The no-data rule, then the owner's RequestComplete (which may delete the owner).
        void HttpRequestCompleted(int32 error) override;
        uint32 SentHeaderCount() const override;
        pz::StringA SentHeader(uint32 index) const override;
        // None: the outside server gets no token of ours.
        pz::StringA Authorization() const override;
        // Never: a tile server has no replacement address.
        bool AllowRetry(const char* host, int32 result) const override;
        pz::StringA GetRequestDetails() const override;

        int32 StatusCode() const { return m_statusCode; }

    private:
        TTileId m_tileId;
        int32 m_statusCode = 0;
        pz::TextA<64> m_etag;
        pz::BinMem m_body;
        CWmtsTilesDownloader* m_owner;
        pz::StringA m_requestDetails;
    };

    // Size and CRC-32 of the tile servers' blank no-data image.
    static constexpr uint32 kNoDataSize = 2521;
    static constexpr uint32 kNoDataCrc = 0xc0d6b6beu;
    // WMTS tiles carry no dataset time: the largest positive stamp.
    static constexpr TDatasetTimestamp kStamp = 0x7FFFFFFF;

    CWmtsTilesDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                         pz::shared_ptr<IListener> listener);
    ~CWmtsTilesDownloader() override;

    // One GET per tile, greatest id first. Always true; the downloader may be gone by then (every
    // tile already reported, or an empty batch), so the caller never touches it after the call.
    bool Request(TReqTiles tiles) override;
    // Reports one tile (-11: empty, other non-zero: failed, 0: the body's record) and retires it;
    // the call that retires the last tile deletes the downloader.
    void RequestComplete(TTileId tileId, pz::BinMem& body, int error);

    // The tile's URL from the template of its kind; empty for an empty template.
    static pz::StringA TileUrl(const pz::StringA& urlTemplate, TTileId tileId);
    // Ids with bit 63 set name a tile of the map grid by its envelope.
    static bool IsEnvelopeTile(TTileId tileId) { return (tileId >> 63) != 0; }
    // The tile record of an image; false when it could not be written whole.
    static bool EncodeTileRecord(TTileId tileId, const pz::BinMem& image, const pz::shared_ptr<pz::BinMem>& out);

    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    pz::StringA RelativeUrl() const override;

private:
    // Removes the tile under the lock; true when nothing is pending any more.
    bool Retire(TTileId tileId);

    pz::vector<pz::shared_ptr<HttpSession>> m_sessions;
    pz::ThreadSync m_pendingSync;
};

} // namespace online
} // namespace dp
