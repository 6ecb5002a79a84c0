#pragma once
// The translations resource reader: the engine's texts of one language by 32-bit string id, with
// the list of the languages the resource offers. The derived class says where the file is.
//
//   03 | 1: ids (packed, ascending) | 2: translation ... | 3: aliases | 04
//   translation: 1 code text, 2 own name, 3 strings record
//   strings record: 1 nStrSize, 2 nResSize, 3 block (raw deflate when shorter than nStrSize),
//                   4 translated set (first word, word count, bit count, words)
//
// Only the chosen translation's block is inflated; the ids, aliases and languages are read once.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Types.h>

class CProtoStrings : public pzAlloc {
public:
    struct TLanguage {
        pz::TLanguageCode code; // normalised as a resource code
        pz::StringW name;       // in the language itself
    };
    using TLanguageInfo = TLanguage;
    using TLanguages = pz::deque<TLanguage>;
    struct TDecoder;

    CProtoStrings();
    virtual ~CProtoStrings();
    CProtoStrings(const CProtoStrings&) = delete;
    CProtoStrings& operator=(const CProtoStrings&) = delete;

    // The full path of the resource file; false when there is none.
    virtual bool GetResPath(pz::StringW& path) = 0;

    // Loads the strings of the offered translation that matches language best; true also when
    // none matches (nothing changes then) and for the normalised empty code (languages only).
    bool SetCurrentLanguage(pz::TLanguageCode language);
    // The text of an id (or of an alias's target) in the loaded translation; null only for a
    // string not translated into it while allowUntranslated is false. An unknown id logs an error
    // and gives the empty text. Valid until the next language change.
    const char16_t* GetString(uint32 id, bool allowUntranslated) const;

    // The code of the loaded translation; the normalised empty code before one is loaded.
    const pz::TLanguageCode& GetCurrentLanguage() const { return m_CurrentLanguage; }
    // The offered translations in file order; empty until a first load read them.
    const TLanguages& GetLanguages() const { return m_Languages; }

protected:
    // The loaded strings in UTF-16, back to back; it only grows.
    struct TStringsBuffer {
        char16_t* data = nullptr;
        uint32 capacity = 0; // code units
    };

    pz::TLanguageCode m_CurrentLanguage;
    pz::StringW m_CurrentLanguageName;
    TStringsBuffer m_StringsBuff;
    pz::deque<uint32> m_Ids;
    pz::vector<pz::pair<uint32, uint32>> m_Aliases; // (alias, target) by alias
    // Per loaded string: its start in m_StringsBuff, kUntranslated when not translated.
    pz::vector<uint32> m_Entries;
    TLanguages m_Languages;

    static constexpr uint32 kUntranslated = 0x80000000u;

private:
    friend struct TDecoder;
    // The text of the id's position in the id list; null when the id or its entry is missing.
    const char16_t* FindString(uint32 id, bool allowUntranslated, bool& known) const;
    static pz::TLanguageCode EmptyCode();
};
