#pragma once
// The store locator's replies, each decoded straight into its request's listener object by the
// struct codec; one class per reply layout. Texts that a request keeps are pz::StringA, locations
// are the API's values.
#include <API/StoreLocationLang.h>
#include <Engine/ApiImpl/StructValueLists.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <cstddef>
#include <vector>

namespace qorImpl {

// Store creation: 1 text.
class CStoreCreationReply {
public:
    pz::StringA m_Text;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end() { return true; }
};

// Store query by id: one record per location of the request, in order:
//   1 text (kept; each record overwrites it), 2 u64 identifier, 5 text marker name, 6 s32 number
// Fields 2 and 6 go to the location at the current index; at the record's end field 5 names its
// marker and the index advances. Records beyond the request's locations are passed over and
// logged, since the list is the request's and must not grow.
class CStoreQueryReply {
public:
    // locations is the request's and outlives the reply.
    explicit CStoreQueryReply(TStoreLocations& locations) : m_Locations(locations) {}

    pz::StringA m_Text;
    // The next location to fill.
    std::size_t m_Index = 0;
    // Records passed over for want of a location.
    uint32 m_Ignored = 0;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end();

private:
    TStoreLocations& m_Locations;
    pz::StringA m_Name;
    qor::String m_MarkerName;
};

// Store query in areas: 1 text, 2 repeated store location records, 3 u64.
class CStoreAreasReply {
public:
    pz::StringA m_Text;
    TStoreLocations m_Locations;
    uint64 m_Value = 0;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end() { return true; }

private:
    CStoreLocationReader m_Reader;
};

using TStoreLanguages = std::vector<qor::StoreLocationLang>;

// Store locator configuration: 1 text, 2 repeated language records:
//   1 text (set when the record ends), 2 u64 number
// Languages are appended to the request's list, which is not emptied first.
class CStoreConfigurationReply {
public:
    // languages is the request's and outlives the reply.
    explicit CStoreConfigurationReply(TStoreLanguages& languages) : m_Languages(languages) {}

    pz::StringA m_Text;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& d);
    bool end() { return true; }

private:
    TStoreLanguages& m_Languages;
    pz::StringA m_Language;
};

} // namespace qorImpl
