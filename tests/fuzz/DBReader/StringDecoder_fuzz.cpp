// String records from outside bytes in every decoding mode: byte 0 chooses the mode and the
// wanted language, a u16 gives the length of the languages section that follows (cut to the
// bytes there are), the rest is the record. The texts are coded with the trivial dictionaries.
// Whatever the bytes, a decode stays inside the record and the room its mode has.
#include <DBReader/StringReader.h>
#include <MapWriter/OtmWriter.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Strings/StrOps.h>

#include "support/ChunkedBits.h"
#include "support/FakeLanguageUtils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Names of many languages make rooms beyond what a fuzz run may take: such headers are skipped.
bool WithinMemory(const std::vector<uint8_t>& section)
{
    if (section.size() < 10)
        return true;
    const uint32 languages = uint32(section[4] | section[5] << 8);
    const uint32 longest = uint32(section[8] | section[9] << 8);
    return (uint64(longest) + 1) * (languages + 1) * 2 <= (1u << 22);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8 mode = data[0];
    const size_t claimed = size_t(data[1] | data[2] << 8);
    const size_t length = claimed < size - 3 ? claimed : size - 3;
    std::vector<uint8_t> section(data + 3, data + 3 + length);
    std::vector<uint8_t> record(data + 3 + length, data + size);
    if (!WithinMemory(section) || record.empty())
        return 0;

    qortest::FakeIsoLanguageUtils utils;
    DBReader::CStringReader reader(&utils);
    pz::BinMem languages(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    if (!reader.ReadLanguages(languages))
        return 0;
    const mapwriter::TOtmDictionaryDesc trivial = mapwriter::TrivialOtmDictionary();
    std::vector<uint8_t> otm = mapwriter::EncodeOtmSection(trivial, trivial);
    pz::BinMem dictionaries(otm.data(), (unsigned long)otm.size(), false);
    if (!reader.ReadOtm(dictionaries))
        std::abort();

    // The wanted language: one of the map's records (or the empty code).
    pz::TLanguageCode wanted;
    const DBReader::CMapLanguagesList::TLanguageInfo* info = reader.GetLanguages().GetLanguageInfo(int(mode >> 2));
    if (info)
        wanted = info->m_Code;

    const char* bytes = reinterpret_cast<const char*>(record.data());
    switch (mode & 3) {
    case 0:
    case 2: {
        const bool tagged = (mode & 3) == 2;
        std::vector<char16_t> out(reader.GetResultBytes(tagged ? 2 : 1) / 2);
        char16_t* text = out.data();
        if (reader.DecompressString(bytes, 0, wanted, &text, nullptr, nullptr, tagged, uint16(mode), uint32(record.size())) &&
            pz::wcslen(text) > reader.GetMaxStrLen())
            std::abort();
        break;
    }
    case 1: {
        char16_t* area = nullptr;
        uint8 entries = 0;
        if (reader.DecompressString(bytes, 0, wanted, &area, nullptr, &entries, false, 0, uint32(record.size()))) {
            // Every entry's text is there, each within the longest length.
            for (uint32 i = 0; i <= entries; ++i) {
                const uint32 n = pz::wcslen(area);
                if (n > reader.GetMaxStrLen())
                    std::abort();
                area += n + 1;
            }
        }
        break;
    }
    default: {
        qortest::ChunkSource chunks(record);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = chunks.Refill(accumulator);
        std::vector<char16_t> out(reader.GetMaxStringSize() / 2);
        char16_t* text = out.data();
        uint32 counter = 0;
        if (reader.DecompressString(accumulator, counter, refill, wanted, text) && pz::wcslen(text) > reader.GetMaxStrLen())
            std::abort();
        break;
    }
    }
    return 0;
}
