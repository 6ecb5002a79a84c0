#pragma once
// The order in which the world map files of a folder listing are tried, shared by every owner
// of a map reader so that all of them open the same (the newest) map.
#include <Platform/IO/FolderData.h>
#include <Platform/STL/stl_vector.h>

namespace DBReader {

// Start-up (update false): the newest map by the number its name encodes ("WM_<low>_<high>.map",
// high half first), then names that do not parse (greatest first), equal ones newest first.
// An update: the newest file by time, whatever its name. False when the heap refused the lists:
// a shortened list would open an older map, or none.
bool OrderWorldMaps(const pz::FolderData& listing, bool update, pz::vector<const pz::FolderData::PFileInfo*>& ordered);

} // namespace DBReader
