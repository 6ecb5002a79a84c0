#pragma once
// The service-specific data of a services-list URL record, one group-mode message per entry:
//
//   map service    03 [08 version] [10 capability] [1A n [08 zz id] [10 zz size]]* [20 zz publish]
//                     [28 window days] [30 threshold MB] 04
//   content store  03 [08 type] [12 n [08 item] [10 version] [18 size]]* 04
//
// Version 8 with one item (id 5, size 100) and nothing else gives
// 03 08 08 1A 05 08 0A 10 C8 01 04. Zero fields are left out; ids and sizes are written as given
// (deltas), so that tests can write the records the decoder must refuse.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace payloadwriter {

struct MapServiceVersion {
    uint32_t version = 0;
    uint32_t capability = 0;
    // (id or id delta, size delta), each written even when 0.
    std::vector<std::pair<int32_t, int64_t>> items;
    int64_t publishSeconds = 0;
    uint32_t windowDays = 0;
    uint32_t thresholdMB = 0;
};

std::string WriteMapServiceData(const std::vector<MapServiceVersion>& versions);

struct ContentStoreItem {
    uint32_t item = 0;
    uint32_t version = 0;
    uint64_t size = 0;
};

// One message: its fields in order, a type (given as {type, {}}) or an item of the type before.
struct ContentStoreMessage {
    struct Field {
        bool isType = false;
        uint32_t type = 0;
        ContentStoreItem item;
    };
    std::vector<Field> fields;
};

inline ContentStoreMessage::Field ContentType(uint32_t type) { return {true, type, {}}; }
inline ContentStoreMessage::Field ContentPreview(uint32_t item, uint32_t version, uint64_t size)
{
    return {false, 0, {item, version, size}};
}

std::string WriteContentStoreData(const std::vector<ContentStoreMessage>& messages);

// Credentials of external services, one message of records:
//
//   03 [0A n [08 id] [12 n [0A n value1] [12 n value2]]* [1A n service value]]* 04
//
// Id 7 with one credential ("a", "b") and service value "s" gives
// 03 0A 0D 08 07 12 06 0A 01 61 12 01 62 1A 01 73 04.
struct CredentialsRecord {
    bool hasId = true;
    uint32_t id = 0;
    std::vector<std::pair<std::string, std::string>> credentials;
    bool hasServiceValue = false;
    std::string serviceValue;
};

std::string WriteCredentialsData(const std::vector<CredentialsRecord>& records);

} // namespace payloadwriter
