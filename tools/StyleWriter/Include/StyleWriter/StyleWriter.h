#pragma once
// Map style files from JSON descriptions, and back. A file is the 64-byte content header, the
// style struct (03, the root's fields, 04) and an optional content information block (a struct,
// the 64-bit offset of the block, "INFO"). A description:
//
//   { "header": { "contentType": 6, "contentNumber": 275, "flags": 0, "value15": 47, "value17": 1,
//                 "value31": 0, "value33": 0 },              (each optional: these are the defaults)
//     "root":   { "98:nested": [ { "99:nested": [ { "1:uint32": 7, "59:binary": "4142" } ] } ] },
//     "info":   "0308011204" }                              (optional: the block's struct, in hex)
//
// A container is an object keyed "<component>:<kind>" (kinds: uint32, string, double, bool,
// nested, strings, binary, uint64); nested holds an array of child objects, strings an array of
// texts, binary a hex text. Fields are written in field-number order, each string-array item as a
// field of its own; the field numbers come from the writer's own schema table.
#include <QJsonObject>

#include <cstdint>
#include <string>
#include <vector>

namespace stylewriter {

// The fields of a container of type, without the top-level frame; false (and why) on a key that
// the type does not register or a value of the wrong form.
bool WriteStyleFields(const QJsonObject& container, int type, std::string& bytes, std::string& error);
// A whole style file from a description (JSON text).
bool WriteStyle(const std::string& json, std::string& bytes, std::string& error);
// The description of a style file, compact JSON with every header field; false on bytes that the
// writer's schema does not read (a field outside a type's list, a wrong wire type, a uint32 wider
// than 32 bits, a cut).
bool DumpStyle(const std::string& bytes, std::string& json, std::string& error);
// A style that uses every registration of the schema: one style set of `layers` layers, each with
// paint properties of every kind, a filter, a text expression and the rest; three stops per stops
// container, two entries of every other keyed list. Deterministic.
std::string GenerateStyleDescription(int layers);
// A style of one layer, the background (layer type "background"), whose fill colour (paint
// property 21, its stops 22) is colour at every zoom level: 0xAABBGGRR, red in the lowest byte.
std::string BackgroundStyleDescription(uint32_t colour);
// The same with, after the background, one custom layer template (field 67 = 1) for each type
// word given, in order: the styles that layers made by type at run time (paths, highlights) take.
std::string BackgroundStyleDescription(uint32_t colour, const std::vector<std::string>& customTemplates);
// A layer count given as text: a decimal number from 0 to INT_MAX and nothing else; false (layers
// untouched) otherwise.
bool ParseLayerCount(const char* text, int& layers);

} // namespace stylewriter
