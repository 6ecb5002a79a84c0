// Result names of any text through the landmark conversion's text pieces: the ISO code of a
// bracketed name, the CJK admin reversal of the whole name and of a range of it, the code cuts of
// stored names and the extra-information lines. Input: a flags byte (bit 0 append), the range's
// begin and end as signed bytes, then the name as little-endian UTF-16. Whatever the name, nothing
// crashes, no reversal changes the length, a code cut only shortens the name, and a line written
// without append leaves one line of its key.
#include "support/FuzzPlatform.h"

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/Searching/SearchModelHelper.h>
#include <Search/LocationTokenizer.h>

#include <cstdint>
#include <cstring>

using qorfuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const bool append = (data[0] & 1) != 0;
    const int begin = int(int8_t(data[1]));
    const int end = int(int8_t(data[2]));
    size_t length = 0;
    const std::vector<char16_t> units = qorfuzz::Utf16Units(data + 3, size - 3, length);
    const pz::StringW name(units.data(), uint32(length));
    const uint32 nameLength = name.GetLength();

    const TFixedSizeIso<3> iso = CSearchModelHelper::GetIso3(name);
    Check(std::strlen(iso.GetText()) == 0 || std::strlen(iso.GetText()) == 3);
    Check(name.GetLength() == nameLength);

    pz::StringW whole(name);
    CSearchModelHelper::ReverseAdmin(whole);
    Check(whole.GetLength() == nameLength);
    pz::StringW range(name);
    CSearchModelHelper::ReverseAdmin(range, begin, end);
    Check(range.GetLength() == nameLength);
    // Outside the range nothing changes.
    for (uint32 i = 0; i < nameLength; ++i)
        if (int(i) < begin || int(i) >= end)
            Check(range.GetPtr()[i] == name.GetPtr()[i]);

    const LocationTokenizer tokenizer;
    for (const uint8 kind : {LocationTokenizer::kNameWithStateCode, LocationTokenizer::kNameWithCountryCode}) {
        pz::StringW cut(name);
        pz::StringW code;
        tokenizer.ExtractName(cut, code, kind);
        Check(cut.GetLength() <= nameLength);
        Check(code.GetLength() <= 3);
    }

    // The name's halves as key and value.
    qorImpl::CLandmark landmark;
    const qorImpl::CString key(name.GetPtr(), int(nameLength / 2));
    const qorImpl::CString value(name.GetPtr() + nameLength / 2, int(nameLength - nameLength / 2));
    setExtraField(&landmark, key, value, append);
    setExtraField(&landmark, key, value, append);
    const int lines = landmark.GetExtraInfo().GetCount();
    // An empty line never counts as the key's: an empty key and value give two empty lines.
    Check(append || nameLength == 0 ? lines == 2 : lines == 1);
    return 0;
}
