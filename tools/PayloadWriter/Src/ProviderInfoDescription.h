#pragma once
// The "providerinfo" description of WritePayload:
//
//   {"record": "providerinfo", "time": 1700000000999, "validity": 3600, "hash": true,
//    "custom": [{"marker": "ores", "body": "5A 5A"}, {"marker": "sres", "body": "03 08 D0 0F 10 00 04", "length": 7}]}
//
// Each of the four fields is written only when given; "custom": [] writes an empty block. A chunk's
// "length" is the declared body length, the body's own by default; any four letters make a marker.
#include <QJsonObject>

#include <string>

namespace payloadwriter {

bool WriteProviderInfoPayload(const QJsonObject& description, std::string& bytes, std::string& error);

} // namespace payloadwriter
