/*
 * Builds the language table, the abbreviation lists and the bit-packed string records. The first
 * two are returned as whole byte streams. A string record is appended to a bit writer the caller
 * supplies, and StringRecordBytes wraps that step to give a single record padded to whole bytes.
 */
#include <MapWriter/StringRecordWriter.h>

#include <MapWriter/MapBytes.h>

namespace mapwriter {

// The first letter takes the lowest byte, so "de" gives 0x6564; unused bytes stay 0.
uint32_t PackLetters(const char* letters)
{
    uint32_t word = 0;
    for (uint32_t i = 0; i < 4 && letters[i]; ++i)
        word |= uint32_t(uint8_t(letters[i])) << (8 * i);
    return word;
}

std::vector<uint8_t> EncodeLanguagesSection(const TLanguagesSectionDesc& desc)
{
    CMapBytes out;
    out.U32(desc.first).U16(uint32_t(desc.languages.size())).U16(desc.largestEntryCount).U16(desc.maxStringLength);
    out.U32(desc.packedSize).U32(desc.reserved);
    for (const TMapLanguageDesc& l : desc.languages) {
        out.U32(PackLetters(l.language.c_str()) | (l.flagged ? 0x01000000u : 0u));
        out.U32(PackLetters(l.region.c_str())).U32(PackLetters(l.script.c_str())).U32(l.variant);
    }
    if (desc.rawNames)
        return out.Raw(desc.nameBytes).Bytes();
    // All names come first, then all second names, each closed by a zero unit, so an empty name
    // still takes one unit.
    for (int pass = 0; pass < 2; ++pass)
        for (const TMapLanguageDesc& l : desc.languages) {
            for (char16_t c : pass == 0 ? l.name : l.secondName)
                out.U16(c);
            out.U16(0);
        }
    return out.Bytes();
}

std::vector<uint8_t> EncodeAbbreviations(const std::vector<TAbbrevPairDesc>& pairs, bool withConjunctions,
                                         const std::vector<TConjunctionDesc>& conjunctions)
{
    CMapBytes out;
    out.VarUInt(pairs.size());
    for (const TAbbrevPairDesc& p : pairs)
        out.VarUInt(p.key).VarUInt(p.first.size()).Raw(p.first).VarUInt(p.second.size()).Raw(p.second);
    // Without conjunctions not even a count is written, whereas an empty list with them writes a
    // count of 0.
    if (!withConjunctions)
        return out.Bytes();
    out.VarUInt(conjunctions.size());
    for (const TConjunctionDesc& c : conjunctions)
        out.VarUInt(c.key).VarUInt(c.word.size()).Raw(c.word).VarUInt(c.second.size()).Raw(c.second);
    return out.Bytes();
}

bool EncodeStringRecord(CBitWriter& out, const TOtmDictionaryDesc& dictionary, const TStringRecordDesc& record)
{
    if (record.entries.empty())
        return false;
    out.Bit(record.multilingual);
    if (record.multilingual) {
        // The count is stored less two, so three entries give 1; it needs at least two entries.
        out.Bit(record.withCount);
        if (record.withCount)
            out.Bits(uint32_t(record.entries.size() - 2), record.countBits);
    }
    out.Bit(record.spokenForms);
    out.Bits(record.entries[0].language - 1, record.languageBits);
    // The first entry gets no string index and no spoken bit. Its spoken form is written whenever
    // spokenForms is set.
    for (size_t k = 1; k < record.entries.size(); ++k) {
        const TStringEntryDesc& e = record.entries[k];
        out.Bits(e.language - 1, record.languageBits).Bits(e.stringIndex, record.languageBits);
        if (record.spokenForms)
            out.Bit(e.hasSpoken);
    }
    // Texts go out once each, in order of first use: string indexes 0, 1, 0 write text 0, then
    // text 1. A text that no entry refers to is left out.
    std::vector<bool> written(record.texts.size(), false);
    for (const TStringEntryDesc& e : record.entries) {
        if (e.stringIndex >= record.texts.size())
            return false;
        if (written[e.stringIndex])
            continue;
        written[e.stringIndex] = true;
        if (!EncodeOtmText(out, dictionary, false, record.texts[e.stringIndex]))
            return false;
    }
    if (record.spokenForms)
        for (size_t k = 0; k < record.entries.size(); ++k)
            if ((k == 0 || record.entries[k].hasSpoken) && !EncodeOtmText(out, dictionary, false, record.entries[k].spoken))
                return false;
    return out.Ok();
}

std::vector<uint8_t> StringRecordBytes(const TOtmDictionaryDesc& dictionary, const TStringRecordDesc& record)
{
    CBitWriter out;
    // Encoding can fail after some bits are written, so the partial writer is dropped and an empty
    // vector reports the failure.
    if (!EncodeStringRecord(out, dictionary, record))
        return {};
    out.Align();
    return out.Bytes();
}

} // namespace mapwriter
