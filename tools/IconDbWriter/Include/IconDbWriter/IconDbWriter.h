#pragma once
// Icon database files: a paged table file whose one table "icons" (unique keys) carries a
// 22-byte extra header and one record per icon uid:
//
//   file:   "ASDB1" u32 1 | entry "icons" (32 bytes UTF-16LE, i32 0) | at 45 "ASBT2\0" ...
//   extra:  at 91 "pomret" | i32 1 | i32 0 | u32 0 | u32 0      first node at 113
//   record: u8 0x10 | type | (type != 5: i32 width, i32 height) | u32 n | n bytes
#include <cstdint>
#include <string>
#include <vector>

namespace icondbwriter {

struct IconRecord {
    int32_t key = 0;
    // High nibble the record version (1 writes size fields unless the type is 5), low nibble
    // the image type: 0 BMP, 1 JPEG, 2 PNG, 3 GIF, 4 pass-through, 5 CVG, 7 SVG.
    uint8_t kind = 0x15;
    int32_t width = 0, height = 0;
    std::string bytes;
};

// Image types by their first bytes, as the writer's command line takes them; -1 unknown.
int SniffImageType(const std::string& bytes);

// The bytes of one record.
std::string WriteIconRecord(const IconRecord& icon);

// Writes a new file at path holding the icons (keys must differ); false with a message.
bool WriteIconDb(const std::string& path, const std::vector<IconRecord>& icons, std::string& error);

// Reads every record of an icon database file in key order; false with a message for a file
// that is not one.
bool ReadIconDb(const std::string& path, std::vector<IconRecord>& icons, std::string& error);

} // namespace icondbwriter
