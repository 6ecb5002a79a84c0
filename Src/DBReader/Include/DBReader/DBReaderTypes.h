#pragma once
// The per-call reader options and the interfaces they carry: every read operation of the map
// database takes a customization naming the caller's access slot, its allocator and its tile
// access object.
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>

namespace pz {
class StringW;
}

namespace DBReader {

// Engine coordinate units per degree of longitude or latitude.
constexpr double kUnitsPerDegree = 3200000.0;

// The caller's share of the per-thread reader state. Slots 0 and 1 belong to one thread each;
// every other slot is per calling thread or shared.
enum TDBAccessSlot : uint32 {
    eDBAccessRouting = 0, // the route calculation engine
    eDBAccessSearch = 1,  // the offline search engine
    eDBAccessOther = 2,   // no fixed user; treated like 3
    eDBAccessShared = 3,  // data providers, navigation, map matching and every other thread
    eDBAccessDefault = 4, // the reader's own maintenance and the stand-alone map reader
};

// The kind of data a read addresses; 0..14 also index the per-type records of the base values.
enum TMapDataTypes : uint32 {
    eMapDataLinkClasses = 0,
    eMapDataLinks = 1,
    eMapDataUnified = 2,
    eMapDataNodes = 3,
    eMapDataAreas = 4,
    eMapDataStrings = 5,
    eMapDataAdmin = 11,
    eMapDataWholeTile = 15,
};

// Where the last read found its bytes.
enum TDataLocation : uint32 {
    eLocationOnlineCache = 0,
    eLocationRegionMap = 1,
    eLocationWorldMap = 2,
    eLocationNone = 3,
};

struct TTileData;

// Memory for decoded geometry and lists; what is taken is never given back one by one (the
// implementations forward to an arena released as a whole by its owner).
class IAllocator {
public:
    virtual void* Alloc(uint32 byteCount) = 0;

protected:
    ~IAllocator() = default;
};

// Tells whether a tile is present locally and fetches missing tiles.
class ITileAccess {
public:
    virtual ~ITileAccess() = default;
    // Prepares the slot's tile header cache (large: 5,000 headers instead of 20).
    virtual bool InitTileAccess(bool large, TDBAccessSlot slot) = 0;
    // The decoded record header of a tile; found false when it is not local; null on a failure.
    virtual const TTileData* GetTile(uint32 tileId, bool& found, TDBAccessSlot slot) = 0;
    // Asks for missing tiles to be fetched; returns at once.
    virtual bool RequestTiles(const pz::vector<uint32>& tileIds, TDBAccessSlot slot) = 0;
};

// The per-call reader options.
struct TReaderCustomization {
    TDBAccessSlot slot;
    IAllocator* allocator;  // null: decoders that need memory fail
    ITileAccess* tileAccess; // null: tiles are read from local storage only
};

// The language and country services that the reader and its decoders need.
class ILanguageUtils {
public:
    virtual ~ILanguageUtils() = default;
    virtual pz::TLanguageCode GetMapLanguage() const = 0;
    virtual pz::TLanguageCode GetInterfaceLanguage() const = 0;
    virtual bool GetCountryISOStr(char* out, uint32 countryIso) const = 0;
    virtual bool GetCountryISOInt(uint32& out, const char* isoText) const = 0;
    virtual bool GetCountryName(pz::StringW& out, uint32 countryId) const = 0;
    virtual const char16_t* GetString(uint32 stringId) const = 0;
    virtual uint32 GetMapPoiCategoriesCount() const = 0;
    virtual void AppendMapPoiCategoryName(pz::StringW& out, uint32 category) const = 0;
    virtual uint32 GetMapPoiSubcategoriesCount(uint32 category) const = 0;
    virtual void AppendMapPoiSubcategoryName(pz::StringW& out, uint32 category, uint32 subcategory) const = 0;
    virtual bool LoadCountryNameTokens(const char* isoText) = 0;
    virtual uint32 GetLoadedCountriesCount() const = 0;
    virtual bool CheckPartialMatch(uint32 index, const pz::StringW& text) const = 0;
    virtual bool GetCountryIsoCode(pz::StringW& out, uint32 index) const = 0;
};

} // namespace DBReader
