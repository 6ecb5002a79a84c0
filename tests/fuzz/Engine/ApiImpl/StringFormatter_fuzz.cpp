// Application text through the string formatter: phone numbers in both forms, URL decoding, and
// encoding that must decode back to the same UTF-8 bytes.
//
// Input: [operation] then UTF-16 units, low byte first.
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/StringFormatterImpl.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    const qorImpl::CString text(units.c_str(), static_cast<int>(units.size()));
    const qorImpl::CStringFormatter formatter;
    qorImpl::CString out;
    switch (data[0] % 4) {
    case 0:
    case 1:
        if (formatter.FormatPhoneNumber(out, text, data[0] % 4 == 0) != 1)
            std::abort();
        break;
    case 2:
        formatter.DecodeUrl(text, out);
        break;
    default: {
        if (formatter.EncodeUrl(text, out) != 0)
            std::abort();
        qorImpl::CString back;
        if (formatter.DecodeUrl(out, back) != 0)
            std::abort();
        // Both sides through the same UTF-8 form: unpaired surrogates are replaced alike.
        if (back.ConvertToString(0, -1) != text.ConvertToString(0, -1))
            std::abort();
    }
    }
    return 0;
}
