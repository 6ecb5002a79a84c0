#pragma once
// The details text of a map's point of interest: tokens separated by carriage returns, each a
// postal code "(...)", a contact entry ("Tel:", "Email:", "Web:", "Ext:N:value;..."), a fax number
// (ignored), a "Near:" place or a street with its number ("<7>Main St" or "Main St<7>").
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace mapres {

// The localized texts the rules use: the names of the contact types 0 to 2 and the "Near %s"
// format (no "Near:" rule while it is empty).
struct TDetailsLabels {
    pz::StringW phone;
    pz::StringW email;
    pz::StringW url;
    pz::StringW nearFormat;
};

struct TLandmarkDetails {
    struct TContact {
        int type;
        pz::StringW value;
        pz::StringW name;
    };
    // A later token replaces what an earlier one set; the flags tell which were set.
    bool hasPostalCode = false, hasStreetNumber = false, hasStreetName = false;
    pz::StringW postalCode;
    pz::StringW streetNumber;
    pz::StringW streetName;
    pz::vector<TContact> contacts;
};

// Classifies every token of text (length units, no terminator needed) into out, which is appended to.
void ParseLandmarkDetails(const char16_t* text, uint32 length, const TDetailsLabels& labels, TLandmarkDetails& out);

// The "Near %s" format with [place, placeEnd) in place of its first "%s": the format is a
// translated text, so it is never handed to a formatter.
pz::StringW FormatNear(const pz::StringW& format, const char16_t* place, const char16_t* placeEnd);

} // namespace mapres
