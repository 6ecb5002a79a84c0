#pragma once
// The provider info record of an online dataset: which dataset the service serves, for how long
// that holds, whether tile requests carry the hash of the cached copy, and a custom block (an
// overlay-info stream) that is located but not decoded with the record.
//
//   03 | 08 <dataset time, ms> | 10 <validity, s> | 1A <n> <n bytes custom> | 20 <hash flag> | 04
//
// The online caches keep the body verbatim and read it again through the functions below.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/FieldDecoders.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace dp {

struct TInfo {
    TDatasetTimestamp m_timestamp = 0; // m_datasetTime / 1000, set when the record ends
    uint32 m_validity = 0;             // seconds this record holds
    uint64 m_datasetTime = 0;          // milliseconds
    pz::StructInfoDecoder m_custom;    // the custom block's offset and length in the record
    bool m_hashValidation = false;

    // Every record starts from the defaults: no dataset, no custom block (offset all ones).
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end();

    bool HasCustomBlock() const { return m_custom.m_size != 0; }
};

// Decodes a whole stored record from its first byte; false unless the record is complete.
bool DecodeInfo(const void* record, unsigned long size, TInfo& info);
// The dataset stamp of a stored record, 0 when it does not decode.
TDatasetTimestamp ReadDatasetTimestamp(const pz::BinMem& record, bool* hashValidation = nullptr);
// Turns the stored record held in stream into its custom block: positioned on the block's first
// byte, its size cut after the last. False (stream untouched) when the record does not decode or
// has no custom block.
bool ReadCustomInfo(pz::BinMem& stream);
// The page size a cache of the record's dataset should use; 0 keeps the cache's own.
uint32 GetRecommendedPageSize(const pz::BinMem& record);

} // namespace dp
