#pragma once
// The "tres" body: placeholders naming an index and, per language, a blob of texts that index
// addresses; one grouped record.
//
//   03 | 0A n [placeholder: 0A name | 10 index] ... | 12 n [language: 0A iso | 12 n blob] ... | 04
//   blob: | u32 byte count (little-endian) | UTF-8 bytes | ...   index 0 first
//
// At the record's end one language is chosen for the requested code (exact, its first three
// characters, then "eng") and only its texts are kept.
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

struct TPlaceholder {
    uint64 m_index = 0; // into the chosen language's texts
    pz::StringA m_name; // compared whole
};

struct TIsoStream {
    pz::StringA m_iso;
    pz::BinMem m_texts;
};

class TDecodeTranslRes {
public:
    TDecodeTranslRes() = default;
    ~TDecodeTranslRes();

    void Reset();
    void SetLanguageIso(const pz::StringA& iso) { m_languageIso = iso; }

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    // Chooses the language; false when none fits (no "eng" either). An empty request keeps every
    // record and chooses none.
    bool end();

    static bool mapPlaceholder(pz::StructDecoder& decoder, TPlaceholder* record);
    static bool mapIsoStream(pz::StructDecoder& decoder, TIsoStream* record);

    // Appends the texts of m_texts to m_translTexts; false for an empty blob. A text cut short or
    // whose count is beyond the blob's end stops the split, the texts before it kept.
    bool SetTranslTexts(const pz::StringA& iso);
    // The translation of text when it begins with prefix and names a placeholder whose index has
    // a text; else text itself. Valid until the next Reset or decode.
    const pz::StringA& ReplaceTranslHolder(const pz::StringA& text, const pz::StringA& prefix) const;

    pz::StringA m_languageIso;
    pz::StringA m_currentIso;
    pz::BinMem m_texts;
    pz::vector<TIsoStream> m_isoStreams;
    pz::vector<TPlaceholder> m_placeholders;
    pz::vector<pz::StringA> m_translTexts;

private:
    // The first record whose code is iso's first length bytes, or null.
    const TIsoStream* FindIso(const char* iso, uint32 length) const;
    void Choose(const TIsoStream& record, const char* iso, uint32 length);
};

} // namespace tb
