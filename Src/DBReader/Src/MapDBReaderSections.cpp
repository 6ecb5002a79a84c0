// The reader's handlers of the world map header sections: each replaces the reader's object for
// its section (the old one deleted first) and logs its own failure.
#include <DBReader/MapDBReader.h>

#include <DBReader/AreasDecoder.h>
#include <DBReader/Countries.h>
#include <DBReader/DBStorage.h>
#include <DBReader/Huffman.h>
#include <DBReader/LanePatterns.h>
#include <DBReader/LinksDecoder.h>
#include <DBReader/StringReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/Storage/Header/QTMapHeader.h>

#include <Platform/IO/Log.h>

#include "ReaderLog.h"

namespace DBReader {

namespace {

// Replaces the reader's object for a section: the old one goes first, then a new one is made and
// filled; a failure is logged with the section's message (a refused allocation also noted, as no
// fault of the file).
template <class T, class Maker, class Loader>
bool ReplaceSectionObject(T*& object, bool& allocFailed, const char* function, const char* message, Maker make, Loader load)
{
    delete object;
    object = make();
    if (!object)
        allocFailed = true;
    // After a failed load the new object stays in the reader, so a pointer that is not null does
    // not prove that its section was read in full.
    if (!object || !load(*object)) {
        LogReaderError(function, message);
        return false;
    }
    return true;
}

} // namespace

bool CDBReader::RegisterWMHeaderSection(CQTMapHeader& header)
{
    using S = CQTMapHeader;
    using THandler = bool (CDBReader::*)(pz::shared_ptr<pz::BinMem>);
    // The handlers depend on one another through the reader's objects: sign patterns and extended
    // values go into the base values, OTM strings and abbreviations into the string reader. Those
    // two objects must exist before the dependent sections are handled, whatever the order of this
    // table.
    static const struct {
        S::TSection id;
        THandler handler;
    } kHandlers[] = {
        {S::eSectionBaseValues, &CDBReader::ReadBaseValuesSection},
        {S::eSectionAdminCountries, &CDBReader::ReadAdminCountriesSection},
        {S::eSectionLanguages, &CDBReader::ReadLanguagesSection},
        {S::eSectionOtmDictionary, &CDBReader::ReadOtmSection},
        {S::eSectionTileCountries, &CDBReader::ReadTileCountriesSection},
        {S::eSectionLanePatterns, &CDBReader::ReadLanePatternsSection},
        {S::eSectionSignPatterns, &CDBReader::ReadSignPatternsSection},
        {S::eSectionLocationHuffman, &CDBReader::ReadLocationHuffmanSection},
        {S::eSectionAreasDecoder, &CDBReader::ReadAreasDecoderSection},
        {S::eSectionLinksDecoder, &CDBReader::ReadLinksDecoderSection},
        {S::eSectionBuildings, &CDBReader::ReadBuildingsSection},
        {S::eSectionDataProviderExc, &CDBReader::ReadDataProviderExcSection},
        {S::eSectionAbbreviations, &CDBReader::ReadAbbreviationsSection},
        {S::eSectionExtendedValues, &CDBReader::ReadExtendedValuesSection},
    };
    for (const auto& entry : kHandlers) {
        // The header that takes these bound handlers is a local of Create, so they are gone before
        // the reader is. A refused registration ends Create before it drops the old decoders or
        // opens the file.
        S::TMemHandler handler = pz::make_binder(*this, entry.handler);
        if (!handler || !header.RegisterSectionListener(entry.id, handler))
            return false;
    }
    // The storage adds its own listeners last. Create produces the storage before it calls this,
    // since a reader without one fails here.
    return m_pStorage ? m_pStorage->RegisterWMHeaderSection(header) : false;
}

bool CDBReader::ReadBaseValuesSection(pz::shared_ptr<pz::BinMem> stream)
{
    return ReplaceSectionObject(
        m_pMapBaseValues, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading MBV", [] { return new CMapBaseValues(); },
        [this, &stream](CMapBaseValues& v) {
            const bool read = v.Read(*stream);
            // The flag separates lack of memory from bad bytes: once it is set, a failed header
            // read no longer makes Create delete the file.
            if (!read && v.IsAllocFailed())
                m_bHeaderAllocFailed = true;
            return read;
        });
}

bool CDBReader::ReadLanguagesSection(pz::shared_ptr<pz::BinMem> stream)
{
    // This section makes the string reader that ReadOtmSection and ReadAbbreviationsSection fill.
    // Handling it again starts with an empty one, so both of those must follow it.
    return ReplaceSectionObject(
        m_pStringReader, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading map language table",
        [this] { return new CStringReader(m_pLanguageUtils); },
        [this, &stream](CStringReader& v) { return NoteAllocFailure(v, v.ReadLanguages(*stream)); });
}

bool CDBReader::ReadAdminCountriesSection(pz::shared_ptr<pz::BinMem> stream)
{
    return ReplaceSectionObject(
        m_pCountryMgr, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading admin country records", [] { return new TCountryAdmMgr(); },
        [this, &stream](TCountryAdmMgr& v) { return NoteAllocFailure(v, v.Load(*stream, m_pLanguageUtils)); });
}

bool CDBReader::ReadOtmSection(pz::shared_ptr<pz::BinMem> stream)
{
    if (!m_pStringReader || !m_pStringReader->ReadOtm(*stream)) {
        LogReaderError(PZ_FUNC_NAME, "Error reading OTM strings dictionary");
        return false;
    }
    return true;
}

bool CDBReader::ReadLinksDecoderSection(pz::shared_ptr<pz::BinMem> stream)
{
    // An empty section is valid and means that the map has no links decoder; one left from an
    // earlier header must not survive it.
    if (stream->GetSize() == 0) {
        Drop(m_pLinksDecoder);
        return true;
    }
    uint16 a = 0, b = 0;
    uint8 c = 0, d = 0, e = 0;
    // All seven bytes, two u16 and three u8, are read into locals before the old decoder is
    // dropped, so a section that is too short leaves the reader's decoder as it was.
    if (!stream->Read(a) || !stream->Read(b) || !stream->Read(c) || !stream->Read(d) || !stream->Read(e))
        return false;
    Drop(m_pLinksDecoder);
    m_pLinksDecoder = Make<CLinksDecoder>();
    // With a = 1 and b = 5 the flag stays clear and the failure can count against the file; with a
    // = 300 and b = 5 it is set, and Create keeps the file.
    if (!m_pLinksDecoder || !m_pLinksDecoder->Init(a, b, c, d, e)) {
        // Parameters that Init accepts fail only for want of the class table's memory.
        if (a >= 2 && b >= 2)
            m_bHeaderAllocFailed = true;
        LogReaderError(PZ_FUNC_NAME, "Error initializing links decoder!");
        return false;
    }
    return true;
}

bool CDBReader::ReadLanePatternsSection(pz::shared_ptr<pz::BinMem> stream)
{
    Drop(m_pLanePatterns);
    // The old patterns are already gone here, so after an empty section the lane pattern getters
    // answer 0.
    if (stream->GetSize() == 0)
        return true;
    m_pLanePatterns = Make<CLanePatterns>();
    if (!m_pLanePatterns || !m_pLanePatterns->Load(stream->GetBuffer(), uint32(stream->GetSize()))) {
        if (m_pLanePatterns && m_pLanePatterns->IsAllocFailed())
            m_bHeaderAllocFailed = true;
        LogReaderError(PZ_FUNC_NAME, "Error reading lane patterns");
        return false;
    }
    return true;
}

bool CDBReader::ReadSignPatternsSection(pz::shared_ptr<pz::BinMem> stream)
{
    // Sign patterns have no object of their own: they are read into the base values, so this fails
    // if that section has not been handled yet. The values object belongs to another section and
    // is kept on failure.
    if (!m_pMapBaseValues || !m_pMapBaseValues->ReadSignPatterns(*stream)) {
        if (m_pMapBaseValues && m_pMapBaseValues->SIGN_COLOR_SCHEMES.is_alloc_failed())
            m_bHeaderAllocFailed = true;
        LogReaderError(PZ_FUNC_NAME, "Error reading sign color patterns");
        return false;
    }
    return true;
}

bool CDBReader::ReadAreasDecoderSection(pz::shared_ptr<pz::BinMem> stream)
{
    // Maps with search developments carry no area coordinate coding of this kind.
    if (stream->GetSize() == 0 ||
        (m_pMapBaseValues && m_pMapBaseValues->CheckExtendedMapCapability(EMC_SearchDevelopments))) {
        // Both cases succeed without a decoder. The capability can be tested only once the base
        // values are read; before that, a section with bytes is decoded like any other.
        Drop(m_pAreasDecoder);
        return true;
    }
    uint16 a = 0, b = 0;
    if (!stream->Read(a) || !stream->Read(b))
        return false;
    Drop(m_pAreasDecoder);
    m_pAreasDecoder = Make<CAreasDecoder>();
    if (!m_pAreasDecoder || !m_pAreasDecoder->Init(a, b)) {
        // Parameters that Init accepts fail only for want of the class table's memory.
        if (a >= 2 && b >= 2)
            m_bHeaderAllocFailed = true;
        // A decoder without its table would fail every record as if the tiles were broken.
        Drop(m_pAreasDecoder);
        LogReaderError(PZ_FUNC_NAME, "Error initializing areas decoder");
        return false;
    }
    return true;
}

bool CDBReader::ReadLocationHuffmanSection(pz::shared_ptr<pz::BinMem> stream)
{
    return ReplaceSectionObject(
        m_pLocationHuffman, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading location huffman", [] { return new CHuffman(); },
        [this, &stream](CHuffman& v) {
            const bool loaded = v.Load(stream->GetBuffer(), uint32(stream->GetSize()));
            if (!loaded && v.IsAllocFailed())
                m_bHeaderAllocFailed = true;
            return loaded;
        });
}

bool CDBReader::ReadTileCountriesSection(pz::shared_ptr<pz::BinMem> stream)
{
    // Load is handed m_pMapBaseValues as it stands at this moment, which is null if the base
    // values section has not been handled.
    return ReplaceSectionObject(
        m_pTileISOMgr, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading tile ISO", [] { return new TTileISOMgr(); },
        [this, &stream](TTileISOMgr& v) { return NoteAllocFailure(v, v.Load(*stream, m_pMapBaseValues, this)); });
}

bool CDBReader::ReadBuildingsSection(pz::shared_ptr<pz::BinMem> stream)
{
    //   0: u32 T    4: points table ... T: indexes table ... end
    Drop(m_pBuildingsPointsDecoder);
    // Both decoders go before the length is tested, so an empty section leaves neither and still
    // succeeds.
    Drop(m_pBuildingsIndexesDecoder);
    const uint32 length = uint32(stream->GetSize());
    if (length == 0)
        return true;
    const uint8* data = stream->GetBuffer();
    uint32 second = 0;
    // The second table's offset must lie inside the payload, after the first table's start.
    const bool placed = stream->Read(second) && second >= 4 && second <= length;
    // An offset out of place makes no decoder, and the null pointer then takes the same error path
    // as a failed load. T counts from the start of the payload, its own 4 bytes included: with
    // length 100 and T = 40, the points table is the 36 bytes from 4 to 39 and the indexes table
    // the 60 bytes from 40 to 99. The test on T also keeps both subtractions from wrapping below
    // zero.
    m_pBuildingsPointsDecoder = placed ? Make<CHuffman>() : nullptr;
    if (!m_pBuildingsPointsDecoder || !m_pBuildingsPointsDecoder->Load(data + 4, second - 4)) {
        if (m_pBuildingsPointsDecoder && m_pBuildingsPointsDecoder->IsAllocFailed())
            m_bHeaderAllocFailed = true;
        LogReaderError(PZ_FUNC_NAME, "Error initializing buildings points decoder");
        return false;
    }
    m_pBuildingsIndexesDecoder = Make<CHuffman>();
    // T equal to the length passes the earlier test and gives this table 0 bytes, so Load decides
    // whether that is acceptable.
    if (!m_pBuildingsIndexesDecoder || !m_pBuildingsIndexesDecoder->Load(data + second, length - second)) {
        if (m_pBuildingsIndexesDecoder && m_pBuildingsIndexesDecoder->IsAllocFailed())
            m_bHeaderAllocFailed = true;
        LogReaderError(PZ_FUNC_NAME, "Error initializing buildings indexes decoder");
        return false;
    }
    return true;
}

bool CDBReader::ReadDataProviderExcSection(pz::shared_ptr<pz::BinMem> stream)
{
    return ReplaceSectionObject(
        m_pDataProviderExc, m_bHeaderAllocFailed, PZ_FUNC_NAME, "Error reading data provider exceptions", [] { return new TDataProviderExc(); },
        [this, &stream](TDataProviderExc& v) { return NoteAllocFailure(v, v.Load(*stream, this)); });
}

bool CDBReader::ReadAbbreviationsSection(pz::shared_ptr<pz::BinMem> stream)
{
    if (!m_pStringReader || !m_pStringReader->ReadAbbreviations(*stream)) {
        LogReaderError(PZ_FUNC_NAME, "Error reading abbreviations");
        return false;
    }
    return true;
}

bool CDBReader::ReadExtendedValuesSection(pz::shared_ptr<pz::BinMem> stream)
{
    // The extended values are added to the object made by ReadBaseValuesSection, so that one must
    // come first. The same message is logged for a missing object and for a failed read.
    if (!m_pMapBaseValues || !m_pMapBaseValues->ReadExtended(*stream)) {
        LogReaderError(PZ_FUNC_NAME, "MBV not initialized!");
        return false;
    }
    return true;
}

// Gets the version without filling a reader: it walks the section heads, each a u8 id and a u32
// length, and takes the version from the first section that has a payload, whatever its id. The
// output is written only on success, so a caller must test the result before using it.
bool CDBReader::ExtractMapVersionFromHeader(const char16_t* path, uint32& version)
{
    pz::BinFile file;
    if (!file.Open(path, pz::BinFile::eRead)) {
        LogReaderError(PZ_FUNC_NAME, "Error opening world map header (map version extraction)");
        return false;
    }
    for (;;) {
        uint8 id = 0;
        uint32 length = 0;
        if (!file.Read(id) || !file.Read(length))
            return false;
        // An empty section has no payload to skip, so the next head follows at once. Each pass
        // uses up 5 bytes, so a file of empty sections ends in a failed read and not in an endless
        // loop.
        if (length == 0)
            continue;
        // The version is the section's first four bytes: a shorter section holds none.
        uint16 low = 0, high = 0;
        if (length < 4 || !file.Read(low) || !file.Read(high))
            return false;
        // The low half is stored first: low = 7 and high = 2 give 0x00020007, or 131079. The cast
        // comes before the shift so that a high half of 0x8000 or more does not overflow a signed
        // int.
        version = uint32(high) << 16 | low;
        file.Close();
        return true;
    }
}

} // namespace DBReader
