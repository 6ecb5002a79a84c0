#pragma once
// Reads what a client posted in the group-record layout (03, fields, 04), for loopback servers
// that answer according to the asked ids: the var-ints and the length-delimited fields.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qortest {

// The var-int at bytes[at], at moved past it; false when the bytes end inside it.
inline bool ReadPostedVarint(const std::string& bytes, size_t& at, uint64_t& value)
{
    value = 0;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const uint8_t b = uint8_t(bytes[at++]);
        value |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Every length-delimited top-level field of the record, in order, as (field number, bytes);
// var-int fields are skipped. Stops at the end key or at the first malformed field.
inline void ForEachPostedField(const std::string& record, const std::function<void(uint64_t, const std::string&)>& field)
{
    if (record.empty() || uint8_t(record[0]) != 0x03)
        return;
    size_t at = 1;
    while (at < record.size() && uint8_t(record[at]) != 0x04) {
        uint64_t key = 0, value = 0;
        if (!ReadPostedVarint(record, at, key))
            return;
        if ((key & 7) == 0) {
            if (!ReadPostedVarint(record, at, value))
                return;
            continue;
        }
        if ((key & 7) != 2 || !ReadPostedVarint(record, at, value) || value > record.size() - at)
            return;
        field(key >> 3, record.substr(at, size_t(value)));
        at += size_t(value);
    }
}

// The var-ints of a packed field's bytes.
inline std::vector<uint64_t> PackedVarints(const std::string& bytes)
{
    std::vector<uint64_t> values;
    uint64_t value = 0;
    for (size_t at = 0; at < bytes.size() && ReadPostedVarint(bytes, at, value);)
        values.push_back(value);
    return values;
}

} // namespace qortest
