#pragma once
// The translations resource reader: the strings of one language by 32-bit id, the language
// chosen and the table of the languages the resource offers. The derived class says where the
// resource file is.
//
// Until the resource's decoder lands no language table or string is read: a selection succeeds
// once the resource is found, and every id is unknown.
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Strings/LanguageCode.h>

class CProtoStrings {
public:
    struct TLanguageInfo {
        pz::TLanguageCode code;
        pz::StringW name; // in the language itself
    };
    using TLanguages = pz::vector<TLanguageInfo>;

    CProtoStrings() = default;
    virtual ~CProtoStrings() = default;
    CProtoStrings(const CProtoStrings&) = delete;
    CProtoStrings& operator=(const CProtoStrings&) = delete;

    // The full path of the resource file; false when there is none.
    virtual bool GetResPath(pz::StringW& path) = 0;

    // The string of an id in the current language; strings marked in the resource come only with
    // marked set (null otherwise). An unknown id logs an error and gives the empty string.
    const char16_t* GetString(unsigned id, bool marked);
    // Makes the resource language that matches the code best the current one and loads its
    // strings; false when the resource cannot be found or decoded.
    bool SetCurrentLanguage(pz::TLanguageCode code);
    // The language of the last selection that succeeded.
    const pz::TLanguageCode& GetCurrentLanguage() const { return m_CurrentLanguage; }
    // The offered languages in resource order; empty until a selection succeeded.
    const TLanguages& GetLanguages() const { return m_Languages; }

protected:
    pz::TLanguageCode m_CurrentLanguage;
    pz::StringW m_CurrentName;
    // In resource order; filled by the first selection that succeeds.
    TLanguages m_Languages;
    bool m_bLoaded = false;
};
