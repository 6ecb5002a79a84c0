#pragma once
// Stands for the important-object picker of the search results until it lands here: only the
// local-area extraction that the record readers call. Its owner replaces the body.
#include <Platform/Strings/DString.h>

class CSImportantObjectPicker {
public:
    // When text carries a bracketed area text, leaves its first non-empty field (the most local
    // area) in text and returns true; false, text unchanged, otherwise.
    static bool ExtractLocalAdmin(pz::StringW& text)
    {
        const char16_t* s = text.GetString();
        const char16_t* open = s;
        while (*open && *open != u'[')
            ++open;
        if (!*open)
            return false;
        pz::StringW field;
        for (const char16_t* c = open + 1; *c && *c != u']'; ++c) {
            if (*c == u';') {
                if (!field.IsEmpty())
                    break;
                continue;
            }
            field += *c;
        }
        if (field.IsEmpty())
            return false;
        text = field;
        return true;
    }
};
