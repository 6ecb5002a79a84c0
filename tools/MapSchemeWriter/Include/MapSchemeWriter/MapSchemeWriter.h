#pragma once
// Map scheme resource files from descriptions, and back:
//
//   "xq_mapscheme" 03 | schemes (1) | POI categories (2) | generic categories (3) | textures (4) |
//                       translations (5) | blobs (6) | 04
//
// Every record's fields are written in ascending field number; a field whose optional is empty is
// left out, so a description can make any record with missing fields. Blob references are written
// as given: relative to the blob section, BlobReference gives the one of a blob. `extra` is raw
// field bytes appended to a record as they stand (unknown fields, wrong wire types, repeats).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapschemewriter {

constexpr uint32_t kNoBlob = 0xFFFFFFFFu;

struct TLabel {
    std::optional<uint32_t> id; // list form only
    std::optional<uint32_t> icon;
    std::optional<float> iconSize;
    std::optional<uint32_t> textColor;
    std::optional<uint32_t> textOuterColor;
    std::optional<float> textSize;
    std::string extra;
};

struct TChain {
    std::optional<uint32_t> id;
    std::optional<uint32_t> icon;
};

struct TLink {
    std::optional<float> tunnelSet, bridgeSet, tunnelClear, bridgeClear;
};

struct TScheme {
    std::optional<std::string> id;
    std::optional<TLabel> defCity;
    std::vector<TLabel> cities;
    std::optional<TLabel> defPoi;
    std::vector<TLabel> pois;
    std::vector<TChain> chains;
    std::vector<TChain> symbols;
    std::optional<TLink> link;
    std::string extra;
};

struct TPoiCategory {
    std::optional<uint32_t> id;
    std::vector<std::optional<uint32_t>> subcategories; // their ids
};

struct TGenericCategory {
    std::optional<uint32_t> icon;
    std::vector<uint16_t> categories; // one packed field when not empty
    std::optional<uint32_t> id;
};

struct TTexture {
    std::optional<std::string> id;
    std::optional<uint32_t> image;
};

struct TLanguage {
    std::optional<std::string> code;
    // The strings of the block in file order, deflated (raw) unless rawBlock is given.
    std::vector<std::string> strings;
    std::optional<std::string> rawBlock;
    // Written when set; otherwise the largest string length of this and every earlier block.
    std::optional<uint32_t> lengthHint;
    bool writeLengthHint = true;
};

struct TMapScheme {
    std::vector<TScheme> schemes;
    std::vector<TPoiCategory> poiCategories;
    std::vector<TGenericCategory> genericCategories;
    std::vector<TTexture> textures;
    std::optional<std::vector<TLanguage>> translations; // field 5 when set
    std::optional<std::vector<std::string>> blobs;       // field 6 when set
    std::string extra;                                   // raw top-level fields before the end key
};

// Wire pieces for hand-made records.
void AppendVarint(std::string& out, uint64_t value);
void AppendKey(std::string& out, uint32_t field, uint32_t wireType);
void AppendVarintField(std::string& out, uint32_t field, uint64_t value);
void AppendBytesField(std::string& out, uint32_t field, const std::string& bytes);
void AppendFloatField(std::string& out, uint32_t field, float value);

// Raw deflate (window bits -15) of bytes; empty on failure.
std::string Deflate(const std::string& bytes);
// The reference of blob index within the blob section of blobs.
uint32_t BlobReference(const std::vector<std::string>& blobs, size_t index);
// The translations section content: one group-framed record per language.
std::string TranslationsSection(const std::vector<TLanguage>& languages);
// A whole file.
std::string WriteMapScheme(const TMapScheme& scheme);

// The description of a file, read by the writer's own tables; false (and why) on a field outside
// them, a wrong wire type, a block that does not inflate or a cut. `extra` bytes are not kept.
bool ReadMapScheme(const std::string& bytes, TMapScheme& scheme, std::string& error);
// Descriptions as compact JSON and back. Keys: "schemes" (each "id", "defCity", "cities",
// "defPoi", "pois", "chains", "symbols", "link"), "poiCategories" ("id", "subcategories": ids or
// null), "genericCategories" ("icon", "categories", "id"), "textures" ("id", "image"),
// "translations" ("code", "strings", "lengthHint", "noLengthHint"), "blobs" (hex texts; on input
// also {"file": path}). Labels: "id", "icon", "iconSize", "textColor", "textOuterColor",
// "textSize"; chains "id", "icon"; link "tunnelSet", "bridgeSet", "tunnelClear", "bridgeClear".
std::string MapSchemeToJson(const TMapScheme& scheme);
bool MapSchemeFromJson(const std::string& json, TMapScheme& scheme, std::string& error);
// ReadMapScheme then MapSchemeToJson.
bool DumpMapScheme(const std::string& bytes, std::string& json, std::string& error);

// A description of the shape of the built-in file: 1 scheme (8 city, 275 POI label infos, 13
// chains, 25 symbols), 275 POI categories of which id 126 has 103 subcategories, 22 generic
// categories, 6 textures, `languages` languages of 801 strings each, and blobs of vector graphics
// and PNG-like bytes. Deterministic.
TMapScheme GenerateBuiltInShape(int languages = 60);

} // namespace mapschemewriter
