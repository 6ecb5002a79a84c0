/*
 * Builds a gram index over words: each gram, a code unit joined with the one before it, leads to
 * the list of keys that hold it. ClassicGramKeys and SplitGramKeys first turn the entries of a
 * location table into keys with their offsets; EncodeGramIndex then collects the grams of every
 * key and writes a directory beside the postings. Keys are numbered from 1 in the order given, and
 * the postings store gaps between those numbers.
 */
#include <MapWriter/GramIndexWriter.h>
#include <MapWriter/PForWriter.h>

#include <algorithm>
#include <map>

namespace mapwriter {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        out.push_back(uint8_t(v >> (8 * b)));
}

// UTF-8 to UTF-16 for the keys of the tests (up to three-byte sequences).
std::u16string Utf16(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x80) {
            out += char16_t(c);
            i += 1;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            out += char16_t((c & 0x1F) << 6 | (uint8_t(text[i + 1]) & 0x3F));
            i += 2;
        } else if (i + 2 < text.size()) {
            out += char16_t((c & 0x0F) << 12 | (uint8_t(text[i + 1]) & 0x3F) << 6 | (uint8_t(text[i + 2]) & 0x3F));
            i += 3;
        } else {
            // A sequence cut off by the end of the text ends the conversion and keeps the units
            // read so far.
            break;
        }
    }
    return out;
}

struct TPosting {
    uint32_t key;
    uint8_t position;
};

} // namespace

std::vector<uint32_t> WordGrams(const std::u16string& word)
{
    std::vector<uint32_t> grams;
    char16_t previous = 0;
    for (char16_t unit : word) {
        grams.push_back(uint32_t(unit) << 16 | previous);
        previous = unit;
    }
    // The closing gram has a zero upper half and marks the end of the word. "ab" gives 0x00610000,
    // 0x00620061 and 0x00000062; an empty word gives the single gram 0.
    grams.push_back(previous);
    return grams;
}

TGramIndex EncodeGramIndex(const std::vector<TGramKey>& keys, EGramPostings form)
{
    std::map<uint32_t, std::vector<TPosting>> lists;
    for (size_t k = 0; k < keys.size(); ++k) {
        const std::vector<uint32_t> grams = WordGrams(keys[k].word);
        for (size_t p = 0; p < grams.size(); ++p) {
            std::vector<TPosting>& list = lists[grams[p]];
            // Classic lists name a key once, split lists every position.
            if (form == EGramPostings::eClassic && !list.empty() && list.back().key == k + 1)
                continue;
            list.push_back({uint32_t(k + 1), uint8_t(p)});
        }
    }
    TGramIndex index;
    index.records = uint32_t(keys.size());
    // The map hands out grams in ascending order, so the directory is sorted by gram. Each entry
    // is the start of the list in the postings, then the gram.
    for (const auto& gram : lists) {
        PutU32(index.directory, uint32_t(index.postings.size()));
        PutU32(index.directory, gram.first);
        uint32_t key = 0;
        uint64_t offset = 0;
        if (form == EGramPostings::eClassic) {
            for (const TPosting& p : gram.second) {
                const TGramKey& k = keys[p.key - 1];
                // Keys need ascending entry offsets here, because this gap is unsigned.
                PutVarint(index.postings, k.entryOffset - offset);
                PutVarint(index.postings, k.entryLength);
                PutVarint(index.postings, p.key - key);
                offset = k.entryOffset;
                key = p.key;
            }
        } else if (form == EGramPostings::eSplit) {
            PutVarint(index.postings, gram.second.size());
            for (const TPosting& p : gram.second) {
                PutVarint(index.postings, p.key - key);
                index.postings.push_back(p.position);
                key = p.key;
            }
        } else {
            CPForWriter bits(16, 8);
            bits.VarByte(gram.second.size());
            for (const TPosting& p : gram.second) {
                bits.VarByte(p.key - key).Value(p.position);
                key = p.key;
            }
            const std::vector<uint8_t> bytes = bits.Bytes();
            index.postings.insert(index.postings.end(), bytes.begin(), bytes.end());
        }
    }
    // The end entry closes the last list; its code is none a lookup takes.
    PutU32(index.directory, uint32_t(index.postings.size()));
    PutU32(index.directory, 0xFFFFFFFFu);
    if (form != EGramPostings::eClassic) {
        for (const TGramKey& k : keys) {
            for (int b = 0; b < 8; ++b)
                index.recordOffsets.push_back(uint8_t(k.entryOffset >> (8 * b)));
            index.wordLengths.push_back(uint8_t(std::min<size_t>(k.word.size(), 255)));
        }
    }
    return index;
}

std::vector<TGramKey> ClassicGramKeys(const std::vector<TClassicEntry>& entries, const TLocationTable& table)
{
    std::vector<TGramKey> keys;
    const size_t records = std::min(entries.size(), table.baseTable.size() / 8);
    for (size_t r = 0; r < records; ++r) {
        const auto at = [&](size_t record) {
            uint64_t v = 0;
            for (int b = 7; b >= 0; --b)
                v = v << 8 | table.baseTable[record * 8 + size_t(b)];
            return v;
        };
        // An entry ends where the next one starts, and the last at the end of the entry data.
        const uint64_t start = at(r), end = r + 1 < records ? at(r + 1) : table.entryData.size();
        keys.push_back({Utf16(entries[r].key), start, uint32_t(end - start)});
    }
    return keys;
}

std::vector<TGramKey> SplitGramKeys(const std::vector<TSplitEntry>& entries)
{
    std::map<std::u16string, uint64_t> sizes; // the trie's key order: by code units, a prefix first
    for (const TSplitEntry& e : entries)
        sizes[e.key] += e.payload.size();
    std::vector<TGramKey> keys;
    uint64_t offset = 0;
    for (const auto& key : sizes) {
        // The running sum matches the order in which EncodeSplitLocationTable lays out payloads:
        // with 3 bytes under "a" and 2 under "ab", "b" starts at 5. Repeated keys share one record
        // with their payloads summed. The length stays 0, as only the classic postings store it.
        keys.push_back({key.first, offset, 0});
        offset += key.second;
    }
    return keys;
}

} // namespace mapwriter
