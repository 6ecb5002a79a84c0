#pragma once
// Reads the world map file once and hands each section to the handler registered for its id.
// The file is a flat stream of sections from offset 0 to its end, no header, no trailer:
//
//   +----+---------------+-------------------+
//   | id | length L (u32 | payload (L bytes) |   ... repeated up to the end of the file
//   | u8 | little-endian)|                   |
//   +----+---------------+-------------------+
//
// Memory handlers get the payload copied into a memory stream positioned at its start (one stream
// reused while no handler keeps it); file handlers get the open file positioned at the payload.
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>

namespace DBReader {

class CQTMapHeader {
public:
    enum TSection : uint8 {
        eSectionBaseValues = 0,
        eSectionLanguages = 1,
        eSectionAdminCountries = 2,
        eSectionOtmDictionary = 3,
        eSectionLinksDecoder = 4,
        eSectionLanePatterns = 5,
        eSectionSignPatterns = 6,
        eSectionAreasDecoder = 7,
        eSectionLocationHuffman = 8,
        eSectionTileCountries = 9,
        eSectionWorldMapTiles = 10,
        eSectionBuildings = 11,
        eSectionDataProviderExc = 12,
        eSectionAbbreviations = 13,
        eSectionExtendedValues = 14,
    };
    using TMemHandler = pz::function<bool, pz::shared_ptr<pz::BinMem>>;
    using TFileHandler = pz::function<bool, pz::shared_ptr<pz::BinFile>>;

    CQTMapHeader() = default;

    // Adds the handler unless one is registered for the id already (the first one wins). False
    // only when the map entry could not be allocated.
    bool RegisterSectionListener(TSection id, TMemHandler handler);
    bool RegisterSectionListener(TSection id, TFileHandler handler);

    // True when every section was handled and the stream ended exactly at the end of the file.
    bool Initialize(const char16_t* path);
    // After a failed Initialize: whether the bytes of the file broke the format (a section past
    // the end, a memory handler refusing its payload), as opposed to an open, read or memory failure
    // or a failing file handler.
    bool IsFormatError() const { return m_bFormatError; }

private:
    pz::map<TSection, TMemHandler> m_MemHandlers;
    pz::map<TSection, TFileHandler> m_FileHandlers;
    uint32 m_nFileSize = 0;
    bool m_bFormatError = false;
};

} // namespace DBReader
