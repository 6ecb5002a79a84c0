#pragma once
// The bodies of the overlay-info chunks "ores", "dres" and "tres", byte by byte; each one grouped
// record (03 ... 04) whose nested records are length-delimited:
//
//   "ores":  03 | 0D f32 | 12 n [0A layer | 12 cache | 1A tile | 22 preview] | 1A n [0A transl | 12 icons] | 04
//   "dres":  03 | 0A box | 12 point | 1A geometry ... | 22 key [22 value ...] ... | 28 | 32 | 38 | 04
//   "tres":  03 | 0A placeholder ... | 12 language [0A iso | 12 blob] ... | 04
//
// A version of 1.5 alone gives 03 0D 00 00 C0 3F 04. Fields are written in the order given, so a
// test can put them in any order and repeat them.
#include <cstdint>
#include <string>
#include <vector>

namespace payloadwriter {

// The nested records of an "ores" body a field goes into.
enum class OverlayInfoPath { Layer, Cache, Tile, Preview, Transl, Icons };

// One field of a nested record: a varint, or with isText a length-delimited string.
struct OverlayInfoField {
    OverlayInfoPath path;
    uint32_t field;
    uint64_t value = 0;
    bool isText = false;
    std::string text;
};

struct ExtraInfoRecord {
    std::string name;
    std::vector<int64_t> signedValues;
    std::vector<uint64_t> unsignedValues;
    std::vector<double> realValues;
    std::vector<std::string> textValues;
};

struct OverlayInfoBody {
    bool hasVersion = false;
    float version = 0;
    std::vector<OverlayInfoField> fields; // all of one path go into one nested record
    std::vector<ExtraInfoRecord> extraInfo; // layer settings field 12, once per record
};
std::string WriteOverlayInfoBody(const OverlayInfoBody& body);

struct DescriptorKey {
    std::string key;
    uint64_t count = 0;
    uint32_t valuesType = 0;
    std::vector<std::pair<std::string, uint64_t>> values; // text, count
};

struct DescriptorsBody {
    bool hasBox = false;
    int32_t box[4] = {0, 0, 0, 0}; // left, top, right, bottom
    bool hasCentre = false;
    int32_t centre[3] = {0, 0, 0}; // x, y and the third coordinate a reader drops
    bool withThird = false;
    std::vector<std::pair<uint32_t, uint64_t>> geometry; // kind, count
    std::vector<DescriptorKey> keys;
    bool hasSourceDataId = false;
    uint32_t sourceDataId = 0;
    std::string sourceType; // not written when empty
    bool hasGroupId = false;
    uint32_t groupId = 0;
};
std::string WriteDescriptorsBody(const DescriptorsBody& body);

struct TranslationsBody {
    std::vector<std::pair<std::string, uint64_t>> placeholders; // name, index
    std::vector<std::pair<std::string, std::string>> languages; // iso, texts blob
};
std::string WriteTranslationsBody(const TranslationsBody& body);
// A texts blob: each text as a u32 little-endian byte count and its bytes.
std::string WriteTextsBlob(const std::vector<std::string>& texts);

} // namespace payloadwriter
