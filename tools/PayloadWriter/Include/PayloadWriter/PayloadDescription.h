#pragma once
// A payload from its JSON description, for qorvane-payload-writer and the tests:
//
//   {"record": "stamps", "stamps": [100, 200, 300]}
//   {"record": "providerinfo", "time": 1700000000999, "custom": [{"marker": "sres", "body": "03 04"}]}
//   {"record": "contour", "error": 7, "contours": [{"parts": [3], "x": [10, 1, -2], "y": [5, 0, 3]}]}
//   {"record": "linknames", "names": [{"name": "Rue", "second": "ru", "kind": 3, "rank": 1}]}
//   {"record": "routeanswer", "state": 5, "routes": {"error": 0, "routes": [...]}}
#include <string>

namespace payloadwriter {

// The bytes of the described payload; false with a reason for a description it cannot write.
bool WritePayload(const std::string& json, std::string& bytes, std::string& error);

} // namespace payloadwriter
