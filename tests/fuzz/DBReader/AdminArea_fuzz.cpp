// Administrative records from outside bytes. Bytes 0-1: the text flags; byte 2: the reference
// (bit 0 odd, the rest its offset or country id); the rest is the tile's administrative data,
// whose names point into a few string records. Every form reads within the record's 64 bytes
// and the data, and builds its text or hands its levels without failing the process.
#include <DBReader/AdminStringParser.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <Platform/Strings/DString.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/FakeLanguageUtils.h"
#include "support/TileStorageTestSupport.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Checks each level as it is handed over and counts the calls, so the entry point can bound their
// number once the load returns. A level above 4 or a null string traps at once, inside the
// callback, which leaves the reader's frames on the stack.
class CountParser : public DBReader::IAdminStringParser {
public:
    void AddString(uint8 level, const char16_t* strings, uint32, const uint8*) override
    {
        if (level > 4 || !strings)
            __builtin_trap();
        ++m_nCalls;
    }
    int m_nCalls = 0;
};

// Holds what stays the same from one input to the next: the reader with its language and
// dictionary sections, and the encoded names. Only the administrative section varies, through Put.
struct TAdminMap {
    TAdminMap()
    {
        mapwriter::TLanguagesSectionDesc languages;
        languages.largestEntryCount = 2;
        languages.maxStringLength = 16;
        languages.packedSize = 40;
        languages.languages = {{"eng", "GBR", "Latn", 0, false, u"English", u"Englisch"},
                               {"rus", "RUS", "Cyrl", 0, false, u"Russkij", u"Russian"}};
        const mapwriter::TOtmDictionaryDesc trivial = mapwriter::TrivialOtmDictionary();
        tiles.reset(new qortest::TileReader(qortest::PlainBaseValues(),
                                            {{1, mapwriter::EncodeLanguagesSection(languages)},
                                             {3, mapwriter::EncodeOtmSection(trivial, trivial)}},
                                            &utils));
        // The three records lie back to back with no padding, so each starts where the one before
        // it ends, and an offset drawn from the input can also land in the middle of one.
        for (const char16_t* name : {u"North", u"Ost", u"West"}) {
            mapwriter::TStringRecordDesc r;
            r.languageBits = 1;
            r.entries.push_back({});
            r.texts = {name};
            const std::vector<uint8_t> bytes = mapwriter::StringRecordBytes(trivial, r);
            names.insert(names.end(), bytes.begin(), bytes.end());
        }
    }
    static uint32 Tile() { return qttools::TTileIdOps::BuildID(5, 6, 12); }
    void Put(const std::vector<uint8_t>& admin)
    {
        mapwriter::TTileRecordDesc tile;
        tile.id = Tile();
        // Bits 0 and 5, matching the two sections filled below: 1 << 0 | 1 << 5 = 0x21. A section
        // added here needs its bit as well.
        tile.sectionFlags = 0x21;
        tile.sections[0] = names;
        tile.sections[5] = admin;
        tiles->Storage().Put(Tile(), mapwriter::EncodeTileRecord(tile, false));
    }
    // The reader is given this object's address; declared before tiles, it is destroyed after it.
    qortest::FakeIsoLanguageUtils utils;
    std::unique_ptr<qortest::TileReader> tiles;
    std::vector<uint8_t> names;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TAdminMap map;
    if (size < 3 || !map.tiles->IsValid())
        return 0;
    map.tiles->Storage().m_bKeepReads = false;
    // Low byte first: bytes 0x34 0x12 give 0x1234.
    const uint16 flags = uint16(data[0] | data[1] << 8);
    const uint32 ref = data[2];
    // An input of exactly three bytes stores an empty administrative section.
    map.Put(std::vector<uint8_t>(data + 3, data + size));
    DBReader::CDBReader& reader = map.tiles->Reader();
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    pz::StringW text;
    uint16 country = 0, out = flags;
    int32 language = 0;
    reader.LoadAdminArea(TAdminMap::Tile(), ref, text, country, out, &language, u"ost", custom);
    // Set again so that the second form starts from the input's flags, whatever the first left in
    // out.
    out = flags;
    reader.LoadAdminArea_ChunkRead(TAdminMap::Tile(), ref, text, country, out, &language, custom);
    CountParser parser;
    reader.LoadAdminArea(TAdminMap::Tile(), ref, country, flags, parser, custom);
    // Levels 0 to 4 allow five calls, so a sixth means some level came twice.
    if (parser.m_nCalls > 5)
        __builtin_trap();
    reader.ReadCountryId(ref, TAdminMap::Tile(), custom);
    return 0;
}
