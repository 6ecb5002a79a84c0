// Reading a highlighted landmark's contour entries, and the contours the open map holds itself.
#include <Engine/ApiImpl/MapView/HighlightContour.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/MapRes/LandmarkContour.h>
#include <Platform/IO/MemStream.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

namespace qorImpl {
namespace highlight {

const char16_t kContourCount[] = u"xq_n_contours = ";
const char16_t kMapVersion[] = u"xq_map_version = ";
const char16_t kObjectType[] = u"xq_obj_type = ";
const char16_t kDisplayBox[] = u"xq_display_box = ";
const char16_t kDisplayBoxRelevant[] = u"xq_display_box_relevant = ";
const char16_t kContourIds[] = u"xq_contour_IDs = ";

namespace {

// The local reads go through the slot every non-routing, non-search user shares.
const DBReader::TReaderCustomization kSharedAccess = {DBReader::eDBAccessShared, nullptr, nullptr};
// ReadLinkDraw's mask for the shape points.
constexpr unsigned short kLinkPoints = 2;

uint32 KeyLength(const char16_t* key)
{
    uint32 n = 0;
    while (key[n] != 0)
        ++n;
    return n;
}

// A decimal number, with a sign, a fraction and an exponent; false when text holds none at at.
bool ReadNumber(const char16_t* text, uint32 length, uint32& at, double& out)
{
    // As long as the text's number: a cut would change its value.
    std::string digits;
    uint32 end = at;
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    auto digitsFrom = [&] {
        const uint32 first = end;
        while (end < length && isDigit(text[end]))
            digits.push_back(char(text[end++]));
        return end - first;
    };
    if (end < length && (text[end] == u'-' || text[end] == u'+'))
        digits.push_back(char(text[end++]));
    uint32 count = digitsFrom();
    if (end < length && text[end] == u'.') {
        digits.push_back('.');
        ++end;
        count += digitsFrom();
    }
    if (count == 0)
        return false;
    if (end < length && (text[end] == u'e' || text[end] == u'E')) {
        uint32 mark = end + 1;
        if (mark < length && (text[mark] == u'-' || text[mark] == u'+'))
            ++mark;
        if (mark < length && isDigit(text[mark])) {
            digits.push_back('e');
            if (mark != end + 1)
                digits.push_back(char(text[end + 1]));
            end = mark;
            digitsFrom();
        }
    }
    out = std::strtod(digits.c_str(), nullptr);
    at = end;
    return true;
}

int ToUnits(double degrees)
{
    const double units = std::round(degrees * kUnitsPerDegree);
    if (!(units > double(INT_MIN)))
        return std::isnan(units) ? 0 : INT_MIN;
    return units < double(INT_MAX) ? int(units) : INT_MAX;
}

} // namespace

bool ExtractExtraInfo(const pz::vector<pz::StringW>& extras, const char16_t* key, pz::StringW& out)
{
    const uint32 keyLength = key ? KeyLength(key) : 0;
    if (keyLength == 0)
        return false;
    for (const pz::StringW& entry : extras) {
        if (entry.GetLength() <= keyLength || entry.Find(key) != 0)
            continue;
        out = pz::StringW(entry.GetPtr() + keyLength);
        return true;
    }
    return false;
}

bool ExtractExtraInfo(const qor::IList<qor::IString>& extras, const char16_t* key, pz::StringW& out)
{
    const uint32 keyLength = key ? KeyLength(key) : 0;
    if (keyLength == 0)
        return false;
    for (int i = 0, n = extras.GetCount(); i < n; ++i) {
        const qor::IString* entry = extras.GetItem(i);
        if (!entry || uint32(entry->GetLength()) <= keyLength || entry->FindString(key, 0) != 0)
            continue;
        out = pz::StringW(entry->GetData() + keyLength);
        return true;
    }
    return false;
}

bool ExtractExtraInfoFromLandmark(const CLandmark& landmark, const char16_t* key, pz::StringW& out)
{
    return ExtractExtraInfo(landmark.GetExtraInfo(), key, out);
}

namespace {

template <class TExtras> bool ParseContourRequest(const TExtras& extras, TContourRequest& out)
{
    pz::StringW count, version, kind, box, ids;
    if (!ExtractExtraInfo(extras, kContourCount, count) || !ExtractExtraInfo(extras, kMapVersion, version) ||
        !ExtractExtraInfo(extras, kObjectType, kind) || !ExtractExtraInfo(extras, kDisplayBox, box) ||
        !ExtractExtraInfo(extras, kContourIds, ids))
        return false;
    out.mapVersion = version.ToUInt();
    out.kind = uint8(kind.ToUInt());
    const uint32 n = count.ToUInt();
    out.ids.clear();
    if (n == 0)
        return true;
    pz::BinMem decoded(-1);
    if (!decoded.FromBase64(pz::StringA(ids)))
        return false;
    // The count comes from the text: the ids are read one by one, never sized from it.
    for (uint32 i = 0; i < n; ++i) {
        uint8 bytes[8];
        if (decoded.Read(bytes, sizeof(bytes)) != sizeof(bytes))
            return false;
        uint64 id = 0;
        for (int b = 7; b >= 0; --b)
            id = id << 8 | bytes[b];
        out.ids.push_back(id);
    }
    return out.ids.size() == n;
}

template <class TExtras> bool DisplayBoxOf(const TExtras& extras, pz::Envelope<int>& out)
{
    pz::StringW text;
    if (!ExtractExtraInfo(extras, kDisplayBoxRelevant, text) && !ExtractExtraInfo(extras, kDisplayBox, text))
        return false;
    out = ParseDisplayBox(text);
    return true;
}

} // namespace

bool DisplayContour_ParseExtraInfo(const pz::vector<pz::StringW>& extras, TContourRequest& out)
{
    return ParseContourRequest(extras, out);
}

bool DisplayContour_ParseExtraInfo(const qor::IList<qor::IString>& extras, TContourRequest& out)
{
    return ParseContourRequest(extras, out);
}

pz::Envelope<int> ParseDisplayBox(const pz::StringW& text)
{
    int v[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    const char16_t* units = text.GetPtr();
    const uint32 length = text.GetLength();
    uint32 at = 0;
    for (int found = 0; found < 4 && at < length;) {
        while (at < length && (units[at] == u' ' || units[at] == u','))
            ++at;
        double number = 0;
        if (at >= length || !ReadNumber(units, length, at, number))
            break;
        v[found++] = ToUnits(number);
    }
    pz::Envelope<int> box;
    box.left = std::min(v[0], v[2]);
    box.right = std::max(v[0], v[2]);
    box.top = std::min(v[1], v[3]);
    box.bottom = std::max(v[1], v[3]);
    return box;
}

bool GetDisplayBox(const pz::vector<pz::StringW>& extras, pz::Envelope<int>& out) { return DisplayBoxOf(extras, out); }

bool GetDisplayBox(const qor::IList<qor::IString>& extras, pz::Envelope<int>& out) { return DisplayBoxOf(extras, out); }

bool GetOpenMapVersion(uint32& version)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    version = values->MAP_VERSION;
    return true;
}

bool ReadLinkContourInfo(uint32 offset, uint32 tile, TContourPieces& pieces)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    DBReader::TLinkAllDataEx link(reader);
    if (reader->ReadLinkDraw(tile, offset, nullptr, &link, kLinkPoints, nullptr, kSharedAccess, 0) < 1)
        return false;
    if (link.m_nNumPoints <= 0 || !link.m_pPoints)
        return false;
    pieces.points.insert(pieces.points.end(), link.m_pPoints, link.m_pPoints + link.m_nNumPoints);
    pieces.ends.push_back(uint32(pieces.points.size()));
    return true;
}

bool ReadNodeContourInfo(uint32 offset, uint32 tile, TContourPieces& pieces)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    if (!reader)
        return false;
    uint8 type = 0;
    pz::vector<pz::Vec2<int>> points;
    pz::vector<uint32> ends;
    if (!mapres::ReadNodeContour(*reader, tile, offset, kSharedAccess, type, points, ends))
        return false;
    const uint32 base = uint32(pieces.points.size());
    pieces.points.insert(pieces.points.end(), points.begin(), points.end());
    // The ends are cumulative; a leading 0 (an empty first part) makes an end no piece follows,
    // which drawing skips. Ends past the points are held at them.
    for (uint32 end : ends)
        pieces.ends.push_back(base + std::min<uint32>(end, uint32(points.size())));
    return true;
}

} // namespace highlight
} // namespace qorImpl
