#pragma once
// The service-specific data that the services list carries for the map service (offered map
// versions), the content store (update previews by content type) and the credentials service
// (credentials of external services), and the decoders of their bytes.
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/Time.h>
#include <Platform/STL/stl_deque.h>

// Map-service data, one group-mode message per offered version:
//
//   1  varint          version
//   2  varint          required capability
//   3  record*         item: 1 zig-zag id (0: the id at this position in the version before,
//                      else a delta to the id before it), 2 zig-zag size delta
//   4  zig-zag         publication, seconds since 1970 UTC
//   5  varint          delay window in days (0: window and threshold of the version before)
//   6  varint          storage threshold in MB
struct COnlineServicesController::TService::TMapServiceData : public TData {
    struct TMap {
        uint32 m_nVersion = 0;
        uint32 m_nRequiredCapability = 0;
        // Item id and update size, deltas resolved.
        pz::deque<pz::pair<int, long>> m_items;
        pz::Time m_publishTime;
        // Milliseconds once decoded.
        uint32 m_nDelayWindow = 0;
        uint32 m_nStorageThresholdMB = 0;
    };
    pz::deque<TMap> m_maps;
};

// Content-store data, group-mode messages of:
//
//   1  varint   content type, current until the next one (0 at each message's start)
//   2  record*  preview item of the current type: 1 item id, 2 version, 3 update size (varints)
struct COnlineServicesController::TService::TContentStoreServiceData : public TData {
    pz::map<uint32, pz::vector<qorImpl::CContentUpdatePreview::TInfo>> m_previews;
};

// Both decoders run over one URL record's bytes; false when they are not a complete sequence of
// valid messages.
struct COnlineServicesController::TMapServiceSpecificDataDecoder {
    explicit TMapServiceSpecificDataDecoder(TService::TMapServiceData& data) : m_data(data) {}
    static bool Decode(const pz::BinMem& bytes, TService::TMapServiceData& data);

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end();

    TService::TMapServiceData& m_data;
    // The version read before the current one at its end; null for the first.
    const TService::TMapServiceData::TMap* m_pPrevious = nullptr;
    int64 m_nPublishSeconds = 0;
};

struct COnlineServicesController::TContentStoreServiceSpecificDataDecoder {
    explicit TContentStoreServiceSpecificDataDecoder(TService::TContentStoreServiceData& data) : m_data(data) {}
    static bool Decode(const pz::BinMem& bytes, TService::TContentStoreServiceData& data);

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    uint32 m_nContentType = 0;
    TService::TContentStoreServiceData& m_data;
};

// Credentials data, group-mode messages of:
//
//   1      record*  external-service record
//   1.1    varint   external service id
//   1.2    record*  credential: 1.2.1 string first value, 1.2.2 string second value
//   1.3    string   service value; a record without one takes the value of the record before it
struct COnlineServicesController::TService::TCredentialsServiceData : public TData {
    using TCredentialsList = pz::vector<pz::shared_ptr<IOnlineServicesController::TExternalServiceCredentials>>;
    // One pair per external-service record, in data order; an id may come more than once.
    pz::deque<pz::pair<uint32, TCredentialsList>> m_credentials;
};

struct COnlineServicesController::TCredentialsServiceSpecificDataDecoder {
    explicit TCredentialsServiceSpecificDataDecoder(TService::TCredentialsServiceData& data) : m_data(data) {}
    static bool Decode(const pz::BinMem& bytes, TService::TCredentialsServiceData& data);

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }
    // The map and end steps of one external-service record.
    bool mapService(pz::StructDecoder& decoder);
    bool endService();

    TService::TCredentialsServiceData& m_data;
    // Kept from one record to the next, within one decode.
    pz::StringA m_strServiceValue;
};
