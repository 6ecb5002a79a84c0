#pragma once
// API values decoded from struct-codec records: string lists, store locations and single-marker
// render settings, through the codec's nested decoder templates.
#include <API/MarkerCollectionRenderSettings.h>
#include <API/StoreLocation.h>
#include <API/String.h>
#include <Platform/Serialization/NestedDecoders.h>

#include <vector>

namespace qorImpl {

using TStringVector = std::vector<qor::String>;
using TStoreLocations = std::vector<qor::StoreLocation>;

// Names the location's marker from UTF-8 text (null: empty), through the marker's handle. scratch
// carries the text to the marker and is reused from record to record, so that a warm reply makes
// no string per record; left unnamed when the text cannot be held.
void NameStoreMarker(qor::StoreLocation& location, const char* name, qor::String& scratch);

// The record of one store location:
//   1 u64 identifier (kept bit for bit in the API's int64), 2 double longitude,
//   3 double latitude, 4 text marker name, 5 int32 number, 6 text
// Longitude, latitude and the texts wait for the record's end: the marker then gets one point
// (latitude, longitude, altitude 0) in its first part, and its name; the element's string gets the
// text. Elements are decoded one at a time, so one reader serves a whole array.
class CStoreLocationReader {
public:
    // Registers the repeated record under field of parent, appending to out.
    bool AddTo(pz::StructDecoder& parent, uint32 field, TStoreLocations& out);

    bool Begin(TStoreLocations::iterator element, bool& skip);
    bool Map(pz::StructDecoder& d, TStoreLocations::iterator element);
    bool End(TStoreLocations::iterator element);

private:
    double m_Latitude = 0.0;
    double m_Longitude = 0.0;
    pz::StringA m_Name;
    pz::StringA m_Text;
    qor::String m_MarkerName;
};

} // namespace qorImpl
