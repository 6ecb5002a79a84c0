#pragma once
// The handle that the zone cache keeps per zone of the tile disk cache: a pointer to the disk
// cache's zone record. The record itself (read slot, external sources, on-disk flag) is the disk
// cache's and lands with it.
namespace DBReader {

struct TZoneInfo;

struct TZoneInfoPtr {
    TZoneInfo* m_pPtr = nullptr;
};

} // namespace DBReader
