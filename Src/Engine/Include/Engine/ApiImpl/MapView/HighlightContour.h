#pragma once
// The contour extra information of a highlighted landmark: which map objects outline it (ids of
// their records in the map, read locally or downloaded) and its display box. Readers of text that
// search results and applications hand in: nothing here trusts a count from the text.
#include <API/String.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace qorImpl {

class CLandmark;

namespace highlight {

// The extra-info keys, each ending with " = ".
extern const char16_t kContourCount[];
extern const char16_t kMapVersion[];
extern const char16_t kObjectType[];
extern const char16_t kDisplayBox[];
extern const char16_t kDisplayBoxRelevant[];
extern const char16_t kContourIds[];

// Object kind of road links; any other is a node.
constexpr uint8 kRoadLinks = 255;

// The remainder of the first entry that begins with key and holds more than it; false (out left
// alone) for an empty key or when there is none.
bool ExtractExtraInfo(const pz::vector<pz::StringW>& extras, const char16_t* key, pz::StringW& out);
bool ExtractExtraInfo(const qor::IList<qor::IString>& extras, const char16_t* key, pz::StringW& out);
bool ExtractExtraInfoFromLandmark(const CLandmark& landmark, const char16_t* key, pz::StringW& out);

// What a landmark's contour entries say.
struct TContourRequest {
    uint32 mapVersion = 0;
    uint8 kind = 0;
    // Each: the tile id in the low 32 bits, the record's offset in that tile in the high ones.
    pz::vector<uint64> ids;
};

// The six keys' values but the boxes, when all five contour keys have one and the id text
// decodes to at least the count of ids (the first that many are kept); false otherwise.
bool DisplayContour_ParseExtraInfo(const pz::vector<pz::StringW>& extras, TContourRequest& out);
bool DisplayContour_ParseExtraInfo(const qor::IList<qor::IString>& extras, TContourRequest& out);

// Up to four numbers x1, y1, x2, y2 in degrees, separated by spaces or commas, in engine units
// (rounded half away from zero), the pairs put in order; a number missing stays 2147483647.
pz::Envelope<int> ParseDisplayBox(const pz::StringW& text);
// The box of "xq_display_box_relevant = " when it has a value, else that of "xq_display_box = ";
// false when neither has one.
bool GetDisplayBox(const pz::vector<pz::StringW>& extras, pz::Envelope<int>& out);
bool GetDisplayBox(const qor::IList<qor::IString>& extras, pz::Envelope<int>& out);

// Pieces of a contour: points (engine units) and the end, exclusive, of each piece in them.
struct TContourPieces {
    pz::vector<pz::Vec2<int>> points;
    pz::vector<uint32> ends;
};

// The drawable points of the link at offset of tile in the open map, appended as one piece.
bool ReadLinkContourInfo(uint32 offset, uint32 tile, TContourPieces& pieces);
// The contour parts of the node record at offset of tile in the open map, appended as pieces.
bool ReadNodeContourInfo(uint32 offset, uint32 tile, TContourPieces& pieces);
// The open map's version; false when no map is open.
bool GetOpenMapVersion(uint32& version);

} // namespace highlight
} // namespace qorImpl
