#pragma once
// The store locator's replies, one top-level record each (the query without areas: one record per
// location, back to back):
//
//   creation:        03 | 0A n text | 04
//   query:           03 | 0A n text | 10 value (u64) | 2A n name | 30 zz(number) | 04
//   query in areas:  03 | 0A n text | (12 n location)* | 18 value (u64) | 04
//   configuration:   03 | 0A n text | (12 n language)* | 04
//   language:        0A n text | 10 number (u64)
//   location:        08 identifier (u64) | 11 longitude | 19 latitude (little-endian doubles)
//                    | 22 n name | 28 zz(number) | 32 n text            (zz: zig-zag varint)
//
// A query record {text "a", value 1, name "N", number -1} gives 03 0A 01 61 10 01 2A 01 4E 30 01 04.
// Each field is written only when its has-flag is set, so tests can leave any one out.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct StoreQueryRecord {
    bool hasText = false;
    std::string text;
    bool hasValue = false;
    uint64_t value = 0;
    bool hasName = false;
    std::string name;
    bool hasNumber = false;
    int32_t number = 0;
};

struct StoreLocationElement {
    uint64_t identifier = 0;
    bool hasPosition = false;
    double longitude = 0;
    double latitude = 0;
    bool hasName = false;
    std::string name;
    bool hasNumber = false;
    int32_t number = 0;
    bool hasText = false;
    std::string text;
};

struct StoreAreasReply {
    bool hasText = false;
    std::string text;
    std::vector<StoreLocationElement> locations;
    bool hasValue = false;
    uint64_t value = 0;
};

struct StoreLanguageElement {
    std::string text;
    bool hasNumber = false;
    uint64_t number = 0;
};

struct StoreConfigurationReply {
    bool hasText = false;
    std::string text;
    std::vector<StoreLanguageElement> languages;
};

std::string WriteStoreCreationReply(const std::string& text);
std::string WriteStoreQueryReply(const std::vector<StoreQueryRecord>& records);
// One location's body (without its key and length).
std::string WriteStoreLocationElement(const StoreLocationElement& location);
std::string WriteStoreAreasReply(const StoreAreasReply& reply);
std::string WriteStoreConfigurationReply(const StoreConfigurationReply& reply);

} // namespace payloadwriter
