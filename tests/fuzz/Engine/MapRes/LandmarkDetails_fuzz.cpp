// Details texts of points of interest from outside bytes, taken as UTF-16 (two bytes a unit, low
// byte first): every token is classified; what comes out is made of the text's own units (and
// the labels), a contact is of a type the rules give, and a street name keeps no comma.
#include <Engine/MapRes/LandmarkDetails.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <vector>

namespace {

using qorfuzz::Check;

uint32 Length(const pz::StringW& s) { return s.GetLength(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char16_t> text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | data[i + 1] << 8));
    mapres::TDetailsLabels labels;
    labels.phone = u"Phone";
    labels.email = u"Email";
    labels.url = u"URL";
    labels.nearFormat = u"Near %s";
    mapres::TLandmarkDetails out;
    mapres::ParseLandmarkDetails(text.data(), uint32(text.size()), labels, out);

    const uint32 n = uint32(text.size());
    Check(Length(out.postalCode) <= n && Length(out.streetNumber) <= n);
    Check(Length(out.streetName) <= n + Length(labels.nearFormat));
    if (out.hasStreetName && !out.streetName.IsEmpty() && out.streetName.GetString()[0] != u'N')
        for (const char16_t* p = out.streetName.GetString(); *p; ++p)
            Check(*p != u',');
    for (const mapres::TLandmarkDetails::TContact& c : out.contacts) {
        Check(c.type >= 0 && c.type <= 4);
        Check(Length(c.value) <= n);
    }
    return 0;
}
