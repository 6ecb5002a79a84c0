#pragma once
// The "routeanswer" description of WritePayload: an online route answer, its records by name in
// nested objects and lists, each route link's packed form as an object:
//
//   {"record": "routeanswer", "state": 5, "waypoints": {"waypoints": [{"name": "A"}]},
//    "routes": {"error": 0, "routes": [{"description": {"segments": [{"elements": [{"links": [
//      {"packed": {"next": [10, 100], "uuid": 5, "bits": [20], "class": 3, "speed": 10,
//                  "limit": 13.5, "region": "DEU", "td": [12, 150], "points": [[10, 20]]}}]}]}]}}]}}
//
// Fields are written in field order, only the keys given; "raw" (hexadecimal) appends bytes to
// any record as they are.
#include <QJsonObject>

#include <string>

namespace payloadwriter {

bool WriteRouteAnswerDescription(const QJsonObject& description, std::string& bytes, std::string& error);

} // namespace payloadwriter
