#pragma once
// Fetches a batch of foreign-database tiles from the database connector in one POST: the tiles
// as the batch tiles downloader names them, with the provider's four query texts. The reply is
// one plain body of tile records, decoded once the transfer is complete; each payload is carried
// to the cache as it came. The downloader deletes itself after the reply.
//
// Request:  03 | 0A len tile... | [12 len text 1] | [1A len text 2] | [22 len text 3] | [2A len text 4] | 04
//   tile: the batch tiles downloader's sub-record; tiles greatest id first; empty texts left out.
// URL:      connector URL + "/externaldb_connector/federated_server" + "/query&response_format="
//           "binary_hex_agg" (type 12 with text 3), "binary" (type 12), "binary_clusters" (13)
// Reply:    records  03 | 08 tile id | [12 20 hash] | [1A len payload] | 04 ...
//   a hash longer than 32 bytes keeps its first 32, a shorter one is zero-filled.
// To cache: 03 | 08 tile id | [12 20 hash, when its first eight bytes are not zero] | 1A len payload | 04
#include "TilesDownloader.h"

#include <Platform/STL/stl_deque.h>

namespace pz {
constexpr const char* EXTERNAL_DB_CONNECTOR_FDW_URL = "/externaldb_connector/federated_server";
} // namespace pz

namespace dp {
namespace online {

// One returned tile of a foreign-database reply.
struct TTilesDataEntry {
    static constexpr uint32 kHashSize = 32;

    unsigned long m_tileId = 0;
    uint8 m_hash[kHashSize] = {};
    pz::BinMem m_payload;
    // The hash field as sent, of any length, until the record's end cuts it into m_hash.
    pz::BinMem m_hashField;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end();
};

// The decoded reply: the entries in received order.
struct TTilesData {
    pz::deque<TTilesDataEntry> m_entries;

    // Whole records up to the body's end, at least one; false (entries undefined) otherwise.
    bool Decode(pz::BinMem& body);
};

class CFdwTilesDownloader : public CTilesDownloader {
public:
    // Foreign-database tiles carry no dataset time: the largest positive stamp.
    static constexpr TDatasetTimestamp kStamp = 0x7FFFFFFF;
    // The network-operation time-out of the request, in seconds: the connector answers slowly.
    static constexpr uint32 kTimeout = 60;

    CFdwTilesDownloader(uint32 type, uint32 param, pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer,
                        pz::shared_ptr<IListener> listener);
    ~CFdwTilesDownloader() override;

    // Builds and posts the batch. On true the downloader deletes itself once the reply has been
    // handled; on false (no provider for the pair, no URL, refused) the caller still owns it.
    bool Request(TReqTiles tiles) override;
    // The body for the tiles and the four query texts, written at out's position.
    static bool EncodeFdwRequest(const TReqTiles& tiles, const pz::StringA* texts,
                                 const pz::shared_ptr<pz::BinMem>& out);
    // The tail after the connector path for the type and the third text.
    static const char* QueryTail(uint32 type, const pz::StringA& thirdText);
    // Reports the batch and deletes the downloader.
    void RequestCompleted(pz::BinMem& body, int error);

    pz::StringA RelativeUrl() const override;
    pz::StringA PostContentType() const override;
    void HttpHeaderReceived(const pz::HttpEngineHeader& header) override;
    // -14 when the body could not keep the bytes.
    int32 HttpDataReceived(const signed char* data, uint32 count) override;
    // The status rule, then RequestCompleted.
    void HttpRequestCompleted(int32 error) override;

private:
    // Reports the decoded entries and returns whether the body decoded.
    bool ReportReply(pz::BinMem& body);

    int32 m_statusCode = 0;
    pz::BinMem m_body;
};

} // namespace online
} // namespace dp
