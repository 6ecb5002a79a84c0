#pragma once
// The "contour" and "linknames" descriptions of WritePayload:
//
//   {"record": "contour", "error": 7, "contours": [{"parts": [3], "x": [10, 1, -2], "y": [5, 0, 3]}]}
//   {"record": "linknames", "names": [{"name": "Rue", "second": "ru", "kind": 3, "rank": 1}]}
//
// "error", "kind" and "rank" are written only when given, "name" and "second" only when not empty.
#include <QJsonObject>

#include <string>

namespace payloadwriter {

bool WriteContourDescription(const QJsonObject& description, std::string& bytes, std::string& error);
bool WriteLinkNamesDescription(const QJsonObject& description, std::string& bytes, std::string& error);

} // namespace payloadwriter
