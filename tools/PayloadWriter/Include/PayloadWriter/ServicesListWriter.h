#pragma once
// The services-list reply, field by field:
//
//   03 | 0A n [0A n token]                          field 1: token record, its field 1 the token
//      | 12 n [08 id] [12 n [0A n url] [12 n data]]*  field 2: service record*, URL record*
//      | 04
//
// Token "T", service 7 with URL "h" give 03 0A 03 0A 01 54 12 07 08 07 12 03 0A 01 68 04.
// Fields may be left out or added so that tests can write replies the decoder must refuse.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

struct ServicesListUrlRecord {
    bool hasUrl = true;
    std::string url;
    bool hasData = false;
    std::string data;
};

struct ServicesListService {
    bool hasId = true;
    uint32_t id = 0;
    std::vector<ServicesListUrlRecord> urls;
    // Written as it stands after the known fields: unknown fields the reader must pass over.
    std::string extra;
};

struct ServicesListReply {
    bool hasToken = false;
    std::string token;
    std::vector<ServicesListService> services;
};

std::string WriteServicesList(const ServicesListReply& reply);

} // namespace payloadwriter
